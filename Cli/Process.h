// The thread the check runs on.
#pragma once

#include <cstddef>

namespace torvane::cli {

// The stack sizes the check's thread is tried with, largest first: the
// parser descends once per nesting level, and the deepest script it accepts
// needs 1.7 MiB in the Release build and 3.2 MiB under the sanitizers.
inline constexpr size_t CheckStackSizes[] = {size_t(64) << 20, size_t(8) << 20};

// Runs Run(Argument) on a thread of its own with one of CheckStackSizes, so
// that the check does not depend on the stack limit the process was started
// with, and waits for it. False when no such thread can be made.
bool RunOnCheckStack(void (*Run)(void*), void* Argument);

}  // namespace torvane::cli
