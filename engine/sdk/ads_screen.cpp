#include "engine/sdk/ads_screen.hpp"

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/controls.hpp"

namespace zen::adsdk {
namespace {

UiRect& rectOf(GameObject& g) { return g.addComponent<UiRect>(); }

Text& label(GameObject& parent, const std::string& name, const std::string& text, int size, TextAnchor align) {
    GameObject& g = parent.addChild(name);
    rectOf(g).stretch();
    Text& t = g.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = align;
    t.color = colors::white;
    return t;
}

Button& button(GameObject& parent, const std::string& name, const std::string& caption, vec2 anchor, vec2 pos,
               vec2 size, Color color, std::function<void()> onClick) {
    GameObject& g = parent.addChild(name);
    rectOf(g).place(anchor, pos, size);
    g.addComponent<Image>().color = color;
    Button& b = g.addComponent<Button>();
    b.onClick.addListener(std::move(onClick));
    label(g, "Label", caption, 28, TextAnchor::MiddleCenter).bold = true;
    return b;
}

GameObject& canvasRoot(World& world, const std::string& name, int sortOrder) {
    GameObject& root = world.createObject(name);
    rectOf(root).stretch();
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.sortOrder = sortOrder;
    // The ad's buttons stay clear of a notch or rounded corners; its backdrop fills the whole screen.
    canvas.scaleMode = Canvas::ScaleMode::Expand;
    root.addComponent<SafeArea>();
    // An ad outlives the screen that asked for it: a results screen may load the menus while it shows.
    world.dontDestroyOnLoad(root);
    return root;
}

// Runs `fn` only while the owner of the token lives; buttons may outlive the C++ object that made them.
std::function<void()> guarded(const std::shared_ptr<bool>& token, std::function<void()> fn) {
    return [weak = std::weak_ptr<bool>(token), fn = std::move(fn)] {
        if (!weak.expired() && fn) fn();
    };
}

}  // namespace

// ---------------------------------------------------------------- full screen

void FullScreenAd::open(World& world, const Look& look, Handlers handlers) {
    close();
    world_ = &world;
    handlers_ = std::move(handlers);
    remaining_ = look.videoSeconds > 0 && std::isfinite(look.videoSeconds) ? look.videoSeconds : 0;
    hadVideo_ = remaining_ > 0;
    rewarded_ = look.rewarded;
    ended_ = !hadVideo_;
    auto token = std::make_shared<bool>(true);
    token_ = token;

    World::ConstructionScope scope(world);
    GameObject& root = canvasRoot(world, "AdScreen", kFullScreenSortOrder);
    root_ = &root;
    world.input().captureWhileAlive(root.anchor());  // keys and pads don't reach the game behind the ad

    // The backdrop takes every pointer, so nothing under the ad can be pressed while it shows.
    GameObject& back = root.addChild("Backdrop");
    rectOf(back).stretch();
    back.addComponent<FullScreen>();
    back.addComponent<Image>().color = look.background;

    GameObject& card = root.addChild("Card");
    rectOf(card).place({0.5f, 0.5f}, {0, -40}, {760, 300});
    card.addComponent<Image>().color = Color(1, 1, 1, 0.08f);
    label(card, "Title", look.title, 56, TextAnchor::UpperCenter).bold = true;
    label(card, "Advertiser", look.advertiser, 26, TextAnchor::LowerCenter);

    GameObject& counter = root.addChild("Countdown");
    rectOf(counter).place({0, 0}, {40, 30}, {420, 60});
    countdown_ = &counter.addComponent<Text>();
    countdown_->fontSize = 30;
    countdown_->alignment = TextAnchor::MiddleLeft;

    close_ = &button(root, "Close", "X", {1, 0}, {-30, 30}, {90, 90}, Color(0, 0, 0, 0.6f),
                     guarded(token, [this] {
                         // A copy: the handler may free the ad that owns this screen.
                         if (auto fn = handlers_.closed) fn();
                     }));
    closeObject_ = &close_->gameObject();
    skip_ = &button(root, "Skip", "Skip >", {1, 1}, {-30, -40}, {220, 80}, Color(0, 0, 0, 0.6f),
                    guarded(token, [this] {
                        if (auto fn = handlers_.skipped; fn && !ended_) fn();
                    }));
    skipObject_ = &skip_->gameObject();
    skipObject_->setActive(look.skippable && hadVideo_);
    learnMore_ = &button(root, "LearnMore", "Learn more", {0.5f, 1}, {0, -40}, {320, 80},
                         Color(0.12f, 0.55f, 0.95f, 1), guarded(token, [this] {
                             // A copy: the handler may free the ad that owns this screen.
                         if (auto fn = handlers_.learnMore) fn();
                         }));
    refresh();
}

void FullScreenAd::advance(float realSeconds) {
    if (!isOpen() || ended_) return;
    if (realSeconds > 0 && std::isfinite(realSeconds)) remaining_ -= realSeconds;
    if (remaining_ <= 0) {
        ended_ = true;
        refresh();
        if (auto fn = handlers_.videoEnded) fn();
        return;
    }
    refresh();
}

void FullScreenAd::refresh() {
    if (Text* t = countdown_.get()) {
        if (!hadVideo_)
            t->text.clear();
        else if (!ended_)
            // An interstitial video pays nothing: it only says when it is over.
            t->text = rewarded_ ? fmt::format("Reward in {}", static_cast<int>(std::ceil(remaining_)))
                                : fmt::format("Ad ends in {}", static_cast<int>(std::ceil(remaining_)));
        else
            t->text = "Thanks for watching";
    }
    // A video can only be left early through skip (or close, for ads that allow it); see the SDKs.
    if (GameObject* s = skipObject_.get(); s && ended_) s->setActive(false);
}

void FullScreenAd::close() {
    token_.reset();
    if (GameObject* r = root_.get(); r && world_) world_->destroy(*r);
    root_.reset();
    countdown_.reset();
    close_.reset();
    skip_.reset();
    learnMore_.reset();
    closeObject_.reset();
    skipObject_.reset();
}

std::string FullScreenAd::countdownText() const {
    const Text* t = countdown_.get();
    return isOpen() && t ? t->text : std::string();
}

bool FullScreenAd::isOpen() const { return root_ && !root_->destroyPending(); }

Button* FullScreenAd::closeButton() const { return isOpen() && closeObject_ && closeObject_->activeInHierarchy() ? close_.get() : nullptr; }
Button* FullScreenAd::skipButton() const { return isOpen() && skipObject_ && skipObject_->activeInHierarchy() ? skip_.get() : nullptr; }
Button* FullScreenAd::learnMoreButton() const { return isOpen() ? learnMore_.get() : nullptr; }

// ---------------------------------------------------------------- banner

void BannerStrip::open(World& world, const std::string& text, vec2 size, bool top, std::function<void()> tapped) {
    close();
    world_ = &world;
    World::ConstructionScope scope(world);
    GameObject& root = canvasRoot(world, "AdBanner", kBannerSortOrder);
    root_ = &root;
    GameObject& strip = root.addChild("Strip");
    rectOf(strip).place({0.5f, top ? 0.0f : 1.0f}, {0, 0}, size);
    strip.addComponent<Image>().color = Color(0.95f, 0.95f, 0.97f, 1);
    button_ = &strip.addComponent<Button>();
    button_->onClick.addListener(std::move(tapped));
    label(strip, "Label", text, 20, TextAnchor::MiddleCenter).color = Color(0.1f, 0.1f, 0.15f, 1);
}

void BannerStrip::setVisible(bool on) {
    if (GameObject* r = root_.get()) r->setActive(on);
}

void BannerStrip::close() {
    if (GameObject* r = root_.get(); r && world_) world_->destroy(*r);
    root_.reset();
    button_.reset();
}

bool BannerStrip::isOpen() const { return root_ && !root_->destroyPending(); }
bool BannerStrip::visible() const { return isOpen() && root_->activeSelf(); }

}  // namespace zen::adsdk
