// The fuzzers' seed and regression inputs (fuzz/corpus), replayed through the loaders in the ordinary
// build, so that an input that once broke a loader keeps being checked where no clang is at hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/scenes/arena_map.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/profile/GameData.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace zen;

namespace {

std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are on every platform, which the comparison of the
    // damaged store with its kept copy relies on. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the files in no particular order and throws if the folder does not exist. Callers also
// refuse an empty list, since a replay of nothing would pass.
std::vector<fs::path> inputs(const char* target) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(fs::path(ZENTRA_SOURCE_DIR) / "fuzz" / "corpus" / target))
        if (entry.is_regular_file()) out.push_back(entry.path());
    return out;
}

}  // namespace

TEST(FuzzCorpus, JsonLoadersRefuseOrAcceptEveryInputWithoutThrowing) {
    log::Capture quiet;
    const std::vector<fs::path> maps = inputs("map_loader");
    ASSERT_FALSE(maps.empty());
    for (const fs::path& path : maps) {
        SCOPED_TRACE(path.filename().string());
        content::MapLoadResult result;
        EXPECT_NO_THROW(result = content::parseMap(readFile(path)));
        // A loader must either give a value or say why not; a refusal without an error text fails
        // here.
        EXPECT_TRUE(result.map.has_value() || !result.error.empty());
    }
    const std::vector<fs::path> tables = inputs("game_data");
    ASSERT_FALSE(tables.empty());
    for (const fs::path& path : tables) {
        SCOPED_TRACE(path.filename().string());
        std::string error;
        std::optional<GameData> data;
        EXPECT_NO_THROW(data = GameData::fromJson(readFile(path), &error));
        EXPECT_TRUE(data.has_value() || !error.empty());
    }
}

// Inputs starting with 'W' carry a write-ahead log as well; see fuzz/damaged_store_fuzz.cpp.
TEST(FuzzCorpus, EveryDamagedStoreOpensUsableAndIsKeptAsideAsItWas) {
    log::Capture quiet;
    const std::vector<fs::path> stores = inputs("damaged_store");
    ASSERT_FALSE(stores.empty());
    for (const fs::path& path : stores) {
        SCOPED_TRACE(path.filename().string());
        const std::string input = readFile(path);
        std::string db = input, wal;
        // Layout: 'W', four bytes of database length with the lowest first, the database, then the
        // log. So 'W' 3 0 0 0 is followed by three database bytes, and the rest is log. Anything
        // else is a plain database.
        if (input.size() >= 5 && input[0] == 'W') {
            std::size_t n = 0;
            for (int i = 0; i < 4; ++i)
                n |= static_cast<std::size_t>(static_cast<unsigned char>(input[1 + i])) << (8 * i);
            // substr stops at the end of the input, so a length that is too large takes what there
            // is and leaves the log empty. Hence the next line counts from db.size() and not from
            // n.
            db = input.substr(5, n);
            wal = input.substr(5 + db.size());
        }
        test::TempDir dir("zentra-corpus");
        const std::string profile = dir.file("profile.db");
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the store opens it.
        std::ofstream(profile, std::ios::binary) << db;
        if (!wal.empty()) std::ofstream(profile + "-wal", std::ios::binary) << wal;
        const auto store = SqlitePrefStore::open(profile);
        store->setInt("Probe", 7);
        EXPECT_EQ(store->getInt("Probe"), 7);
        EXPECT_TRUE(store->persistent());
        if (!store->movedAsidePath().empty()) {
            EXPECT_EQ(readFile(store->movedAsidePath()), db);
        }
    }
}
