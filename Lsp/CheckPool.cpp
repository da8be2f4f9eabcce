#include "CheckPool.h"

#include <algorithm>
#include <exception>

#include "CheckLocal.h"
#include "FailAt.h"
#include "Publication.h"
#include "WorkerThreads.h"

namespace torvane::lsp {

namespace {

// The checker descends once per nesting level of an expression or block, up
// to its limit of 2,000 levels of each. Both at their deepest (2,000 nested
// calls inside 2,000 nested blocks) take 3.2 MiB of stack in the sanitizer
// build without optimisation; a thread that checks gets five times that.
constexpr size_t CheckerStackSize = size_t(16) << 20;

}  // namespace

TCheckPool::TCheckPool(TDeliver Deliver, TDone Done, TLog Log)
    : FDeliver(std::move(Deliver)), FDone(std::move(Done)), FLog(std::move(Log)) {
  SetThreads(0);
}

TCheckPool::~TCheckPool() { StopThreads(FLock, FStop, FWork, FThreads); }

bool TCheckPool::Start() {
  std::lock_guard<std::mutex> Lock(FLock);
  return StartThread();
}

void TCheckPool::SetThreads(unsigned Most) {
  if (Most == 0) Most = ProcessorCount();
  if (!ChecksRunConcurrently) Most = 1;
  std::lock_guard<std::mutex> Lock(FLock);
  FMost = Most;
}

bool TCheckPool::StartThread() {
  auto Thread = std::make_unique<TStackThread>();
  int Failed = 0;
  if (!Thread->Start(CheckerStackSize, Serve, this, Failed)) {
    if (!FStartFailed) FLog("cannot start a thread to check on: " + ErrorText(Failed));
    FStartFailed = true;
    return false;
  }
  FThreads.push_back(std::move(Thread));
  return true;
}

void TCheckPool::Post(TCheckJob Job) {
  std::lock_guard<std::mutex> Lock(FLock);
  TDocument& Document = FDocuments[Job.Uri];
  Document.Forgotten = false;
  const bool Waiting = Document.Next.has_value();
  const std::string Uri = Job.Uri;
  Document.Next = std::move(Job);
  if (Waiting || Document.Busy) return;
  FReady.push_back(Uri);
  Wake();
}

void TCheckPool::Run(TTask Task) {
  std::lock_guard<std::mutex> Lock(FLock);
  FTasks.push_back(std::move(Task));
  Wake();
}

void TCheckPool::Wake() {
  if (FReady.size() + FTasks.size() > FIdle && FThreads.size() < FMost) StartThread();
  FWork.notify_one();
}

void TCheckPool::Forget(const std::string& Uri) {
  std::shared_ptr<TDocumentChecker> Dropped;  // its declarations are freed after the lock
  std::lock_guard<std::mutex> Lock(FLock);
  auto Found = FDocuments.find(Uri);
  if (Found == FDocuments.end()) return;
  FReady.erase(std::remove(FReady.begin(), FReady.end(), Uri), FReady.end());
  if (Found->second.Busy) {
    Found->second.Next.reset();
    Found->second.Forgotten = true;
  } else {
    Dropped = std::move(Found->second.Checker);
    FDocuments.erase(Found);
  }
}

void TCheckPool::Serve(void* Self) { static_cast<TCheckPool*>(Self)->Serve(); }

void TCheckPool::Serve() {
  std::unique_lock<std::mutex> Lock(FLock);
  for (;;) {
    ++FIdle;
    FWork.wait(Lock, [this] { return FStop || !FReady.empty() || !FTasks.empty(); });
    --FIdle;
    if (FStop) return;
    if (!FTasks.empty()) {
      TTask Task = std::move(FTasks.front());
      FTasks.pop_front();
      Lock.unlock();
      try {
        FDone(Task());
      } catch (...) {
      }
      Task = nullptr;  // what it holds goes outside the lock too
      Lock.lock();
      continue;
    }
    const std::string Uri = std::move(FReady.front());
    FReady.pop_front();
    TDocument& Document = FDocuments.at(Uri);
    Document.Busy = true;
    TCheckJob Job = std::move(*Document.Next);
    Document.Next.reset();
    if (!Document.Checker) Document.Checker = std::make_shared<TDocumentChecker>();
    std::shared_ptr<TDocumentChecker> Checker = Document.Checker;
    Lock.unlock();
    // Delivered before the document is free for its next check, which
    // is then delivered after it. What fails even to tell its failure (out
    // of memory) is dropped.
    try {
      FDeliver(CheckOne(*Checker, std::move(Job)));
    } catch (...) {
    }
    Lock.lock();
    TDocument& After = FDocuments.at(Uri);
    After.Busy = false;
    if (After.Next)
      FReady.push_back(Uri);
    else if (After.Forgotten)
      FDocuments.erase(Uri);
    // A closed document's declarations are freed here, not under the lock.
    Lock.unlock();
    Checker = nullptr;
    Lock.lock();
  }
}

std::shared_ptr<const TAnalysis> TCheckPool::CheckOne(TDocumentChecker& Checker, TCheckJob Job) {
  std::shared_ptr<TAnalysis> Analysis = BeginAnalysis(Job);
  try {
    std::shared_ptr<const TStandardAnalysis> Standard = FStandard.Get(Job.Standard, Analysis->Text->LineBreaks());
    {
      TFailAt Failing(Analysis->Text->Bytes());
      Checker.Check(Analysis, std::move(Standard), Job.MissingStandard);
    }
    // Here rather than on the server's thread, which only sends it.
    Analysis->Text->IndexLines();
    Analysis->Publication = PublicationOf(*Analysis, Job.Encoding);
  } catch (const std::exception& Error) {
    Fail(*Analysis, Error.what());
  } catch (...) {
    Fail(*Analysis, "an unknown exception");
  }
  if (!Analysis->Failure.empty()) {
    FLog("the check of " + Analysis->Uri + " failed: " + Analysis->Failure);
    Analysis->Publication = PublicationOf(*Analysis, Job.Encoding);
  }
  return Analysis;
}

}  // namespace torvane::lsp
