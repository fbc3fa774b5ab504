#pragma once
// The engine's one coroutine header: GCC and newer libc++ have <coroutine>; the browser
// toolchain's libc++ 13 only has <experimental/coroutine>.
#if __has_include(<coroutine>) && !defined(__clang__)
#include <coroutine>
namespace pc::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pc::coro
#elif __has_include(<coroutine>) && defined(__cpp_impl_coroutine)
#include <coroutine>
namespace pc::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pc::coro
#else
#include <experimental/coroutine>
namespace pc::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pc::coro
#endif
