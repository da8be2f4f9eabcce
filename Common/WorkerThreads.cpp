#include "WorkerThreads.h"

namespace torvane {

TWorkerThreads::TWorkerThreads(unsigned Jobs, std::span<const size_t> StackSizes) {
  for (unsigned I = 1; I < Jobs; ++I) {
    auto Thread = std::make_unique<TStackThread>();
    bool Started = false;
    for (size_t Size : StackSizes) {
      int Error;
      if ((Started = Thread->Start(Size, Serve, this, Error))) break;
    }
    if (!Started) break;
    FThreads.push_back(std::move(Thread));
  }
}

TWorkerThreads::~TWorkerThreads() { StopThreads(FLock, FStop, FWake, FThreads); }

void StopThreads(std::mutex& Lock, bool& Stop, std::condition_variable& Wake,
                 std::vector<std::unique_ptr<TStackThread>>& Threads) {
  {
    std::lock_guard<std::mutex> Guard(Lock);
    Stop = true;
  }
  Wake.notify_all();
  for (auto& Thread : Threads) Thread->Join();
}

void TWorkerThreads::Drain() {
  for (size_t I; (I = FNext.fetch_add(1)) < FTasks;) (*FTask)(I);
}

void TWorkerThreads::Serve(void* Self) {
  auto& Threads = *static_cast<TWorkerThreads*>(Self);
  unsigned long Done = 0;
  std::unique_lock<std::mutex> Lock(Threads.FLock);
  for (;;) {
    Threads.FWake.wait(Lock, [&] { return Threads.FStop || Threads.FRun != Done; });
    if (Threads.FStop) return;
    Done = Threads.FRun;
    Lock.unlock();
    Threads.Drain();
    Lock.lock();
    if (--Threads.FBusy == 0) Threads.FDone.notify_all();
  }
}

void TWorkerThreads::Start(size_t Tasks, const std::function<void(size_t)>& Task) {
  {
    std::lock_guard<std::mutex> Lock(FLock);
    FTask = &Task;
    FTasks = Tasks;
    FNext = 0;
    FBusy = unsigned(FThreads.size());
    ++FRun;
  }
  FWake.notify_all();
}

void TWorkerThreads::Wait() {
  std::unique_lock<std::mutex> Lock(FLock);
  FDone.wait(Lock, [&] { return FBusy == 0; });
  FTask = nullptr;
}

void TWorkerThreads::Run(size_t Tasks, const std::function<void(size_t)>& Task) {
  Start(Tasks, Task);
  Drain();
  Wait();
}

void RunInOrder(TWorkerThreads& Threads, size_t Tasks, size_t Ahead,
                const std::function<void(size_t)>& Work, const std::function<bool(size_t)>& Done) {
  std::mutex Lock;
  std::condition_variable Room;
  std::vector<char> Finished(Tasks, 0);
  size_t Next = 0;  // the first index Done has not had
  bool Stopped = false;
  if (Ahead == 0) Ahead = 1;
  Threads.Run(Tasks, [&](size_t I) {
    {
      std::unique_lock<std::mutex> Wait(Lock);
      Room.wait(Wait, [&] { return Stopped || I < Next + Ahead; });
      if (Stopped) return;
    }
    Work(I);
    std::lock_guard<std::mutex> Hold(Lock);
    Finished[I] = 1;
    while (!Stopped && Next < Tasks && Finished[Next]) Stopped = !Done(Next++);
    Room.notify_all();
  });
}

}  // namespace torvane
