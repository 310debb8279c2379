// The disk preference store. See pref_store.hpp for the file format and its durability.
#include <fcntl.h>
#include <stdlib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/profile_lock.hpp"
#include "engine/prefs/profile_schema.hpp"
#include "engine/prefs/profile_storage.hpp"

namespace zen {
namespace {

namespace fs = std::filesystem;

using profile_schema::columnText;
using profile_schema::isDamage;
using profile_schema::queryTexts;
using profile_schema::timestampNow;

// A write replaces the whole row. The table has no triggers, defaults or other keys, so REPLACE stores
// exactly what an upsert would, and the constraints (NOT NULL, the type CHECK) still abort a bad row;
// the upsert form made SQLite open and drop a scratch b-tree (with a page cache of its own) on every
// write, about two thirds of a write's time.
constexpr const char* kStatementSql[] = {
    "SELECT type, value FROM prefs WHERE key = ?1",
    "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)",
    "SELECT 1 FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key FROM prefs ORDER BY key",
};

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

enum class OpenResult { Ok, Damaged, Unusable };

struct Outcome {
    OpenResult result;
    std::string reason;
    int rc = SQLITE_OK;  // SQLite's code when SQLite failed
};

const char* storageClassName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "integer";
        case SQLITE_FLOAT:
            return "real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "blob";
        default:
            return "null";
    }
}

Outcome failure(sqlite3* db, int rc, const std::string& what) {
    std::string reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return {isDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable, std::move(reason), rc};
}

bool cannotWrite(int rc) {
    switch (rc & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return true;
        default:
            return false;
    }
}

// Gives the file and its companions owner-only access; only ever called on a file judged a profile (or
// made by us), so a link to someone else's file never has its mode changed.
void restrictAccess(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) != 0600) ::chmod(path.c_str(), 0600);
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (::lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) != 0600)
            ::chmod(companion.c_str(), 0600);
    }
}

// Makes sure a regular file is at path before SQLite touches it: a new one is created empty with
// owner-only access; what is there already must be a regular file or a link to one. A named pipe, a
// device or a folder is refused without being opened, since opening a pipe waits for a writer forever.
Outcome prepareFile(const std::string& path) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return {OpenResult::Unusable, "cannot create folder " + parent.string() + ": " + ec.message()};
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return {OpenResult::Unusable, "cannot look at " + path + ": " + std::strerror(errno)};
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return {OpenResult::Unusable, "cannot create " + path + ": " + std::strerror(errno)};
        ::close(fd);
        return {OpenResult::Ok, {}};
    }
    if (::stat(path.c_str(), &st) != 0) return {OpenResult::Damaged, "a link to nothing"};
    if (!S_ISREG(st.st_mode)) return {OpenResult::Damaged, "not a regular file"};
    return {OpenResult::Ok, {}};
}

// Switches to WAL with per-commit durability against a process kill (see the header).
Outcome configure(sqlite3* db) {
    std::vector<std::string> rows;
    int rc = queryTexts(db, "PRAGMA journal_mode=WAL", &rows);
    if (rc != SQLITE_OK) return failure(db, rc, "journal mode");
    if (rows.empty() || rows[0] != "wal") {
        log::warn("Preferences: the file system refused WAL mode (journal mode '{}'); writes stay atomic",
                  rows.empty() ? "" : rows[0]);
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc, "synchronous mode");
    return {OpenResult::Ok, {}};
}

// Checks that db is a sound store of our format, creating the table in an empty database. Nothing is
// written before the checks pass, so a file that fails them is moved aside as it was.
Outcome verifyOrCreate(sqlite3* db, const profile_schema::Check& c) {
    using Kind = profile_schema::Check::Kind;
    switch (c.kind) {
        case Kind::Unreadable:
            return {isDamage(c.rc) ? OpenResult::Damaged : OpenResult::Unusable, c.reason, c.rc};
        case Kind::Damaged:
            return {OpenResult::Damaged, c.reason};
        case Kind::Foreign:
            return {OpenResult::Damaged, "not a preference store (it holds " + c.reason + ")"};
        case Kind::Empty: {
            if (Outcome outcome = configure(db); outcome.result != OpenResult::Ok) return outcome;
            const int rc = sqlite3_exec(db, profile_schema::kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return failure(db, rc, "create table");
            return {OpenResult::Ok, {}};
        }
        case Kind::Sound:
            break;
    }
    if (sqlite3_db_readonly(db, "main") == 1) return {OpenResult::Unusable, "the file is read-only", SQLITE_READONLY};
    return configure(db);
}

// Bytes that are not SQLite at all are refused before SQLite sees them: given such a file with a -wal
// beside it, SQLite would treat the WAL as its own and delete it on close.
Outcome checkHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {OpenResult::Unusable, "cannot read " + path + ": " + std::strerror(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped since it was looked at
        ::close(fd);
        return {OpenResult::Damaged, "not a regular file"};
    }
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    const int readError = errno;
    ::close(fd);
    if (got < 0) return {OpenResult::Unusable, "cannot read " + path + ": " + std::strerror(readError)};
    if (got == 0) return {OpenResult::Ok, {}};  // empty: a new store
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return {OpenResult::Damaged, "not an SQLite file"};
    return {OpenResult::Ok, {}};
}

// Opens the profile for writing. Unusable with the database still open in *out when the file is a sound
// profile that cannot be written (read-only, a full disk): its values can still be read from it.
Outcome openDisk(const std::string& path, sqlite3** out) {
    if (Outcome prepared = prepareFile(path); prepared.result != OpenResult::Ok) return prepared;
    if (Outcome header = checkHeader(path); header.result != OpenResult::Ok) return header;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        Outcome outcome = failure(db, rc, "open");
        sqlite3_close(db);
        return outcome;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another copy of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 2000);
    // Judged first, then its mode: a link to some other file never has its mode changed.
    const profile_schema::Check judged = profile_schema::check(db);
    Outcome outcome = verifyOrCreate(db, judged);
    if (outcome.result == OpenResult::Ok) {
        restrictAccess(path);
        *out = db;
        return outcome;
    }
    using Kind = profile_schema::Check::Kind;
    if (judged.kind == Kind::Sound && cannotWrite(outcome.rc)) {
        restrictAccess(path);
        *out = db;  // readable, not writable
        return outcome;
    }
    sqlite3_close(db);
    return outcome;
}

bool anyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return true;
    for (const char* suffix : kCompanions) {
        if (fs::exists(base + suffix, ec)) return true;
    }
    return false;
}

// Renames the file and its companions to a name no file has yet. Returns the new path, or empty.
std::string moveAside(const std::string& path, std::string* reason) {
    const std::string stem = path + ".corrupt-" + timestampNow();
    std::string aside = stem;
    for (int n = 1; anyExists(aside); ++n) aside = stem + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        *reason = "cannot rename " + path + " to " + aside + ": " + ec.message();
        return {};
    }
    // A stale WAL left beside a fresh file would be replayed into it, so the companions go along.
    for (const char* suffix : kCompanions) {
        if (!fs::exists(path + suffix, ec)) continue;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            *reason = "cannot rename " + path + suffix + " to " + aside + suffix + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

// ---- reading a profile without touching it ----

// Copies a regular file byte for byte; false when it cannot be read or written.
bool copyRegular(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buf[64 * 1024];
    while (ok) {
        const ssize_t got = ::read(in, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buf + done, static_cast<size_t>(got - done));
            if (put < 0) {
                ok = errno == EINTR;
                continue;
            }
            done += put;
        }
    }
    if (out >= 0) ::close(out);
    ::close(in);
    return ok;
}

// Every row of a sound prefs table.
bool readRows(sqlite3* db, SqlitePrefStore::Values* out) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc;
    out->clear();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const std::string tag = columnText(stmt, 1);
        std::string key = columnText(stmt, 0);
        const int storage = sqlite3_column_type(stmt, 2);
        if (tag == "int" && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            if (v >= INT32_MIN && v <= INT32_MAX)
                out->emplace(std::move(key), PrefStore::Value(std::in_place_index<0>, static_cast<std::int32_t>(v)));
        } else if (tag == "float" && storage == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(stmt, 2);
            if (!std::isfinite(v) || std::fabs(v) <= FLT_MAX)
                out->emplace(std::move(key), PrefStore::Value(std::in_place_index<1>, static_cast<float>(v)));
        } else if (tag == "string" && storage == SQLITE_TEXT) {
            out->emplace(std::move(key), PrefStore::Value(std::in_place_index<2>, columnText(stmt, 2)));
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

enum class ReadResult { Ok, Damaged, Unreadable };

// One attempt at reading the profile at path from a private copy of it and its log or journal.
ReadResult readCopy(const std::string& path, SqlitePrefStore::Values* out, std::string* reason) {
    std::string folder = (fs::temp_directory_path() / "zentra-profile-read-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        *reason = std::string("cannot make a private folder to read it in: ") + std::strerror(errno);
        return ReadResult::Unreadable;
    }
    const std::string copy = folder + "/profile.db";
    ReadResult result = ReadResult::Ok;
    if (!copyRegular(path, copy)) {
        *reason = "cannot read " + path + ": " + std::strerror(errno);
        result = ReadResult::Unreadable;
    } else {
        for (const char* suffix : {"-wal", "-journal"}) {
            struct stat st {};
            if (::lstat((path + suffix).c_str(), &st) == 0 && S_ISREG(st.st_mode)) copyRegular(path + suffix, copy + suffix);
        }
        Outcome header = checkHeader(copy);
        sqlite3* db = nullptr;
        if (header.result != OpenResult::Ok) {
            *reason = header.reason;
            result = header.result == OpenResult::Damaged ? ReadResult::Damaged : ReadResult::Unreadable;
        } else if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            *reason = std::string("cannot open its copy: ") + sqlite3_errmsg(db);
            result = ReadResult::Unreadable;
        } else {
            using Kind = profile_schema::Check::Kind;
            const profile_schema::Check c = profile_schema::check(db);
            if (c.kind == Kind::Empty) {
                out->clear();
            } else if (c.kind != Kind::Sound) {
                *reason = c.kind == Kind::Foreign ? "not a preference store (it holds " + c.reason + ")" : c.reason;
                result = c.kind == Kind::Unreadable && !isDamage(c.rc) ? ReadResult::Unreadable : ReadResult::Damaged;
            } else if (!readRows(db, out)) {
                *reason = std::string("cannot read its rows: ") + sqlite3_errmsg(db);
                result = ReadResult::Unreadable;
            }
        }
        sqlite3_close(db);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}

// Reads the profile where it lies, for when no copy can be written (a full disk): read-only, and in
// exclusive locking mode, so that SQLite keeps the log's index in memory instead of making a -shm file.
// As a last resort the file alone is read as immutable, without its log.
ReadResult readInPlace(const std::string& path, SqlitePrefStore::Values* out, std::string* reason) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        }
    }
    ReadResult result = ReadResult::Unreadable;
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((uri + query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            const profile_schema::Check c = profile_schema::check(db);
            using Kind = profile_schema::Check::Kind;
            if (c.kind == Kind::Empty) {
                out->clear();
                result = ReadResult::Ok;
            } else if (c.kind == Kind::Sound && readRows(db, out)) {
                result = ReadResult::Ok;
            } else if (c.kind == Kind::Damaged || c.kind == Kind::Foreign) {
                *reason = c.reason;
                result = ReadResult::Damaged;
            } else {
                *reason = c.reason;
            }
        } else {
            *reason = std::string("cannot open it to read: ") + (db ? sqlite3_errmsg(db) : "out of memory");
        }
        sqlite3_close(db);
        if (result != ReadResult::Unreadable) {
            struct stat wal {};
            const bool hadLog = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
            if (hadLog && std::strchr(query, '&')) log::warn("Preferences: read {} without its write-ahead log; its last changes may be missing", path);
            return result;
        }
    }
    return result;
}

bool sameValues(const SqlitePrefStore::Values& a, const SqlitePrefStore::Values& b) { return a == b; }

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long a store that cannot write waits between tries, and how long a starting game waits for an
// import to finish with the profile.
constexpr std::int64_t kRetryMs = 2000;
constexpr int kImportWaitMs = 3000;

}  // namespace

bool SqlitePrefStore::readValues(const std::string& path, Values* out, std::string* reason) {
    out->clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        *reason = "cannot look at " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = path + " is not a regular file";
        return false;
    }
    // A copy taken while another game writes may catch it half-way; a few tries see it whole.
    ReadResult result = ReadResult::Unreadable;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = readCopy(path, out, reason);
        if (result != ReadResult::Damaged) break;
    }
    if (result == ReadResult::Unreadable) result = readInPlace(path, out, reason);
    return result == ReadResult::Ok;
}

SqlitePrefStore::SqlitePrefStore(std::string path) : path_(std::move(path)) {}

SqlitePrefStore::~SqlitePrefStore() {
    if (detached_ && changed_ && !givenUp_) retrySave();
    closeDb();
}

void SqlitePrefStore::closeDb() {
    for (sqlite3_stmt*& stmt : statements_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqlitePrefStore::prepareAll() {
    // Every committed change is handed on to where the folder lasts (a no-op on the desktop). The hook
    // runs as the commit starts; the platform saves afterwards, never inside it.
    sqlite3_commit_hook(db_, [](void*) { profile_storage::changed(); return 0; }, nullptr);
    for (int i = 0; i < StatementCount; ++i) {
        const int rc =
            sqlite3_prepare_v3(db_, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr);
        if (rc != SQLITE_OK) {
            log::error("Preferences: cannot prepare statement for {}: {}", path_, sqlite3_errmsg(db_));
            closeDb();
            return false;
        }
    }
    return true;
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const std::string& path) {
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore(path));
    std::string lockProblem;
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    bool held = false;
    store->lock_ = ProfileLock::acquire(path, "game", kImportWaitMs, &lockProblem, &held);
    if (!store->lock_) {
        // Someone else writes this profile: play on what it holds now, and write nothing.
        Values values;
        std::string reason;
        if (!readValues(path, &values, &reason)) {
            log::warn("Preferences: cannot read {} either ({})", path, reason);
            values.clear();
        }
        if (held) {
            log::warn("Preferences: {} is in use ({}); playing on its values without saving", path, lockProblem);
            store->detach(std::move(values), "this profile is in use by another copy of the game");
        } else {
            // Without its lock no write can be known to be the only one: the values are played, not saved.
            log::error("Preferences: {} cannot be locked ({}); playing on its values without saving", path, lockProblem);
            const bool readOnly = lockProblem.find(std::strerror(EACCES)) != std::string::npos ||
                                  lockProblem.find(std::strerror(EROFS)) != std::string::npos;
            store->detach(std::move(values), readOnly ? "the profile's folder is read-only" : "the profile cannot be locked");
        }
        return store;
    }

    Outcome outcome = openDisk(path, &store->db_);
    if (outcome.result == OpenResult::Damaged) {
        std::string reason;
        const std::string aside = moveAside(path, &reason);
        if (aside.empty()) {
            log::error("Preferences: {} is unreadable ({}) and could not be moved aside ({})", path, outcome.reason,
                       reason);
            outcome.result = OpenResult::Unusable;
            outcome.reason = "the damaged file is still in the way";
        } else {
            log::warn("Preferences: {} is unreadable ({}); moved it aside to {} and started a fresh store", path,
                      outcome.reason, aside);
            store->movedAside_ = aside;
            outcome = openDisk(path, &store->db_);
        }
    }
    if (outcome.result == OpenResult::Ok && store->prepareAll()) {
        log::info("Preferences: using {}", path);
        // A fresh file, a damaged one moved aside, a log folded in: the folder as it now is gets saved.
        profile_storage::changed();
        return store;
    }
    // A sound profile that cannot be written is still the player's progress: shown, not saved.
    Values values;
    bool readable = false;
    if (store->db_) {
        readable = readRows(store->db_, &values);
    } else if (outcome.result == OpenResult::Unusable) {
        std::string reason;
        readable = readValues(path, &values, &reason) && !values.empty();
        if (!readable) values.clear();
    }
    store->closeDb();
    if (readable) {
        log::error("Preferences: cannot write {} ({}); playing on its values in memory and trying again to save them",
                   path, outcome.reason);
    } else {
        log::error("Preferences: cannot use {} ({}); keeping preferences in memory for this run", path, outcome.reason);
    }
    struct stat st {};
    const bool there = ::lstat(path.c_str(), &st) == 0;
    store->detach(std::move(values), (outcome.rc & 0xff) == SQLITE_FULL       ? "the disk is full"
                                     : (outcome.rc & 0xff) == SQLITE_READONLY ? "the profile is read-only"
                                     : there && !readable                     ? "the profile cannot be read"
                                                                              : "the profile cannot be written");
    return store;
}

void SqlitePrefStore::detach(Values values, std::string problem) {
    closeDb();
    detached_ = true;
    baseline_ = values;
    values_ = std::move(values);
    changed_ = false;
    problem_ = std::move(problem);
    nextTryMs_ = steadyMs() + kRetryMs;
}

std::string SqlitePrefStore::saveProblem() const {
    if (!detached_) return profile_storage::problem();
    return problem_;
}

bool SqlitePrefStore::readAll(Values* out) { return db_ && readRows(db_, out); }

bool SqlitePrefStore::detachAfter(int rc, const char* what) {
    if (!cannotWrite(rc)) return false;
    Values values;
    if (!readAll(&values)) return false;  // nothing readable to go on from; stay as we are
    log::error("Preferences: {} failed on {} ({}); keeping the profile in memory and trying again to save it", what,
               path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    detach(std::move(values), (rc & 0xff) == SQLITE_FULL ? "the disk is full" : "the profile cannot be written");
    return true;
}

void SqlitePrefStore::changedInMemory() {
    changed_ = values_ != baseline_;
    if (givenUp_ || !changed_) return;
    if (steadyMs() < nextTryMs_) return;
    retrySave();
}

bool SqlitePrefStore::retrySave() {
    if (!detached_) return db_ != nullptr;
    if (givenUp_) return false;
    nextTryMs_ = steadyMs() + kRetryMs;
    if (!lock_) lock_ = ProfileLock::acquire(path_, "game", 0, nullptr);
    if (!lock_) return false;
    sqlite3* db = nullptr;
    const Outcome outcome = openDisk(path_, &db);
    if (outcome.result != OpenResult::Ok) {
        if (db) sqlite3_close(db);
        return false;
    }
    Values onDisk;
    if (!readRows(db, &onDisk)) {
        sqlite3_close(db);
        return false;
    }
    if (!sameValues(onDisk, baseline_)) {
        // Someone else played on this profile since it was read; writing now would undo their progress.
        givenUp_ = true;
        problem_ = "the profile was changed by another copy of the game";
        log::warn("Preferences: {} changed since this game read it; this session's progress stays unsaved", path_);
        sqlite3_close(db);
        lock_.reset();
        return false;
    }
    // The whole profile in one transaction: either all of this session's changes land, or none.
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* put = nullptr;
    ok = ok && sqlite3_prepare_v2(db, kStatementSql[Put], -1, &put, nullptr) == SQLITE_OK;
    for (auto it = values_.begin(); ok && it != values_.end(); ++it) {
        const Value& value = it->second;
        sqlite3_bind_text(put, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_text(put, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int64(put, 3, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            sqlite3_bind_text(put, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(put, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(put, 2, "string", 6, SQLITE_STATIC);
            sqlite3_bind_text(put, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        ok = sqlite3_step(put) == SQLITE_DONE;
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    if (!prepareAll()) {
        // Saved, but it cannot go on writing through this connection; the next try reconnects.
        baseline_ = values_;
        changed_ = false;
        return false;
    }
    detached_ = false;
    values_.clear();
    baseline_.clear();
    changed_ = false;
    problem_.clear();
    log::info("Preferences: {} can be written again; the progress held in memory is saved", path_);
    profile_storage::changed();
    return true;
}

std::string SqlitePrefStore::keepCopy(std::string_view why) {
    if (!persistent()) return {};
    const std::string stem = path_ + "." + std::string(why) + "-" + timestampNow();
    std::string copy = stem;
    for (int n = 1; anyExists(copy); ++n) copy = stem + "-" + std::to_string(n);
    // VACUUM INTO writes a whole, self-contained database, but with the folder's default mode: the file
    // is made first, empty and owner-only, which VACUUM INTO accepts.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log::error("Preferences: cannot keep a copy of {} as {}: {}", path_, copy, std::strerror(errno));
        return {};
    }
    ::close(fd);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        log::error("Preferences: cannot keep a copy of {} as {}: {}", path_, copy, sqlite3_errmsg(db_));
        ::unlink(copy.c_str());
        return {};
    }
    profile_storage::changed();
    return copy;
}

void SqlitePrefStore::reportFailure(const char* what, int rc) {
    if (rc == lastFailure_) return;
    lastFailure_ = rc;
    log::error("Preferences: {} failed on {}: {}", what, path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

void SqlitePrefStore::reportSuccess() {
    if (lastFailure_ == 0) return;
    lastFailure_ = 0;
    log::info("Preferences: {} works again", path_);
}

bool SqlitePrefStore::step(Statement s, const char* what) {
    sqlite3_stmt* stmt = statements_[s];
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        if (detachAfter(rc, what)) return false;
        reportFailure(what, rc);
        return false;
    }
    reportSuccess();
    return true;
}

std::optional<PrefStore::Value> SqlitePrefStore::read(std::string_view key) {
    if (detached_) {
        const auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    sqlite3_stmt* stmt = statements_[Get];
    if (!stmt) return std::nullopt;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    std::optional<Value> out;
    if (rc == SQLITE_ROW) {
        reportSuccess();
        const std::string tag = columnText(stmt, 0);
        const int storage = sqlite3_column_type(stmt, 1);
        if (tag == "int" && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
            if (v >= INT32_MIN && v <= INT32_MAX) out.emplace(std::in_place_index<0>, static_cast<std::int32_t>(v));
        } else if (tag == "float" && storage == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(stmt, 1);
            // A finite double beyond float range has no float value (the conversion is undefined).
            if (!std::isfinite(v) || std::fabs(v) <= FLT_MAX)
                out.emplace(std::in_place_index<1>, static_cast<float>(v));
        } else if (tag == "string" && storage == SQLITE_TEXT) {
            out.emplace(std::in_place_index<2>, columnText(stmt, 1));
        }
        if (!out && reportedBadKeys_.find(key) == reportedBadKeys_.end()) {
            reportedBadKeys_.emplace(key);
            log::warn(
                "Preferences: key '{}' in {} is tagged '{}' but its value (storage class {}) does not fit "
                "that type; reading it as the default",
                key, path_, tag, storageClassName(storage));
        }
    } else if (rc == SQLITE_DONE) {
        reportSuccess();
    } else {
        reportFailure("reading a key", rc);
    }
    sqlite3_reset(stmt);
    return out;
}

void SqlitePrefStore::write(std::string_view key, const Value& value) {
    if (detached_) {
        const auto it = values_.find(key);
        if (it != values_.end())
            it->second = value;
        else
            values_.emplace(std::string(key), value);
        changedInMemory();
        return;
    }
    sqlite3_stmt* stmt = statements_[Put];
    if (!stmt) return;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    switch (value.index()) {
        case 0:
            sqlite3_bind_text(stmt, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 3, std::get<0>(value));
            break;
        case 1:
            sqlite3_bind_text(stmt, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, static_cast<double>(std::get<1>(value)));
            break;
        default: {
            const std::string& text = std::get<2>(value);
            sqlite3_bind_text(stmt, 2, "string", 6, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            break;
        }
    }
    if (step(Put, "writing a key")) {
        reportedBadKeys_.erase(std::string(key));
    } else if (detached_) {
        write(key, value);  // the file refused it: it is held in memory with the rest
    }
}

bool SqlitePrefStore::hasKey(std::string_view key) {
    if (detached_) return values_.find(key) != values_.end();
    sqlite3_stmt* stmt = statements_[Has];
    if (!stmt) return false;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        reportSuccess();
        return rc == SQLITE_ROW;
    }
    reportFailure("looking up a key", rc);
    return false;
}

void SqlitePrefStore::deleteKey(std::string_view key) {
    if (detached_) {
        const auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
        changedInMemory();
        return;
    }
    sqlite3_stmt* stmt = statements_[Delete];
    if (!stmt) return;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!step(Delete, "deleting a key") && detached_) deleteKey(key);
}

void SqlitePrefStore::deleteAll() {
    if (detached_) {
        values_.clear();
        changedInMemory();
        return;
    }
    if (!statements_[DeleteAll]) return;
    if (step(DeleteAll, "deleting all keys")) {
        reportedBadKeys_.clear();
    } else if (detached_) {
        deleteAll();
    }
}

std::vector<std::string> SqlitePrefStore::keys() {
    std::vector<std::string> out;
    if (detached_) {
        out.reserve(values_.size());
        for (const auto& [key, value] : values_) out.push_back(key);
        return out;
    }
    sqlite3_stmt* stmt = statements_[Keys];
    if (!stmt) return out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out.push_back(columnText(stmt, 0));
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) {
        reportSuccess();
    } else {
        reportFailure("listing keys", rc);
    }
    return out;
}

}  // namespace zen
