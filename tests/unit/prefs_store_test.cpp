// The preference stores: typed values, the disk file's format, durability, access rights and recovery
// from files that cannot be trusted.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using zen::MemoryPrefStore;
using zen::PrefStore;
using zen::SqlitePrefStore;

namespace {

using zen::test::TempDir;
using zen::test::readBytes;
using zen::test::writeBytes;

// Runs SQL on its own connection, as another process would.
void execSql(const std::string& path, const std::string& sql) {
    // SQLite creates a missing database file but not the folders above it.
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is copied before it is freed, and the result is asserted only after the
    // connection is closed, so a failing statement leaves no lock behind. The assertion ends this
    // helper only; the calling test carries on.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// "a|b" rows of the query's first two columns, read on a separate connection.
std::vector<std::string> querySql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // Opening read-only means a query can't create the file it is meant to inspect. A missing file
    // gives an empty list.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // SQLite returns a null pointer for an SQL NULL, which can't be put into a string.
                // The text is copied at once because the next step invalidates it.
                row += (c ? "|" : "") + std::string(text ? text : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// "<path>.corrupt-YYYYmmdd-HHMMSS", optionally followed by "-<counter>".
bool isAsideName(const std::string& aside, const std::string& path) {
    const std::string prefix = path + ".corrupt-";
    if (aside.rfind(prefix, 0) != 0) return false;
    const std::string rest = aside.substr(prefix.size());
    // Tests that n characters from a position are there and are digits. The length is compared
    // first, so a short name is refused without reading past its end.
    const auto digits = [&](std::size_t from, std::size_t n) {
        return rest.size() >= from + n &&
               std::all_of(rest.begin() + from, rest.begin() + from + n, [](char c) { return c >= '0' && c <= '9'; });
    };
    // A timestamp is 8 digits, a dash and 6 digits, 15 characters in all. The size is tested
    // before the character at index 8 is read.
    if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
    // An empty run of digits would count as digits, so the size must be above 16 for a counter to
    // be accepted. A name that ends in a bare dash fails.
    return rest.size() == 15 || (rest[15] == '-' && digits(16, rest.size() - 16) && rest.size() > 16);
}

// Returns the permission bits alone, without the file type. A file that can't be examined gives 0,
// which never equals the 0600 the tests expect.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Keys that would break string-built SQL or pattern matching.
const std::vector<std::string> kAwkwardKeys = {
    "'; DROP TABLE prefs; --", "a\"b", "100%", "a_c", "with space", "back\\slash", "ünïcødé 键", "", "?1",
};

// ---- Behaviour shared by every store ----

struct MemoryFactory {
    std::unique_ptr<PrefStore> make() { return std::make_unique<MemoryPrefStore>(); }
};
// The factory owns the folder, so the database lives exactly as long as the test that uses it.
struct SqliteFactory {
    TempDir dir;
    std::unique_ptr<PrefStore> make() { return SqlitePrefStore::open(dir.file("prefs.db")); }
};

template <class Factory>
class PrefStoreContract : public ::testing::Test {
protected:
    Factory factory;
    // Declared after the factory on purpose: members are built in this order and destroyed in
    // reverse, so the store closes its file before the folder goes away.
    std::unique_ptr<PrefStore> store = factory.make();
};
using StoreKinds = ::testing::Types<MemoryFactory, SqliteFactory>;
// Runs each typed test below once per store, so the memory store and the disk store can't drift
// apart in behaviour.
TYPED_TEST_SUITE(PrefStoreContract, StoreKinds);

TYPED_TEST(PrefStoreContract, TypedValuesRoundTripAtTheirLimits) {
    PrefStore& s = *this->store;
    for (const int v : {0, -1, 42, INT_MAX, INT_MIN}) {
        // The same key is overwritten each time, which tests replacement as well as storage. The
        // default of 7 is not among the values, so a read that fell back to it would be noticed.
        s.setInt("i", v);
        EXPECT_EQ(s.getInt("i", 7), v);
    }
    for (const float v :
         {0.0f, -0.0f, 0.1f, -3.5e-41f, FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::infinity()}) {
        s.setFloat("f", v);
        const float back = s.getFloat("f", 7.0f);
        EXPECT_EQ(back, v);
        // Zero and negative zero compare equal, so a lost sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    for (const std::string& v : {std::string(), std::string("Agent"), std::string("it's \"quoted\"; --"),
                                 std::string("ünïcødé"), std::string(4000, 'x')}) {
        s.setString("s", v);
        EXPECT_EQ(s.getString("s", "default"), v);
    }
}

// Covers each stored type read through another type's getter. The stored type decides, so the
// default comes back even where a conversion would be easy.
TYPED_TEST(PrefStoreContract, AGetterOfAnotherTypeReadsItsDefault) {
    PrefStore& s = *this->store;
    s.setInt("int", 5);
    s.setFloat("float", 2.5f);
    s.setString("string", "12");
    EXPECT_EQ(s.getFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(s.getString("int", "d"), "d");
    EXPECT_EQ(s.getInt("float", -1), -1);
    EXPECT_EQ(s.getString("float", "d"), "d");
    EXPECT_EQ(s.getInt("string", -1), -1);  // no parsing of text that looks like a number
    EXPECT_EQ(s.getFloat("string", -1.0f), -1.0f);
    EXPECT_EQ(s.getInt("missing", 9), 9);
    EXPECT_EQ(s.getString("missing"), "");

    // A write of another type replaces the value and its type.
    s.setString("int", "now text");
    EXPECT_EQ(s.getInt("int", -1), -1);
    EXPECT_EQ(s.getString("int"), "now text");
}

TYPED_TEST(PrefStoreContract, AwkwardKeysAreKeptApartAndListedSorted) {
    PrefStore& s = *this->store;
    // Each key holds its own index, so two keys that were confused with each other would show the
    // wrong number.
    for (std::size_t i = 0; i < kAwkwardKeys.size(); ++i) s.setInt(kAwkwardKeys[i], static_cast<int>(i));
    for (std::size_t i = 0; i < kAwkwardKeys.size(); ++i) {
        EXPECT_TRUE(s.hasKey(kAwkwardKeys[i])) << kAwkwardKeys[i];
        EXPECT_EQ(s.getInt(kAwkwardKeys[i], -1), static_cast<int>(i)) << kAwkwardKeys[i];
    }
    // As an SQL pattern "a_c" would match "abc" and "100%" would match "1000%". Neither key was
    // stored, so a lookup that used patterns would wrongly find them.
    EXPECT_FALSE(s.hasKey("abc"));  // "a_c" is not a pattern
    EXPECT_FALSE(s.hasKey("1000%"));

    std::vector<std::string> sorted = kAwkwardKeys;
    // The order is plain byte order, as std::string compares. A store that sorted by language
    // rules would fail here on the accented key.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(s.keys(), sorted);

    s.deleteKey("a_c");
    EXPECT_FALSE(s.hasKey("a_c"));
    EXPECT_EQ(s.keys().size(), kAwkwardKeys.size() - 1);
    // Deleting a key that does not exist is allowed and has no effect to check.
    s.deleteKey("never there");
    s.deleteAll();
    EXPECT_TRUE(s.keys().empty());
    EXPECT_EQ(s.getInt("?1", -1), -1);
}

TYPED_TEST(PrefStoreContract, NaNIsRefusedAndTheOldValueStays) {
    PrefStore& s = *this->store;
    zen::log::Capture capture;
    s.setFloat("f", 1.25f);
    // SQLite turns a NaN into NULL, which the value column does not accept. Both stores refuse it
    // up front, so they behave alike, and the refusal is logged.
    s.setFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.getFloat("f"), 1.25f);
    EXPECT_TRUE(capture.contains("NaN"));
}

TEST(PlayerPrefs, ForwardsToTheStoreItWasGivenAndFallsBackToMemory) {
    auto store = std::make_shared<MemoryPrefStore>();
    zen::PlayerPrefs::setStore(store);
    zen::PlayerPrefs::setInt("Cash", 3);
    zen::PlayerPrefs::setString("PlayerName", "Agent");
    EXPECT_EQ(store->getInt("Cash"), 3);
    EXPECT_TRUE(zen::PlayerPrefs::hasKey("PlayerName"));
    zen::PlayerPrefs::deleteKey("Cash");
    EXPECT_FALSE(store->hasKey("Cash"));

    // Passing null switches to a memory store that does not carry over the values of the previous
    // one, as the next line shows.
    zen::PlayerPrefs::setStore(nullptr);
    EXPECT_FALSE(zen::PlayerPrefs::hasKey("PlayerName"));
    zen::PlayerPrefs::setFloat("x", 0.5f);
    EXPECT_EQ(zen::PlayerPrefs::getFloat("x"), 0.5f);
    EXPECT_FALSE(zen::PlayerPrefs::store().persistent());
    // The fallback store is reached through static functions and outlives this test, so what was
    // written is removed for the tests that follow.
    zen::PlayerPrefs::deleteAll();
}

// ---- The disk store ----

class SqlitePrefs : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("profile/prefs.db");  // the folder does not exist yet
};

TEST_F(SqlitePrefs, ValuesSurviveReopenInTheDocumentedFormat) {
    {
        auto store = SqlitePrefStore::open(path);
        ASSERT_TRUE(store->persistent());
        store->setInt("Cash", 120);
        store->setFloat("Volume", 0.75f);
        store->setString("PlayerName", "O'Neil");
        store->setInt("gone", 1);
        store->deleteKey("gone");
    }
    // The type column and SQLite's own storage class are read together, because a value must agree
    // with its tag. An int stored as text would be a damaged entry.
    EXPECT_EQ(querySql(path, "SELECT key, type, typeof(value) FROM prefs ORDER BY key"),
              (std::vector<std::string>{"Cash|int|integer", "PlayerName|string|text", "Volume|float|real"}));
    // The table definition is compared as text, so a change to the file format can't slip through
    // unnoticed. Update this only together with the format.
    EXPECT_EQ(querySql(path, "SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
              (std::vector<std::string>{"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
                                        "CHECK (type IN ('int','float','string')), value NOT NULL)"}));
    // Write-ahead logging is recorded in the database file, so a separate connection sees the mode
    // too.
    EXPECT_EQ(querySql(path, "PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));

    zen::log::Capture capture;
    auto store = SqlitePrefStore::open(path);
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(store->movedAsidePath().empty());
    EXPECT_EQ(store->getInt("Cash"), 120);
    EXPECT_EQ(store->getFloat("Volume"), 0.75f);
    EXPECT_EQ(store->getString("PlayerName"), "O'Neil");
    EXPECT_FALSE(store->hasKey("gone"));
    EXPECT_FALSE(capture.contains("corrupt"));
}

TEST_F(SqlitePrefs, EveryWriteIsCommittedAtOnce) {
    auto store = SqlitePrefStore::open(path);
    const std::string cash = "SELECT value FROM prefs WHERE key = 'Cash'";
    store->setInt("Cash", 100);
    // The store is still open, so another connection can see this value only if the write has
    // already been committed. Gathering writes until closing would fail here.
    EXPECT_EQ(querySql(path, cash), std::vector<std::string>{"100"});
    store->setInt("Cash", 150);
    EXPECT_EQ(querySql(path, cash), std::vector<std::string>{"150"});
    store->deleteAll();
    EXPECT_TRUE(querySql(path, cash).empty());

    // And the other way: what another connection commits is read at once.
    execSql(path, "INSERT INTO prefs VALUES ('Energy', 'int', 7)");
    // The store has to look in the file for this; a copy of the values taken at opening would not
    // contain it.
    EXPECT_EQ(store->getInt("Energy"), 7);
}

TEST_F(SqlitePrefs, AWriteSurvivesTheProcessBeingKilledRightAfterIt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child does only the write and then dies. It reports nothing through gtest, since its
    // copy of the test state is lost with it.
    if (child == 0) {
        auto store = SqlitePrefStore::open(path);
        store->setInt("Cash", 4242);
        ::kill(::getpid(), SIGKILL);  // no destructor, no close, no checkpoint
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Makes sure the child really died by the signal. Had it ended in another way, the check below
    // would not say anything about a sudden kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(SqlitePrefStore::open(path)->getInt("Cash"), 4242);
}

TEST_F(SqlitePrefs, FilesAreReadableByTheOwnerOnly) {
    // The umask belongs to the whole process, so the old one is put back after the block.
    const mode_t old = ::umask(0);  // a permissive umask must not widen the files
    {
        auto store = SqlitePrefStore::open(path);
        store->setInt("Cash", 1);
        EXPECT_EQ(modeOf(path), 0600u);
        // The side files hold recent values too, so they need the same rights as the main file.
        // They are checked while the store is open because closing the last connection normally
        // removes them.
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
        EXPECT_EQ(modeOf(path + "-shm"), 0600u);
    }
    ::umask(old);

    ::chmod(path.c_str(), 0644);  // left open by an older build or a backup tool
    auto store = SqlitePrefStore::open(path);
    // Opening an existing profile narrows its rights again, so the protection does not depend on
    // who created the file.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(store->getInt("Cash"), 1);
}

// One way to spoil a profile. The name also becomes part of the test's name, so it has to stay
// unique.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Builds a store with the accepted table and then runs the extra SQL, so that addition is the only
// thing wrong with it. The rollback journal mode leaves no write-ahead files beside the result.
void validStoreWith(const std::string& path, const std::string& extraSql) {
    execSql(path,
            "PRAGMA journal_mode=DELETE; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
            "CHECK (type IN ('int','float','string')), value NOT NULL);" +
                extraSql);
}

// From unreadable files to well-formed databases with wrong contents. The value column has no
// declared type, so SQLite keeps the text '100' as text under an int tag. In the last case
// 4294967296 is 2 to the power 32, which SQLite stores but a 32-bit int can't hold.
const Damage kDamages[] = {
    {"random bytes",
     [](const std::string& p) {
         std::string bytes;
         // A fixed formula instead of a random source gives the same bytes on every run, so a
         // failure can be repeated.
         for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
         writeBytes(p, bytes);
         writeBytes(p + "-wal", "stale journal");
     }},
    {"truncated header", [](const std::string& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + "xx"); }},
    {"truncated store",
     [](const std::string& p) {
         // Four hundred rows of 200 characters are about 80 KB and fill many pages. Cutting the
         // file in half then removes real pages while the header stays intact.
         std::string rows = "BEGIN;";
         for (int i = 0; i < 400; ++i)
             rows +=
                 "INSERT INTO prefs VALUES ('k" + std::to_string(i) + "', 'string', '" + std::string(200, 'v') + "');";
         validStoreWith(p, rows + "COMMIT;");
         fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"foreign schema",
     [](const std::string& p) { execSql(p, "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT)"); }},
    {"extra table", [](const std::string& p) { validStoreWith(p, "CREATE TABLE notes(t);"); }},
    {"prefs of another layout", [](const std::string& p) { execSql(p, "CREATE TABLE prefs(key TEXT, value)"); }},
    {"unknown type tag",
     [](const std::string& p) {
         // The table is made without the CHECK on the type, because with it SQLite itself would
         // refuse the 'bool' row.
         execSql(p,
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
                 "INSERT INTO prefs VALUES ('Cash', 'int', 5), ('Sound', 'bool', 1);");
     }},
    {"value of the wrong storage class",
     [](const std::string& p) { validStoreWith(p, "INSERT INTO prefs VALUES ('Cash', 'int', '100');"); }},
    {"int beyond 32 bits",
     [](const std::string& p) { validStoreWith(p, "INSERT INTO prefs VALUES ('Cash', 'int', 4294967296);"); }},
};

// gtest uses this to print a failing parameter by name; otherwise it would dump the raw bytes of
// the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SqlitePrefsDamagedFile : public ::testing::TestWithParam<Damage> {
protected:
    TempDir dir;
    std::string path = dir.file("prefs.db");
};

TEST_P(SqlitePrefsDamagedFile, IsMovedAsideUntouchedAndAFreshStoreServes) {
    GetParam().make(path);
    // Read before the store is opened, since opening moves the file away.
    const std::string original = readBytes(path);
    const bool hadWal = fs::exists(path + "-wal");
    const std::string originalWal = readBytes(path + "-wal");

    zen::log::Capture capture;
    auto store = SqlitePrefStore::open(path);
    const std::string aside = store->movedAsidePath();
    EXPECT_TRUE(isAsideName(aside, path)) << aside;
    // Compared inside EXPECT_TRUE so that a failure prints the message and not thousands of binary
    // bytes.
    EXPECT_TRUE(readBytes(aside) == original) << "the moved file differs from the damaged one";
    if (hadWal) {
        EXPECT_TRUE(readBytes(aside + "-wal") == originalWal) << "the stale WAL was not moved along";
    }

    bool warned = false;
    for (const zen::log::Line& line : capture.lines()) {
        // A single warning has to name both files. The copy's name begins with the profile's path,
        // so the path is searched for with a space after it; without that the copy's name alone
        // would satisfy both searches.
        warned = warned || (line.level == zen::log::Level::Warning && line.text.find(path + " ") != std::string::npos &&
                            line.text.find(aside) != std::string::npos);
    }
    EXPECT_TRUE(warned) << "no warning naming " << path << " and " << aside;

    EXPECT_TRUE(store->persistent());
    EXPECT_FALSE(store->hasKey("Cash"));
    store->setInt("Cash", 100);
    // Closes the store before it is opened again. The second opening proves that the replacement
    // is an accepted profile and is not itself moved aside.
    store.reset();
    auto again = SqlitePrefStore::open(path);
    EXPECT_TRUE(again->movedAsidePath().empty());
    EXPECT_EQ(again->getInt("Cash"), 100);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqlitePrefsDamagedFile, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             std::string name = info.param.name;
                             // gtest allows only letters, digits and underscores in a parameter's
                             // name, so "random bytes" becomes "random_bytes" and dashes are
                             // dropped.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(SqlitePrefs, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    fs::create_directories(fs::path(path).parent_path());
    writeBytes(path, "first garbage, long enough to be looked at as a database file header");
    // The store is a temporary that closes at the end of this statement, so the next write to the
    // path does not meet an open database.
    const std::string first = SqlitePrefStore::open(path)->movedAsidePath();
    writeBytes(path, "second garbage, long enough to be looked at as a database file header");
    const std::string second = SqlitePrefStore::open(path)->movedAsidePath();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Both copies are usually made within the same second and so get the same timestamp. Only the
    // counter in the name then keeps the second from replacing the first.
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(first).substr(0, 5), "first");
    EXPECT_EQ(readBytes(second).substr(0, 6), "second");
}

TEST_F(SqlitePrefs, AValueSpoiledAfterOpenReadsAsTheDefaultAndIsReportedOnce) {
    auto store = SqlitePrefStore::open(path);
    // The table's CHECK covers the type tag only, so SQLite accepts text under an int tag. The
    // store has already passed its checks at opening and meets this entry on a read.
    execSql(path, "INSERT INTO prefs VALUES ('Cash', 'int', 'lots')");
    zen::log::Capture capture;
    EXPECT_EQ(store->getInt("Cash", -1), -1);
    EXPECT_EQ(store->getString("Cash", "d"), "d");
    // Two reads through different getters must give one report, so a value read on every frame
    // can't flood the log.
    EXPECT_EQ(capture.count("'Cash'"), 1);
    store->setInt("Cash", 10);  // a write repairs it
    EXPECT_EQ(store->getInt("Cash"), 10);
}

TEST_F(SqlitePrefs, AnUnusableLocationFallsBackToMemory) {
    const std::string blocker = dir.file("not-a-folder");
    writeBytes(blocker, "a file where a folder should be");
    // The path needs a folder where a plain file stands, so neither the folder nor the database
    // can be created.
    const std::string inside = blocker + "/prefs.db";

    zen::log::Capture capture;
    auto store = SqlitePrefStore::open(inside);
    EXPECT_FALSE(store->persistent());
    store->setInt("Cash", 5);
    // The fallback works as a full store for the session: values can be written, read and listed,
    // and only persistent() tells the difference.
    EXPECT_EQ(store->getInt("Cash"), 5);
    EXPECT_EQ(store->keys(), std::vector<std::string>{"Cash"});
    EXPECT_TRUE(capture.contains(inside));
    EXPECT_EQ(readBytes(blocker), "a file where a folder should be");
}

TEST_F(SqlitePrefs, AFileLockedByAnotherProcessIsLeftAlone) {
    validStoreWith(path, "INSERT INTO prefs VALUES ('Cash', 'int', 100);");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The file is in rollback journal mode, where an exclusive transaction shuts out readers as
    // well as writers. In write-ahead mode readers would still get in.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 101;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto store = SqlitePrefStore::open(path);
    EXPECT_FALSE(store->persistent());
    // A locked file is not a damaged one. Moving it aside would take the profile away from the
    // process that is using it.
    EXPECT_TRUE(store->movedAsidePath().empty());

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store.reset();
    // The value is 100 and not 101, since the other connection rolled back and the store that was
    // refused wrote nothing.
    EXPECT_EQ(SqlitePrefStore::open(path)->getInt("Cash"), 100);
}

}  // namespace

namespace {

// Runs `body` in a child process and returns its exit status (-1 when it died or hung). For what must
// not happen to the test process itself: a lowered file size limit, another user.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::alarm(30);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SqlitePrefs, TheDefinitionIsComparedAsSqliteReadsItNotByItsSpelling) {
    // The README's form, with a comment, quoted names and other capitals, is the same table.
    execSql(path,
            "create table \"prefs\"(\n  [key]   text primary key not null,\n  type  TEXT NOT NULL CHECK (type IN "
            "('int','float','string')),\n  `value` NOT NULL            -- INTEGER for 'int' (32-bit)\n);"
            "INSERT INTO prefs VALUES ('Cash', 'int', 55)");
    // A comparison of the text would reject this definition and move a usable profile aside. The
    // value is read afterwards to show that the quoted names reach the same columns.
    auto store = SqlitePrefStore::open(path);
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(store->movedAsidePath().empty());
    EXPECT_EQ(store->getInt("Cash"), 55);
}

// Two games on one profile: the second plays on what the first has saved and writes nothing, says so, and
// saves its session only when the first has gone without changing the file.
TEST_F(SqlitePrefs, ASecondStoreOnAProfileInUsePlaysItsValuesAndWritesNothing) {
    auto first = SqlitePrefStore::open(path);
    first->setInt("Cash", 100);
    first->setInt("GameMode", 0);

    auto second = SqlitePrefStore::open(path);
    // The second store holds the first one's values in memory. It can change its own copy freely,
    // and saveProblem() gives the reason that nothing reaches the file.
    EXPECT_FALSE(second->persistent());
    EXPECT_NE(second->saveProblem().find("in use"), std::string::npos) << second->saveProblem();
    EXPECT_EQ(second->getInt("Cash"), 100);
    second->setInt("GameMode", 1);
    second->setInt("Cash", 250);
    EXPECT_EQ(second->getInt("Cash"), 250);
    // A retry must fail for as long as the first store is open, even though the file itself could
    // be written.
    EXPECT_FALSE(second->retrySave());
    EXPECT_EQ(first->getInt("GameMode"), 0) << "the second game changed the first one's match";
    EXPECT_EQ(querySql(path, "SELECT value FROM prefs WHERE key = 'Cash'"), std::vector<std::string>{"100"});

    // Destroying the first store releases the profile. The file still holds what the second store
    // loaded, so the retry may write the session's 250 over 100.
    first.reset();
    EXPECT_TRUE(second->retrySave());
    EXPECT_TRUE(second->persistent());
    EXPECT_TRUE(second->saveProblem().empty());
    EXPECT_EQ(querySql(path, "SELECT value FROM prefs WHERE key = 'Cash'"), std::vector<std::string>{"250"});
    second->setInt("Cash", 260);  // and from now on every write goes to the file
    EXPECT_EQ(querySql(path, "SELECT value FROM prefs WHERE key = 'Cash'"), std::vector<std::string>{"260"});
}

TEST_F(SqlitePrefs, ASecondStoreNeverWritesOverProgressTheFirstMadeMeanwhile) {
    auto first = SqlitePrefStore::open(path);
    first->setInt("Cash", 100);
    auto second = SqlitePrefStore::open(path);
    second->setInt("Energy", 3);
    first->setInt("Cash", 900);  // the first game goes on playing
    first.reset();

    // The profile is free now, but its Cash went from 100 to 900 after the second store had read
    // it. Saving would put the old value back, so the store has to compare the file with what it
    // loaded.
    EXPECT_FALSE(second->retrySave());
    EXPECT_NE(second->saveProblem().find("changed"), std::string::npos) << second->saveProblem();
    second.reset();  // closing tries once more, and still must not write
    auto after = SqlitePrefStore::open(path);
    EXPECT_EQ(after->getInt("Cash"), 900);
    // The session is not merged in part either: Energy is dropped although the first store never
    // touched that key.
    EXPECT_FALSE(after->hasKey("Energy"));
}

// What is at the profile path but is no regular file is refused without being opened (a pipe would wait
// for a writer forever), moved aside as a damaged file is, and a fresh profile starts. A link to a file
// that is not a profile is moved aside too, and the file it points at is left exactly as it was.
TEST_F(SqlitePrefs, WhatIsNotARegularFileIsMovedAsideWithoutBlockingOrChangingIt) {
    // The first argument is the profile's path and the second a separate place that links can
    // point at. Cases without a link leave the second one unused.
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& other)> make;
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& p, const std::string&) { fs::create_directories(p); }},
        {"a link to nothing", [](const std::string& p, const std::string& o) { fs::create_symlink(o, p); }},
        {"a link to a pipe",
         [](const std::string& p, const std::string& o) {
             ASSERT_EQ(::mkfifo(o.c_str(), 0600), 0);
             fs::create_symlink(o, p);
         }},
        {"a link to someone's notes",
         [](const std::string& p, const std::string& o) {
             writeBytes(o, "my notes, not a profile at all, long enough for a header");
             ::chmod(o.c_str(), 0644);
             fs::create_symlink(o, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const std::string p = here.file("profile.db");
        const std::string other = here.file("elsewhere");
        c.make(p, other);
        // An ASSERT inside a lambda leaves only the lambda, so a failed setup has to be noticed
        // here.
        if (HasFatalFailure()) return;
        struct stat before {};
        const bool hadOther = ::stat(other.c_str(), &before) == 0;
        // The contents are read only from a regular file; reading the pipe would wait for a writer
        // just as opening it would.
        const std::string otherBytes = hadOther && S_ISREG(before.st_mode) ? readBytes(other) : "";

        ::alarm(20);  // a blocking open ends the test here instead of hanging it
        auto store = SqlitePrefStore::open(p);
        ::alarm(0);
        EXPECT_TRUE(store->persistent());
        EXPECT_TRUE(isAsideName(store->movedAsidePath(), p)) << store->movedAsidePath();
        store->setInt("Cash", 5);
        EXPECT_EQ(store->getInt("Cash"), 5);
        struct stat now {};
        // lstat looks at the path itself and does not follow links, so this proves that a new file
        // took the link's place and that the store is not writing through it.
        ASSERT_EQ(::lstat(p.c_str(), &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode));
        if (hadOther) {
            struct stat after {};
            ASSERT_EQ(::stat(other.c_str(), &after), 0);
            // A store narrows its own file to 0600. Doing that through the link before the target
            // was judged would change the notes from 0644.
            EXPECT_EQ(after.st_mode, before.st_mode) << "the mode of a file not judged a profile changed";
            if (S_ISREG(before.st_mode)) {
                EXPECT_EQ(readBytes(other), otherBytes);
            }
        }
    }
}

// A profile the game can read but not write (read-only, a full disk) is played as it is: the player sees
// their progress, is told it is not saved, and it is saved once the file can be written again.
TEST_F(SqlitePrefs, AProfileThatCannotBeWrittenIsPlayedFromMemoryAndSavedLater) {
    {
        auto store = SqlitePrefStore::open(path);
        store->setInt("Cash", 4000);
        store->setString("PlayerName", "Vera");
    }
    const std::string folder = fs::path(path).parent_path().string();

    // Read-only: another user's view of a file it may only read (root would write it anyway).
    const int readOnly = inChild([&] {
        // Root ignores permission bits, so the child first hands the files to user 65534 and then
        // becomes that user. The group is changed before the user, because after giving up root it
        // could no longer be changed.
        if (::geteuid() == 0) {
            for (const auto& p : {dir.path().string(), folder, path, path + ".lock"})
                if (::chown(p.c_str(), 65534, 65534) != 0) return 10;
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 11;
        }
        ::chmod(path.c_str(), 0400);
        ::chmod(folder.c_str(), 0500);
        // Opened only after the rights were taken away, so the store has to find the problem by
        // itself and still load the values.
        auto store = SqlitePrefStore::open(path);
        if (store->persistent()) return 20;
        if (store->getInt("Cash") != 4000 || store->getString("PlayerName") != "Vera") return 21;
        if (store->saveProblem().find("read-only") == std::string::npos) {
            // The parent sees only the exit status, so the actual text is printed here before it
            // is lost.
            std::fprintf(stderr, "problem: %s\n", store->saveProblem().c_str());
            return 22;
        }
        store->setInt("Cash", 4100);
        if (store->getInt("Cash") != 4100) return 23;
        if (store->retrySave()) return 24;
        ::chmod(folder.c_str(), 0700);
        ::chmod(path.c_str(), 0600);
        // With the rights restored, the same store object must save its session and become
        // persistent, without being opened again.
        if (!store->retrySave() || !store->persistent()) return 25;
        return 0;
    });
    EXPECT_EQ(readOnly, 0);
    if (::geteuid() == 0) {
        // Gives the files back to root, so the parent works on files it owns again.
        for (const auto& p : {dir.path().string(), folder, path, path + ".lock"}) [[maybe_unused]] int rc = ::chown(p.c_str(), 0, 0);
    }
    EXPECT_EQ(SqlitePrefStore::open(path)->getInt("Cash"), 4100);

    // A full disk: no file may grow (the process's file size limit stands in for the disk).
    const int full = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. A process may raise it again up to the hard limit
        // without special rights, which is how the disk gets its space back below.
        const rlim_t hard = limit.rlim_max;
        // With a limit of zero no write can extend a file, and because the signal is ignored
        // above, such a write returns an error instead of ending the process.
        limit.rlim_cur = 0;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        auto store = SqlitePrefStore::open(path);
        if (store->persistent()) return 20;
        if (store->getInt("Cash") != 4100) return 21;
        if (store->saveProblem().empty()) return 22;
        store->setInt("Cash", 4200);
        // The retry has to report the failure while the limit holds, and the 4200 must stay in
        // memory for the later attempt.
        if (store->retrySave()) return 24;
        limit.rlim_cur = hard;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        if (!store->retrySave()) return 25;
        return 0;
    });
    EXPECT_EQ(full, 0);
    // Read by the parent, which was never under the limit, so the value must have come from the
    // file that the child saved.
    EXPECT_EQ(SqlitePrefStore::open(path)->getInt("Cash"), 4200);
}

}  // namespace
