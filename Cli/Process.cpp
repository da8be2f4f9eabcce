#include "Process.h"

#include <pthread.h>
#include <signal.h>

namespace torvane::cli {

namespace {

struct TThreadStart {
  void (*Run)(void*);
  void* Argument;
};

void* StartThread(void* Start) {
  auto* S = static_cast<TThreadStart*>(Start);
  S->Run(S->Argument);
  return nullptr;
}

}  // namespace

bool RunOnCheckStack(void (*Run)(void*), void* Argument) {
  TThreadStart Start{Run, Argument};
  for (size_t Size : CheckStackSizes) {
    pthread_attr_t Attributes;
    if (pthread_attr_init(&Attributes) != 0) return false;
    pthread_t Thread;
    bool Started = pthread_attr_setstacksize(&Attributes, Size) == 0 &&
                   pthread_create(&Thread, &Attributes, StartThread, &Start) == 0;
    pthread_attr_destroy(&Attributes);
    if (Started) {
      pthread_join(Thread, nullptr);
      return true;
    }
  }
  return false;
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace torvane::cli
