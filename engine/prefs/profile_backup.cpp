// Export and import of the profile database. See profile_backup.hpp; the file format is in pref_store.hpp.
#include "engine/prefs/profile_backup.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/prefs/profile_lock.hpp"
#include "engine/prefs/profile_schema.hpp"

namespace zen {
namespace {

namespace fs = std::filesystem;
using Status = ProfileBackupResult::Status;

// The files SQLite keeps beside a database. A stale one left beside another database would be read as
// that database's own, so they always travel with their file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Another copy of the game may hold the write lock for a moment, as the store allows for too.
constexpr int kBusyTimeoutMs = 2000;

ProfileBackupResult refused(std::string message) { return {Status::Refused, std::move(message), {}, 0}; }
ProfileBackupResult failed(std::string message) { return {Status::Failed, std::move(message), {}, 0}; }

std::string errnoText() { return std::strerror(errno); }

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// ---- files ----

enum class FileKind { Missing, NotRegular, Unreadable, Empty, Foreign, Sqlite };

struct FileProbe {
    FileKind kind;
    std::string reason;  // the system's words when the file could not be read
};

// What is at path, judged by its first bytes. Bytes that are not SQLite never reach SQLite: given such a
// file with a -wal beside it, SQLite would take the log for its own and delete it on close.
FileProbe probe(const std::string& path) {
    // O_NONBLOCK keeps a FIFO given by mistake from hanging the command; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {FileKind::Missing, {}};
        return {FileKind::Unreadable, errnoText()};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {FileKind::NotRegular, {}};
    }
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    const int readError = errno;
    ::close(fd);
    if (got < 0) return {FileKind::Unreadable, std::strerror(readError)};
    if (got == 0) return {FileKind::Empty, {}};
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) {
        return {FileKind::Foreign, {}};
    }
    return {FileKind::Sqlite, {}};
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool anyExists(const std::string& base) {
    if (exists(base)) return true;
    for (const char* suffix : kCompanions) {
        if (exists(base + suffix)) return true;
    }
    return false;
}

void removeWithCompanions(const std::string& path) {
    ::unlink(path.c_str());
    for (const char* suffix : kCompanions) ::unlink((path + suffix).c_str());
}

// The data must be on disk before the rename that publishes it, or a power cut could leave a complete
// name over incomplete bytes.
bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes a rename in the folder durable. Best effort: some file systems cannot sync a folder.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool copyBytes(int from, int to) {
    char buf[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buf, sizeof buf);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buf + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Copies the regular file at from into the open file to.
bool copyFile(const std::string& from, int to, std::string* reason) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        *reason = "cannot read " + from + ": " + errnoText();
        return false;
    }
    const bool ok = copyBytes(in, to);
    if (!ok) *reason = "cannot copy " + from + ": " + errnoText();
    ::close(in);
    return ok;
}

// Copies the regular file at from to a new file at to (mode 0600), failing if to exists.
bool copyFile(const std::string& from, const std::string& to, std::string* reason) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *reason = "cannot create " + to + ": " + errnoText();
        return false;
    }
    const bool ok = copyFile(from, out, reason);
    ::close(out);
    return ok;
}

// A file that exists only until it is published; it takes its SQLite companions with it when dropped.
class TempFile {
public:
    // Creates an empty file "<base>.<tag>-XXXXXX" (mode 0600) in base's folder, where a rename onto base
    // replaces it atomically. Returns its descriptor, which the caller closes, or -1.
    int create(const std::string& base, const char* tag, std::string* reason) {
        std::string pattern = base + "." + tag + "-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            *reason = "cannot write in " + folderOf(base) + ": " + errnoText();
            return -1;
        }
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        path_ = std::move(pattern);
        return fd;
    }
    ~TempFile() {
        if (!path_.empty()) removeWithCompanions(path_);
    }
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // Moves the file to dest; from then on it is no longer ours to remove.
    bool publishAs(const std::string& dest, std::string* reason) {
        if (::rename(path_.c_str(), dest.c_str()) != 0) {
            *reason = "cannot rename " + path_ + " to " + dest + ": " + errnoText();
            return false;
        }
        path_.clear();
        return true;
    }

private:
    std::string path_;
};

// ---- SQLite ----

class Connection {
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int open(const std::string& path, int flags) {
        close();
        const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
        if (db_) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        }
        return rc;
    }
    int close() {
        const int rc = sqlite3_close(db_);
        db_ = nullptr;
        return rc;
    }
    sqlite3* get() const { return db_; }
    std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

private:
    sqlite3* db_ = nullptr;
};

using profile_schema::columnText;
using profile_schema::isDamage;
using profile_schema::queryTexts;
using profile_schema::timestampNow;

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

struct Verdict {
    Status status = Status::Done;  // Refused: not a profile; Failed: could not tell
    std::string reason;
    int keys = 0;
};

Verdict sqliteTrouble(sqlite3* db, int rc, const std::string& what) {
    return {isDamage(rc) ? Status::Refused : Status::Failed, what + ": " + sqlite3_errmsg(db), 0};
}

// The very checks SqlitePrefStore::open applies before it trusts a file (profile_schema). One verdict
// differs: a database with no table at all is a fresh store to the store, but here it is nothing to import.
Verdict checkProfile(sqlite3* db) {
    using Kind = profile_schema::Check::Kind;
    const profile_schema::Check c = profile_schema::check(db);
    switch (c.kind) {
        case Kind::Unreadable:
            return {isDamage(c.rc) ? Status::Refused : Status::Failed, c.reason, 0};
        case Kind::Damaged:
            return {Status::Refused, c.reason, 0};
        case Kind::Foreign:
            return {Status::Refused, "another program's database (it holds " + c.reason + ")", 0};
        case Kind::Empty:
            return {Status::Refused, "an SQLite database with no tables", 0};
        case Kind::Sound:
            break;
    }
    std::vector<std::string> rows;
    const int rc = queryTexts(db, "SELECT count(*) FROM prefs", &rows);
    if (rc != SQLITE_OK) return sqliteTrouble(db, rc, "counting keys");
    return {Status::Done, {}, rows.empty() ? 0 : std::atoi(rows[0].c_str())};
}

// Folds any write-ahead log into the file itself so that the copy is one self-contained file, readable
// even from a folder SQLite cannot write its companions in. The store turns WAL back on when it opens it.
int makeSelfContained(sqlite3* db) {
    std::vector<std::string> rows;
    const int rc = queryTexts(db, "PRAGMA journal_mode=DELETE", &rows);
    if (rc != SQLITE_OK) return rc;
    return !rows.empty() && rows[0] == "delete" ? SQLITE_OK : SQLITE_BUSY;
}

// Puts back what keepAside moved, when the import cannot go on.
void restoreAside(const std::string& aside, const std::string& path) {
    if (aside.empty()) return;
    if (exists(aside)) ::rename(aside.c_str(), path.c_str());
    for (const char* suffix : kCompanions) {
        const std::string from = aside + suffix;
        if (exists(from)) ::rename(from.c_str(), (path + suffix).c_str());
    }
}

// Takes the profile at path out of the way of an imported one, with its companions, under a name no
// file has yet. Returns the new name in *aside (empty when there was nothing at path).
ProfileBackupResult keepAside(const std::string& path, std::string* aside) {
    aside->clear();
    if (!anyExists(path)) return {Status::Done, {}, {}, 0};

    const FileProbe current = probe(path);
    if (current.kind == FileKind::NotRegular) return refused(path + " is not a file; nothing was imported");
    if (current.kind == FileKind::Sqlite) {
        // SQLite leaves WAL mode only when no other connection has the file open, which is how a running
        // game is noticed: its later writes would go to the file kept aside and be lost. Leaving WAL mode
        // also folds the log into the file, so the kept file stands on its own.
        Connection db;
        int rc = db.open(path, SQLITE_OPEN_READWRITE);
        if (rc == SQLITE_OK) rc = makeSelfContained(db.get());
        if (isBusy(rc)) {
            return failed("the profile " + path + " is in use (is the game running?); quit the game and import "
                          "again; nothing was imported");
        }
        // A damaged current profile is kept aside as it is; it is what the import replaces.
        if (rc != SQLITE_OK && !isDamage(rc)) {
            return failed("cannot prepare " + path + " to be kept aside: " + db.error() + "; nothing was imported");
        }
    }

    const std::string stem = path + ".before-import-" + timestampNow();
    std::string name = stem;
    for (int n = 1; anyExists(name); ++n) name = stem + "-" + std::to_string(n);
    if (exists(path) && ::rename(path.c_str(), name.c_str()) != 0) {
        return failed("cannot rename " + path + " to " + name + ": " + errnoText() + "; nothing was imported");
    }
    for (const char* suffix : kCompanions) {
        const std::string from = path + suffix;
        if (exists(from) && ::rename(from.c_str(), (name + suffix).c_str()) != 0) {
            const std::string why = errnoText();
            restoreAside(name, path);
            return failed("cannot rename " + from + " to " + name + suffix + ": " + why + "; nothing was imported");
        }
    }
    *aside = name;
    return {Status::Done, {}, {}, 0};
}

// The suffix ("-wal", ".lock") when path names one of the files that belong to the profile at profilePath,
// by name or as the same file; empty otherwise.
std::string companionOf(const std::string& path, const std::string& profilePath) {
    std::error_code ec;
    const fs::path mine = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path profile = fs::weakly_canonical(fs::absolute(profilePath, ec), ec);
    for (const std::string suffix : {"-wal", "-shm", "-journal", ".lock"}) {
        const std::string companion = profilePath + suffix;
        if (mine == fs::path(profile.string() + suffix)) return suffix.substr(1);
        struct stat a {}, b {};
        if (::stat(path.c_str(), &a) == 0 && ::stat(companion.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino)
            return suffix.substr(1);
    }
    return {};
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

ProfileBackupResult exportProfile(const std::string& profilePath, const std::string& destPath) {
    const FileProbe source = probe(profilePath);
    switch (source.kind) {
        case FileKind::Missing:
            return refused("there is no profile at " + profilePath + "; nothing was exported");
        case FileKind::NotRegular:
            return refused("the profile " + profilePath + " is not a file; nothing was exported");
        case FileKind::Unreadable:
            return refused("cannot read the profile " + profilePath + ": " + source.reason);
        case FileKind::Empty:
            return refused("the profile " + profilePath + " is empty; nothing was exported");
        case FileKind::Foreign:
            return refused("the profile " + profilePath +
                           " is not a profile (not an SQLite file); nothing was exported");
        case FileKind::Sqlite:
            break;
    }

    // The profile's companions hold part of it or coordinate the processes that use it; a copy written
    // over one would be deleted by the next open, or would let two games each think the profile theirs.
    if (const std::string companion = companionOf(destPath, profilePath); !companion.empty()) {
        return refused(destPath + " is the profile's own " + companion + " file; nothing was exported");
    }

    // Only a regular file is ours to replace; a folder, a device or a link at that name is someone else's.
    struct stat st {};
    if (::lstat(destPath.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return refused(destPath + " exists and is not a regular file; nothing was exported");
        }
        if (sameFile(destPath, profilePath)) {
            return refused(destPath + " is the profile itself; nothing was exported");
        }
    } else if (errno != ENOENT) {
        return refused("cannot write " + destPath + ": " + errnoText());
    }

    std::string reason;
    TempFile temp;
    const int tempFd = temp.create(destPath, "export", &reason);
    if (tempFd < 0) return refused(reason + "; nothing was exported");
    ::close(tempFd);  // SQLite opens it by name

    // Read-only: exporting never changes the profile, even when the game is not there to own it.
    Connection src;
    Connection dst;
    if (src.open(profilePath, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return failed("cannot open the profile " + profilePath + ": " + src.error());
    }
    if (dst.open(temp.path(), SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        return failed("cannot open " + temp.path() + ": " + dst.error());
    }
    sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!backup) return failed("cannot start the copy of " + profilePath + ": " + dst.error());
    // All pages in one step: the copy is read in a single transaction, so it is one moment of the
    // profile however the game writes meanwhile. A lock held past the busy timeout is waited out a while.
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 50; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (!isBusy(rc)) break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const std::string why = sqlite3_errstr(rc);
        if (isDamage(rc)) {
            return refused("the profile " + profilePath + " is not a sound profile (" + why +
                           "); nothing was exported");
        }
        if (isBusy(rc)) return failed("the profile " + profilePath + " stayed locked; nothing was exported");
        return failed("cannot copy the profile " + profilePath + ": " + why + "; nothing was exported");
    }
    src.close();

    const Verdict verdict = checkProfile(dst.get());
    if (verdict.status == Status::Refused) {
        return refused("the profile " + profilePath + " is not a sound profile (" + verdict.reason +
                       "); nothing was exported");
    }
    if (verdict.status == Status::Failed) return failed("cannot check the copy: " + verdict.reason);
    if (makeSelfContained(dst.get()) != SQLITE_OK || dst.close() != SQLITE_OK) {
        return failed("cannot finish " + temp.path() + ": " + dst.error() + "; nothing was exported");
    }
    if (!syncFile(temp.path())) return failed("cannot write " + temp.path() + " to disk: " + errnoText());
    if (!temp.publishAs(destPath, &reason)) return failed(reason + "; nothing was exported");
    syncFolder(folderOf(destPath));

    ProfileBackupResult done{Status::Done, {}, {}, verdict.keys};
    done.message = "exported " + std::to_string(verdict.keys) + " keys from " + profilePath + " to " + destPath;
    return done;
}

ProfileBackupResult importProfile(const std::string& candidatePath, const std::string& profilePath) {
    const FileProbe candidate = probe(candidatePath);
    switch (candidate.kind) {
        case FileKind::Missing:
            return refused("there is no file at " + candidatePath + "; nothing was imported");
        case FileKind::NotRegular:
            return refused(candidatePath + " is not a file; nothing was imported");
        case FileKind::Unreadable:
            return refused("cannot read " + candidatePath + ": " + candidate.reason + "; nothing was imported");
        case FileKind::Empty:
            return refused(candidatePath + " is empty, not a profile; nothing was imported");
        case FileKind::Foreign:
            return refused(candidatePath + " is not a profile (not an SQLite file); nothing was imported");
        case FileKind::Sqlite:
            break;
    }

    std::error_code ec;
    fs::create_directories(folderOf(profilePath), ec);
    if (ec) return refused("cannot create the folder of " + profilePath + ": " + ec.message());

    // The check runs on a private copy beside the profile: SQLite may write while it opens a database
    // (replaying a log, rolling back a journal), and the player's file must stay as it was. The copy that
    // passed is then the very file that goes into place, so nothing can change between check and use.
    std::string reason;
    TempFile temp;
    const int tempFd = temp.create(profilePath, "import", &reason);
    if (tempFd < 0) return refused(reason + "; nothing was imported");
    const bool copied = copyFile(candidatePath, tempFd, &reason);
    ::close(tempFd);
    if (!copied) return failed(reason + "; nothing was imported");
    // A log or journal beside the candidate holds part of its data; the store would read it too.
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::string companion = candidatePath + suffix;
        if (probe(companion).kind == FileKind::Missing) continue;
        if (!copyFile(companion, temp.path() + suffix, &reason)) return failed(reason + "; nothing was imported");
    }

    Connection db;
    if (db.open(temp.path(), SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        return failed("cannot open the copy " + temp.path() + ": " + db.error() + "; nothing was imported");
    }
    const Verdict verdict = checkProfile(db.get());
    if (verdict.status == Status::Refused) {
        return refused(candidatePath + " is not a profile of this game (" + verdict.reason +
                       "); nothing was imported");
    }
    if (verdict.status == Status::Failed) {
        return failed("cannot check " + candidatePath + ": " + verdict.reason + "; nothing was imported");
    }
    if (makeSelfContained(db.get()) != SQLITE_OK || db.close() != SQLITE_OK) {
        return failed("cannot finish the copy " + temp.path() + ": " + db.error() + "; nothing was imported");
    }
    for (const char* suffix : kCompanions) ::unlink((temp.path() + suffix).c_str());
    if (!syncFile(temp.path())) return failed("cannot write " + temp.path() + " to disk: " + errnoText());

    // The game's own lock, taken once the candidate has passed (a refused import leaves not even a lock
    // file behind): while it is held here no game can start writing the profile, and a game that holds it
    // is playing on the file that would be replaced.
    std::string heldBy;
    const std::unique_ptr<ProfileLock> lock = ProfileLock::acquire(profilePath, "import", 0, &heldBy);
    if (!lock) {
        return failed("the profile " + profilePath + " is in use (" + heldBy +
                      "); quit the game and import again; nothing was imported");
    }
    std::string aside;
    if (ProfileBackupResult kept = keepAside(profilePath, &aside); !kept.ok()) return kept;
    // Whatever lies beside the profile now is no companion of the file going into place: a log left
    // there would be read as the imported file's own.
    for (const char* suffix : kCompanions) ::unlink((profilePath + suffix).c_str());
    if (!temp.publishAs(profilePath, &reason)) {
        restoreAside(aside, profilePath);
        return failed(reason + "; nothing was imported");
    }
    syncFolder(folderOf(profilePath));

    ProfileBackupResult done{Status::Done, {}, aside, verdict.keys};
    done.message = "imported " + std::to_string(verdict.keys) + " keys from " + candidatePath + " into " + profilePath +
                   (aside.empty() ? "; there was no profile before" : "; the previous profile is kept as " + aside);
    return done;
}

}  // namespace zen
