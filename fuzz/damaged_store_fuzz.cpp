// Opening a profile that is damaged in any way: the store must come up usable, and a file it will not
// trust must be kept aside byte for byte, never deleted or rewritten.
//
// Input: the database file's bytes; or 'W', a 4-byte little-endian length n, n bytes of database and
// the rest as its write-ahead log, so that recovery of a log left by a killed game is fuzzed too.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace fs = std::filesystem;

namespace {

std::string gFolder;

// A broken promise of the code under test: say which, then crash so that libFuzzer keeps the input.
#define check(condition)                                                                    \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void emptyFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(gFolder, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zen::log::setEcho(false);
    // Memory-backed when the machine has it: every input is two or three small files.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "zentra-fuzz-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    gFolder = pattern;
    std::atexit([] {
        std::error_code e;
        fs::remove_all(gFolder, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view db = input;
    std::string_view wal;
    if (input.size() >= 5 && input[0] == 'W') {
        const std::size_t n = static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8 |
                              static_cast<std::size_t>(data[3]) << 16 | static_cast<std::size_t>(data[4]) << 24;
        db = input.substr(5, n);
        wal = input.substr(5 + db.size());
    }
    emptyFolder();
    const std::string path = gFolder + "/profile.db";
    writeFile(path, db);
    if (!wal.empty()) writeFile(path + "-wal", wal);

    {
        const std::unique_ptr<zen::SqlitePrefStore> store = zen::SqlitePrefStore::open(path);
        // Whatever came in, the game gets a store that keeps what it writes for this run.
        store->setInt("FuzzProbe", 7);
        check(store->getInt("FuzzProbe", 0) == 7);
        store->setString("FuzzText", "kept");
        check(store->getString("FuzzText", "") == "kept");
        for (const std::string& key : store->keys()) (void)store->value(key);
        if (!store->movedAsidePath().empty()) {
            // The player's file is kept as it was found (with its log, when SQLite had not touched it).
            check(readFile(store->movedAsidePath()) == db);
        } else if (db.empty()) {
            check(store->persistent());
        }
    }
    emptyFolder();
    return 0;
}
