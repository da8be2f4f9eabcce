// Threads that share the tasks of one job at a time: the thread that made
// them and the ones it started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform.h"

namespace torvane {

class TWorkerThreads {
 public:
  // Jobs threads in all, the calling one included: Jobs - 1 are started,
  // each with the first of StackSizes that can be had (fewer threads when
  // none can).
  TWorkerThreads(unsigned Jobs, std::span<const size_t> StackSizes);
  ~TWorkerThreads();
  TWorkerThreads(const TWorkerThreads&) = delete;
  TWorkerThreads& operator=(const TWorkerThreads&) = delete;

  // The threads that run tasks, the calling one included.
  unsigned Count() const { return unsigned(FThreads.size()) + 1; }
  // Runs Task(I) once for every I in [0, Tasks), on these threads and the
  // calling one, handing the indices out in increasing order, and returns
  // when every task has run. A task must not throw. Called by the thread
  // that made the object, one run at a time.
  void Run(size_t Tasks, const std::function<void(size_t)>& Task);
  // Run in two halves, with the calling thread left out: Start has the
  // started threads run the tasks and returns, Wait returns once they have.
  // Task lives until Wait.
  void Start(size_t Tasks, const std::function<void(size_t)>& Task);
  void Wait();

 private:
  static void Serve(void* Self);
  void Drain();

  std::vector<std::unique_ptr<TStackThread>> FThreads;
  std::mutex FLock;
  std::condition_variable FWake, FDone;
  const std::function<void(size_t)>* FTask = nullptr;
  size_t FTasks = 0;
  std::atomic<size_t> FNext{0};
  unsigned FBusy = 0;           // started threads still on the current run
  unsigned long FRun = 0;       // counts the runs, so that a thread takes each once
  bool FStop = false;
};

// Ends threads that wait on Wake for work: sets Stop under Lock, wakes them
// all and joins each of Threads.
void StopThreads(std::mutex& Lock, bool& Stop, std::condition_variable& Wake,
                 std::vector<std::unique_ptr<TStackThread>>& Threads);

// Runs Work(I) for every I in [0, Tasks) on Threads, never more than Ahead
// (at least 1) past the first index that Done has not had, and Done(I) for
// each I in order, as soon as Work(I) and every Done before it have run, on
// the thread that made that possible. Once a Done returns false, no further
// Work starts and no further Done runs. Neither may throw.
void RunInOrder(TWorkerThreads& Threads, size_t Tasks, size_t Ahead,
                const std::function<void(size_t)>& Work, const std::function<bool(size_t)>& Done);

}  // namespace torvane
