// A small language client for the tests: starts the built torvane-lsp with
// pipes on its standard input and output, writes framed JSON to it and reads
// its framed answers, never waiting longer than a timeout.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../cli/ProgramCommand.h"
#ifdef TORVANE_ASAN_OPTIONS  // tests; the latency benchmark has no sanitizers
#include "../cli/SanitizerOptions.h"
#endif

extern char** environ;

namespace torvane::test {

using nlohmann::json;
namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// Each byte as the character of the same value (U+0000 to U+00FF), in UTF-8:
// how a client that reads a file as Latin-1 sends its text.
inline std::string Latin1(const std::string& Bytes) {
  std::string Out;
  for (char C : Bytes) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x80) {
      Out += C;
    } else {
      Out += char(0xC0 | (Byte >> 6));
      Out += char(0x80 | (Byte & 0x3F));
    }
  }
  return Out;
}

inline std::string FileUri(const fs::path& Path) { return "file://" + fs::absolute(Path).string(); }

// The URI the server under test writes for a file it found itself: under
// Wine, one on the drive Z: that shows the Linux root, as VS Code writes it.
inline std::string ServedUri(const fs::path& Path) {
  return Launched() ? "file:///z%3A" + fs::absolute(Path).string() : FileUri(Path);
}

class TLspServer {
 public:
  static constexpr auto DefaultTimeout = std::chrono::seconds(120);

  // Starts the server (another program than the built one when given);
  // its standard error goes to a file read by Errors().
  explicit TLspServer(const char* Program = TORVANE_LSP) {
    signal(SIGPIPE, SIG_IGN);
#ifdef TORVANE_ASAN_OPTIONS
    torvane::test::UseSanitizerOptionsInChildren();
#endif
    std::string Template = (fs::temp_directory_path() / "torvane-lsp-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    FScratch = Template;
    int In[2], Out[2];
    if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_addopen(&Actions, 2, (FScratch / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> Command = ProgramCommand(Program, "TORVANE_TEST_LSP");
    std::vector<char*> Argv;
    for (std::string& Part : Command) Argv.push_back(Part.data());
    Argv.push_back(nullptr);
    int Failed = posix_spawnp(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(In[0]);
    close(Out[1]);
    FIn = In[1];
    FOut = Out[0];
    if (Failed) throw std::runtime_error(std::string("cannot start ") + Program);
  }

  ~TLspServer() {
    CloseInput();
    if (FPid > 0 && !Wait(std::chrono::seconds(30))) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) close(FOut);
    std::error_code Ignored;
    fs::remove_all(FScratch, Ignored);
  }

  TLspServer(const TLspServer&) = delete;
  TLspServer& operator=(const TLspServer&) = delete;

  void SendRaw(const std::string& Bytes) {
    const char* Data = Bytes.data();
    size_t Left = Bytes.size();
    while (Left > 0) {
      ssize_t Written = write(FIn, Data, Left);
      if (Written < 0 && errno == EINTR) continue;
      if (Written <= 0) throw std::runtime_error("the server's input is closed");
      Data += Written;
      Left -= size_t(Written);
    }
  }

  void Send(const json& Message) {
    std::string Body = Message.dump();
    SendRaw("Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body);
  }

  int64_t SendRequest(const std::string& Method, const json& Params) {
    int64_t Id = ++FLastId;
    Send({{"jsonrpc", "2.0"}, {"id", Id}, {"method", Method}, {"params", Params}});
    return Id;
  }

  void Notify(const std::string& Method, const json& Params) {
    Send({{"jsonrpc", "2.0"}, {"method", Method}, {"params", Params}});
  }

  // The response to the request Id; fails the wait on timeout.
  json ResponseTo(int64_t Id) {
    return WaitFor([Id](const json& M) { return M.contains("id") && M["id"] == Id; });
  }

  json Request(const std::string& Method, const json& Params) {
    return ResponseTo(SendRequest(Method, Params));
  }

  // Initializes with Capabilities and Options, sends "initialized"; the result.
  json Initialize(const json& Capabilities = json::object(), const json& Extra = json::object()) {
    json Params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", Capabilities}};
    Params.update(Extra);
    json Result = Request("initialize", Params);
    Notify("initialized", json::object());
    return Result;
  }

  void Open(const std::string& Uri, const std::string& Text, int64_t Version = 1) {
    Notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", Uri}, {"languageId", "jass"}, {"version", Version}, {"text", Text}}}});
  }

  // The next diagnostics published for Uri (with Version, when given).
  json Diagnostics(const std::string& Uri, std::optional<int64_t> Version = std::nullopt) {
    json Params = WaitFor([&](const json& M) {
      if (M.value("method", "") != "textDocument/publishDiagnostics") return false;
      const json& P = M["params"];
      return P["uri"] == Uri && (!Version || (P.contains("version") && P["version"] == *Version));
    })["params"];
    return Params["diagnostics"];
  }

  // The first message, received or waiting, for which Match holds; the
  // messages before it stay for later waits.
  json WaitFor(const std::function<bool(const json&)>& Match,
               std::chrono::milliseconds Timeout = DefaultTimeout) {
    for (auto It = FReceived.begin(); It != FReceived.end(); ++It) {
      if (Match(It->first)) {
        json Found = std::move(It->first);
        FArrived = It->second;
        FReceived.erase(It);
        return Found;
      }
    }
    auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
      std::optional<json> Message = ReadMessage(Deadline);
      if (!Message) throw std::runtime_error("no awaited message from the server; stderr:\n" + Errors());
      if (Match(*Message)) {
        FArrived = FFrameArrived;
        return *Message;
      }
      FReceived.emplace_back(std::move(*Message), FFrameArrived);
    }
  }

  // Whether any message arrives within Timeout (kept for later waits).
  bool Quiet(std::chrono::milliseconds Timeout) {
    if (!FReceived.empty()) return false;
    std::optional<json> Message = ReadMessage(std::chrono::steady_clock::now() + Timeout);
    if (!Message) return true;
    FReceived.emplace_back(std::move(*Message), FFrameArrived);
    return false;
  }

  void CloseInput() {
    if (FIn >= 0) close(FIn);
    FIn = -1;
  }

  // Waits for the server to end; false on timeout. Status() is then set.
  bool Wait(std::chrono::milliseconds Timeout = DefaultTimeout) {
    auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (FPid > 0) {
      int WaitStatus = 0;
      pid_t Done = waitpid(FPid, &WaitStatus, WNOHANG);
      if (Done == FPid) {
        FStatus = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
        FPid = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > Deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Sends shutdown and exit and returns the exit status (-1 when it hangs).
  int Stop() {
    Request("shutdown", nullptr);
    Notify("exit", nullptr);
    return Wait() ? FStatus : -1;
  }

  // When the bytes of the last message WaitFor returned had all arrived.
  std::chrono::steady_clock::time_point Arrived() const { return FArrived; }

  int Status() const { return FStatus; }
  pid_t Pid() const { return FPid; }
  std::string Errors() const { return ReadBytes(FScratch / "stderr"); }

 private:
  // Reads until one whole message is buffered; nullopt at the deadline or the end.
  std::optional<json> ReadMessage(std::chrono::steady_clock::time_point Deadline) {
    for (;;) {
      size_t HeaderEnd = FBuffer.find("\r\n\r\n");
      if (HeaderEnd != std::string::npos) {
        size_t At = FBuffer.find("Content-Length: ");
        if (At == std::string::npos || At > HeaderEnd)
          throw std::runtime_error("a frame without Content-Length");
        size_t Length = std::stoul(FBuffer.substr(At + 16, HeaderEnd - At - 16));
        if (FBuffer.size() >= HeaderEnd + 4 + Length) {
          FFrameArrived = FLastRead;
          json Message = json::parse(FBuffer.begin() + HeaderEnd + 4, FBuffer.begin() + HeaderEnd + 4 + Length);
          FBuffer.erase(0, HeaderEnd + 4 + Length);
          return Message;
        }
      }
      auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          Deadline - std::chrono::steady_clock::now());
      if (Left.count() <= 0 || FOut < 0) return std::nullopt;
      pollfd P = {FOut, POLLIN, 0};
      int Ready = poll(&P, 1, int(Left.count()));
      if (Ready < 0 && errno == EINTR) continue;
      if (Ready <= 0) return std::nullopt;
      char Chunk[65536];
      ssize_t Got = read(FOut, Chunk, sizeof Chunk);
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0) {
        close(FOut);
        FOut = -1;
        return std::nullopt;
      }
      FBuffer.append(Chunk, size_t(Got));
      FLastRead = std::chrono::steady_clock::now();
    }
  }

  pid_t FPid = -1;
  int FIn = -1, FOut = -1;
  int FStatus = -1;
  int64_t FLastId = 0;
  std::string FBuffer;
  std::deque<std::pair<json, std::chrono::steady_clock::time_point>> FReceived;
  std::chrono::steady_clock::time_point FLastRead, FFrameArrived, FArrived;
  fs::path FScratch;
};

}  // namespace torvane::test
