// The browser keeps the profile's folder in the page's memory; web/profile.js copies it to IndexedDB.
// The page's side holds the state (a save in flight, one queued, the last failure), this side only asks.
#include <emscripten.h>

#include "engine/prefs/profile_storage.hpp"

namespace {

// clang-format off
EM_JS(void, zentra_profile_changed, (), {
    if (Module.zentraProfile) Module.zentraProfile.changed();
});

// 0: kept; 1: the browser keeps no data for the page; 2: the last save failed; 3: another tab owns the
// profile (the store says that one itself).
EM_JS(int, zentra_profile_problem, (), {
    return Module.zentraProfile ? Module.zentraProfile.problemCode() : 0;
});
// clang-format on

}  // namespace

namespace zen::profile_storage {

void changed() { zentra_profile_changed(); }

std::string problem() {
    switch (zentra_profile_problem()) {
        case 1:
            return "this browser keeps no data for the game (private browsing, or storage is blocked or full)";
        case 2:
            return "the browser's storage refused the last save; it is tried again at the next change";
        default:
            return {};
    }
}

}  // namespace zen::profile_storage
