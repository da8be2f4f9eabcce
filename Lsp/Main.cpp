// torvane-lsp: a language server over standard input and output that checks
// JASS documents as they are edited.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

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
  enum TKind { Message, ParseError, End } Kind;
  json Value;
  std::string Problem;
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
  int Status = 1;
};

// Handles the messages in order; checks changed documents whenever it has
// caught up with the client.
void Work(void* Argument) {
  auto& Worker = *static_cast<TWorker*>(Argument);
  TServer Server(Worker.Out);
  for (;;) {
    if (Worker.Queue.Empty()) Server.CheckChanged();
    TItem Item = Worker.Queue.Pop();
    if (Item.Kind == TItem::End) break;
    if (Item.Kind == TItem::ParseError)
      Server.HandleParseError(Item.Problem);
    else
      Server.Handle(Item.Value);
    if (Server.ExitRequested()) break;
  }
  Worker.Status = Server.ExitStatus();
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

  TWorker Worker;
  torvane::TStackThread Thread;
  int Failed = 0;
  if (!Thread.Start(CheckerStackSize, Work, &Worker, Failed)) {
    std::fprintf(stderr, "torvane-lsp: cannot start the checking thread: %s\n",
                 torvane::ErrorText(Failed).c_str());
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
      Message = json::parse(Body);
    } catch (const json::exception& Error) {
      Worker.Queue.Push({TItem::ParseError, nullptr, Error.what()});
      continue;
    }
    bool Exit = IsExit(Message);
    Worker.Queue.Push({TItem::Message, std::move(Message), ""});
    if (Exit) break;
  }
  Worker.Queue.Push({TItem::End, nullptr, ""});
  Thread.Join();
  return Worker.Status;
}
