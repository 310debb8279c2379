// An import made while the game runs: the upload is checked and waits beside the profile, then replaces
// it at the next start; anything refused leaves no trace, and the player's words say what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/profile_commands.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/profile_lock.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using zen::ProfileBackupResult;
using zen::SqlitePrefStore;
using zen::test::TempDir;
using zen::test::writeBytes;
using Status = ProfileBackupResult::Status;

namespace {

// The store closes on return, which leaves the profile free for whoever opens it next. A failed
// ASSERT leaves only this helper, not the test that called it.
void makeProfile(const std::string& path, int cash) {
    const auto store = SqlitePrefStore::open(path);
    ASSERT_TRUE(store->persistent());
    store->setInt("Cash", cash);
}

// Returns -1 when there is no cash value, which no test here stores. It opens the profile itself,
// so call it once the test's own store is closed.
int cashIn(const std::string& path) {
    const auto store = SqlitePrefStore::open(path);
    return store->getInt("Cash", -1);
}

}  // namespace

TEST(StagedProfileImport, AcceptedUploadWaitsThenReplacesTheProfileAtTheNextStart) {
    TempDir dir;
    const std::string profile = dir.file("profile.db");
    makeProfile(profile, 100);
    makeProfile(dir.file("upload.db"), 4321);

    // The game holds the profile meanwhile: staging must not need it.
    {
        const auto running = SqlitePrefStore::open(profile);
        const ProfileBackupResult staged = zen::app::stageProfileImport(dir.file("upload.db"), profile);
        ASSERT_EQ(staged.status, Status::Done) << staged.message;
        // The running game must not see the upload, since staging leaves the profile itself alone.
        EXPECT_EQ(running->getInt("Cash", -1), 100);
    }
    EXPECT_TRUE(fs::exists(zen::app::stagedImportPath(profile)));
    // Opening the profile does not apply a waiting import; only applyStagedImport does. The
    // balance is therefore still 100 here and becomes 4321 below.
    EXPECT_EQ(cashIn(profile), 100);

    const auto applied = zen::app::applyStagedImport(profile);
    // An empty optional means that nothing was staged. A staged import gives a result even when it
    // could not be applied.
    ASSERT_TRUE(applied.has_value());
    ASSERT_EQ(applied->status, Status::Done) << applied->message;
    EXPECT_EQ(zen::app::importOutcomeText(*applied), "PROFILE IMPORTED");
    EXPECT_FALSE(fs::exists(zen::app::stagedImportPath(profile)));
    EXPECT_EQ(cashIn(profile), 4321);
    ASSERT_FALSE(applied->keptAside.empty());
    // The replaced profile is kept under another name and still opens as a profile with its old
    // 100.
    EXPECT_EQ(cashIn(applied->keptAside), 100);

    // Nothing staged: the next start has nothing to apply.
    EXPECT_FALSE(zen::app::applyStagedImport(profile).has_value());
}

TEST(StagedProfileImport, RefusedUploadLeavesNothingAndDropsAnEarlierOne) {
    TempDir dir;
    const std::string profile = dir.file("profile.db");
    makeProfile(profile, 100);
    makeProfile(dir.file("good.db"), 7);
    // A good upload is waiting before the bad ones arrive, so the loop can show that a refusal
    // also removes an earlier accepted import.
    ASSERT_TRUE(zen::app::stageProfileImport(dir.file("good.db"), profile).ok());

    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last row passes the length 16 explicitly to keep the zero byte that ends the SQLite
    // signature. With 84 more zeros it is 100 bytes, the size of a database header, with no pages
    // behind it.
    const Case cases[] = {
        {"words", std::string(4096, 'z')},
        {"empty", std::string()},
        {"a database header and nothing else", std::string("SQLite format 3\0", 16) + std::string(84, '\0')},
    };
    for (const Case& c : cases) {
        writeBytes(dir.file("upload.db"), c.bytes);
        const ProfileBackupResult staged = zen::app::stageProfileImport(dir.file("upload.db"), profile);
        EXPECT_EQ(staged.status, Status::Refused) << c.what << ": " << staged.message;
        EXPECT_EQ(zen::app::importOutcomeText(staged), "NOT A ZENTRA PROFILE: NOTHING CHANGED") << c.what;
        // In the first round this shows that good.db's staged copy was dropped; in the later ones,
        // that the refused upload leaves none.
        EXPECT_FALSE(fs::exists(zen::app::stagedImportPath(profile))) << c.what;
    }
    EXPECT_FALSE(zen::app::applyStagedImport(profile).has_value());
    EXPECT_EQ(cashIn(profile), 100);
    // An import that replaces a profile keeps the old one aside, so no such name may appear after
    // refusals only.
    for (const std::string& name : dir.names()) EXPECT_EQ(name.find("before-import"), std::string::npos) << name;
}

TEST(StagedProfileImport, ImportThatCannotApplyYetWaitsForTheNextStart) {
    TempDir dir;
    const std::string profile = dir.file("profile.db");
    makeProfile(profile, 100);
    makeProfile(dir.file("upload.db"), 55);
    ASSERT_TRUE(zen::app::stageProfileImport(dir.file("upload.db"), profile).ok());

    {
        // Still held by a game (the page's own store, or another copy on the desktop).
        const auto running = SqlitePrefStore::open(profile);
        const auto applied = zen::app::applyStagedImport(profile);
        ASSERT_TRUE(applied.has_value());
        // Failed differs from Refused in what happens to the staged file: here it must stay,
        // because the upload is good and only the moment is wrong.
        EXPECT_EQ(applied->status, Status::Failed) << applied->message;
        EXPECT_EQ(zen::app::importOutcomeText(*applied), "PROFILE IN USE ELSEWHERE: NOTHING CHANGED");
        EXPECT_TRUE(fs::exists(zen::app::stagedImportPath(profile)));
    }
    EXPECT_EQ(cashIn(profile), 100);
    // The same staged file is applied without a new upload, now that the block above has closed
    // the running store.
    const auto applied = zen::app::applyStagedImport(profile);
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->status, Status::Done) << applied->message;
    EXPECT_EQ(cashIn(profile), 55);
}
