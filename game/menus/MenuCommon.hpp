#pragma once
// Small pieces the menu screens share: the click, the loading overlay's routine, table look-ups that
// never read past an array, the outside links and the free-coins offer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "game/ads/AdsManager.hpp"

namespace zen::menus {

// The click of a button handler; silent when the source or its object is off (sound switched off).
void playClick(const Ref<AudioSource>& source);

void setActive(const Ref<GameObject>& object, bool on);
bool isActive(const Ref<GameObject>& object);

// "45 %" on the splash screen, "45%" in the menus: the progress in whole percent, truncated.
std::string progressText(float progress, bool spaceBeforePercent);

// Drives the loading overlay of an asynchronous load until the new scene takes over: fill and text follow
// the progress, and once the scene is built (0.9) the bar is full, the text says 100 and the scene may
// activate. The routine belongs to the screen that started the load.
Routine loadingRoutine(std::shared_ptr<AsyncOperation> op, Ref<Image> radial, Ref<Text> text, bool spaceBeforePercent);

// Element `index` of a table, or `fallback` with a log line when the index is outside it.
int tableAt(const std::vector<int>& table, int index, std::string_view tableName, int fallback = 0);
bool inRange(int index, size_t size);

// Opens an address through the platform (http and https only); false and a log line otherwise.
bool openAddress(World& world, std::string_view url);
// The store's details page of the app with this package identifier.
std::string storePage(std::string_view packageId);

// The free-coins video of a menu screen. With the video-ads SDK ready, the ad manager's `showVexel` plays
// it and its result goes to `handler`; else a loaded display-ads video is shown with `purpose`, whose
// reward the screen polls as the manager's flag; else (or with no ad manager in this run) the handler
// hears at once that there is no video.
void offerFreeCoins(int purpose, void (AdsManager::*showVexel)(RewardHandler), const RewardHandler& handler);

// Every free-coins reward in the menus pays this much, with this message.
inline constexpr int kFreeCoinsReward = 50;
inline constexpr const char* kRewardMessage = "You received coins 50 cash";
inline constexpr const char* kNoVideoMessage = "No video found! Try again later.";

}  // namespace zen::menus
