#pragma once
// The last few kill lines in a corner of the HUD, oldest at the top, each fading out a few seconds after
// it came. The kill line in the middle of the screen shows only the latest kill for three seconds; in a
// busy fight the feed keeps the ones before it readable.
//
// It takes the kill lines from the opponents' kill messages; a scene without a feed simply has none. The
// rows are built by the scene: a plate with a text each, filled from the top.
#include <deque>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class KillFeed : public Component {
public:
    static inline Ref<KillFeed> instance;

    struct Row {
        Ref<UiRect> plate;  // sized to its text; its Image, if any, fades with the line
        Ref<Text> text;
        Ref<Image> accent;  // a mark on the lines the player scored; optional
    };

    struct Line {
        std::string text;
        bool byPlayer = false;
        float age = 0;  // seconds of game time since it came
    };

    // At most this many lines at once; a new one pushes the oldest out.
    int maxLines = 4;
    float showSeconds = 5;  // fully visible this long,
    float fadeSeconds = 1;  // then fades out over this
    float platePadding = 14;
    // A plate never grows wider than this (canvas units; 0 for no limit): a longer line is set smaller.
    float maxPlateWidth = 0;
    std::vector<Row> rows;

    // A kill line as the game shows it, e.g. "Viper 3 is killed by Ace".
    void Add(std::string line, bool byPlayer = false);
    const std::deque<Line>& lines() const { return lines_; }
    // 1 while fully visible, down to 0 at the end of its fade.
    float opacity(const Line& line) const;

protected:
    void awake() override;
    void onDestroy() override;
    void update() override;
    void lateUpdate() override;
    unsigned frameHooks() const override { return kUpdate | kLateUpdate; }

private:
    std::deque<Line> lines_;
    // The colours the scene gave each row, which the fade scales.
    std::vector<Color> textColors_, plateColors_, accentColors_;
    std::vector<int> fontSizes_;  // each row's own, before a long line shrinks it
    EventHub::Subscription onKill_;
};

}  // namespace zen
