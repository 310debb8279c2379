#include "engine/prefs/profile_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace zen {
namespace {

constexpr size_t kRecordSize = 32;

std::string holderOf(int fd) {
    char buf[64] = {};
    const ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
    if (got <= 0) return {};
    std::string text(buf, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0' || text.back() == ' ')) text.pop_back();
    // The file is ours, but it is still outside input: keep it to what we write there.
    for (const char c : text)
        if (!(c == ' ' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    return text;
}

}  // namespace

ProfileLock::~ProfileLock() {
    // Closing drops the flock. The file stays: removing it would let a waiter lock a file that a third
    // process then replaces with a new one, and two holders would each lock their own.
    ::close(fd_);
}

std::unique_ptr<ProfileLock> ProfileLock::acquire(const std::string& profilePath, const char* holder, int waitMs,
                                                  std::string* why, bool* held) {
    if (held) *held = false;
    const std::string path = lockPath(profilePath);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // A read-only folder that already has the file still lets the profile be locked.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (why) *why = "cannot make the lock file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (why) *why = "cannot lock " + path + ": " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        const std::string other = holderOf(fd);
        // An import takes milliseconds; a game holds its profile until it quits.
        const bool worthWaiting = other.rfind("game", 0) != 0;
        if (!worthWaiting || std::chrono::steady_clock::now() >= deadline) {
            if (held) *held = true;
            if (why) {
                *why = other.rfind("game ", 0) == 0 ? "another copy of the game (process " + other.substr(5) + ") is using it"
                       : other.rfind("import ", 0) == 0 ? "an import (process " + other.substr(7) + ") is replacing it"
                                                        : "another process holds its lock " + path;
            }
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One fixed-size record written over the last: truncating first would cost a journal commit on
    // some file systems, milliseconds at every launch.
    std::string text = std::string(holder) + " " + std::to_string(::getpid());
    text.resize(kRecordSize - 1, ' ');
    text += '\n';
    [[maybe_unused]] const ssize_t put = ::pwrite(fd, text.data(), text.size(), 0);
    return std::unique_ptr<ProfileLock>(new ProfileLock(fd));
}

}  // namespace zen
