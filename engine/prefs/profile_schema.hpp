#pragma once
// What makes an SQLite file a profile of ours: the one table, its three columns and well-typed rows. The
// store checks a file with it before trusting it, and an import checks a candidate with the same rules, so
// the two can never disagree about what a profile is. Internal to engine/prefs.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace zen::profile_schema {

inline constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)";

struct Check {
    enum class Kind {
        Sound,       // a profile
        Empty,       // a database without tables: a fresh store to be, nothing to import
        Foreign,     // other tables: `reason` lists them ("table x, index y")
        Damaged,     // bad pages, another column layout or a row whose value does not fit its type tag
        Unreadable,  // SQLite failed: `rc` and `reason` (the step that failed, and SQLite's message)
    };
    Kind kind = Kind::Sound;
    std::string reason;
    int rc = SQLITE_OK;
};

// Runs every check; reads only.
Check check(sqlite3* db);

// Codes that mean "these bytes are not a database we can trust", as opposed to "the file cannot be
// reached right now" (locked by another process, no permission, I/O error), which must never cost the
// player the file.
bool isDamage(int rc);

std::string columnText(sqlite3_stmt* stmt, int col);
// Runs a statement that returns rows of one text column.
int queryTexts(sqlite3* db, const char* sql, std::vector<std::string>* rows);

// Local time as YYYYmmdd-HHMMSS, for the names of files kept aside beside the profile.
std::string timestampNow();

}  // namespace zen::profile_schema
