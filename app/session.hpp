#pragma once
// One run of the game, driven a frame at a time by whoever owns the frame loop: the desktop's own loop
// (run() in app.hpp), or a platform that calls back once per frame (a browser's animation frame).
#include <memory>

#include "app/options.hpp"

namespace zen {
class World;
}

namespace zen::app {

class Session {
public:
    // Opens everything the options ask for (replay, profile, recording, window, world, first scene,
    // autopilot). Null when the game cannot start; `exitCode` then holds the status to exit with, and the
    // reason is on standard error.
    static std::unique_ptr<Session> start(const Options& options, int& exitCode);

    // Runs one frame: input, the world's step, recording or replay, the picture and its swap, the
    // screenshot on the last frame, and (unless the options say the platform paces frames) the wait for
    // the next frame. False once the game has ended; later calls do nothing and return false.
    // `show` false runs the frame without drawing it (a run played faster than it is watched draws only
    // the last frame of each batch).
    bool frame(bool show = true);

    // Ends the run: the autopilot's summary, the end of a recording, the replay's verdict, then everything
    // is torn down (the world before the window). Returns the process exit status. Called before the game
    // has ended, it stops the run as a closed window would. Later calls return the same status.
    int finish();

    // The player's frame-rate cap (0: none), for a platform that paces frames itself. Re-read from the
    // settings about once a second, as the desktop loop does.
    int framesPerSecondCap() const;

    // The running world, for a platform that watches the game (the browser's published state); null
    // once the session is finished.
    World* world();

    // A session that was never finished is finished here, so that a recording is still closed properly.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    struct State;
    explicit Session(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    int exitCode_ = 0;
    bool finished_ = false;
};

}  // namespace zen::app
