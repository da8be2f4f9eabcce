// Latency of torvane-lsp as an editor sees it: from a didChange of a large map
// script, checked after the standard files, to the publishDiagnostics of that
// version. Each repetition is one edit; the median is the figure to read.
// The counter server_cpu_ms is the CPU time the server spent on the edit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "LspClient.h"

namespace {

using namespace torvane::test;

const fs::path Corpus = TORVANE_CORPUS;
const char* const Map = "maps/5211dota.j";

struct TSession {
  TLspServer Server;
  std::string Uri;
  std::string Text;  // as sent: Latin-1 characters in UTF-8
  int64_t Version = 1;
};

// One server for all the benchmarks, with the map open and checked.
TSession* Session() {
  static std::unique_ptr<TSession> Current;
  if (Current) return Current.get();
  if (!fs::is_regular_file(Corpus / Map)) return nullptr;
  Current = std::make_unique<TSession>();
  json Standard = {(Corpus / "std/common.j").string(), (Corpus / "std/Blizzard.j").string()};
  Current->Server.Initialize(json::object(),
                             {{"initializationOptions", {{"standardFiles", Standard}}}});
  Current->Uri = FileUri(Corpus / Map);
  Current->Text = Latin1(ReadBytes(Corpus / Map));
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

json Position(int64_t Line, int64_t Character) { return {{"line", Line}, {"character", Character}}; }

// Edit: true types a space at the start of line 2 or takes it away again (an
// incremental change); false sends the whole text.
void Edit(benchmark::State& State, bool Incremental) {
  TSession* S = Session();
  if (!S) {
    State.SkipWithError("no corpus map");
    return;
  }
  for (auto _ : State) {
    int64_t Version = ++S->Version;
    json Change;
    if (Incremental) {
      bool Insert = Version % 2 == 0;
      Change = {{"range", {{"start", Position(1, 0)}, {"end", Position(1, Insert ? 0 : 1)}}},
                {"text", Insert ? " " : ""}};
    } else {
      Change = {{"text", S->Text}};
    }
    json Params = {{"textDocument", {{"uri", S->Uri}, {"version", Version}}},
                   {"contentChanges", json::array({Change})}};
    double CpuBefore = ServerCpuSeconds(S->Server.Pid());
    auto Start = std::chrono::steady_clock::now();
    S->Server.Notify("textDocument/didChange", Params);
    json Diagnostics = S->Server.Diagnostics(S->Uri, Version);
    auto Stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(Stop - Start).count());
    State.counters["diagnostics"] = double(Diagnostics.size());
    // The server's own work, which a busy machine does not stretch.
    State.counters["server_cpu_ms"] = (ServerCpuSeconds(S->Server.Pid()) - CpuBefore) * 1e3;
  }
  State.SetLabel(Map + std::string(" after common.j and Blizzard.j"));
}

BENCHMARK_CAPTURE(Edit, incremental, true)
    ->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Edit, whole_text, false)
    ->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
