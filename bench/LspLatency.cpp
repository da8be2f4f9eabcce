// Latency of torvane-lsp as an editor sees it, on a large map script checked
// after the standard files: from a didChange to the publishDiagnostics of
// that version, from a didOpen to its first diagnostics, and from a request
// sent right after an edit (so that a check is running) to the last byte of
// its answer. Each repetition is one edit, opening or request; read the
// median, and for requests the 99th percentile too. server_cpu_ms is the CPU
// time the server spent on an edit or opening, peak_mib the server's peak
// resident memory so far. EditInTurn: edits in two copies of the map in
// turn. StandardChange: the corpus maps open, repeated to the number given,
// and from a change to the standard files (as a client that watches them
// reports it) to the diagnostics of every map: 20 maps checked on the
// server's threads against one. VJass: a workspace of about 1 MB of vJass
// (closed programs of the nestharus corpus whose libraries agree, copied to
// a folder with a torvane.json that names them), checked as one program:
// from the workspace's opening to the first diagnostics of a document, an
// edit in a method body and one in a library's requirements to the
// diagnostics of that version; bytes_per_byte is the server's peak memory
// over the workspace's bytes, and above_standard_per_byte the same above
// what the server holds with only the standard files checked.
//
//   torvane-lsp-latency [--server=PATH] [benchmark options]
//
// --server measures another build of torvane-lsp, such as the previous
// release; requests it does not answer are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "LspClient.h"

namespace {

using namespace torvane::test;
using Clock = std::chrono::steady_clock;

const fs::path Corpus = TORVANE_CORPUS;
const char* const Map = "maps/5211dota.j";
const char* Program = TORVANE_LSP;

json Position(int64_t Line, int64_t Character) { return {{"line", Line}, {"character", Character}}; }

// Where the edits and requests point: a call of a native with many uses,
// in a function body; a global.
struct TPlaces {
  json Name;        // on "CreateUnit" of a call
  json Completion;  // after "call Cre"
  int64_t Body;     // a line inside a function
  int64_t Global;   // a line inside the globals block
};

TPlaces FindPlaces(const std::string& Text) {
  const std::string Call = "call CreateUnit(";
  size_t At = Text.rfind(Call);
  int64_t Line = std::count(Text.begin(), Text.begin() + int64_t(At), '\n');
  int64_t Column = int64_t(At - Text.rfind('\n', At) - 1);
  int64_t Global = std::count(Text.begin(), Text.begin() + int64_t(Text.find("globals\n")), '\n') + 1;
  return {Position(Line, Column + 7), Position(Line, Column + 8), Line, Global};
}

json Initialization() {
  json Standard = {(Corpus / "std/common.j").string(), (Corpus / "std/Blizzard.j").string()};
  return {{"initializationOptions", {{"standardFiles", Standard}}}};
}

// Positions in UTF-8, whose columns count the bytes of the map, which is UTF-8
// and is sent as it is, as a client sends it.
json Capabilities() {
  return {{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}},
          {"general", {{"positionEncodings", {"utf-8"}}}}};
}

struct TSession {
  TLspServer Server{Program};
  std::string Uri;
  std::string Text;  // as sent
  TPlaces Places;
  int64_t Version = 1;
};

// One server for the edits and requests, with the map open and checked.
TSession* Session() {
  static std::unique_ptr<TSession> Current;
  if (Current) return Current.get();
  if (!fs::is_regular_file(Corpus / Map)) return nullptr;
  Current = std::make_unique<TSession>();
  Current->Server.Initialize(Capabilities(), Initialization());
  Current->Uri = FileUri(Corpus / Map);
  const std::string Bytes = ReadBytes(Corpus / Map);
  Current->Text = Bytes;
  Current->Places = FindPlaces(Bytes);
  Current->Server.Open(Current->Uri, Current->Text, 1);
  Current->Server.Diagnostics(Current->Uri, 1);
  return Current.get();
}

// CPU time the server's threads have used so far, in seconds (0 when the
// system does not tell).
double ServerCpuSeconds(pid_t Pid) {
  double Total = 0;
  std::error_code Error;
  for (const auto& Task : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Error)) {
    std::ifstream In(Task.path() / "schedstat");
    unsigned long long Nanoseconds = 0;
    if (In >> Nanoseconds) Total += double(Nanoseconds) / 1e9;
  }
  return Total;
}

// The server's peak resident memory so far, in MiB.
double PeakMiB(pid_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
  std::string Key;
  while (In >> Key)
    if (Key == "VmHWM:") {
      double KiB = 0;
      In >> KiB;
      return KiB / 1024;
    }
  return 0;
}

double Seconds(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double>(To - From).count();
}

enum TEdit { edBody, edGlobal, edWholeText };

// Types a space at the start of a line in a function body or in the globals
// block, or takes it away again; or sends the whole text.
void SendEdit(TSession& S, TEdit Kind) {
  int64_t Version = ++S.Version;
  json Change;
  if (Kind != edWholeText) {
    bool Insert = Version % 2 == 0;
    int64_t Line = Kind == edBody ? S.Places.Body : S.Places.Global;
    Change = {{"range", {{"start", Position(Line, 0)}, {"end", Position(Line, Insert ? 0 : 1)}}},
              {"text", Insert ? " " : ""}};
  } else {
    Change = {{"text", S.Text}};
  }
  S.Server.Notify("textDocument/didChange", {{"textDocument", {{"uri", S.Uri}, {"version", Version}}},
                                             {"contentChanges", json::array({Change})}});
}

void Edit(benchmark::State& State, TEdit Kind) {
  TSession* S = Session();
  if (!S) return State.SkipWithError("no corpus map");
  for (auto _ : State) {
    double CpuBefore = ServerCpuSeconds(S->Server.Pid());
    auto Start = Clock::now();
    SendEdit(*S, Kind);
    json Diagnostics = S->Server.Diagnostics(S->Uri, S->Version);
    State.SetIterationTime(Seconds(Start, S->Server.Arrived()));
    State.counters["diagnostics"] = double(Diagnostics.size());
    // The server's own work, which a busy machine does not stretch.
    State.counters["server_cpu_ms"] = (ServerCpuSeconds(S->Server.Pid()) - CpuBefore) * 1e3;
  }
  State.counters["peak_mib"] = PeakMiB(S->Server.Pid());
  State.SetLabel(Map + std::string(" after common.j and Blizzard.j"));
}

// Two copies of the map open in one server: a space typed in a function
// body of each in turn, or taken away again. Each document keeps its
// declarations, so that each edit is checked by the body alone.
void EditInTurn(benchmark::State& State) {
  if (!fs::is_regular_file(Corpus / Map)) return State.SkipWithError("no corpus map");
  static std::unique_ptr<TLspServer> Server;
  static std::vector<std::pair<std::string, int64_t>> Documents;  // URI and version
  const std::string Text = ReadBytes(Corpus / Map);
  const TPlaces Places = FindPlaces(Text);
  if (!Server) {
    Server = std::make_unique<TLspServer>(Program);
    Server->Initialize(Capabilities(), Initialization());
    for (const char* Name : {"first", "second"}) {
      Documents.emplace_back(FileUri(fs::temp_directory_path() / "torvane-lsp-bench" / Name / "5211dota.j"), 1);
      Server->Open(Documents.back().first, Text, 1);
      Server->Diagnostics(Documents.back().first, 1);
    }
  }
  static size_t Turn = 0;  // over the repetitions
  for (auto _ : State) {
    auto& [Uri, Version] = Documents[Turn++ % Documents.size()];
    const bool Insert = ++Version % 2 == 0;
    const json Change = {{"range", {{"start", Position(Places.Body, 0)}, {"end", Position(Places.Body, Insert ? 0 : 1)}}},
                         {"text", Insert ? " " : ""}};
    auto Start = Clock::now();
    Server->Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                                              {"contentChanges", json::array({Change})}});
    Server->Diagnostics(Uri, Version);
    State.SetIterationTime(Seconds(Start, Server->Arrived()));
  }
}

// A fresh server each time: the standard files are checked too.
void Open(benchmark::State& State) {
  if (!fs::is_regular_file(Corpus / Map)) return State.SkipWithError("no corpus map");
  const std::string Uri = FileUri(Corpus / Map);
  const std::string Text = ReadBytes(Corpus / Map);
  for (auto _ : State) {
    TLspServer Server(Program);
    Server.Initialize(Capabilities(), Initialization());
    double CpuBefore = ServerCpuSeconds(Server.Pid());
    auto Start = Clock::now();
    Server.Open(Uri, Text, 1);
    Server.Diagnostics(Uri, 1);
    State.SetIterationTime(Seconds(Start, Server.Arrived()));
    State.counters["server_cpu_ms"] = (ServerCpuSeconds(Server.Pid()) - CpuBefore) * 1e3;
    State.counters["peak_mib"] = PeakMiB(Server.Pid());
    Server.Stop();
  }
}

// The standard files change, as a client that watches them reports it.
void ChangeStandardFiles(TLspServer& Server) {
  Server.Notify("workspace/didChangeWatchedFiles",
                {{"changes", {{{"uri", FileUri(Corpus / "std/common.j")}, {"type", 2}}}}});
}

// A server with Count maps open and checked: the corpus maps in turn, the
// largest first, each under a URI of its own. One for each Count, kept for
// the repetitions, as an editor keeps its server; the first few changes of
// the standard files, which find the server's memory fresh and take longer,
// are not timed.
TLspServer* ManyMaps(int64_t Count, std::vector<std::string>& Uris) {
  static std::map<int64_t, std::pair<std::unique_ptr<TLspServer>, std::vector<std::string>>> Servers;
  auto& [Server, Opened] = Servers[Count];
  if (!Server) {
    const char* const Maps[] = {"maps/5211dota.j", "maps/defendwintercastle.j", "maps/footmen-vs-grunts.j",
                                "maps/warcraftmaul.j", "maps/tribute-alliance.j"};
    for (const char* Name : Maps)
      if (!fs::is_regular_file(Corpus / Name)) return nullptr;
    Server = std::make_unique<TLspServer>(Program);
    Server->Initialize(Capabilities(), Initialization());
    for (int64_t I = 0; I < Count; ++I) {
      const char* Name = Maps[size_t(I) % std::size(Maps)];
      Opened.push_back(FileUri(fs::temp_directory_path() / "torvane-lsp-bench" / std::to_string(I) /
                               fs::path(Name).filename()));
      Server->Open(Opened.back(), ReadBytes(Corpus / Name), 1);
    }
    for (const std::string& Uri : Opened) Server->Diagnostics(Uri, 1);
    for (int Warming = 0; Warming < 5; ++Warming) {
      ChangeStandardFiles(*Server);
      for (const std::string& Uri : Opened) Server->Diagnostics(Uri);
    }
  }
  Uris = Opened;
  return Server.get();
}

// The standard files change while Count maps are open: until the
// diagnostics of every map have come.
void StandardChange(benchmark::State& State) {
  const int64_t Count = State.range(0);
  std::vector<std::string> Uris;
  TLspServer* Server = ManyMaps(Count, Uris);
  if (!Server) return State.SkipWithError("no corpus map");
  for (auto _ : State) {
    double CpuBefore = ServerCpuSeconds(Server->Pid());
    auto Start = Clock::now();
    ChangeStandardFiles(*Server);
    Clock::time_point Last = Start;
    for (const std::string& Uri : Uris) {
      Server->Diagnostics(Uri);
      Last = std::max(Last, Server->Arrived());
    }
    State.SetIterationTime(Seconds(Start, Last));
    State.counters["server_cpu_ms"] = (ServerCpuSeconds(Server->Pid()) - CpuBefore) * 1e3;
  }
  State.counters["peak_mib"] = PeakMiB(Server->Pid());
  State.SetLabel(std::to_string(Count) + (Count == 1 ? " map" : " maps") + " after common.j and Blizzard.j");
}

enum TRequest { rqHover, rqDefinition, rqCompletion, rqReferences, rqDocumentSymbol };

// A request sent right after an edit, while the server checks it.
void Request(benchmark::State& State, TRequest Kind) {
  TSession* S = Session();
  if (!S) return State.SkipWithError("no corpus map");
  const json Document = {{"uri", S->Uri}};
  const char* Method = nullptr;
  json Params = {{"textDocument", Document}, {"position", S->Places.Name}};
  switch (Kind) {
    case rqHover: Method = "textDocument/hover"; break;
    case rqDefinition: Method = "textDocument/definition"; break;
    case rqCompletion:
      Method = "textDocument/completion";
      Params["position"] = S->Places.Completion;
      break;
    case rqReferences:
      Method = "textDocument/references";
      Params["context"] = {{"includeDeclaration", true}};
      break;
    case rqDocumentSymbol:
      Method = "textDocument/documentSymbol";
      Params.erase("position");
      break;
  }
  size_t Answer = 0;
  for (auto _ : State) {
    SendEdit(*S, edBody);
    auto Start = Clock::now();
    json Response = S->Server.Request(Method, Params);
    State.SetIterationTime(Seconds(Start, S->Server.Arrived()));
    S->Server.Diagnostics(S->Uri, S->Version);
    if (Response.contains("error")) {
      State.SkipWithError("not answered by this server");
      break;
    }
    const json& Result = Response["result"];
    Answer = Result.is_array() ? Result.size() : Result.contains("items") ? Result["items"].size() : 1;
  }
  State.counters["answer_items"] = double(Answer);
  State.counters["peak_mib"] = PeakMiB(S->Server.Pid());
}

// ---- vJass ---------------------------------------------------------------

// The vJass workspace, made once in a folder of its own.
struct TVJassWorkspace {
  fs::path Root;
  size_t Bytes = 0;  // of its program's files
  std::string BodyFile;  // holds a method whose body is edited
  int64_t BodyLine = 0;
  std::string HeaderFile;  // holds a library whose requirements are edited
  int64_t HeaderLine = 0;
  int64_t HeaderColumn = 0;  // where "optional " is typed and taken away

  ~TVJassWorkspace() {
    std::error_code Ignored;
    if (!Root.empty()) fs::remove_all(Root, Ignored);
  }
};

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    Result.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Result;
}

std::string Trimmed(const std::string& Line) {
  size_t First = Line.find_first_not_of(" \t");
  return First == std::string::npos ? "" : Line.substr(First);
}

TVJassWorkspace* VJassWorkspace() {
  static std::unique_ptr<TVJassWorkspace> Made;
  if (Made) return Made->Root.empty() ? nullptr : Made.get();
  Made = std::make_unique<TVJassWorkspace>();
  const fs::path Nestharus = Corpus / "vjass/nestharus";
  std::ifstream In(TORVANE_NESTHARUS_SETS);
  if (!In || !fs::is_directory(Nestharus)) return nullptr;
  const json Sets = json::parse(In);
  // Sets are taken while their libraries are those taken already or new.
  std::map<std::string, std::string> Libraries;
  std::vector<std::string> Files, Imported;
  for (const json& Set : Sets["sets"]) {
    bool Agrees = true;
    const json Named = Set.value("libraries", json::object());
    for (const auto& [Name, File] : Named.items())
      if (Libraries.count(Name) && Libraries[Name] != File.get<std::string>()) Agrees = false;
    if (!Agrees) continue;
    for (const auto& [Name, File] : Named.items()) Libraries[Name] = File;
    for (const json& File : Set["files"])
      if (std::find(Files.begin(), Files.end(), File.get<std::string>()) == Files.end()) {
        Files.push_back(File.get<std::string>());
        Made->Bytes += fs::file_size(Nestharus / Files.back());
      }
    const json Imports = Set.value("imported", json::array());
    for (const json& File : Imports) Imported.push_back(File.get<std::string>());
    if (Made->Bytes >= 1000000) break;
  }
  std::string Template = (fs::temp_directory_path() / "torvane-lsp-vjass-XXXXXX").string();
  if (!mkdtemp(Template.data())) return nullptr;
  const fs::path Root = Template;
  for (const std::vector<std::string>* List : {&Files, &Imported})
    for (const std::string& File : *List) {
      fs::create_directories((Root / File).parent_path());
      fs::copy_file(Nestharus / File, Root / File, fs::copy_options::overwrite_existing);
    }
  std::ofstream(Root / "torvane.json") << json({{"dialect", "vjass"}, {"files", Files}}).dump(1);
  // A line inside a method's body, and a library's "requires".
  for (const std::string& File : Files) {
    const std::vector<std::string> Text = Lines(ReadBytes(Root / File));
    for (size_t I = 0; I + 2 < Text.size() && Made->BodyFile.empty(); ++I) {
      const std::string Line = Trimmed(Text[I]);
      if (Line.rfind("method ", 0) == 0 && Trimmed(Text[I + 1]).rfind("local ", 0) != 0 &&
          Trimmed(Text[I + 1]).rfind("endmethod", 0) != 0 && Trimmed(Text[I + 2]).rfind("endmethod", 0) == 0) {
        Made->BodyFile = File;
        Made->BodyLine = int64_t(I + 1);
      }
    }
    for (size_t I = 0; I < Text.size() && Made->HeaderFile.empty(); ++I) {
      const size_t Requires = Text[I].find(" requires ");
      if (Text[I].rfind("library ", 0) == 0 && Requires != std::string::npos) {
        Made->HeaderFile = File;
        Made->HeaderLine = int64_t(I);
        Made->HeaderColumn = int64_t(Requires + 10);
      }
    }
  }
  if (Made->BodyFile.empty() || Made->HeaderFile.empty()) return nullptr;
  Made->Root = Root;
  return Made.get();
}

json VJassInitialization(const fs::path& Root) {
  json Options = Initialization();
  Options["rootUri"] = FileUri(Root);
  return Options;
}

// A fresh server each time on the workspace: the standard files and the
// whole program are checked.
void VJassOpen(benchmark::State& State) {
  TVJassWorkspace* W = VJassWorkspace();
  if (!W) return State.SkipWithError("no nestharus corpus");
  const std::string Uri = FileUri(W->Root / W->BodyFile);
  const std::string Text = ReadBytes(W->Root / W->BodyFile);
  for (auto _ : State) {
    auto Start = Clock::now();
    TLspServer Server(Program);
    Server.Initialize(Capabilities(), VJassInitialization(W->Root));
    Server.Open(Uri, Text, 1);
    json Diagnostics = Server.Diagnostics(Uri, 1);
    State.SetIterationTime(Seconds(Start, Server.Arrived()));
    State.counters["diagnostics"] = double(Diagnostics.size());
    State.counters["peak_mib"] = PeakMiB(Server.Pid());
    Server.Stop();
  }
  State.SetLabel(std::to_string(W->Bytes / 1000) + " kB of vJass after common.j and Blizzard.j");
}

enum TVJassEdit { veBody, veHeader };

void VJassEdit(benchmark::State& State, TVJassEdit Kind) {
  TVJassWorkspace* W = VJassWorkspace();
  if (!W) return State.SkipWithError("no nestharus corpus");
  // The server's memory with the standard files alone checked, then with
  // the workspace; one server for each kind of edit, kept for the repetitions.
  static double StandardMiB = 0;
  if (!StandardMiB) {
    TLspServer Alone(Program);
    Alone.Initialize(Capabilities(), Initialization());
    Alone.Open("file:///tmp/torvane-lsp-bench/empty.j", "", 1);
    Alone.Diagnostics("file:///tmp/torvane-lsp-bench/empty.j", 1);
    StandardMiB = PeakMiB(Alone.Pid());
    Alone.Stop();
  }
  static std::map<TVJassEdit, std::pair<std::unique_ptr<TLspServer>, int64_t>> Servers;
  auto& [Kept, Version] = Servers[Kind];
  const std::string File = Kind == veBody ? W->BodyFile : W->HeaderFile;
  const std::string Uri = FileUri(W->Root / File);
  if (!Kept) {
    Kept = std::make_unique<TLspServer>(Program);
    Kept->Initialize(Capabilities(), VJassInitialization(W->Root));
    Kept->Open(Uri, ReadBytes(W->Root / File), 1);
    Kept->Diagnostics(Uri, 1);
    Version = 1;
  }
  TLspServer& Server = *Kept;
  for (auto _ : State) {
    const bool Insert = ++Version % 2 == 0;
    json Change;
    if (Kind == veBody)
      Change = {{"range", {{"start", Position(W->BodyLine, 0)}, {"end", Position(W->BodyLine, Insert ? 0 : 1)}}},
                {"text", Insert ? " " : ""}};
    else
      Change = {{"range",
                 {{"start", Position(W->HeaderLine, W->HeaderColumn)},
                  {"end", Position(W->HeaderLine, W->HeaderColumn + (Insert ? 0 : 9))}}},
                {"text", Insert ? "optional " : ""}};
    double CpuBefore = ServerCpuSeconds(Server.Pid());
    auto Start = Clock::now();
    Server.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                                             {"contentChanges", json::array({Change})}});
    json Diagnostics = Server.Diagnostics(Uri, Version);
    State.SetIterationTime(Seconds(Start, Server.Arrived()));
    State.counters["diagnostics"] = double(Diagnostics.size());
    State.counters["server_cpu_ms"] = (ServerCpuSeconds(Server.Pid()) - CpuBefore) * 1e3;
  }
  const double Peak = PeakMiB(Server.Pid());
  State.counters["peak_mib"] = Peak;
  State.counters["bytes_per_byte"] = Peak * 1048576 / double(W->Bytes);
  State.counters["above_standard_per_byte"] = (Peak - StandardMiB) * 1048576 / double(W->Bytes);
  State.SetLabel(std::to_string(W->Bytes / 1000) + " kB of vJass after common.j and Blizzard.j");
}

double Percentile99(const std::vector<double>& Values) {
  std::vector<double> Sorted = Values;
  std::sort(Sorted.begin(), Sorted.end());
  return Sorted.empty() ? 0 : Sorted[std::min(Sorted.size() - 1, size_t(double(Sorted.size()) * 0.99))];
}

BENCHMARK(Open)->Iterations(1)->Repetitions(10)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Edit, in_a_function, edBody)
    ->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Edit, in_the_globals, edGlobal)
    ->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Edit, whole_text, edWholeText)
    ->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditInTurn)->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StandardChange)->Arg(1)->Arg(20)->Iterations(1)->Repetitions(20)->UseManualTime()
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(VJassOpen)->Iterations(1)->Repetitions(10)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VJassEdit, in_a_method, veBody)
    ->Iterations(1)->Repetitions(30)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VJassEdit, in_a_library_header, veHeader)
    ->Iterations(1)->Repetitions(30)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
#define TORVANE_REQUEST(Name, Kind)                                                          \
  BENCHMARK_CAPTURE(Request, Name, Kind)                                                     \
      ->Iterations(1)->Repetitions(100)->UseManualTime()->ReportAggregatesOnly(true)         \
      ->ComputeStatistics("p99", Percentile99)->Unit(benchmark::kMillisecond)
TORVANE_REQUEST(hover, rqHover);
TORVANE_REQUEST(definition, rqDefinition);
TORVANE_REQUEST(completion, rqCompletion);
TORVANE_REQUEST(references, rqReferences);
TORVANE_REQUEST(documentSymbol, rqDocumentSymbol);

}  // namespace

int main(int argc, char** argv) {
  int Kept = 1;
  for (int I = 1; I < argc; ++I) {
    if (std::strncmp(argv[I], "--server=", 9) == 0)
      Program = argv[I] + 9;
    else
      argv[Kept++] = argv[I];
  }
  argc = Kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
