// torvane-lsp: a language server over standard input and output that checks
// JASS documents as they are edited.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "Message.h"
#include "Platform.h"
#include "Server.h"

using namespace torvane::lsp;

namespace {

// The checker descends once per nesting level of an expression or block, up
// to its limit of 2,000 levels of each. Both at their deepest (2,000 nested
// calls inside 2,000 nested blocks) take 3.2 MiB of stack in the sanitizer
// build without optimisation; the thread that checks gets five times that.
constexpr size_t CheckerStackSize = size_t(16) << 20;

struct TItem {
  enum TKind { Message, ParseError, Refused, Checked, TaskDone, End } Kind;
  json Value;
  std::string Problem;
  std::shared_ptr<const TAnalysis> Analysis;
  std::function<void()> Then;  // what a task left to do on the server's thread
};

class TQueue {
 public:
  void Push(TItem Item) {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FItems.push_back(std::move(Item));
    }
    FReady.notify_one();
  }
  bool Empty() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FItems.empty();
  }
  TItem Pop() {
    std::unique_lock<std::mutex> Lock(FMutex);
    FReady.wait(Lock, [this] { return !FItems.empty(); });
    TItem Item = std::move(FItems.front());
    FItems.pop_front();
    return Item;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FReady;
  std::deque<TItem> FItems;
};

// The checks asked for and not yet begun, the newest of each document, and
// the tasks, which come first.
class TCheckQueue {
 public:
  struct TWork {
    std::optional<TCheckJob> Job;
    TCheckerTask Task;
  };

  void Post(TCheckJob Job) {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      auto Same = std::find_if(FJobs.begin(), FJobs.end(),
                               [&](const TCheckJob& J) { return J.Uri == Job.Uri; });
      if (Same != FJobs.end())
        *Same = std::move(Job);
      else
        FJobs.push_back(std::move(Job));
    }
    FReady.notify_one();
  }
  void Run(TCheckerTask Task) {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FTasks.push_back(std::move(Task));
    }
    FReady.notify_one();
  }
  // The next task or job; nullopt once the queue is closed.
  std::optional<TWork> Take() {
    std::unique_lock<std::mutex> Lock(FMutex);
    FReady.wait(Lock, [this] { return !FJobs.empty() || !FTasks.empty() || FClosed; });
    if (FClosed) return std::nullopt;
    TWork Work;
    if (!FTasks.empty()) {
      Work.Task = std::move(FTasks.front());
      FTasks.pop_front();
    } else {
      Work.Job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    return Work;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FClosed = true;
    }
    FReady.notify_one();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FReady;
  std::deque<TCheckJob> FJobs;
  std::deque<TCheckerTask> FTasks;
  bool FClosed = false;
};

struct TWorker {
  TQueue Queue;
  TCheckQueue Checks;
  TMessageWriter Out{1};
  int Status = 1;
};

// Handles the messages and the completed checks in order; asks for checks
// of changed documents whenever it has caught up with the client.
void Work(void* Argument) {
  auto& Worker = *static_cast<TWorker*>(Argument);
  TServer Server(
      Worker.Out, [&](TCheckJob Job) { Worker.Checks.Post(std::move(Job)); },
      [&](TCheckerTask Task) { Worker.Checks.Run(std::move(Task)); });
  for (;;) {
    if (Worker.Queue.Empty()) Server.CheckChanged();
    TItem Item = Worker.Queue.Pop();
    if (Item.Kind == TItem::End) break;
    if (Item.Kind == TItem::ParseError)
      Server.HandleParseError(Item.Problem);
    else if (Item.Kind == TItem::Refused)
      Server.HandleRefused(Item.Problem);
    else if (Item.Kind == TItem::Checked)
      Server.Deliver(std::move(Item.Analysis));
    else if (Item.Kind == TItem::TaskDone)
      Item.Then();
    else
      Server.Handle(Item.Value);
    if (Server.ExitRequested()) break;
  }
  Worker.Status = Server.ExitStatus();
}

// Checks the documents the server asks for and does its tasks, one at a
// time, and hands each outcome back to the server's thread.
void CheckWork(void* Argument) {
  auto& Worker = *static_cast<TWorker*>(Argument);
  TChecker Checker;
  while (std::optional<TCheckQueue::TWork> Work = Worker.Checks.Take()) {
    if (Work->Task)
      Worker.Queue.Push({TItem::TaskDone, nullptr, "", nullptr, Work->Task(Checker)});
    else
      Worker.Queue.Push({TItem::Checked, nullptr, "", Checker.Check(std::move(*Work->Job)), nullptr});
  }
}

// Starts Body on Thread with a stack of StackSize bytes (0: the default).
bool Start(torvane::TStackThread& Thread, void (*Body)(void*), void* Argument, size_t StackSize) {
  int Failed = 0;
  if (Thread.Start(StackSize, Body, Argument, Failed)) return true;
  std::fprintf(stderr, "torvane-lsp: cannot start a thread: %s\n",
               torvane::ErrorText(Failed).c_str());
  return false;
}

bool IsExit(const json& Message) {
  return Message.is_object() && Message.contains("method") && Message["method"] == "exit" &&
         !Message.contains("id");
}

const char Usage[] =
    "Usage: torvane-lsp [--stdio]\n"
    "A language server for JASS scripts: speaks the language server protocol on\n"
    "standard input and output, logs problems on standard error.\n";

}  // namespace

int main(int Argc, char** Argv) {
  torvane::UseBinaryStandardStreams();
  for (int I = 1; I < Argc; ++I) {
    std::string_view Arg = Argv[I];
    if (Arg == "--stdio") continue;
    if (Arg == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (Arg == "--version") {
      std::printf("torvane-lsp %s\n", TORVANE_VERSION);
      return 0;
    }
    std::fprintf(stderr, "torvane-lsp: unknown option '%s'\n%s", Argv[I], Usage);
    return 2;
  }

  // A client that goes away makes writes fail instead of ending the server;
  // its standard input then ends too.
  torvane::IgnoreBrokenPipes();
  // Every check takes buffers of the size of the text and its index again.
  torvane::KeepLargeBlocksInHeap();

  TWorker Worker;
  torvane::TStackThread Checking, Thread;
  if (!Start(Checking, CheckWork, &Worker, CheckerStackSize)) return 2;
  if (!Start(Thread, Work, &Worker, 0)) {
    Worker.Checks.Close();
    Checking.Join();
    return 2;
  }

  TMessageReader In(torvane::StandardInput);
  std::string Body, Problem;
  for (;;) {
    TMessageReader::TResult Result = In.Read(Body, Problem);
    if (Result == TMessageReader::TResult::End) {
      Log("standard input closed");
      break;
    }
    if (Result == TMessageReader::TResult::Truncated) {
      Log("standard input closed inside a message");
      break;
    }
    if (Result == TMessageReader::TResult::FramingError) {
      Log("malformed message frame: " + Problem);
      continue;
    }
    json Message;
    try {
      Message = ParseMessage(Body);
    } catch (const TNestingError& Error) {
      Worker.Queue.Push({TItem::Refused, nullptr, Error.what(), nullptr, nullptr});
      continue;
    } catch (const std::exception& Error) {
      Worker.Queue.Push({TItem::ParseError, nullptr, Error.what(), nullptr, nullptr});
      continue;
    }
    bool Exit = IsExit(Message);
    Worker.Queue.Push({TItem::Message, std::move(Message), "", nullptr, nullptr});
    if (Exit) break;
  }
  Worker.Queue.Push({TItem::End, nullptr, "", nullptr, nullptr});
  Thread.Join();
  Worker.Checks.Close();
  Checking.Join();
  return Worker.Status;
}
