// Profile export and import: copies that bring every key back, taken safely from a live profile, and an
// import that leaves the player's profile alone unless the file given is a sound profile.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <thread>

#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/profile_backup.hpp"
#include "engine/prefs/profile_lock.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using zen::PrefStore;
using zen::ProfileBackupResult;
using zen::SqlitePrefStore;
using Status = ProfileBackupResult::Status;

namespace {

using zen::test::TempDir;
using zen::test::readBytes;
using zen::test::writeBytes;

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng() & 0xff);
    return out;
}

// Runs SQL on its own connection, as another program would.
void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// The first column of the query's rows, read without writing anything (not even a -shm).
std::vector<std::string> queryImmutable(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                rows.emplace_back(text ? text : "NULL");
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// A profile that a game wrote and closed.
void makeProfile(const std::string& path, const std::function<void(PrefStore&)>& fill) {
    const auto store = SqlitePrefStore::open(path);
    ASSERT_TRUE(store->persistent());
    fill(*store);
}

struct Entry {
    std::string key;
    PrefStore::Value value;
};

// Values a copy made through text or a lossy conversion would get wrong: the int and float limits,
// negative zero, infinities, subnormals, quotes, SQL, UTF-8, an embedded NUL, and awkward keys.
std::vector<Entry> everyKindOfValue() {
    using V = PrefStore::Value;
    return {
        {"Cash", V(std::in_place_index<0>, INT32_MAX)},
        {"Debt", V(std::in_place_index<0>, INT32_MIN)},
        {"Zero", V(std::in_place_index<0>, 0)},
        {"MinusOne", V(std::in_place_index<0>, -1)},
        {"FloatMax", V(std::in_place_index<1>, FLT_MAX)},
        {"FloatLowest", V(std::in_place_index<1>, -FLT_MAX)},
        {"FloatMin", V(std::in_place_index<1>, FLT_MIN)},
        {"FloatSubnormal", V(std::in_place_index<1>, std::numeric_limits<float>::denorm_min())},
        {"FloatNegZero", V(std::in_place_index<1>, -0.0f)},
        {"FloatInf", V(std::in_place_index<1>, std::numeric_limits<float>::infinity())},
        {"FloatMinusInf", V(std::in_place_index<1>, -std::numeric_limits<float>::infinity())},
        {"FloatTenth", V(std::in_place_index<1>, 0.1f)},
        {"Empty", V(std::in_place_index<2>, std::string())},
        {"PlayerName", V(std::in_place_index<2>, std::string("O'Brien \"the ghost\" \\ 100%"))},
        {"Sql", V(std::in_place_index<2>, std::string("'); DROP TABLE prefs; --"))},
        {"Utf8", V(std::in_place_index<2>, std::string("ünïcødé 键 🎮"))},
        {"Nul", V(std::in_place_index<2>, std::string("before\0after", 12))},
        {"Lines", V(std::in_place_index<2>, std::string("one\ntwo\r\n"))},
        {"", V(std::in_place_index<2>, std::string("empty key"))},
        {"ключ 'q'", V(std::in_place_index<0>, 7)},
    };
}

void store(PrefStore& prefs, const Entry& e) {
    switch (e.value.index()) {
        case 0: prefs.setInt(e.key, std::get<0>(e.value)); break;
        case 1: prefs.setFloat(e.key, std::get<1>(e.value)); break;
        default: prefs.setString(e.key, std::get<2>(e.value)); break;
    }
}

// Reads back with a default that no entry holds, so a value of the wrong type shows.
void expectHolds(PrefStore& prefs, const Entry& e) {
    switch (e.value.index()) {
        case 0:
            EXPECT_EQ(prefs.getInt(e.key, 12345), std::get<0>(e.value)) << e.key;
            break;
        case 1: {
            const float got = prefs.getFloat(e.key, 12345.0f);
            const float want = std::get<1>(e.value);
            std::uint32_t gotBits = 0, wantBits = 0;
            std::memcpy(&gotBits, &got, 4);
            std::memcpy(&wantBits, &want, 4);
            EXPECT_EQ(gotBits, wantBits) << e.key << ": " << got << " instead of " << want;
            break;
        }
        default:
            EXPECT_EQ(prefs.getString(e.key, "<default>"), std::get<2>(e.value)) << e.key;
            break;
    }
}

}  // namespace

TEST(ProfileBackup, ExportThenImportBringsBackEveryKey) {
    TempDir dir;
    const std::vector<Entry> entries = everyKindOfValue();
    makeProfile(dir.file("profile.db"), [&](PrefStore& prefs) {
        for (const Entry& e : entries) store(prefs, e);
    });
    // The other device's profile, with a key the backup lacks; it is replaced as a whole.
    makeProfile(dir.file("other.db"), [](PrefStore& prefs) {
        prefs.setInt("Cash", 5);
        prefs.setInt("OnlyHere", 1);
    });
    writeBytes(dir.file("backup.db"), "an older backup, replaced");

    const ProfileBackupResult exported = zen::exportProfile(dir.file("profile.db"), dir.file("backup.db"));
    ASSERT_EQ(exported.status, Status::Done) << exported.message;
    EXPECT_EQ(exported.keys, static_cast<int>(entries.size()));
    EXPECT_NE(exported.message.find(dir.file("backup.db")), std::string::npos) << exported.message;
    EXPECT_EQ(modeOf(dir.file("backup.db")), 0600u);

    const ProfileBackupResult imported = zen::importProfile(dir.file("backup.db"), dir.file("other.db"));
    ASSERT_EQ(imported.status, Status::Done) << imported.message;
    EXPECT_EQ(imported.keys, static_cast<int>(entries.size()));
    EXPECT_NE(imported.message.find(imported.keptAside), std::string::npos) << imported.message;
    EXPECT_EQ(modeOf(dir.file("other.db")), 0600u);

    // The profile kept aside is the old one, whole and on its own.
    ASSERT_EQ(imported.keptAside.rfind(dir.file("other.db.before-import-"), 0), 0u) << imported.keptAside;
    EXPECT_EQ(queryImmutable(imported.keptAside, "SELECT key || '=' || value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"Cash=5", "OnlyHere=1"}));
    EXPECT_FALSE(fs::exists(imported.keptAside + "-wal"));
    // Nothing temporary is left behind.
    for (const std::string& name : dir.names()) {
        EXPECT_EQ(name.find(".export-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".import-"), std::string::npos) << name;
    }

    const auto restored = SqlitePrefStore::open(dir.file("other.db"));
    ASSERT_TRUE(restored->persistent());
    EXPECT_TRUE(restored->movedAsidePath().empty());
    std::vector<std::string> wantKeys;
    for (const Entry& e : entries) {
        wantKeys.push_back(e.key);
        expectHolds(*restored, e);
    }
    std::sort(wantKeys.begin(), wantKeys.end());
    EXPECT_EQ(restored->keys(), wantKeys);
}

// The game keeps its profile open and writes while the player exports. Every copy must be one committed
// moment: a writer that always changes two keys together is never seen half-way.
TEST(ProfileBackup, ExportWhileTheGameWritesIsOneMomentOfTheProfile) {
    TempDir dir;
    const std::string profile = dir.file("profile.db");
    const auto game = SqlitePrefStore::open(profile);
    ASSERT_TRUE(game->persistent());
    game->setInt("Cash", 0);
    game->setInt("CashCheck", 0);

    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(profile.c_str(), &db) != SQLITE_OK) return;
        sqlite3_busy_timeout(db, 2000);
        for (int n = 1; !stop; ++n) {
            const std::string sql = "BEGIN; UPDATE prefs SET value = " + std::to_string(n) +
                                    " WHERE key = 'Cash'; UPDATE prefs SET value = " + std::to_string(n) +
                                    " WHERE key = 'CashCheck'; COMMIT;";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++commits;
            } else {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        sqlite3_close(db);
    });
    for (int waited = 0; commits < 20 && waited < 10000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (commits < 20) {
        stop = true;
        writer.join();
        FAIL() << "the writer did not get going";
    }

    int lastSeen = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string copy = dir.file("copy" + std::to_string(i) + ".db");
        const ProfileBackupResult r = zen::exportProfile(profile, copy);
        ASSERT_EQ(r.status, Status::Done) << r.message;
        const std::vector<std::string> rows =
            queryImmutable(copy, "SELECT value FROM prefs WHERE key IN ('Cash', 'CashCheck') ORDER BY key");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], rows[1]) << "copy " << i << " caught a write half-way";
        EXPECT_GE(std::stoi(rows[0]), lastSeen);
        lastSeen = std::stoi(rows[0]);
        // A copy is itself a sound profile: importing it is accepted.
        EXPECT_EQ(zen::importProfile(copy, dir.file("check.db")).status, Status::Done);
    }
    stop = true;
    writer.join();
    EXPECT_GT(lastSeen, 0);
    // The game's own connection still works and sees the writer's last value.
    EXPECT_GE(game->getInt("Cash"), lastSeen);
}

// Each of these leaves the current profile byte for byte as it was, and the folder without a new file.
TEST(ProfileBackup, ImportRefusesWhatIsNotAProfile) {
    struct Case {
        const char* name;
        std::function<void(const std::string& candidate)> make;
        const char* says;
        bool storeMovesItAside;  // what SqlitePrefStore::open does with the same file
    };
    const std::vector<Case> cases = {
        {"random bytes", [](const std::string& c) { writeBytes(c, randomBytes(8192, 7)); }, "not an SQLite file",
         true},
        {"an empty file", [](const std::string& c) { writeBytes(c, ""); }, "is empty", false},
        {"a missing file", [](const std::string&) {}, "there is no file at", false},
        {"a folder", [](const std::string& c) { fs::create_directories(c); }, "is not a file", false},
        {"another program's database",
         [](const std::string& c) { execSql(c, "CREATE TABLE scores(name TEXT, points INTEGER)"); },
         "another program's database", true},
        {"a database with no tables", [](const std::string& c) { execSql(c, "PRAGMA user_version = 3"); },
         "no tables", false},
        {"a profile with an extra table",
         [](const std::string& c) {
             makeProfile(c, [](PrefStore& p) { p.setInt("Cash", 1); });
             execSql(c, "CREATE TABLE extra(x)");
         },
         "another program's database", true},
        {"a prefs table of another layout",
         [](const std::string& c) { execSql(c, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)"); },
         "another layout", true},
        {"a row whose value is not its tag's type",
         [](const std::string& c) {
             makeProfile(c, [](PrefStore& p) { p.setInt("Energy", 10); });
             execSql(c, "INSERT INTO prefs VALUES ('Cash', 'int', 'lots')");
         },
         "key 'Cash' is tagged 'int'", true},
        {"an int beyond 32 bits",
         [](const std::string& c) {
             makeProfile(c, [](PrefStore& p) { p.setInt("Energy", 10); });
             execSql(c, "UPDATE prefs SET value = 4294967296 WHERE key = 'Energy'");
         },
         "key 'Energy' is tagged 'int'", true},
        {"an unknown type tag",
         [](const std::string& c) {
             execSql(c, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
                        "INSERT INTO prefs VALUES ('Cash', 'bool', 1)");
         },
         "not defined the way this game defines it", true},
        // A table whose columns match but whose definition does more: writes refused, another key's row
        // replaced, "cash" folded into "Cash".
        {"a prefs table with one more CHECK",
         [](const std::string& c) {
             execSql(c, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                        "('int','float','string')), value NOT NULL CHECK (length(value) < 4));"
                        "INSERT INTO prefs VALUES ('Cash', 'int', 5)");
         },
         "not defined the way this game defines it", true},
        {"a prefs table with a UNIQUE value",
         [](const std::string& c) {
             execSql(c, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                        "('int','float','string')), value NOT NULL UNIQUE);"
                        "INSERT INTO prefs VALUES ('FirstRun2', 'int', 3)");
         },
         "not defined the way this game defines it", true},
        {"a prefs table whose keys ignore case",
         [](const std::string& c) {
             execSql(c, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, type TEXT NOT NULL "
                        "CHECK (type IN ('int','float','string')), value NOT NULL)");
         },
         "not defined the way this game defines it", true},
        {"a profile with an index of its own",
         [](const std::string& c) {
             makeProfile(c, [](PrefStore& p) { p.setInt("Cash", 1); });
             execSql(c, "CREATE UNIQUE INDEX one_value ON prefs(value)");
         },
         "index one_value", true},
        {"a profile with damaged pages",
         [](const std::string& c) {
             makeProfile(c, [](PrefStore& p) {
                 for (int i = 0; i < 400; ++i) p.setString("Key" + std::to_string(i), std::string(40, 'x'));
             });
             std::string bytes = readBytes(c);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             const std::string junk = randomBytes(4096, 11);
             bytes.replace(2 * 4096, 4096, junk);
             writeBytes(c, bytes);
         },
         "is not a profile of this game", true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string profile = dir.file("profile.db");
        makeProfile(profile, [](PrefStore& p) {
            p.setInt("Cash", 900);
            p.setString("PlayerName", "Agent");
        });
        const std::string candidate = dir.file("candidate.db");
        c.make(candidate);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string before = readBytes(profile);
        const std::set<std::string> namesBefore = dir.names();
        const std::string candidateBefore = fs::is_regular_file(candidate) ? readBytes(candidate) : "";

        const ProfileBackupResult r = zen::importProfile(candidate, profile);
        EXPECT_EQ(r.status, Status::Refused) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(candidate), std::string::npos) << r.message;
        EXPECT_TRUE(r.keptAside.empty());
        EXPECT_EQ(readBytes(profile), before);
        EXPECT_EQ(dir.names(), namesBefore);
        if (fs::is_regular_file(candidate)) {
            // The check never touches the file it is given, nor leaves companions beside it.
            EXPECT_EQ(readBytes(candidate), candidateBefore);
            // The same rules as the store's: what it would move aside is refused here.
            const std::string copy = dir.file("store-check.db");
            fs::copy_file(candidate, copy);
            const auto opened = SqlitePrefStore::open(copy);
            EXPECT_EQ(!opened->movedAsidePath().empty(), c.storeMovesItAside) << opened->movedAsidePath();
        }
    }
}

TEST(ProfileBackup, ExportRefusesBadPathsAndWritesNothing) {
    struct Case {
        const char* name;
        std::string profile;
        std::string dest;
        const char* says;
    };
    TempDir dir;
    makeProfile(dir.file("profile.db"), [](PrefStore& p) { p.setInt("Cash", 1); });
    fs::create_directories(dir.file("folder"));
    writeBytes(dir.file("junk.db"), randomBytes(4096, 3));
    fs::create_symlink(dir.file("elsewhere.db"), dir.file("link.db"));
    const Case cases[] = {
        {"no profile", dir.file("none.db"), dir.file("out.db"), "there is no profile at"},
        {"a profile that is not one", dir.file("junk.db"), dir.file("out.db"), "not an SQLite file"},
        {"a folder at the destination", dir.file("profile.db"), dir.file("folder"), "not a regular file"},
        {"a link at the destination", dir.file("profile.db"), dir.file("link.db"), "not a regular file"},
        {"a folder that does not exist", dir.file("profile.db"), dir.file("no/such/out.db"),
         "cannot write in"},
        {"the profile itself", dir.file("profile.db"), dir.file("profile.db"), "is the profile itself"},
        // Its companions: the next open would delete a copy there, or two games would each lock their own.
        {"the profile's log", dir.file("profile.db"), dir.file("profile.db-wal"), "the profile's own wal file"},
        {"the profile's index", dir.file("profile.db"), dir.file("profile.db-shm"), "the profile's own shm file"},
        {"the profile's journal", dir.file("profile.db"), dir.file("profile.db-journal"),
         "the profile's own journal file"},
        {"the profile's lock", dir.file("profile.db"), dir.file("profile.db.lock"), "the profile's own lock file"},
        {"the profile's log by another name", dir.file("profile.db"), dir.file("folder/../profile.db-wal"),
         "the profile's own wal file"},
    };
    const std::string profileBefore = readBytes(dir.file("profile.db"));
    const std::set<std::string> namesBefore = dir.names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileBackupResult r = zen::exportProfile(c.profile, c.dest);
        EXPECT_EQ(r.status, Status::Refused) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_EQ(dir.names(), namesBefore);
        EXPECT_FALSE(fs::exists(dir.file("elsewhere.db")));
    }
    EXPECT_EQ(readBytes(dir.file("profile.db")), profileBefore);
}

// A crash leaves the latest writes in the -wal beside the file. They belong to the profile: an import
// from such a copy brings them, and a profile replaced in such a state is kept aside with them folded in.
TEST(ProfileBackup, ImportTakesTheLogBesideEitherFileAlong) {
    TempDir dir;
    const std::string live = dir.file("live.db");
    const auto game = SqlitePrefStore::open(live);
    ASSERT_TRUE(game->persistent());
    game->setInt("Cash", 111);
    game->setString("PlayerName", "Crashed");
    ASSERT_GT(fs::file_size(live + "-wal"), 0u) << "the writes are still in the log";
    // The state a killed game leaves: the file and its log, copied while the store holds them.
    for (const char* name : {"candidate.db", "profile.db"}) {
        fs::copy_file(live, dir.file(name));
        fs::copy_file(live + "-wal", dir.file(std::string(name) + "-wal"));
    }
    ASSERT_TRUE(queryImmutable(dir.file("profile.db"), "SELECT value FROM prefs WHERE key = 'Cash'").empty())
        << "without its log the file lacks the writes";

    const ProfileBackupResult r = zen::importProfile(dir.file("candidate.db"), dir.file("profile.db"));
    ASSERT_EQ(r.status, Status::Done) << r.message;
    EXPECT_EQ(r.keys, 2);
    EXPECT_EQ(queryImmutable(dir.file("profile.db"), "SELECT value FROM prefs WHERE key = 'Cash'"),
              std::vector<std::string>{"111"});
    EXPECT_FALSE(fs::exists(dir.file("profile.db-wal"))) << "a stale log beside the new file would be replayed";
    EXPECT_EQ(queryImmutable(r.keptAside, "SELECT value FROM prefs WHERE key = 'PlayerName'"),
              std::vector<std::string>{"Crashed"});
    EXPECT_FALSE(fs::exists(r.keptAside + "-wal"));
}

// A game takes the profile's lock before it opens the file, so an import between the two is refused; and
// a game that starts while an import holds the lock waits for it instead of writing to the file that is
// about to be replaced.
TEST(ProfileBackup, ImportAndAStartingGameTakeTurnsUnderOneLock) {
    TempDir dir;
    makeProfile(dir.file("backup.db"), [](PrefStore& p) { p.setInt("Cash", 1); });
    const std::string profile = dir.file("profile.db");
    makeProfile(profile, [](PrefStore& p) { p.setInt("Cash", 700); });
    {
        const auto starting = zen::ProfileLock::acquire(profile, "game", 0, nullptr);
        ASSERT_TRUE(starting);
        const std::string before = readBytes(profile);
        const ProfileBackupResult r = zen::importProfile(dir.file("backup.db"), profile);
        EXPECT_EQ(r.status, Status::Failed) << r.message;
        EXPECT_NE(r.message.find("another copy of the game"), std::string::npos) << r.message;
        EXPECT_EQ(readBytes(profile), before);
    }
    auto importing = zen::ProfileLock::acquire(profile, "import", 0, nullptr);
    ASSERT_TRUE(importing);
    std::thread finish([&importing] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        importing.reset();
    });
    const auto game = SqlitePrefStore::open(profile);
    finish.join();
    EXPECT_TRUE(game->persistent()) << "the game did not wait for the import: " << game->saveProblem();
    EXPECT_EQ(game->getInt("Cash"), 700);
}

// Replacing the file under a running game would send its later writes to the file kept aside, and the
// player would lose them; the import waits for the game to quit instead.
TEST(ProfileBackup, ImportLeavesAProfileInUseAlone) {
    TempDir dir;
    makeProfile(dir.file("backup.db"), [](PrefStore& p) { p.setInt("Cash", 1); });
    const std::string profile = dir.file("profile.db");
    const auto game = SqlitePrefStore::open(profile);
    ASSERT_TRUE(game->persistent());
    game->setInt("Cash", 700);
    const std::set<std::string> namesBefore = dir.names();

    const ProfileBackupResult r = zen::importProfile(dir.file("backup.db"), profile);
    EXPECT_EQ(r.status, Status::Failed) << r.message;
    EXPECT_NE(r.message.find("in use"), std::string::npos) << r.message;
    EXPECT_EQ(dir.names(), namesBefore);
    // The game goes on with its own file.
    game->setInt("Cash", 800);
    EXPECT_EQ(game->getInt("Cash"), 800);
}
