// The crash test's victim: writes profile keys as fast as it can and reports each write on standard
// output once the store has returned from it, until it is killed.
//
//   zentra_pref_writer PROFILE FIRST_SEQ
//
// Each acknowledgement is the write's number and a newline, written straight to the file descriptor so
// nothing waits in a buffer when the kill comes.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "tests/tools/pref_writer_plan.hpp"

namespace {

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROFILE FIRST_SEQ\n", argv[0]);
        return 2;
    }
    zen::log::setEcho(false);
    const std::unique_ptr<zen::SqlitePrefStore> store = zen::SqlitePrefStore::open(argv[1]);
    if (!store->persistent()) {
        std::fprintf(stderr, "pref_writer: %s cannot be used\n", argv[1]);
        return 1;
    }
    if (!writeAll(STDOUT_FILENO, "open\n")) return 1;
    for (std::uint64_t seq = std::strtoull(argv[2], nullptr, 10);; ++seq) {
        zen::test::writer_plan::write(*store, seq);
        if (!writeAll(STDOUT_FILENO, std::to_string(seq) + "\n")) return 1;
    }
}
