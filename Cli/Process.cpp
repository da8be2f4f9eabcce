#include "Process.h"

#include "Platform.h"

namespace torvane::cli {

bool RunOnCheckStack(void (*Run)(void*), void* Argument) {
  for (size_t Size : CheckStackSizes) {
    TStackThread Thread;
    int Error;
    if (Thread.Start(Size, Run, Argument, Error)) {
      Thread.Join();
      return true;
    }
  }
  return false;
}

}  // namespace torvane::cli
