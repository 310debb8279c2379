#pragma once
// Where the profile's folder lasts. On the desktop it is a folder on disk and a committed write is there
// already; in the browser the folder lives in the page's memory and is copied to the browser's lasting
// storage (IndexedDB) after changes, so the store tells the platform when something was committed.
#include <string>

namespace zen::profile_storage {

// Something in the profile's folder changed for good (a committed transaction, a file moved aside or
// added): the platform saves the folder soon. Cheap; bursts of changes are folded into few saves.
void changed();

// Empty while what reaches the profile's folder also reaches lasting storage; otherwise, in words the
// player can read, why it does not (the browser keeps no data for the page, the last save failed).
std::string problem();

}  // namespace zen::profile_storage
