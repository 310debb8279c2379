// The profile survives the game being killed at any moment: a writer process stores keys as fast as it
// can and acknowledges each write; the test kills it with SIGKILL at random moments, 200 times, and after
// each kill opens the store the way the game does. Every key must hold a value that was written to it,
// every write acknowledged before the kill must be there, and the file must never be taken for damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "support/temp_dir.hpp"
#include "tests/tools/pref_writer_plan.hpp"

extern char** environ;

namespace {

using namespace zen;
namespace plan = zen::test::writer_plan;

struct Round {
    int status = 0;
    std::string acks;  // everything the writer said before it died
};

// Starts the writer, lets it run for `delay`, kills it and collects what it acknowledged.
// With `whileWriting`, the delay counts from the writer's first acknowledged write; without, from the
// start of the process, so the kill may come while it loads, opens or recovers the store.
Round killWriterAfter(const std::string& profile, std::uint64_t firstSeq, std::chrono::microseconds delay,
                      bool whileWriting) {
    Round round;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return round;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string seq = std::to_string(firstSeq);
    const char* binary = ZENTRA_PREF_WRITER;
    char* const argv[] = {const_cast<char*>(binary), const_cast<char*>(profile.c_str()),
                          const_cast<char*>(seq.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, binary, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "cannot start " << binary;
        return round;
    }
    char buf[4096];
    if (whileWriting) {
        // The open report, then the first write's number; a few seconds is plenty even under the
        // sanitizers and with a long write-ahead log to recover.
        pollfd p{fds[0], POLLIN, 0};
        const auto lines = [&] { return std::count(round.acks.begin(), round.acks.end(), '\n'); };
        while (lines() < 2 && ::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            round.acks.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        round.acks.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, &round.status, 0);
    return round;
}

// The last whole acknowledged number; a line cut short by the kill does not count.
std::optional<std::uint64_t> lastAck(const std::string& acks) {
    const std::size_t end = acks.rfind('\n');
    if (end == std::string::npos || end == 0) return std::nullopt;
    const std::size_t before = acks.rfind('\n', end - 1);
    const std::size_t begin = before == std::string::npos ? 0 : before + 1;
    const std::string line = acks.substr(begin, end - begin);
    if (line == "open") return std::nullopt;
    return std::stoull(line);
}

}  // namespace

TEST(ProfileCrash, EveryAcknowledgedWriteSurvivesTwoHundredKills) {
    test::TempDir dir("zentra-crash");
    const std::string profile = dir.file("profile.db");
    log::Capture capture;

    std::uint64_t seed = 20261223;
    if (const char* s = std::getenv("ZENTRA_CRASH_SEED")) seed = std::strtoull(s, nullptr, 10);
    std::mt19937_64 random(seed);
    // Mostly up to a few milliseconds of writing (tens to hundreds of writes, with the WAL growing and
    // being checkpointed in between); now and then a kill while the process starts or the store opens.
    std::uniform_int_distribution<int> earlyDelay(0, 30000);
    std::uniform_int_distribution<int> writingDelay(0, 4000);
    std::bernoulli_distribution early(0.15);

    // What each key is known to hold: the number of the write it came from, or nothing yet.
    std::map<std::string, std::optional<std::uint64_t>> known;
    for (const plan::Key& key : plan::kKeys) known[key.name] = std::nullopt;

    std::uint64_t next = 1;
    std::uint64_t acknowledged = 0;
    int killedWhileWriting = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const bool whileWriting = !early(random);
        const auto delay = std::chrono::microseconds(whileWriting ? writingDelay(random) : earlyDelay(random));
        const Round r = killWriterAfter(profile, next, delay, whileWriting);
        ASSERT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL)
            << "the writer ended on its own (status " << r.status << "): " << r.acks;

        // Write `inFlight` may or may not have landed; every one before it was acknowledged.
        const std::optional<std::uint64_t> last = lastAck(r.acks);
        if (std::getenv("ZENTRA_CRASH_TRACE"))
            std::printf("round %d: %s, killed after %lld us, %zu bytes of acknowledgements\n", round,
                        whileWriting ? "writing" : "starting", static_cast<long long>(delay.count()), r.acks.size());
        if (last) {
            ASSERT_GE(*last, next);
            acknowledged += *last - next + 1;
            ++killedWhileWriting;
            for (std::uint64_t s = next; s <= *last; ++s) known[plan::keyOf(s).name] = s;
        }
        const std::uint64_t inFlight = last ? *last + 1 : next;
        next = inFlight + 1;

        const std::unique_ptr<SqlitePrefStore> store = SqlitePrefStore::open(profile);
        ASSERT_TRUE(store->persistent());
        ASSERT_EQ(store->movedAsidePath(), "") << "the store took a killed writer's file for damaged";
        for (const plan::Key& key : plan::kKeys) {
            SCOPED_TRACE(key.name);
            std::optional<std::uint64_t>& held = known[key.name];
            const bool inFlightHere = plan::keyOf(inFlight).name == std::string(key.name);
            if (inFlightHere && plan::holds(*store, inFlight)) {
                held = inFlight;
            } else if (held) {
                EXPECT_TRUE(plan::holds(*store, *held))
                    << "lost acknowledged write " << *held << " (value now '" << store->getString(key.name, "?")
                    << "' / " << store->getInt(key.name, -1) << ")";
            } else {
                EXPECT_FALSE(store->hasKey(key.name)) << "holds a value never written to it";
            }
        }
        if (HasFailure()) return;
    }
    EXPECT_FALSE(capture.contains("unreadable"));
    // The kills must have landed in the middle of writing, not only before the first write.
    EXPECT_GT(killedWhileWriting, 150);
    EXPECT_GT(acknowledged, 1000u);
    std::printf("profile crash: %d kills while writing, %llu acknowledged writes, next seq %llu\n",
                killedWhileWriting, static_cast<unsigned long long>(acknowledged),
                static_cast<unsigned long long>(next));
}
