#pragma once
// Where the player put the touch controls: each control's place and size, and their opacity, kept in the
// profile so every arena and story scene starts with the layout the editor left. The layout is one short
// text with a check sum at its end; a text that is damaged, from another format or that puts a control
// off the screen reads as the standard layout, with a log line. A control the text does not mention (one
// a later build added) keeps its standard place.
//
//   TouchControls& touch = canvas.addComponent<TouchControls>();
//   touch.layout = TouchLayoutStore::load();
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/touch_controls.hpp"
#include "game/misc/GameActions.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen {

class TouchLayoutStore {
public:
    static constexpr std::string_view kLayoutKey = profile::keys::TouchLayout.name;    // string, see encode()
    static constexpr std::string_view kOpacityKey = profile::keys::TouchOpacity.name;  // float, kMinOpacity..kMaxOpacity

    // Brighter than this and the white labels vanish into their white buttons.
    static constexpr float kMinOpacity = profile::keys::TouchOpacity.lo, kMaxOpacity = profile::keys::TouchOpacity.hi;
    // The standard layout's own, which the declaration repeats (a test holds the two together).
    static float defaultOpacity() { return TouchLayout{}.tint.a; }
    // A control's size as a share of its standard size.
    static constexpr float kMinSize = 0.6f, kMaxSize = 1.8f;

    // The stored layout with the stored opacity, or the standard one.
    static TouchLayout load();
    // Writes the layout's places, sizes and opacity.
    static void save(const TouchLayout& layout);
    // Forgets the stored layout: the next load gives the standard one.
    static void reset();

    // "2;stick=L190,B190,110;fire=R150,B180,78;...;#1a2b3c4d": a format number, each control as
    // name=x,y,radius in reference units (whole numbers), x and y as the distance of its centre from the
    // edge it hangs from (L, R, T, B; C counts from the middle), and an FNV-1a sum of all before the '#'.
    // Format 1 (an older build's: "1;stick=190,530,110;...", centres from the top-left corner of the
    // 1280x720 screen) still reads, each control hung from the edge nearest to it there.
    static std::string encode(const TouchLayout& layout);
    // The standard layout with the places and sizes of `text`, or nothing when the text is damaged, of
    // another format, or has a control off the screen or outside the size range. `why` says what was wrong.
    static std::optional<TouchLayout> decode(std::string_view text, std::string* why = nullptr);

    // True when a control of this radius at this centre lies wholly on the reference screen.
    static bool onScreen(const TouchLayout& layout, vec2 center, float radius);
    // The name a control has in the stored text: "fire", "jump", ..., and "stick" for the stick.
    static std::string_view nameOf(ActionId action);
    static std::optional<GameAction> actionNamed(std::string_view name);
};

}  // namespace zen
