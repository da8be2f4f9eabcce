#include "CheckThread.h"

#include <exception>

namespace torvane {

namespace {

// The deepest nesting the checker accepts takes 3.2 MiB in the sanitizer
// build; this leaves a wide margin.
constexpr unsigned CheckStackSize = 16u << 20;

}  // namespace

TCheckThread::TCheckThread() {
  setStackSize(CheckStackSize);
  start();
}

TCheckThread::~TCheckThread() {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FStopping = true;
  }
  FWake.notify_one();
  wait();
}

void TCheckThread::Start(std::function<void()> Job, QObject* Context, std::function<void()> Done) {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FJobs.push_back([Job = std::move(Job), Context, Done = std::move(Done)] {
      Job();
      if (Context && Done) QMetaObject::invokeMethod(Context, Done, Qt::QueuedConnection);
    });
  }
  FWake.notify_one();
}

void TCheckThread::Run(const std::function<void()>& Job) {
  std::mutex Mutex;
  std::condition_variable Finished;
  bool Ran = false;
  std::exception_ptr Failure;
  Start([&] {
    try {
      Job();
    } catch (...) {
      Failure = std::current_exception();
    }
    std::lock_guard<std::mutex> Lock(Mutex);
    Ran = true;
    Finished.notify_one();
  });
  std::unique_lock<std::mutex> Lock(Mutex);
  Finished.wait(Lock, [&] { return Ran; });
  if (Failure) std::rethrow_exception(Failure);
}

void TCheckThread::run() {
  for (;;) {
    std::function<void()> Job;
    {
      std::unique_lock<std::mutex> Lock(FMutex);
      FWake.wait(Lock, [this] { return FStopping || !FJobs.empty(); });
      if (FJobs.empty()) return;
      Job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    Job();
  }
}

}  // namespace torvane
