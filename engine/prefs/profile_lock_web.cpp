// The profile's lock in the browser. A page has no other process to share files with: its profile folder
// lives in the page's memory and is saved to IndexedDB, which every tab of the game on this site shares.
// So the lock between tabs is the page's: web/profile.js asks the browser for the profile's Web Lock
// before the game starts, and only the tab that got it may write the profile. A tab that did not get it
// never gets it later in its life either: its copy of the folder would be older than what the owner
// saved, and writing it back would undo the owner's progress.
//
// Inside the page the lock works as on the desktop: one holder per profile at a time (the game, or an
// import while no store is open), and nothing to wait for, as nothing else runs meanwhile.
#include <emscripten.h>

#include <map>
#include <string>

#include "engine/prefs/profile_lock.hpp"

namespace zen {
namespace {

// clang-format off
// 1 when this page owns the profile, 0 when another tab does. A page without the profile's script, or
// a browser without Web Locks (an address that is not https or localhost), cannot tell: it owns it.
EM_JS(int, zentra_profile_owned, (), {
    return !Module.zentraProfile || Module.zentraProfile.ownsProfile() ? 1 : 0;
});
// clang-format on

struct Holder {
    std::string path;
    std::string who;
};

std::map<int, Holder>& holders() {
    static std::map<int, Holder> all;
    return all;
}

}  // namespace

ProfileLock::~ProfileLock() { holders().erase(fd_); }

std::unique_ptr<ProfileLock> ProfileLock::acquire(const std::string& profilePath, const char* holder, int /*waitMs*/,
                                                  std::string* why, bool* held) {
    if (held) *held = false;
    if (!zentra_profile_owned()) {
        if (held) *held = true;
        if (why) *why = "another copy of the game (another tab or window of this browser) is using it";
        return nullptr;
    }
    for (const auto& [token, other] : holders()) {
        if (other.path != profilePath) continue;
        if (held) *held = true;
        if (why) {
            *why = other.who == "import" ? "an import in this tab is replacing it"
                                         : "the game in this tab is using it";
        }
        return nullptr;
    }
    static int nextToken = 1;
    const int token = nextToken++;
    holders().emplace(token, Holder{profilePath, holder});
    return std::unique_ptr<ProfileLock>(new ProfileLock(token));
}

}  // namespace zen
