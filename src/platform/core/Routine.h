#pragma once
#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"

namespace tw {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Seconds, NextFrame, EndOfFrame };
    Kind kind = Kind::None;
    double seconds = 0;
};

// A resumable routine (C++20 coroutine). Write `Routine f() { co_await wait(1.0); ... }` and hand it to
// Behaviour::startRoutine(); it then runs up to its first wait at once.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};
} // namespace detail

// Suspends for `seconds` of game time (follows the time scale; frozen at scale 0).
inline detail::WaitAwaiter wait(double seconds) { return {{RoutineWait::Kind::Seconds, seconds}}; }
// Suspends until the timer phase of the next frame.
inline detail::WaitAwaiter nextFrame() { return {{RoutineWait::Kind::NextFrame, 0}}; }
// Suspends until the end of the current frame (after rendering and the store commit).
inline detail::WaitAwaiter endOfFrame() { return {{RoutineWait::Kind::EndOfFrame, 0}}; }

} // namespace tw
