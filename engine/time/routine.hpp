#pragma once
// Routines: C++20 coroutines that a component runs on game time.
//
//   zen::Routine Door::open() {
//       co_await zen::seconds(0.5f);     // scaled game time; frozen while the game is paused
//       co_await zen::nextFrame();
//       co_await zen::until([&] { return ready; });
//   }
//   startRoutine(open());
//
// A routine runs on the main thread up to its first wait when started, then resumes in the frame phase
// after Update. It stops when its component is disabled or destroyed, or on stopRoutine/stopAllRoutines.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace zen {

class World;

struct RoutineWait {
    enum class Kind { None, Seconds, RealSeconds, NextFrame, Until };
    Kind kind = Kind::None;
    double amount = 0;                 // seconds to wait
    double due = 0;                    // filled in when the wait starts
    int64_t frame = 0;                 // frame the wait started on
    std::function<bool()> predicate;   // for Until
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::shared_ptr<bool> done = std::make_shared<bool>(false);
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            *done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitables. Each records what the routine waits for in its promise; the scheduler resumes it.
namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter waitFor(RoutineWait::Kind kind, double amount = 0, std::function<bool()> pred = {}) {
    detail::WaitAwaiter a;
    a.wait.kind = kind;
    a.wait.amount = amount;
    a.wait.predicate = std::move(pred);
    return a;
}
inline detail::WaitAwaiter seconds(double s) { return waitFor(RoutineWait::Kind::Seconds, s); }
// Real seconds, unaffected by the time scale (loading screens, results behind a stopped game).
inline detail::WaitAwaiter realSeconds(double s) { return waitFor(RoutineWait::Kind::RealSeconds, s); }
inline detail::WaitAwaiter nextFrame() { return waitFor(RoutineWait::Kind::NextFrame); }
inline detail::WaitAwaiter until(std::function<bool()> pred) {
    return waitFor(RoutineWait::Kind::Until, 0, std::move(pred));
}

// Handle to a started routine, for stopRoutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace zen
