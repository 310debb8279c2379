#pragma once
// How the ad SDK stand-ins put an ad in front of the player: a canvas in the persistent scene, drawn over
// every game canvas, that takes the pointers until it is closed. Full-screen ads have a close button (for a
// video, once it may be left), an optional skip button, a countdown and a "learn more" button; the banner
// is a strip at the top of the screen that opens its advertiser's page when tapped.
//
// The screen only reports what the player did; the SDK that owns it turns that into its own events.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"

namespace zen {

class World;
class GameObject;
class Text;
class Button;

namespace adsdk {

// Above every game canvas; banners just below full-screen ads.
inline constexpr int kFullScreenSortOrder = 32000;
inline constexpr int kBannerSortOrder = 31000;

class FullScreenAd {
public:
    struct Look {
        std::string title;       // "Test Ad" in test mode
        std::string advertiser;  // the line under the title
        Color background{0.08f, 0.1f, 0.16f, 1};
        float videoSeconds = 0;  // 0: a still ad (interstitial), closable at once
        bool skippable = false;  // a skip button while the video plays
        bool rewarded = false;   // a rewarded video counts down to its reward; any other ad to its end
    };
    struct Handlers {
        std::function<void()> videoEnded;   // the countdown reached 0
        std::function<void()> skipped;      // skip pressed while the video played
        std::function<void()> closed;       // close pressed (early or after the end)
        std::function<void()> learnMore;    // the player left for the advertiser
    };

    FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;
    // Nothing is torn down here: the canvas belongs to the persistent scene, which may already be gone
    // when the SDK that holds this screen is destroyed with the world.
    ~FullScreenAd() = default;

    void open(World& world, const Look& look, Handlers handlers);
    // Advances the countdown by real seconds (ads play on while the game's time is scaled down).
    void advance(float realSeconds);
    void close();

    bool isOpen() const;
    bool videoDone() const { return remaining_ <= 0; }
    float remainingSeconds() const { return remaining_ > 0 ? remaining_ : 0; }

    // The controls as the player sees them (null while closed or hidden).
    Button* closeButton() const;
    Button* skipButton() const;
    Button* learnMoreButton() const;
    GameObject* root() const { return root_.get(); }
    // The line over the ad: the countdown of a video, its end card's thanks, nothing on a still ad.
    std::string countdownText() const;

private:
    void refresh();

    World* world_ = nullptr;
    Ref<GameObject> root_;
    Ref<Text> countdown_;
    Ref<GameObject> closeObject_, skipObject_;
    Ref<Button> close_, skip_, learnMore_;
    Handlers handlers_;
    std::shared_ptr<bool> token_;  // the buttons' handlers run only while it lives
    float remaining_ = 0;
    bool hadVideo_ = false;
    bool rewarded_ = false;
    bool ended_ = false;
};

class BannerStrip {
public:
    BannerStrip() = default;
    BannerStrip(const BannerStrip&) = delete;
    BannerStrip& operator=(const BannerStrip&) = delete;

    // `size` in canvas units of the 1280x720 reference; `top` places it at the top, else at the bottom.
    void open(World& world, const std::string& text, vec2 size, bool top, std::function<void()> tapped);
    void setVisible(bool on);
    void close();

    bool isOpen() const;
    bool visible() const;
    Button* button() const { return button_.get(); }
    GameObject* root() const { return root_.get(); }

private:
    World* world_ = nullptr;
    Ref<GameObject> root_;
    Ref<Button> button_;
};

}  // namespace adsdk
}  // namespace zen
