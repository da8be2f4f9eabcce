// Latency of torvane-lsp as an editor sees it, on a large map script checked
// after the standard files: from a didChange to the publishDiagnostics of
// that version, from a didOpen to its first diagnostics, and from a request
// sent right after an edit (so that a check is running) to the last byte of
// its answer. Each repetition is one edit, opening or request; read the
// median, and for requests the 99th percentile too. server_cpu_ms is the CPU
// time the server spent on an edit or opening, peak_mib the server's peak
// resident memory so far.
//
//   torvane-lsp-latency [--server=PATH] [benchmark options]
//
// --server measures another build of torvane-lsp, such as the previous
// release; requests it does not answer are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
