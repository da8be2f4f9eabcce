#include "Server.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Platform.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

std::optional<std::vector<std::string>> StringList(const json& Object, const char* Key) {
  if (!Object.is_object() || !Object.contains(Key)) return std::nullopt;
  const json& Value = Object[Key];
  if (!Value.is_array()) throw std::invalid_argument(std::string(Key) + " is not a list");
  std::vector<std::string> List;
  for (const json& Item : Value) {
    if (!Item.is_string()) throw std::invalid_argument(std::string(Key) + " holds a non-string");
    List.push_back(Item.get<std::string>());
  }
  return List;
}

// The value at Path inside Object, or nullptr.
const json* Find(const json& Object, std::initializer_list<const char*> Path) {
  const json* At = &Object;
  for (const char* Key : Path) {
    if (!At->is_object() || !At->contains(Key)) return nullptr;
    At = &(*At)[Key];
  }
  return At;
}

bool Offers(const json& Capabilities, std::initializer_list<const char*> Path, const char* Name) {
  const json* At = Find(Capabilities, Path);
  if (!At || !At->is_array()) return false;
  for (const json& Item : *At)
    if (Item.is_string() && Item.get<std::string>() == Name) return true;
  return false;
}

bool IsTrue(const json& Object, std::initializer_list<const char*> Path) {
  const json* At = Find(Object, Path);
  return At && At->is_boolean() && At->get<bool>();
}

std::string Lower(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Text;
}

// Whether a lone CR ends a line: as the initialization option "lineBreaks"
// says ("any" or "lf"), else as the client is known to count. Vim and Emacs
// keep a lone CR as a character of its line, and so do their clients.
TLineBreaks LineBreaksFor(const json& Params) {
  if (const json* Option = Find(Params, {"initializationOptions", "lineBreaks"})) {
    if (*Option == "lf") return TLineBreaks::LfOnly;
    if (*Option == "any") return TLineBreaks::Any;
    Log("initializationOptions: lineBreaks must be \"any\" or \"lf\"; ignored");
  }
  const json* Name = Find(Params, {"clientInfo", "name"});
  if (Name && Name->is_string()) {
    std::string Client = Lower(Name->get<std::string>());
    if (Client == "neovim" || Client == "eglot" || Client == "emacs") return TLineBreaks::LfOnly;
  }
  return TLineBreaks::Any;
}

bool IsWholeNumber(const json& Value) {
  return Value.is_number_unsigned() || (Value.is_number_integer() && Value.get<int64_t>() >= 0);
}

const json& Field(const json& Object, const char* Key) {
  if (!Object.is_object()) throw std::invalid_argument("params is not an object");
  return Object.at(Key);
}

const std::string& StringField(const json& Object, const char* Key) {
  const json& Value = Field(Object, Key);
  if (!Value.is_string()) throw std::invalid_argument(std::string(Key) + " is not a string");
  return Value.get_ref<const std::string&>();
}

int64_t VersionField(const json& Object) {
  if (!Object.contains("version") || Object["version"].is_null()) return 0;
  const json& Value = Object["version"];
  if (!Value.is_number_integer()) throw std::invalid_argument("version is not an integer");
  return Value.get<int64_t>();
}

}  // namespace

std::string Excerpt(std::string Text) {
  constexpr size_t Most = 400;
  if (Text.size() <= Most) return Text;
  size_t Cut = Most;
  while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80) --Cut;
  Text.resize(Cut);
  return Text + "...";
}

void Log(const std::string& Line) {
  std::fprintf(stderr, "torvane-lsp: %s\n", Line.c_str());
  std::fflush(stderr);
}

TServer::TServer(TMessageWriter& Out, TCheckPool& Checks)
    : FOut(Out), FChecks(Checks), FWorkspace(Log), FProgramFiles(Log) {}

void TServer::Send(const json& Message) { FOut.Write(Serialize(Message)); }

void TServer::SendRequest(const std::string& Method, json Params) {
  Send({{"jsonrpc", "2.0"},
        {"id", ++FLastRequest},
        {"method", Method},
        {"params", std::move(Params)}});
}

void TServer::HandleParseError(const std::string& Problem) {
  Log("message is not valid JSON: " + Problem);
  Send(ErrorResponse(nullptr, ParseError, "Parse error: " + Problem));
}

void TServer::HandleRefused(const std::string& Problem) {
  Log("message refused: " + Problem);
  Send(ErrorResponse(nullptr, InvalidRequest, "Invalid request: " + Problem));
}

void TServer::Handle(const json& Message) {
  if (!Message.is_object()) {
    Log("message is not a JSON object");
    Send(ErrorResponse(nullptr, InvalidRequest, "A message must be a JSON object"));
    return;
  }
  bool HasId = Message.contains("id");
  json Id = HasId ? Message["id"] : json(nullptr);
  bool IdValid = Id.is_number_integer() || Id.is_string();
  auto Method = Message.find("method");
  if (Method == Message.end()) {
    if (!HasId) {
      Log("message has neither method nor id");
      Send(ErrorResponse(nullptr, InvalidRequest, "A message needs a method"));
    } else if (Message.contains("error")) {
      Log("the client answered request " + Excerpt(Serialize(Id)) +
          " with an error: " + Excerpt(Serialize(Message["error"])));
    }
    return;  // a response to one of the server's requests
  }
  if (!Method->is_string() || (HasId && !IdValid)) {
    Log("malformed request: method or id of the wrong type");
    Send(ErrorResponse(IdValid ? Id : json(nullptr), InvalidRequest,
                       "The method must be a string and the id an integer or a string"));
    return;
  }
  std::string Name = Method->get<std::string>();
  static const json NoParams;
  auto Found = Message.find("params");
  const json& Params = Found == Message.end() ? NoParams : *Found;
  try {
    if (HasId)
      HandleRequest(Id, Name, Params);
    else
      HandleNotification(Name, Params);
  } catch (const TRequestError& Error) {
    Log(Name + ": " + Error.what());
    if (HasId) Send(ErrorResponse(Id, Error.Code, Error.what()));
  } catch (const std::exception& Error) {
    Log(Name + ": invalid params: " + Error.what());
    if (HasId) Send(ErrorResponse(Id, InvalidParams, Error.what()));
  }
}

void TServer::HandleRequest(const json& Id, const std::string& Method, const json& Params) {
  if (Method == "initialize") {
    if (FInitialized) {
      Send(ErrorResponse(Id, InvalidRequest, "initialize was already received"));
      return;
    }
    Send(Response(Id, Initialize(Params)));
    return;
  }
  if (!FInitialized) {
    Log(Method + " before initialize");
    Send(ErrorResponse(Id, ServerNotInitialized, "The server is not initialized"));
    return;
  }
  if (FShutdown) {
    Log(Method + " after shutdown");
    Send(ErrorResponse(Id, InvalidRequest, "The server is shutting down"));
    return;
  }
  if (Method == "shutdown") {
    FShutdown = true;
    Send(Response(Id, nullptr));
  } else if (Method == "workspace/symbol") {
    std::vector<TView> Views;
    for (TOpenDocument* Document : FWorkspace.Documents())
      if (Document->Analysis) Views.emplace_back(*Document, FEncoding);
    Send(Response(Id, WorkspaceSymbols(Views, Params)));
  } else if (Method == "completionItem/resolve") {
    json Item = Params;
    const json Data = Item.is_object() ? Item.value("data", json()) : json();
    TOpenDocument* Document = Data.is_object() && Data.contains("uri") && Data["uri"].is_string()
                                  ? FWorkspace.Find(Data["uri"].get<std::string>())
                                  : nullptr;
    if (Document && Document->Analysis)
      Item = ResolveCompletionItem(TView(*Document, FEncoding), std::move(Item), FDocumentation);
    Send(Response(Id, std::move(Item)));
  } else if (!HandleDocumentRequest(Id, Method, Params)) {
    Log("unknown request " + Excerpt(Method));
    Send(ErrorResponse(Id, MethodNotFound, "Unknown method " + Excerpt(Method)));
  }
}

bool TServer::HandleDocumentRequest(const json& Id, const std::string& Method, const json& Params) {
  using THandler = std::function<json(const TView&)>;
  using TTextHandler = std::function<std::string(const TView&)>;
  // One that sends its answer itself, at once or later.
  using TAnswering = std::function<void(const TView&)>;
  THandler Handler;
  TTextHandler TextHandler;
  TAnswering Answering;
  if (Method == "textDocument/hover")
    Handler = [&](const TView& V) { return Hover(V, Params, FDocumentation, FMarkdown); };
  else if (Method == "textDocument/definition")
    Handler = [&](const TView& V) { return Definition(V, Params); };
  else if (Method == "textDocument/references")
    Handler = [&](const TView& V) { return References(V, Params); };
  else if (Method == "textDocument/documentHighlight")
    Handler = [&](const TView& V) { return DocumentHighlight(V, Params); };
  else if (Method == "textDocument/completion")
    Handler = [&](const TView& V) { return Completion(V, Params); };
  else if (Method == "textDocument/signatureHelp")
    Handler = [&](const TView& V) { return SignatureHelp(V, Params, FDocumentation); };
  else if (Method == "textDocument/documentSymbol")
    TextHandler = [&](const TView& V) { return DocumentSymbols(V); };
  else if (Method == "textDocument/prepareRename")
    Handler = [&](const TView& V) { return PrepareRename(V, Params); };
  else if (Method == "textDocument/rename")
    Answering = [&](const TView& V) { Rename(Id, V, Params); };
  else if (Method == "textDocument/foldingRange")
    Handler = [&](const TView& V) { return FoldingRanges(V); };
  else if (Method == "textDocument/semanticTokens/full")
    TextHandler = [&](const TView& V) { return SemanticTokens(V); };
  else
    return false;
  std::string Uri = StringField(Field(Params, "textDocument"), "uri");
  TOpenDocument* Document = FWorkspace.Find(Uri);
  auto Wait = [&] { Document->Waiting.push_back({{"id", Id}, {"method", Method}, {"params", Params}}); };
  if (!Document) {
    Log(Method + " in a document that is not open: " + Uri);
    Send(Response(Id, nullptr));
  } else if (!Document->Analysis) {
    Wait();  // answered when the document's first check is done
  } else if (TextHandler) {
    const std::string Result = TextHandler(TView(*Document, FEncoding));
    const auto [Before, After] = ResponseAround(Id);
    FOut.Write({Before, Result, After});
  } else {
    try {
      if (Answering)
        Answering(TView(*Document, FEncoding));
      else
        Send(Response(Id, Handler(TView(*Document, FEncoding))));
    } catch (const TAfterNextCheck&) {
      Wait();
    }
  }
  return true;
}

void TServer::Rename(const json& Id, const TView& View, const json& Params) {
  TRenameRequest Request = RenameRequest(View, Params);
  if (Request.Unchanged()) {
    Send(Response(Id, RenameAnswer(View, Request, TRenameCheck())));
    return;
  }
  // On a thread of the pool, which only reads the request's check; then
  // back on this thread, against the document as it is by then.
  FChecks.Run([this, Id, Request]() -> std::function<void()> {
    TRenameCheck Check;
    std::string Failure;
    try {
      Check = CheckRename(*Request.Analysis, Request.NameOffset(), Request.NewName);
    } catch (const std::exception& Error) {
      Failure = Error.what();
    }
    return [this, Id, Request, Check = std::move(Check), Failure] {
      try {
        TOpenDocument* Document = FWorkspace.Find(Request.Analysis->Uri);
        if (!Document || !Document->Analysis)
          throw TRequestError(RequestFailed, "The document was closed while the rename was checked");
        if (!Failure.empty()) throw TRequestError(RequestFailed, "The check of the rename failed: " + Failure);
        Send(Response(Id, RenameAnswer(TView(*Document, FEncoding), Request, Check)));
      } catch (const TRequestError& Error) {
        Log(std::string("textDocument/rename: ") + Error.what());
        Send(ErrorResponse(Id, Error.Code, Error.what()));
      }
    };
  });
}

void TServer::HandleNotification(const std::string& Method, const json& Params) {
  if (Method == "exit") {
    FExit = true;
    return;
  }
  if (!FInitialized || FShutdown) return;
  if (Method == "initialized")
    WatchStandardFiles();
  else if (Method == "textDocument/didOpen")
    DidOpen(Params);
  else if (Method == "textDocument/didChange")
    DidChange(Params);
  else if (Method == "textDocument/didSave")
    DidSave(Params);
  else if (Method == "textDocument/didClose")
    DidClose(Params);
  else if (Method == "workspace/didChangeConfiguration")
    DidChangeConfiguration(Params);
  else if (Method == "workspace/didChangeWatchedFiles")
    DidChangeWatchedFiles(Params);
  // Anything else ("$/cancelRequest", ...) needs no action.
}

json TServer::Initialize(const json& Params) {
  json Capabilities = Params.is_object() && Params.contains("capabilities")
                          ? Params["capabilities"]
                          : json::object();
  // "offsetEncoding" is the older form of the same offer, which some clients still send.
  bool OldForm = Capabilities.is_object() && Capabilities.contains("offsetEncoding");
  if (Offers(Capabilities, {"general", "positionEncodings"}, "utf-8") ||
      Offers(Capabilities, {"offsetEncoding"}, "utf-8"))
    FEncoding = TPositionEncoding::Utf8;
  else
    FEncoding = TPositionEncoding::Utf16;
  FLineBreaks = LineBreaksFor(Params);
  FCanWatch = IsTrue(Capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  FRelativePatterns =
      IsTrue(Capabilities, {"workspace", "didChangeWatchedFiles", "relativePatternSupport"});

  FMarkdown = Offers(Capabilities, {"textDocument", "hover", "contentFormat"}, "markdown");

  std::string Root;
  if (Params.is_object()) {
    if (Params.contains("workspaceFolders") && Params["workspaceFolders"].is_array() &&
        !Params["workspaceFolders"].empty() && Params["workspaceFolders"][0].is_object() &&
        Params["workspaceFolders"][0].contains("uri") &&
        Params["workspaceFolders"][0]["uri"].is_string())
      Root = PathFromUri(Params["workspaceFolders"][0]["uri"].get<std::string>());
    else if (Params.contains("rootUri") && Params["rootUri"].is_string())
      Root = PathFromUri(Params["rootUri"].get<std::string>());
    else if (Params.contains("rootPath") && Params["rootPath"].is_string())
      Root = Params["rootPath"].get<std::string>();
  }
  FRoot = Root;
  FWorkspace.SetRoot(Root);
  FProgramFiles.SetLineBreaks(FLineBreaks);
  FProgramFiles.SetRoot(Root);
  TakeProject();
  if (Params.is_object() && Params.contains("initializationOptions")) {
    const json& Options = Params["initializationOptions"];
    try {
      FWorkspace.SetInitialStandardFiles(StringList(Options, "standardFiles"));
    } catch (const std::exception& Error) {
      Log(std::string("initializationOptions ignored: ") + Error.what());
    }
    if (Options.is_object() && Options.contains("documentation") && Options["documentation"].is_string())
      SetDocumentationFolder(Options["documentation"].get<std::string>());
    if (Options.is_object() && Options.contains("maxDiagnostics"))
      SetMostDiagnostics(Options["maxDiagnostics"], "initializationOptions");
    if (Options.is_object() && Options.contains("checkThreads")) SetCheckThreads(Options["checkThreads"]);
    SetVJassOptions(Options, "initializationOptions");
  }
  FProgramFiles.SetStandardFiles(FWorkspace.StandardFiles());
  // The workspace's program is checked at once: its first diagnostics are
  // ready sooner when its documents open.
  FProgramDirty = !Root.empty();
  FInitialized = true;

  json Result = {
      {"capabilities",
       {{"positionEncoding", EncodingName(FEncoding)},
        {"textDocumentSync",
         {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"completionProvider", {{"resolveProvider", true}}},
        {"signatureHelpProvider",
         {{"triggerCharacters", {"(", ","}}, {"retriggerCharacters", {")"}}}},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"foldingRangeProvider", true},
        {"semanticTokensProvider",
         {{"legend", SemanticTokensLegend()}, {"full", true}, {"range", false}}}}},
      {"serverInfo", {{"name", "torvane-lsp"}, {"version", TORVANE_VERSION}}}};
  if (OldForm) Result["offsetEncoding"] = EncodingName(FEncoding);
  return Result;
}

void TServer::DidOpen(const json& Params) {
  const json& Item = Field(Params, "textDocument");
  std::string Uri = StringField(Item, "uri");
  const std::string& Text = StringField(Item, "text");
  if (TOpenDocument* Again = FWorkspace.Find(Uri))
    for (const json& Request : Again->Waiting) Send(Response(Request["id"], nullptr));
  TOpenDocument& Document = FWorkspace.Open(Uri, VersionField(Item));
  Document.Text.SetLineBreaks(FLineBreaks);
  Document.Text.SetEncoding(SavedEncoding(Document.Path, Text));
  Document.Text.Assign(Text);
}

void TServer::DidChange(const json& Params) {
  const json& Item = Field(Params, "textDocument");
  std::string Uri = StringField(Item, "uri");
  TOpenDocument* Document = FWorkspace.Find(Uri);
  if (!Document) {
    Log("didChange of a document that is not open: " + Uri);
    return;
  }
  const json& Changes = Field(Params, "contentChanges");
  if (!Changes.is_array()) throw std::invalid_argument("contentChanges is not a list");
  for (const json& Change : Changes) {
    const std::string& Text = StringField(Change, "text");
    if (!Change.contains("range")) {
      Document->Change(0, Document->Text.Bytes().size(), Text);
      continue;
    }
    const json& Range = Change["range"];
    TPosition Start = PositionFromJson(Field(Range, "start"));
    TPosition End = PositionFromJson(Field(Range, "end"));
    size_t From = 0, To = 0;
    bool Inside = Document->Text.OffsetOf(Start, FEncoding, From);
    Inside = Document->Text.OffsetOf(End, FEncoding, To) && Inside;
    if (!Inside) Log("didChange range outside the text of " + Uri + ": clamped to it");
    if (To < From) std::swap(From, To);
    Document->Change(From, To, Text);
  }
  Document->Version = VersionField(Item);
  Document->Dirty = true;
}

void TServer::DidSave(const json& Params) {
  std::string Uri = StringField(Field(Params, "textDocument"), "uri");
  // A saved standard file changes what every other document is checked against.
  const std::string Path = PathFromUri(Uri);
  if (FWorkspace.IsStandardFile(Path)) {
    FWorkspace.MarkAllDirty();
    FProgramDirty = true;
  } else if (!Path.empty()) {
    // The file on disk is new: read again once it is closed, though the
    // client may not watch it.
    FProgramFiles.FileChanged(Path, false);
  }
}

void TServer::DidClose(const json& Params) {
  std::string Uri = StringField(Field(Params, "textDocument"), "uri");
  if (!FWorkspace.Find(Uri)) {
    Log("didClose of a document that is not open: " + Uri);
    return;
  }
  for (const json& Request : FWorkspace.Find(Uri)->Waiting) Send(Response(Request["id"], nullptr));
  FWorkspace.Close(Uri);
  FChecks.Forget(Uri);
  auto As = FCheckedAs.find(Uri);
  if (As != FCheckedAs.end()) {
    // The file's text on disk takes the editor's place in the program.
    if (As->second == TCheckAs::Workspace) {
      FProgramDirty = true;
      FProgramFiles.FileChanged(PathFromUri(Uri), false);
    }
    if (As->second == TCheckAs::Alone) FChecks.ForgetProgram(Uri);
    FCheckedAs.erase(As);
  }
  Send(Notification("textDocument/publishDiagnostics",
                    {{"uri", Uri}, {"diagnostics", json::array()}}));
}

void TServer::DidChangeConfiguration(const json& Params) {
  if (!Params.is_object() || !Params.contains("settings")) return;
  const json& Settings = Params["settings"];
  if (!Settings.is_object() || !Settings.contains("torvane")) return;
  const json& Own = Settings["torvane"];
  if (Own.is_object() && Own.contains("documentation") && Own["documentation"].is_string())
    SetDocumentationFolder(Own["documentation"].get<std::string>());
  if (Own.is_object() && Own.contains("maxDiagnostics")) SetMostDiagnostics(Own["maxDiagnostics"], "settings");
  SetVJassOptions(Own, "settings");
  FWorkspace.SetConfiguredStandardFiles(StringList(Own, "standardFiles"));
  FProgramFiles.SetStandardFiles(FWorkspace.StandardFiles());
  FProgramDirty = true;
  WatchStandardFiles();
}

void TServer::SetDocumentationFolder(const std::string& Folder) {
  std::filesystem::path Path = PathFromUtf8(Folder);
  if (!Folder.empty() && Path.is_relative() && !FRoot.empty()) Path = PathFromUtf8(FRoot) / Path;
  std::string Name = Utf8FromPath(Path);
  size_t Count = FDocumentation.Load(Folder.empty() ? "" : Name, Log);
  if (!Folder.empty()) Log("documentation of " + std::to_string(Count) + " names read from " + Name);
}

void TServer::DidChangeWatchedFiles(const json& Params) {
  const json& Changes = Field(Params, "changes");
  if (!Changes.is_array()) throw std::invalid_argument("changes is not a list");
  for (const json& Change : Changes) {
    std::string Path = PathFromUri(StringField(Change, "uri"));
    // 3: deleted; 1 created, 2 changed.
    const bool Deleted = Change.is_object() && Change.value("type", json(0)) == 3;
    if (FWorkspace.IsStandardFile(Path)) {
      FWorkspace.StandardFileChanged(Path);
      FProgramDirty = true;
    } else if (!FRoot.empty() && !Path.empty() &&
               NormalPath(Path) == NormalPath(Utf8FromPath(PathFromUtf8(FRoot) / ProjectFileName))) {
      FProgramFiles.Reload();
      TakeProject();
      FProgramFiles.SetStandardFiles(FWorkspace.StandardFiles());
      FProgramDirty = true;
      WatchStandardFiles();
    } else if (!Path.empty() && (FProgramFiles.FileChanged(Path, Deleted) || Imports(Path))) {
      FProgramDirty = true;
    }
  }
}

void TServer::TakeProject() { FWorkspace.SetProjectStandardFiles(FProgramFiles.Project().StandardFiles); }

void TServer::SetVJassOptions(const json& Options, const char* Where) {
  if (!Options.is_object()) return;
  const std::string Place = Where;
  if (Options.contains("dialect")) {
    TDialect Dialect = TDialect::Auto;
    if (Options["dialect"].is_string() && ParseDialect(Options["dialect"].get<std::string>(), Dialect)) {
      if (FProgramFiles.SetDialect(Dialect)) {
        FWorkspace.MarkAllDirty();
        FProgramDirty = true;
      }
    } else {
      Log(Place + ": dialect must be \"auto\", \"jass\" or \"vjass\"; ignored");
    }
  }
  if (Options.contains("importPaths")) {
    try {
      if (FProgramFiles.SetImportPaths(StringList(Options, "importPaths").value_or(std::vector<std::string>()))) {
        FWorkspace.MarkAllDirty();
        FProgramDirty = true;
      }
    } catch (const std::exception& Error) {
      Log(Place + ": importPaths ignored: " + Error.what());
    }
  }
  if (Options.contains("diagnostics")) {
    const json& Value = Options["diagnostics"];
    if (Value == "open" || Value == "workspace") {
      FProgramDirty |= FPublishWorkspace != (Value == "workspace");
      FPublishWorkspace = Value == "workspace";
    } else {
      Log(Place + ": diagnostics must be \"open\" or \"workspace\"; ignored");
    }
  }
}

bool TServer::Imports(const std::string& Path) const {
  if (!FProgram || !FProgram->Texts || Path.empty()) return false;
  const std::string Normal = NormalPath(Path);
  for (const TProgramText& File : FProgram->Texts->Files)
    if (File.Path == Normal) return true;
  return false;
}

TServer::TCheckAs TServer::CheckAs(const TOpenDocument& Document) const {
  if (FWorkspace.IsStandardFile(Document.Path) || !FProgramFiles.IsVJass(Document))
    return TCheckAs::Jass;
  if (!Document.Path.empty() && FProgramFiles.Contains(NormalPath(Document.Path))) return TCheckAs::Workspace;
  // A file that the workspace's program imports is checked in it.
  if (Imports(Document.Path)) return TCheckAs::Workspace;
  return TCheckAs::Alone;
}

std::map<std::string, TOpenDocument*> TServer::OpenByPath() {
  // A JASS document's text is its own check's, whose thread indexes its
  // lines: a program that imports it reads its file.
  std::map<std::string, TOpenDocument*> Open;
  for (TOpenDocument* Document : FWorkspace.Documents()) {
    auto As = FCheckedAs.find(Document->Uri);
    if (!Document->Path.empty() && As != FCheckedAs.end() && As->second != TCheckAs::Jass)
      Open[NormalPath(Document->Path)] = Document;
  }
  return Open;
}

void TServer::CheckWorkspaceProgram() {
  FProgramDirty = false;
  const std::map<std::string, TOpenDocument*> Open = OpenByPath();
  // The documents checked in the program, its files' and those it imports,
  // are taken as they are now.
  for (const auto& [Path, Document] : Open) {
    auto As = FCheckedAs.find(Document->Uri);
    if (As != FCheckedAs.end() && As->second == TCheckAs::Workspace) Document->TakeText();
  }
  TProgramJob Job;
  Job.Files = FProgramFiles.Sources(Open);
  Job.PublishClosed = FPublishWorkspace;
  PostProgram(std::move(Job), Open);
}

void TServer::CheckAlone(TOpenDocument& Document) {
  TProgramJob Job;
  Job.Key = Document.Uri;
  Job.Files.push_back({Document.Path.empty() ? "" : NormalPath(Document.Path), Document.Uri, Document.TakeText(),
                       true, Document.Version, Document.Opening, Document.Edits});
  PostProgram(std::move(Job), OpenByPath());
}

void TServer::PostProgram(TProgramJob Job, const std::map<std::string, TOpenDocument*>& Open) {
  Job.Asked = ++FAsked;
  Job.Known = FProgramFiles.Known(Job.Files, Open);
  Job.Standard = FWorkspace.StandardSources();
  Job.MissingStandard = FWorkspace.MissingStandardFiles();
  Job.ImportPaths = FProgramFiles.ImportPaths();
  Job.Root = FProgramFiles.Root();
  Job.LineBreaks = FLineBreaks;
  Job.MostProblems = FMostDiagnostics;
  Job.Encoding = FEncoding;
  // The texts of a program's check may be another's too (the workspace's
  // and a document's alone): their lines are indexed here, once, not on
  // two threads at once.
  for (const TProgramSource& Source : Job.Files) Source.Text->IndexLines();
  for (const auto& [Path, Source] : Job.Known) Source.Text->IndexLines();
  Job.Deliver = [this](std::shared_ptr<const TProgramAnalysis> Analysis) { DeliverProgram(std::move(Analysis)); };
  FChecks.Post(std::move(Job));
}

void TServer::WatchStandardFiles() {
  // The standard files, and the workspace's scripts and project file: a
  // closed file of the program is kept as it is on disk.
  std::vector<std::string> Files = FWorkspace.StandardFiles();
  const std::string ProgramPattern = "**/*.{j,vj,vjass}";
  if (!FRoot.empty()) {
    Files.push_back(Utf8FromPath(PathFromUtf8(FRoot) / ProgramPattern));
    Files.push_back(Utf8FromPath(PathFromUtf8(FRoot) / ProjectFileName));
  }
  if (!FCanWatch || Files == FWatched) return;
  if (!FWatchId.empty())
    SendRequest("client/unregisterCapability",
                {{"unregisterations",
                  {{{"id", FWatchId}, {"method", "workspace/didChangeWatchedFiles"}}}}});
  FWatched = Files;
  FWatchId.clear();
  if (Files.empty()) return;
  json Watchers = json::array();
  for (const std::string& File : Files) {
    std::filesystem::path Path = PathFromUtf8(File);
    const bool Scripts = !FRoot.empty() && File == Utf8FromPath(PathFromUtf8(FRoot) / ProgramPattern);
    const std::filesystem::path Folder = Scripts ? PathFromUtf8(FRoot) : Path.parent_path();
    const std::string Pattern = Scripts ? ProgramPattern : Utf8FromPath(Path.filename());
    if (FRelativePatterns)
      Watchers.push_back({{"globPattern", {{"baseUri", UriFromPath(Utf8FromPath(Folder))}, {"pattern", Pattern}}}});
    else
      Watchers.push_back({{"globPattern", File}});
  }
  FWatchId = "torvane-standard-files-" + std::to_string(FLastRequest + 1);
  SendRequest("client/registerCapability",
              {{"registrations",
                {{{"id", FWatchId},
                  {"method", "workspace/didChangeWatchedFiles"},
                  {"registerOptions", {{"watchers", std::move(Watchers)}}}}}}});
}

void TServer::ShowStandardProblems(const std::vector<TNotice>& Problems) {
  for (const TNotice& Problem : Problems)
    if (std::find(FShownProblems.begin(), FShownProblems.end(), Problem) == FShownProblems.end())
      Send(Notification("window/showMessage",
                        {{"type", Problem.Error ? 1 : 2}, {"message", Problem.Message}}));
  FShownProblems = Problems;
}

void TServer::CheckChanged() {
  // The longest first: checked at once on a few threads, they are done
  // soonest so, when the others fill the gaps.
  std::vector<TOpenDocument*> Dirty = FWorkspace.DirtyDocuments();
  std::stable_sort(Dirty.begin(), Dirty.end(), [](const TOpenDocument* A, const TOpenDocument* B) {
    return A->Text.Bytes().size() > B->Text.Bytes().size();
  });
  for (TOpenDocument* Document : Dirty) {
    const TCheckAs As = CheckAs(*Document);
    auto [Was, New] = FCheckedAs.try_emplace(Document->Uri, As);
    if (!New && Was->second != As) {
      // Checked another way from now on: the other way's state goes.
      if (Was->second == TCheckAs::Jass) {
        FChecks.Forget(Document->Uri);
        // A check of it as JASS may still be indexing the text it took.
        Document->Taken.reset();
      }
      if (Was->second == TCheckAs::Alone) FChecks.ForgetProgram(Document->Uri);
      Was->second = As;
    }
    if (As == TCheckAs::Workspace) {
      FProgramDirty = true;
      continue;
    }
    if (As == TCheckAs::Alone) {
      CheckAlone(*Document);
      continue;
    }
    TCheckJob Job = FWorkspace.Job(*Document);
    Job.Asked = ++FAsked;
    Job.MostProblems = FMostDiagnostics;
    Job.Encoding = FEncoding;
    FChecks.Post(std::move(Job));
  }
  if (FProgramDirty) CheckWorkspaceProgram();
}

void TServer::SetMostDiagnostics(const json& Value, const char* Where) {
  if (!IsWholeNumber(Value)) {
    Log(std::string(Where) + ": maxDiagnostics must be a whole number, 0 for all; ignored");
    return;
  }
  if (Value.get<uint64_t>() == FMostDiagnostics) return;
  FMostDiagnostics = size_t(Value.get<uint64_t>());
  FWorkspace.MarkAllDirty();
  FProgramDirty = true;
}

void TServer::SetCheckThreads(const json& Value) {
  if (!IsWholeNumber(Value)) {
    Log("initializationOptions: checkThreads must be a whole number, 0 for one for each processor; ignored");
    return;
  }
  FChecks.SetThreads(unsigned(std::min<uint64_t>(Value.get<uint64_t>(), 1024)));
}

void TServer::Deliver(std::shared_ptr<const TAnalysis> Analysis) {
  TOpenDocument* Document = FWorkspace.Find(Analysis->Uri);
  // A check of a document closed (or opened again) meanwhile is dropped.
  if (!Document || Document->Opening != Analysis->Opening) return;
  if (!Analysis->Failure.empty()) {
    FOut.Write(Analysis->Publication);
    AnswerWaiting(*Document, true);
    return;
  }
  // A standard file is checked after those before it only: the others' checks
  // tell the problems of all of them.
  if (!FWorkspace.IsStandardFile(Document->Path) && Analysis->Asked > FToldAsked) {
    FToldAsked = Analysis->Asked;
    ShowStandardProblems(Analysis->Standard->Notices);
  }
  if (!Analysis->MissingStandard.empty() && Analysis->MissingStandard != FShownMissing) {
    Send(Notification("window/showMessage", {{"type", 2}, {"message", Analysis->MissingStandard}}));
    FShownMissing = Analysis->MissingStandard;
  }
  FOut.Write(Analysis->Publication);
  Document->Accept(std::move(Analysis));
  AnswerWaiting(*Document, false);
}

void TServer::AnswerWaiting(TOpenDocument& Document, bool Failed) {
  std::vector<json> Waiting = std::move(Document.Waiting);
  Document.Waiting.clear();
  // A failed check leaves the last completed one, if any, to answer.
  for (const json& Request : Waiting) {
    if (Failed && !Document.Analysis)
      Send(Response(Request["id"], nullptr));
    else
      Handle(Request);
  }
}

void TServer::DeliverProgram(std::shared_ptr<const TProgramAnalysis> Analysis) {
  const bool Failed = !Analysis->Failure.empty();
  if (Analysis->Key.empty() && !Failed) FProgram = Analysis;
  if (Analysis->Standard && Analysis->Asked > FToldAsked) {
    FToldAsked = Analysis->Asked;
    ShowStandardProblems(Analysis->Standard->Notices);
  }
  if (!Analysis->MissingStandard.empty() && Analysis->MissingStandard != FShownMissing) {
    Send(Notification("window/showMessage", {{"type", 2}, {"message", Analysis->MissingStandard}}));
    FShownMissing = Analysis->MissingStandard;
  }
  for (const TProgramFileResult& File : Analysis->Files) {
    TOpenDocument* Document = FWorkspace.Find(File.Uri);
    if (!File.Open) {
      // A closed file's words; one opened since is told by its own check.
      if (!Document && !File.Publication.empty()) FOut.Write(File.Publication);
      continue;
    }
    // A file closed (or opened again) meanwhile is dropped.
    if (!Document || Document->Opening != File.Opening) continue;
    if (!File.Publication.empty()) FOut.Write(File.Publication);
    if (!Failed) Document->Accept(File.Analysis);
    AnswerWaiting(*Document, Failed);
  }
}

}  // namespace torvane::lsp
