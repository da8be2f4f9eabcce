// The server's answers to the messages of a client, one message at a time.
// Checks run on threads of their own (TCheckPool): the server asks for them,
// and requests are answered from the last completed check meanwhile.
#pragma once

#include <functional>
#include <string>

#include "CheckPool.h"
#include "Documentation.h"
#include "Protocol.h"
#include "Transport.h"
#include "View.h"
#include "Workspace.h"
#include "WorkspaceProgram.h"

namespace torvane::lsp {

class TServer {
 public:
  // Checks checks the documents; each completed check comes back through
  // Deliver, on the server's thread.
  TServer(TMessageWriter& Out, TCheckPool& Checks);

  void Handle(const json& Message);
  // Answers a message that was not valid JSON.
  void HandleParseError(const std::string& Problem);
  // Answers a message that was valid JSON but refused unread (nested too deep).
  void HandleRefused(const std::string& Problem);
  // Asks for a check of every document changed since its last one. Called
  // when no message is waiting, so a burst of changes is checked once, in
  // its newest text.
  void CheckChanged();
  // A completed check: its diagnostics are published, and the requests that
  // waited for the document's first check are answered. A failed check
  // publishes why, and leaves the last completed one to answer requests.
  void Deliver(std::shared_ptr<const TAnalysis> Analysis);

  // A completed check of a vJass program: each file's diagnostics that
  // changed are published, and its open documents take it for their requests.
  void DeliverProgram(std::shared_ptr<const TProgramAnalysis> Analysis);
  // The last completed check of the workspace's vJass program, or nullptr:
  // its files open or not, their texts and its index. An open vJass
  // document's own analysis (TView) is its program's, with the document as
  // its own text.
  std::shared_ptr<const TProgramAnalysis> WorkspaceProgram() const { return FProgram; }

  bool ExitRequested() const { return FExit; }
  // 0 after a shutdown request, else 1.
  int ExitStatus() const { return FShutdown ? 0 : 1; }

 private:
  void HandleRequest(const json& Id, const std::string& Method, const json& Params);
  void HandleNotification(const std::string& Method, const json& Params);
  // Answers a request about one document from its view; false when the
  // method is none of them.
  bool HandleDocumentRequest(const json& Id, const std::string& Method, const json& Params);
  // Answers a rename once a thread of the checks has checked it whole.
  void Rename(const json& Id, const TView& View, const json& Params);
  json Initialize(const json& Params);
  void DidOpen(const json& Params);
  void DidChange(const json& Params);
  void DidSave(const json& Params);
  void DidClose(const json& Params);
  void DidChangeConfiguration(const json& Params);
  void SetDocumentationFolder(const std::string& Folder);
  // maxDiagnostics of the initialization options (Where) or the settings.
  void SetMostDiagnostics(const json& Value, const char* Where);
  // checkThreads of the initialization options.
  void SetCheckThreads(const json& Value);
  void DidChangeWatchedFiles(const json& Params);
  // The vJass settings, of the initialization options (Where) or the settings.
  void SetVJassOptions(const json& Options, const char* Where);
  // The project file at the root was read (again): its standard files.
  void TakeProject();
  enum class TCheckAs : uint8_t { Jass, Workspace, Alone };
  // How an open document is checked: alone as JASS, in the workspace's
  // vJass program, or as a vJass program of its own (outside the workspace).
  TCheckAs CheckAs(const TOpenDocument& Document) const;
  // Whether the file at Path is in the last check of the workspace's program.
  bool Imports(const std::string& Path) const;
  // Asks for a check of the workspace's program, or of a vJass document alone.
  void CheckWorkspaceProgram();
  void CheckAlone(TOpenDocument& Document);
  // Fills in the rest of a program's job (its files given, the open
  // documents by path) and asks for it.
  void PostProgram(TProgramJob Job, const std::map<std::string, TOpenDocument*>& Open);
  // The open documents checked as vJass, by normalised path.
  std::map<std::string, TOpenDocument*> OpenByPath();
  // Answers the requests that waited for the document's check.
  void AnswerWaiting(TOpenDocument& Document, bool Failed);
  // Asks the client to watch the standard files, when it can be asked to.
  void WatchStandardFiles();
  // A window/showMessage for each problem of the standard files not shown yet.
  void ShowStandardProblems(const std::vector<TNotice>& Problems);
  void Send(const json& Message);
  void SendRequest(const std::string& Method, json Params);

  TMessageWriter& FOut;
  TCheckPool& FChecks;
  TWorkspace FWorkspace;
  TWorkspaceProgram FProgramFiles;
  bool FProgramDirty = false;  // the workspace's program is to be checked again
  bool FPublishWorkspace = false;  // torvane.diagnostics: "workspace"
  std::shared_ptr<const TProgramAnalysis> FProgram;
  std::map<std::string, TCheckAs> FCheckedAs;  // by URI: how the last check was asked for
  TDocumentation FDocumentation;
  std::string FRoot;
  TPositionEncoding FEncoding = TPositionEncoding::Utf16;
  bool FMarkdown = false;  // the client shows hovers as Markdown
  TLineBreaks FLineBreaks = TLineBreaks::Any;
  bool FCanWatch = false;          // the client registers file watchers on request
  bool FRelativePatterns = false;  // ... and takes a folder and a pattern for each
  std::vector<std::string> FWatched;
  std::string FWatchId;  // of the registration in force, if any
  int64_t FLastRequest = 0;
  uint64_t FAsked = 0;  // checks asked for
  // The latest asked of the checks that told of the standard files: one
  // asked before it read them before it, and tells nothing new.
  uint64_t FToldAsked = 0;
  std::vector<TNotice> FShownProblems;
  std::string FShownMissing;  // the last message that the standard files were not found
  // Of a document's diagnostics, those published: the first this many
  // (0: all), then one that tells how many more there are.
  size_t FMostDiagnostics = 1000;
  bool FInitialized = false;
  bool FShutdown = false;
  bool FExit = false;
};

// One line on standard error.
void Log(const std::string& Line);
// The start of a client's text for a log line, cut at 400 bytes.
std::string Excerpt(std::string Text);

}  // namespace torvane::lsp
