/*
 * Gives the menu screens null-tolerant switches, checked table look-ups, store links, the loading
 * overlay and the free-coins offer. The loading routine holds a built scene back until the overlay
 * shows 100 percent. The offer takes one of three routes, and the route decides whether the screen
 * hears through its handler or through a polled flag.
 */
#include "game/menus/MenuCommon.hpp"

#include <fmt/format.h>

#include "game/ads/AdsManager.hpp"
#include "game/menus/LinkSettings.hpp"

namespace zen::menus {

void playClick(const Ref<AudioSource>& source) {
    if (AudioSource* s = source.get(); s && s->isActiveAndEnabled()) s->play();
}

void setActive(const Ref<GameObject>& object, bool on) {
    if (GameObject* g = object.get()) g->setActive(on);
}

bool isActive(const Ref<GameObject>& object) { return object && object->activeSelf(); }

std::string progressText(float progress, bool spaceBeforePercent) {
    // Truncated, but a step's progress such as 0.9 * 1/3 lands a hair below 30 in floats and must still
    // read 30; the nudge is far below one percent.
    const float percent = progress * 100.0f + 1e-3f;
    // The cast drops the fraction: 0.456 gives about 45.601 and reads 45, and 1.0 gives about
    // 100.001 and reads 100.
    const int whole = static_cast<int>(percent);
    return fmt::format("{}{}%", whole, spaceBeforePercent ? " " : "");
}

Routine loadingRoutine(std::shared_ptr<AsyncOperation> op, Ref<Image> radial, Ref<Text> text, bool space) {
    if (!op) co_return;
    // Has to be set before the loop; otherwise the scene could take over before the overlay has
    // shown a full bar.
    op->allowSceneActivation = false;
    while (!op->isDone()) {
        const float p = op->progress();
        if (radial) radial->setFillAmount(p);
        if (text) text->text = progressText(p, space);
        // 0.9 is the engine's "built, waiting to activate".
        if (p >= 0.9f) {
            // Overwrites the 0.9 set a few lines earlier in the same pass, so the player sees 100%
            // and not 90%.
            if (radial) radial->setFillAmount(1.0f);
            if (text) text->text = progressText(1.0f, space);
            op->allowSceneActivation = true;
        }
        co_await nextFrame();
    }
}

// The sign is tested first, because a negative index cast to size_t would become a huge number.
bool inRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

int tableAt(const std::vector<int>& table, int index, std::string_view tableName, int fallback) {
    if (inRange(index, table.size())) return table[static_cast<size_t>(index)];
    log::warn("{}: no entry for index {} (the table has {}); using {}", tableName, index, table.size(), fallback);
    return fallback;
}

bool openAddress(World& world, std::string_view url) { return world.app().openUrl(url); }

std::string storePage(std::string_view packageId) { return std::string(links::kStoreDetailsUrl) + std::string(packageId); }

void offerFreeCoins(int purpose, void (AdsManager::*showVexel)(RewardHandler), const RewardHandler& handler) {
    // Captures the handler by reference, which is fine because the lambda is only called before
    // this function returns. An empty handler is skipped.
    const auto noVideo = [&handler] {
        if (handler) handler(ShowResult::Failed);
    };
    AdsManager* ads = AdsManager::instance.get();
    if (!ads) {
        log::info("free coins: no ad manager in this run, no video to offer");
        noVideo();
        return;
    }
    // The manager's own video-ads flow, so its callback logs the handler line once the screen is paid.
    if (ads->IsVexelAdReady()) {
        (ads->*showVexel)(handler);
        return;
    }
    if (ads->IsOrbixRewardedVideoLoaded()) {
        // No handler is passed on this route; the purpose tells the manager which screen asked,
        // and that screen's update picks up the reward.
        ads->ShowOrbixRewardBasedVideo(purpose);
        return;
    }
    noVideo();
}

}  // namespace zen::menus
