#pragma once
// Copies of the profile database for the player to keep and bring back: an export taken from the live
// file (safe while the game runs), and an import that replaces the profile only with a file the store
// would open as it is. Both write a temporary file in the target's folder and rename it into place, so
// a crash at any moment leaves either the old file or the complete new one, never a half-written one.
#include <string>

namespace zen {

struct ProfileBackupResult {
    enum class Status {
        Done,
        Refused,  // the input is not usable (no such file, not a profile, a path we must not write)
        Failed,   // the input was fine but the copy could not be made (profile in use, disk error)
    };

    Status status = Status::Failed;
    // One sentence for the player: what was written and kept aside, or why nothing was touched.
    std::string message;
    // Import only: where the profile that was replaced now lives; empty when there was none.
    std::string keptAside;
    int keys = 0;  // keys in the file written

    bool ok() const { return status == Status::Done; }
};

// Writes a consistent snapshot of the profile at profilePath to destPath (mode 0600) through SQLite's
// online backup, so writes by a running game land either wholly in the copy or not at all. The profile
// is only read. destPath may name an existing regular file, which is replaced as a whole; anything else
// there (a folder, a device, a link) is refused. A profile that is not sound is refused too: every
// export can be imported again.
ProfileBackupResult exportProfile(const std::string& profilePath, const std::string& destPath);

// Replaces the profile at profilePath with the one at candidatePath. The candidate is checked first,
// on a private copy, by the rules the store applies when it opens a file (an SQLite database holding
// exactly the prefs table, every row tagged with the type its value has); a file that fails them, or is
// empty, changes nothing. The current profile is kept beside the new one as
// "<profilePath>.before-import-YYYYmmdd-HHMMSS[-N]", its write-ahead log folded in first. A profile that
// another process holds open is left alone: the running game would go on writing to the old file.
ProfileBackupResult importProfile(const std::string& candidatePath, const std::string& profilePath);

}  // namespace zen
