// The disk preference store. See pref_store.hpp for the file format and its durability.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/profile_schema.hpp"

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
    return {isDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable, std::move(reason)};
}

// Makes sure the file exists with owner-only access before SQLite touches it; SQLite gives the -wal
// and -shm files the database file's permissions.
bool prepareFile(const std::string& path, std::string* reason) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            *reason = "cannot create folder " + parent.string() + ": " + ec.message();
            return false;
        }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (::stat(companion.c_str(), &st) == 0 && (st.st_mode & 0777) != 0600) ::chmod(companion.c_str(), 0600);
    }
    return true;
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
Outcome verifyOrCreate(sqlite3* db) {
    using Kind = profile_schema::Check::Kind;
    const profile_schema::Check c = profile_schema::check(db);
    switch (c.kind) {
        case Kind::Unreadable:
            return {isDamage(c.rc) ? OpenResult::Damaged : OpenResult::Unusable, c.reason};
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
    return configure(db);
}

// Bytes that are not SQLite at all are refused before SQLite sees them: given such a file with a -wal
// beside it, SQLite would treat the WAL as its own and delete it on close.
bool hasForeignHeader(const std::string& path, std::string* reason) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    const std::streamsize got = in.gcount();
    if (got == 0) return false;  // empty: a new store
    if (got < static_cast<std::streamsize>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) {
        *reason = "not an SQLite file";
        return true;
    }
    return false;
}

Outcome openDisk(const std::string& path, sqlite3** out) {
    std::string reason;
    if (!prepareFile(path, &reason)) return {OpenResult::Unusable, reason};
    if (hasForeignHeader(path, &reason)) return {OpenResult::Damaged, reason};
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
    Outcome outcome = verifyOrCreate(db);
    if (outcome.result == OpenResult::Ok) {
        *out = db;
    } else {
        sqlite3_close(db);
    }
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

}  // namespace

SqlitePrefStore::SqlitePrefStore(std::string path) : path_(std::move(path)) {}

SqlitePrefStore::~SqlitePrefStore() { closeDb(); }

void SqlitePrefStore::closeDb() {
    for (sqlite3_stmt*& stmt : statements_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqlitePrefStore::prepareAll() {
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
        store->persistent_ = true;
        log::info("Preferences: using {}", path);
        return store;
    }
    if (outcome.result != OpenResult::Ok) {
        log::error("Preferences: cannot use {} ({}); keeping preferences in memory for this run", path, outcome.reason);
    } else {
        log::error("Preferences: cannot use {}; keeping preferences in memory for this run", path);
    }
    store->closeDb();
    // The fallback runs the same code on a private in-memory database, so behaviour does not change.
    if (sqlite3_open_v2(":memory:", &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(store->db_, profile_schema::kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK) {
        store->prepareAll();
    } else {
        log::error("Preferences: even the in-memory store failed; preferences are not kept this run");
        store->closeDb();
    }
    return store;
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
        reportFailure(what, rc);
        return false;
    }
    reportSuccess();
    return true;
}

std::optional<PrefStore::Value> SqlitePrefStore::read(std::string_view key) {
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
    if (step(Put, "writing a key")) reportedBadKeys_.erase(std::string(key));
}

bool SqlitePrefStore::hasKey(std::string_view key) {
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
    sqlite3_stmt* stmt = statements_[Delete];
    if (!stmt) return;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    step(Delete, "deleting a key");
}

void SqlitePrefStore::deleteAll() {
    if (!statements_[DeleteAll]) return;
    if (step(DeleteAll, "deleting all keys")) reportedBadKeys_.clear();
}

std::vector<std::string> SqlitePrefStore::keys() {
    std::vector<std::string> out;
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
