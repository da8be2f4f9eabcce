// Where the state of a check lives. With native thread-local storage each
// thread has its own, so that any number of threads check at once. The
// thread-locals of mingw are emulated, a library call per access, which made
// a check take 2.4 times as long: there the state is one per process, and
// checks run one at a time.
#pragma once

#if defined(__MINGW32__) && !defined(__clang__)
#define TORVANE_CHECK_LOCAL constinit
#else
#define TORVANE_CHECK_LOCAL thread_local constinit
#endif

namespace torvane {

// Whether checks may run on several threads of one process at once.
#if defined(__MINGW32__) && !defined(__clang__)
inline constexpr bool ChecksRunConcurrently = false;
#else
inline constexpr bool ChecksRunConcurrently = true;
#endif

}  // namespace torvane
