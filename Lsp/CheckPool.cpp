/*
 * Runs checks and tasks on threads that are added as work waits. Enqueue files a job under its
 * document's key and lists the key in FReady. A thread in Serve takes the key, marks the entry
 * Busy, checks through CheckOne or CheckProgram, hands over the result and lists the key again if
 * a newer job came meanwhile. FLock guards the queues and entries, but is released while work runs
 * and is delivered. A key is in FReady only while its job waits and no thread is on it, which
 * keeps one document's checks in order.
 */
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

// The threads are stopped in the body, before the members they use (queues, lock, callbacks) are
// destroyed.
TCheckPool::~TCheckPool() { StopThreads(FLock, FStop, FWork, FThreads); }

bool TCheckPool::Start() {
  std::lock_guard<std::mutex> Lock(FLock);
  return StartThread();
}

// Lowering the limit ends no running thread; it only keeps Wake from starting more.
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
    // FLog runs with FLock held here, so it must not call back into the pool.
    if (!FStartFailed) FLog("cannot start a thread to check on: " + ErrorText(Failed));
    FStartFailed = true;
    return false;
  }
  FThreads.push_back(std::move(Thread));
  return true;
}

void TCheckPool::Post(TCheckJob Job) {
  // Copied first, because Job is moved from in the same call that needs its key.
  const std::string Uri = Job.Uri;
  Enqueue(Uri, std::move(Job), std::nullopt);
}

void TCheckPool::Post(TProgramJob Job) {
  const std::string Key = ProgramLane(Job.Key);
  Enqueue(Key, std::nullopt, std::move(Job));
}

void TCheckPool::Enqueue(const std::string& Key, std::optional<TCheckJob> Job, std::optional<TProgramJob> Program) {
  std::lock_guard<std::mutex> Lock(FLock);
  TDocument& Document = FDocuments[Key];
  // A document opened again while its old check still runs keeps its entry and checker.
  Document.Forgotten = false;
  const bool Waiting = Document.Waiting();
  if (Job) Document.Next = std::move(Job);
  if (Program) Document.NextProgram = std::move(Program);
  // A waiting key is already listed and keeps its place; a busy one is listed by Serve when its
  // check ends. Three posts during one check thus leave one further check, of the third job.
  if (Waiting || Document.Busy) return;
  FReady.push_back(Key);
  Wake();
}

void TCheckPool::Run(TTask Task) {
  std::lock_guard<std::mutex> Lock(FLock);
  FTasks.push_back(std::move(Task));
  Wake();
}

void TCheckPool::Wake() {
  // A woken thread counts as idle until it takes its work, which stays queued as long, so the two
  // sides agree. With one idle thread and two entries waiting, a second thread starts if FMost
  // allows; if it cannot be had, the work stays queued.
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
    Found->second.NextProgram.reset();
    // The thread at work still needs the entry, so Serve erases it once the check ends.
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
    std::optional<TCheckJob> Job = std::move(Document.Next);
    std::optional<TProgramJob> Program = std::move(Document.NextProgram);
    // Moving from an optional leaves it engaged, so without the resets Waiting() would stay true
    // and the same key would be listed again.
    Document.Next.reset();
    Document.NextProgram.reset();
    if (Job && !Document.Checker) Document.Checker = std::make_shared<TDocumentChecker>();
    if (Program && !Document.ProgramChecker) Document.ProgramChecker = std::make_shared<TProgramChecker>();
    // Own references, used without the lock; Busy keeps other threads off the same checker.
    std::shared_ptr<TDocumentChecker> Checker = Document.Checker;
    std::shared_ptr<TProgramChecker> ProgramChecker = Document.ProgramChecker;
    Lock.unlock();
    // Delivered before the document is free for its next check, which
    // is then delivered after it. What fails even to tell its failure (out
    // of memory) is dropped.
    try {
      if (Job) FDeliver(CheckOne(*Checker, std::move(*Job)));
      if (Program) {
        std::shared_ptr<const TProgramAnalysis> Done = CheckProgram(*ProgramChecker, *Program);
        FDone([Deliver = Program->Deliver, Done] { Deliver(Done); });
      }
    } catch (...) {
    }
    Lock.lock();
    // The entry is still there, since Forget does not erase a busy one.
    TDocument& After = FDocuments.at(Uri);
    After.Busy = false;
    // Listed at the back, so documents already waiting go first. No wake is needed: this thread
    // looks at the queue again itself.
    if (After.Waiting())
      FReady.push_back(Uri);
    else if (After.Forgotten)
      FDocuments.erase(Uri);
    // A closed document's declarations are freed here, not under the lock.
    Lock.unlock();
    Job.reset();
    Program.reset();
    Checker = nullptr;
    ProgramChecker = nullptr;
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
    // Built again, because the exception may have come before the first publication was made, and
    // this one has to tell the failure.
    Analysis->Publication = PublicationOf(*Analysis, Job.Encoding);
  }
  return Analysis;
}

std::shared_ptr<const TProgramAnalysis> TCheckPool::CheckProgram(TProgramChecker& Checker, const TProgramJob& Job) {
  std::string Failure;
  try {
    std::shared_ptr<const TStandardAnalysis> Standard = FStandard.Get(Job.Standard, Job.LineBreaks);
    return Checker.Check(Job, std::move(Standard));
  } catch (const std::exception& Error) {
    Failure = Error.what();
  } catch (...) {
    Failure = "an unknown exception";
  }
  FLog("the check of the vJass program failed: " + Failure);
  return Checker.Failed(Job, Failure);
}

}  // namespace torvane::lsp
