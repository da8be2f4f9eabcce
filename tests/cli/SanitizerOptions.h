// The sanitizer options of every process a test starts: a sanitizer report
// ends it with TORVANE_SANITIZER_EXIT_CODE, never with a status of its own.
#pragma once

#include <cstdlib>

namespace torvane::test {

// Sets the options in this process's environment, which the processes it
// starts inherit. (This process's own sanitizers have read theirs already.)
inline void UseSanitizerOptionsInChildren() {
  setenv("ASAN_OPTIONS", TORVANE_ASAN_OPTIONS, 1);
  setenv("UBSAN_OPTIONS", TORVANE_UBSAN_OPTIONS, 1);
}

}  // namespace torvane::test
