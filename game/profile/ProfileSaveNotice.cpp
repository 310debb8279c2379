#include "game/profile/ProfileSaveNotice.hpp"

#include "engine/prefs/pref_store.hpp"

namespace zen {

namespace {
// The store is asked a couple of times a second, not every frame: the answer changes rarely.
constexpr double kCheckSeconds = 0.5;
}  // namespace

std::string ProfileSaveNotice::message(const std::string& problem) {
    if (problem.empty()) return {};
    return "Progress is not being saved: " + problem;
}

void ProfileSaveNotice::update() {
    const double now = world().time().unscaledTime();
    if (now < nextCheck_) return;
    nextCheck_ = now + kCheckSeconds;
    refresh();
}

void ProfileSaveNotice::refresh() {
    if (!text) return;
    std::string line = message(PlayerPrefs::store().saveProblem());
    if (line != text->text) text->text = std::move(line);
}

}  // namespace zen
