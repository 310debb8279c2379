// The profile backup commands of the binary: a copy exported by one run and imported by another brings
// the profile back, and a file that is not a profile is refused with status 2 and changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>

#include "engine/prefs/pref_store.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using zen::test::runZentra;
using zen::test::readBytes;
using zen::test::shellQuote;

namespace {

// Runs the real binary as a child process on files in a temporary directory, then judges it by
// exit status, printed text and what is left on disk. Profiles are prepared and read back in the
// test process through SqlitePrefStore, inside scopes that end, releasing the store, before the
// binary gets the file. SetUp has to create the directory before any path can be built.
class ProfileCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (zen::test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
        dir_.emplace("zentra-profile-cli");
    }
    std::string file(const std::string& name) const { return dir_->file(name); }
    std::set<std::string> names() const { return dir_->names(); }

    // Stays empty when SetUp skips. gtest then leaves the test body out, so file() and names() can
    // dereference it unchecked.
    std::optional<zen::test::TempDir> dir_;
};

}  // namespace

TEST_F(ProfileCli, ExportThenImportThroughTheBinaryBringsTheProfileBack) {
    {
        const auto prefs = zen::SqlitePrefStore::open(file("phone.db"));
        // The largest 32-bit int, and below it a name with a non-ASCII letter and both kinds of
        // quote, would expose narrowing or bad escaping on the way.
        prefs->setInt("Cash", 2147483647);
        prefs->setFloat("Sensitivity", 2.5f);
        prefs->setString("PlayerName", "Zoë \"Ace\" O'Neil");
    }
    {
        const auto prefs = zen::SqlitePrefStore::open(file("tablet.db"));
        prefs->setInt("Cash", 3);
    }

    const auto exported = runZentra("--profile " + shellQuote(file("phone.db")) + " --export-profile " +
                                    shellQuote(file("backup.db")));
    ASSERT_EQ(exported.status, 0) << exported.output;
    EXPECT_NE(exported.output.find("exported 3 keys"), std::string::npos) << exported.output;

    const auto imported = runZentra("--import-profile " + shellQuote(file("backup.db")) + " --profile " +
                                    shellQuote(file("tablet.db")));
    ASSERT_EQ(imported.status, 0) << imported.output;
    // Only the start of the kept copy's name is matched; what follows the last dash is left open.
    EXPECT_NE(imported.output.find("kept as " + file("tablet.db.before-import-")), std::string::npos)
        << imported.output;

    const auto prefs = zen::SqlitePrefStore::open(file("tablet.db"));
    EXPECT_TRUE(prefs->movedAsidePath().empty());
    // The comparison depends on order: the keys are expected sorted by name, not as they were set.
    EXPECT_EQ(prefs->keys(), (std::vector<std::string>{"Cash", "PlayerName", "Sensitivity"}));
    EXPECT_EQ(prefs->getInt("Cash"), 2147483647);
    EXPECT_EQ(prefs->getFloat("Sensitivity"), 2.5f);
    EXPECT_EQ(prefs->getString("PlayerName"), "Zoë \"Ace\" O'Neil");
}

TEST_F(ProfileCli, ImportingRandomBytesExitsTwoAndChangesNothing) {
    {
        const auto prefs = zen::SqlitePrefStore::open(file("profile.db"));
        prefs->setInt("Cash", 900);
    }
    {
        // The fixed seed yields the same 8192 bytes on every run.
        std::mt19937 rng(99);
        std::ofstream out(file("junk.db"), std::ios::binary);
        for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(rng() & 0xff));
    }
    // Taken with junk.db already present, so any file the refused import adds or removes shows up
    // in the final comparison.
    const std::string before = readBytes(file("profile.db"));
    const std::set<std::string> namesBefore = names();

    const auto r = runZentra("--profile " + shellQuote(file("profile.db")) + " --import-profile " +
                             shellQuote(file("junk.db")));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(file("junk.db") + " is not a profile"), std::string::npos) << r.output;
    EXPECT_EQ(readBytes(file("profile.db")), before);
    EXPECT_EQ(names(), namesBefore);
}

TEST_F(ProfileCli, ProfileCommandsRunAlone) {
    struct Case {
        std::string args;
        const char* says;
    };
    // No case creates this file, so an import must be refused for its arguments, not for the
    // missing file.
    const std::string out = shellQuote(file("out.db"));
    const Case cases[] = {
        {"--export-profile", "needs a value"},
        {"--import-profile ''", "--import-profile takes a file path"},
        {"--export-profile " + out + " --import-profile " + out, "cannot be combined"},
        {"--headless --export-profile " + out, "cannot be combined with --headless"},
        {"--import-profile " + out + " --autopilot survival", "cannot be combined with --autopilot"},
        {"--export-profile " + out + " --scene Menus", "cannot be combined with --scene"},
    };
    for (const Case& c : cases) {
        const auto r = runZentra(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // One check after the loop covers all the cases: a single exported file would make it fail.
    EXPECT_TRUE(names().empty());
}
