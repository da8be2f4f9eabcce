// The checks of the open documents, and other work that checks (a rename's),
// on a few threads: the checks of one document one at a time, in the order
// asked, and those of different documents at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Check.h"
#include "Platform.h"
#include "StandardAnalyses.h"

namespace torvane::lsp {

class TCheckPool {
 public:
  // Deliver gets each completed check, on the thread that made it: the
  // checks of one document in the order they were asked for.
  using TDeliver = std::function<void(std::shared_ptr<const TAnalysis>)>;
  using TLog = std::function<void(const std::string&)>;
  // Work that needs no document's kept declarations (a rename's check),
  // which returns what is left to do on the server's thread; Done gets
  // that, on the thread that did the work.
  using TTask = std::function<std::function<void()>()>;
  using TDone = std::function<void(std::function<void()>)>;

  TCheckPool(TDeliver Deliver, TDone Done, TLog Log);
  // Waits for the checks and tasks under way; those not begun are dropped.
  ~TCheckPool();
  TCheckPool(const TCheckPool&) = delete;
  TCheckPool& operator=(const TCheckPool&) = delete;

  // Starts the first thread; false (logged) when it cannot be had.
  bool Start();
  // At most Most threads check at once (0, as at first: one for each
  // processor); 1 where checks cannot run concurrently. Threads are
  // started as checks wait for them.
  void SetThreads(unsigned Most);
  unsigned Threads() const { return FMost; }

  // Checks Job's text, instead of a check of the same document that has
  // not begun: a burst of changes is checked once, in its newest text.
  void Post(TCheckJob Job);
  // The document was closed: a check of it that has not begun is dropped,
  // and its kept declarations go.
  void Forget(const std::string& Uri);
  // Does Task on the next free thread, before the checks that wait.
  void Run(TTask Task);

 private:
  struct TDocument {
    std::optional<TCheckJob> Next;  // the check asked for and not begun
    bool Busy = false;              // a thread checks it
    bool Forgotten = false;         // closed while it was checked
    std::shared_ptr<TDocumentChecker> Checker;
  };

  static void Serve(void* Self);
  void Serve();
  // Starts one more thread; false when none can be had.
  bool StartThread();
  // Starts a thread for the work that waits, if it needs one and may have
  // one, and wakes one. Under the lock.
  void Wake();
  std::shared_ptr<const TAnalysis> CheckOne(TDocumentChecker& Checker, TCheckJob Job);

  TDeliver FDeliver;
  TDone FDone;
  TLog FLog;
  TStandardAnalyses FStandard;
  unsigned FMost = 1;  // threads at most
  std::mutex FLock;
  std::condition_variable FWork;
  std::map<std::string, TDocument> FDocuments;
  std::deque<std::string> FReady;  // documents with a check to begin, none under way, oldest first
  std::deque<TTask> FTasks;        // not begun, oldest first
  std::vector<std::unique_ptr<TStackThread>> FThreads;
  unsigned FIdle = 0;  // threads waiting for a check
  bool FStop = false;
  bool FStartFailed = false;  // told once
};

}  // namespace torvane::lsp
