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

struct TWorker {
  TQueue Queue;
  TMessageWriter Out{1};
  TCheckPool Checks{[this](std::shared_ptr<const TAnalysis> Analysis) {
                      Queue.Push({TItem::Checked, nullptr, "", std::move(Analysis), nullptr});
                    },
                    [this](std::function<void()> Then) {
                      Queue.Push({TItem::TaskDone, nullptr, "", nullptr, std::move(Then)});
                    },
                    Log};
  int Status = 1;
};

// Handles the messages, the completed checks and what tasks left to do, in
// order; asks for checks of changed documents whenever it has caught up
// with the client.
void Work(void* Argument) {
  auto& Worker = *static_cast<TWorker*>(Argument);
  TServer Server(Worker.Out, Worker.Checks);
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
  torvane::TStackThread Thread;
  if (!Worker.Checks.Start() || !Start(Thread, Work, &Worker, 0)) return 2;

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
  return Worker.Status;
}
