#pragma once
// The profile backup commands of the zentra binary (--export-profile, --import-profile). They run in
// place of the game: no window, no world, no store opened on the profile. And the same copies made from
// within the game where the platform has no command line (the browser's download and upload).
#include <memory>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "engine/prefs/profile_backup.hpp"

namespace zen {
class ProfileFiles;
}

namespace zen::app {

// True when the options ask for a profile command rather than a game.
bool wantsProfileCommand(const Options& options);

// Runs it and returns the exit status: 0 with one line on standard output saying what was written and
// what was kept aside; 2 with a message on standard error when the file given is missing, damaged or not
// a profile, or a path cannot be used; 1 when a sound file could not be copied (disk full, the profile
// in use by a running game). Nothing is changed unless the status is 0.
int runProfileCommand(const Options& options);

// ---- an import made while the game runs on the profile ----
// The running game holds the profile, so an accepted file cannot replace it at once: it waits beside the
// profile, checked, and replaces it when the game next starts, before the store opens.

std::string stagedImportPath(const std::string& profilePath);

// Runs the import's checks on the file at uploadPath and, when it passes, keeps it at
// stagedImportPath(profilePath) in place of any earlier one. The profile itself is not touched.
ProfileBackupResult stageProfileImport(const std::string& uploadPath, const std::string& profilePath);

// At start, before the store opens: a staged import replaces the profile, the old one kept beside it as
// an import keeps it. The staged file goes once it was applied or refused; an import that failed (the
// profile in use) leaves it for the next start. Nothing when no import is staged.
std::optional<ProfileBackupResult> applyStagedImport(const std::string& profilePath);

// The player's words for an export's or an import's outcome, short and upper case like the buttons.
std::string exportOutcomeText(const ProfileBackupResult& result, const std::string& fileName);
std::string importOutcomeText(const ProfileBackupResult& result);

#ifdef __EMSCRIPTEN__
// The browser's profile files: the export as a download, the import as an upload that is staged, saved
// to the browser's storage, and applied by reloading the page. `applied` is what the start applied.
std::shared_ptr<ProfileFiles> browserProfileFiles(const std::string& profilePath,
                                                  std::optional<ProfileBackupResult> applied);
#endif

}  // namespace zen::app
