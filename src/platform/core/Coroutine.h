#pragma once
// The coroutine types as `tw::coro`: the standard header where the library has it, else the older
// experimental one (the browser build's library).
#if __has_include(<coroutine>)
#include <coroutine>
namespace tw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace tw::coro
#else
#include <experimental/coroutine>
namespace tw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace tw::coro
#endif
