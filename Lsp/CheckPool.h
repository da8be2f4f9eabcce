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
#include "ProgramCheck.h"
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
  // Checks a vJass program, instead of a check of the same program (Job's
  // Key) that has not begun; its Deliver gets the analysis on the server's
  // thread, through Done.
  void Post(TProgramJob Job);
  // The document was closed: a check of it that has not begun is dropped,
  // and its kept declarations go.
  void Forget(const std::string& Uri);
  // The same for the program of that key.
  void ForgetProgram(const std::string& Key) { Forget(ProgramLane(Key)); }
  // Does Task on the next free thread, before the checks that wait.
  void Run(TTask Task);

 private:
  struct TDocument {
    std::optional<TCheckJob> Next;  // the check asked for and not begun
    std::optional<TProgramJob> NextProgram;  // a program's, in its own lane
    bool Busy = false;              // a thread checks it
    bool Forgotten = false;         // closed while it was checked
    std::shared_ptr<TDocumentChecker> Checker;
    std::shared_ptr<TProgramChecker> ProgramChecker;

    bool Waiting() const { return Next.has_value() || NextProgram.has_value(); }
  };

  // The lane of a program's checks among the documents', which no URI is.
  static std::string ProgramLane(const std::string& Key) { return std::string("\x01program ") + Key; }

  static void Serve(void* Self);
  void Serve();
  // Starts one more thread; false when none can be had.
  bool StartThread();
  // Starts a thread for the work that waits, if it needs one and may have
  // one, and wakes one. Under the lock.
  void Wake();
  std::shared_ptr<const TAnalysis> CheckOne(TDocumentChecker& Checker, TCheckJob Job);
  std::shared_ptr<const TProgramAnalysis> CheckProgram(TProgramChecker& Checker, const TProgramJob& Job);
  // Posts Job's or Program's check into the lane Key.
  void Enqueue(const std::string& Key, std::optional<TCheckJob> Job, std::optional<TProgramJob> Program);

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
