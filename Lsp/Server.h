// The server's answers to the messages of a client, one message at a time.
#pragma once

#include <string>

#include "Protocol.h"
#include "Transport.h"
#include "Workspace.h"

namespace torvane::lsp {

class TServer {
 public:
  explicit TServer(TMessageWriter& Out);

  void Handle(const json& Message);
  // Answers a message that was not valid JSON.
  void HandleParseError(const std::string& Problem);
  // Checks every document changed since its last check and publishes its
  // diagnostics. Called when no message is waiting, so a burst of changes
  // is checked once, in its newest text.
  void CheckChanged();

  bool ExitRequested() const { return FExit; }
  // 0 after a shutdown request, else 1.
  int ExitStatus() const { return FShutdown ? 0 : 1; }

 private:
  void HandleRequest(const json& Id, const std::string& Method, const json& Params);
  void HandleNotification(const std::string& Method, const json& Params);
  json Initialize(const json& Params);
  json Hover(const json& Params);
  void DidOpen(const json& Params);
  void DidChange(const json& Params);
  void DidSave(const json& Params);
  void DidClose(const json& Params);
  void DidChangeConfiguration(const json& Params);
  void DidChangeWatchedFiles(const json& Params);
  // Asks the client to watch the standard files, when it can be asked to.
  void WatchStandardFiles();
  // A window/showMessage for each problem of the standard files not shown yet.
  void ShowStandardProblems();
  void Check(TOpenDocument& Document);
  void Publish(TOpenDocument& Document);
  void Send(const json& Message);
  void SendRequest(const std::string& Method, json Params);

  TMessageWriter& FOut;
  TWorkspace FWorkspace;
  TPositionEncoding FEncoding = TPositionEncoding::Utf16;
  TLineBreaks FLineBreaks = TLineBreaks::Any;
  bool FCanWatch = false;          // the client registers file watchers on request
  bool FRelativePatterns = false;  // ... and takes a folder and a pattern for each
  std::vector<std::string> FWatched;
  std::string FWatchId;  // of the registration in force, if any
  int64_t FLastRequest = 0;
  std::vector<TNotice> FShownProblems;
  bool FInitialized = false;
  bool FShutdown = false;
  bool FExit = false;
};

// One line on standard error.
void Log(const std::string& Line);

}  // namespace torvane::lsp
