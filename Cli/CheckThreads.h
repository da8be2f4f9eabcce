// The threads the command line checks on: a pool started when first needed,
// for files checked at once and for a large text checked on several threads.
#pragma once

#include <functional>
#include <memory>

#include "ParallelCheck.h"
#include "Process.h"
#include "WorkerThreads.h"

namespace torvane::cli {

class TCheckThreads final : public THelperThreads {
 public:
  // Jobs threads in all, the calling one included.
  explicit TCheckThreads(unsigned Jobs) : FJobs(Jobs) {}
  unsigned Jobs() const { return FJobs; }
  // The pool, started now if it was not: its threads have the check's stack.
  TWorkerThreads& Pool() const {
    if (!FPool) FPool = std::make_unique<TWorkerThreads>(FJobs, CheckStackSizes);
    return *FPool;
  }

  // As helpers of CheckTextOnThreads: the pool's threads but the calling one.
  // Their checks of function bodies take little memory each, from the heap.
  unsigned Count() const override { return Pool().Count() - 1; }
  void Start(size_t Tasks, const std::function<void(size_t)>& Task) override { Pool().Start(Tasks, Task); }
  void Wait() override { Pool().Wait(); }

 private:
  unsigned FJobs;
  mutable std::unique_ptr<TWorkerThreads> FPool;
};

}  // namespace torvane::cli
