#pragma once
// Who may write a profile. A game holds the lock of its profile for as long as it runs, and an import
// holds it while it replaces the file, so the two can never meet: a game that starts during an import
// waits for it, a second game on a profile that one is playing opens it read-only, and an import refuses
// a profile that a game is playing.
//
// The lock is an flock on "<profile>.lock" beside the profile. The kernel drops it when the process ends
// however it ends, so a crash never leaves a profile locked; it works on every local file system a phone
// or a desktop has. The file holds who took it ("game 1234"), for the messages of whoever waits.
#include <memory>
#include <string>

namespace zen {

class ProfileLock {
public:
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // The lock of the profile at profilePath, or null when another process holds it or the lock file
    // cannot be made. `holder` names what takes it ("game", "import"). While the holder named in the file
    // is an import, it is waited for up to waitMs; a game is not waited for. *why says who holds it, or
    // why the file could not be made; *held is true when another process holds it.
    static std::unique_ptr<ProfileLock> acquire(const std::string& profilePath, const char* holder, int waitMs,
                                                std::string* why, bool* held = nullptr);

    static std::string lockPath(const std::string& profilePath) { return profilePath + ".lock"; }

private:
    explicit ProfileLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace zen
