/*
 * Times whole runs of a checker program and prints the results as tables on standard output. Every
 * timing goes through one routine that spawns a child, waits for it and reads its own resource
 * usage; the layers above repeat that and reduce the runs to medians, keeping the shortest elapsed
 * time beside them. The large script is measured before anything else but its figures are printed
 * late, because they are compared with a byte scan that first loads the same text into this
 * process. Results are matched to programs by index, so the order of the program list has to stay
 * the same from measuring to printing.
 */
#include "Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the child
// runs with this process's environment.
extern char** environ;

namespace torvane::bench {

namespace {

// Holds either one run or the summary of several. A single run leaves BestWall at 0; MeasureEach
// fills it.
struct TMeasure {
  double Wall = 0;  // seconds
  double BestWall = 0;  // the shortest of the runs, in seconds
  double Cpu = 0;   // user + system seconds
  long PeakKiB = 0;
  // Stays -1 until a child has been waited for, so a failed spawn can be told from an exit status,
  // which is 0 or more.
  int Status = -1;
};

// Gives 0 for a missing file as well as an empty one, which lets callers use it as a test that
// there is something to read.
size_t FileSize(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 ? size_t(Info.st_size) : 0;
}

// One run of Check over Files, its output thrown away.
TMeasure RunOnce(const std::string& Check, const std::vector<std::string>& Files) {
  // The actions are carried out in the child, so this process keeps its own output for the tables.
  // Standard input is not redirected.
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawn wants pointers to non-const char but does not write through them. The pointers
  // borrow from Check and Files, which outlive the call.
  std::vector<char*> Argv{const_cast<char*>(Check.c_str())};
  for (const std::string& File : Files) Argv.push_back(const_cast<char*>(File.c_str()));
  // The argument list has to end with a null pointer, since no count is passed.
  Argv.push_back(nullptr);

  TMeasure M;
  // The clock starts before the spawn, so the elapsed time includes creating the process and
  // loading the program.
  auto Start = std::chrono::steady_clock::now();
  pid_t Pid;
  if (posix_spawn(&Pid, Check.c_str(), &Actions, nullptr, Argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&Actions);
    return M;
  }
  posix_spawn_file_actions_destroy(&Actions);
  int WaitStatus = 0;
  struct rusage Usage;
  // wait4 reports the usage of this one child, where getrusage would give totals over all children
  // waited for. A signal may interrupt the wait, which is then simply resumed.
  while (wait4(Pid, &WaitStatus, 0, &Usage) < 0)
    if (errno != EINTR) return M;
  M.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // Whole seconds and microseconds are added apart: 1.2 s user and 0.9 s system give 1 + 0 and
  // 1100000 / 1e6, together 2.1.
  M.Cpu = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
          double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  // Linux gives ru_maxrss in KiB, the unit of the field.
  M.PeakKiB = Usage.ru_maxrss;
  // A child ended by a signal gets 128 plus the signal's number, as shells report it: signal 11
  // becomes 139.
  M.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  return M;
}

// Medians of Runs runs of each program, and the shortest elapsed time. The
// programs take turns, so that a stretch of other load on the machine falls
// on all of them alike.
std::vector<TMeasure> MeasureEach(const std::vector<std::string>& Checks,
                                  const std::vector<std::string>& Files, int Runs) {
  // One list of samples per program, in the order of Checks; the results keep that order too.
  std::vector<std::vector<double>> Wall(Checks.size()), Cpu(Checks.size()), Peak(Checks.size());
  std::vector<TMeasure> Results(Checks.size());
  for (int I = 0; I < Runs; ++I) {
    for (size_t P = 0; P < Checks.size(); ++P) {
      TMeasure M = RunOnce(Checks[P], Files);
      Wall[P].push_back(M.Wall);
      Cpu[P].push_back(M.Cpu);
      Peak[P].push_back(double(M.PeakKiB));
      // The status is not summarised: the last run's stands.
      Results[P].Status = M.Status;
    }
  }
  for (size_t P = 0; P < Checks.size(); ++P) {
    Results[P].Wall = Median(Wall[P]);
    // Needs at least one run, since the minimum of an empty list cannot be dereferenced.
    Results[P].BestWall = *std::min_element(Wall[P].begin(), Wall[P].end());
    Results[P].Cpu = Median(Cpu[P]);
    Results[P].PeakKiB = long(Median(Peak[P]));
  }
  return Results;
}

TMeasure Measure(const std::string& Check, const std::vector<std::string>& Files, int Runs) {
  return MeasureEach({Check}, Files, Runs)[0];
}

// A plain byte scan of the file, as the library benchmark does it: the
// floor for reading the text once. Median CPU time of Runs passes, in MiB/s.
double ByteScanMiBPerSecond(const std::string& Path, int Runs) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  std::string Text = Out.str();
  // Counts the CPU time of this process, so time spent waiting for a processor does not lower the
  // rate.
  auto CpuSeconds = [] {
    timespec Now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
  };
  std::vector<double> Times;
  for (int I = 0; I < Runs; ++I) {
    double Start = CpuSeconds();
    size_t Breaks = 0;
    // The single | adds the two comparisons without a branch on each byte. A CR LF pair counts as
    // two, which does no harm as the count itself is not reported.
    for (const char* P = Text.c_str(); *P; ++P) Breaks += (*P == '\n') | (*P == '\r');
    // Storing to a volatile makes the count observable; without it the compiler could drop the
    // whole scan.
    volatile size_t Sink = Breaks;
    (void)Sink;
    Times.push_back(CpuSeconds() - Start);
  }
  return double(Text.size()) / (1 << 20) / Median(Times);
}

constexpr double MiB = 1 << 20;

// The first letter of Label also steers the benchmark: 'n' gets the full number of runs in the
// scaling and adversarial series, and 'o' can be left out of the latter.
struct TProgram {
  const char* Label;
  std::string Path;
};

// Many maps: one process that checks the standard files once and each map
// after them (--each), against a process for each map, the way a CI job
// without --each checks them. The two take turns, run after run.
void RunBatchBenchmark(const std::string& Check, const std::string& Common, const std::string& Blizzard,
                       const std::string& Folder, int Runs) {
  std::vector<std::string> Maps;
  // Follows the numbering torvane-make-maps uses and stops at the first gap: with 000, 001 and 003
  // present, two maps are measured.
  for (int I = 0;; ++I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "/map-%03d.w3x", I);
    if (!FileSize(Folder + Name)) break;
    Maps.push_back(Folder + Name);
  }
  if (Maps.empty()) {
    std::printf("\nNo map archives in %s: the batch series is skipped (torvane-make-maps writes them).\n",
                Folder.c_str());
    return;
  }
  std::vector<std::string> Batch = {Common, Blizzard, "--each"};
  Batch.insert(Batch.end(), Maps.begin(), Maps.end());
  // Index 0 is the single process with --each, index 1 the process for each map; Labels below
  // follows the same order.
  std::vector<double> Wall[2], Cpu[2], Peak[2];
  int Status[2] = {0, 0};
  for (int R = 0; R < Runs; ++R) {
    TMeasure One = RunOnce(Check, Batch);
    Wall[0].push_back(One.Wall);
    Cpu[0].push_back(One.Cpu);
    Peak[0].push_back(double(One.PeakKiB));
    Status[0] = std::max(Status[0], One.Status);
    // The processes of this series run one after another, so their times add up, but their memory
    // does not: the largest peak counts. Maps taking 0.2 s and 0.3 s with peaks of 40 and 60 MiB
    // give 0.5 s and 60 MiB.
    double SumWall = 0, SumCpu = 0, MaxPeak = 0;
    for (const std::string& Map : Maps) {
      TMeasure Each = RunOnce(Check, {Common, Blizzard, Map});
      SumWall += Each.Wall;
      SumCpu += Each.Cpu;
      MaxPeak = std::max(MaxPeak, double(Each.PeakKiB));
      Status[1] = std::max(Status[1], Each.Status);
    }
    Wall[1].push_back(SumWall);
    Cpu[1].push_back(SumCpu);
    Peak[1].push_back(MaxPeak);
  }
  size_t Archives = 0;
  for (const std::string& Map : Maps) Archives += FileSize(Map);
  std::printf("\nbatch: std + %zu map archives (%.1f MiB of archives, the corpus maps in turn);\n"
              "medians of %d runs; peak MiB is the largest process's\n",
              Maps.size(), double(Archives) / MiB, Runs);
  std::printf("%-22s %8s %8s %9s %8s %7s\n", "", "wall s", "CPU s", "peak MiB", "maps/s", "status");
  const char* Labels[] = {"--each, 1 process", "1 process a map"};
  for (int I = 0; I < 2; ++I)
    std::printf("%-22s %8.3f %8.3f %9.1f %8.1f %7d\n", Labels[I], Median(Wall[I]), Median(Cpu[I]),
                Median(Peak[I]) / 1024, double(Maps.size()) / Median(Wall[I]), Status[I]);
}

}  // namespace

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5, while 3, 1, 2 gives 2.
double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

int RunQuietly(const std::string& Program, const std::vector<std::string>& Args) {
  return RunOnce(Program, Args).Status;
}

bool RunProcessBenchmarks(const TProcessOptions& Options) {
  const std::string Common = Options.Corpus + "/std/common.j";
  const std::string Blizzard = Options.Corpus + "/std/Blizzard.j";
  const std::string Big = Options.Inputs + "/big.j";
  // Checked before any process is started; a zero size stands for a missing or an empty file.
  if (!FileSize(Big) || !FileSize(Common) || !FileSize(Blizzard)) {
    std::printf("\nNo generated inputs in %s: run bench/make-inputs.py %s first.\n",
                Options.Inputs.c_str(), Options.Inputs.c_str());
    return false;
  }
  std::vector<TProgram> Programs{{"new", Options.Check}};
  if (!Options.Baseline.empty()) Programs.push_back({"old", Options.Baseline});
  const size_t StdBytes = FileSize(Common) + FileSize(Blizzard);

  std::printf("\nWhole torvane-check processes, output to /dev/null; medians of %d runs (on\n"
              "big.j the builds take turns).\n",
              Options.Runs);
  std::printf("Wall is elapsed time (it includes waiting for a busy processor), CPU is user +\n"
              "system time; MiB/s and ms/MiB are over all input bytes, from the wall time.\n");

  // The large script after the standard files, measured first (see the
  // header) and shown last, after the byte scan that needs its text.
  const double BigMiB = double(StdBytes + FileSize(Big)) / MiB;
  std::vector<std::string> Checks;
  for (const TProgram& P : Programs) Checks.push_back(P.Path);
  const std::vector<TMeasure> BigRuns = MeasureEach(Checks, {Common, Blizzard, Big}, Options.Runs);

  // Scaling: the same construction at other sizes; flat ms/MiB means linear.
  std::printf("\nscaling: std + scale-N.j (ms/MiB from wall time, CPU in parentheses)\n%-5s",
              "build");
  const int Sizes[] = {1, 2, 4, 8, 16, 32};
  for (int N : Sizes) std::printf(" %16s", ("N=" + std::to_string(N)).c_str());
  std::printf("\n");
  for (const TProgram& P : Programs) {
    std::printf("%-5s", P.Label);
    for (int N : Sizes) {
      std::string File = Options.Inputs + "/scale-" + std::to_string(N) + ".j";
      double Bytes = double(StdBytes + FileSize(File)) / MiB;
      // Each program finishes its whole row here before the next starts, and the old one runs once
      // per size, so its figure is a single sample, not a median.
      TMeasure M = Measure(P.Path, {Common, Blizzard, File}, P.Label[0] == 'n' ? Options.Runs : 1);
      char Cell[32];
      std::snprintf(Cell, sizeof Cell, "%.1f (%.1f)", M.Wall * 1000 / Bytes, M.Cpu * 1000 / Bytes);
      std::printf(" %16s", Cell);
      // The line has no break yet and the next cell may take long, so it is pushed out now to show
      // progress.
      std::fflush(stdout);
    }
    std::printf("\n");
  }

  // Adversarial: every name of one byte sum and one length.
  std::printf("\nadversarial: names with one byte sum (seconds; ms/MiB in parentheses)\n%-5s",
              "build");
  const char* Kinds[] = {"globals", "functions"};
  const int Thousands[] = {50, 100, 200};
  for (const char* Kind : Kinds)
    for (int K : Thousands)
      std::printf(" %16s", (std::to_string(K) + "k " + Kind).c_str());
  std::printf("\n");
  for (const TProgram& P : Programs) {
    if (P.Label[0] == 'o' && !Options.BaselineAdversarial) continue;
    std::printf("%-5s", P.Label);
    for (const char* Kind : Kinds) {
      for (int K : Thousands) {
        std::string File = Options.Inputs + "/" + Kind + "-" + std::to_string(K) + "k.j";
        // Only the generated file is passed in this series, so the standard files' bytes stay out
        // of the divisor. A run of 0.5 s over 2 MiB shows as 0.500 (250).
        double Bytes = double(FileSize(File)) / MiB;
        TMeasure M = Measure(P.Path, {File}, P.Label[0] == 'n' ? Options.Runs : 1);
        char Cell[32];
        std::snprintf(Cell, sizeof Cell, "%.3f (%.0f)", M.Wall, M.Wall * 1000 / Bytes);
        std::printf(" %16s", Cell);
        std::fflush(stdout);
      }
    }
    std::printf("\n");
  }

  // Each corpus map after the standard files, and a script of two lines,
  // whose time is the program's start-up: the builds take turns.
  std::printf("\nstd + MAP: milliseconds, wall (CPU in parentheses); two-lines.j alone, with its\n"
              "peak resident size\n%-5s", "build");
  const char* Maps[] = {"5211dota", "defendwintercastle", "footmen-vs-grunts", "warcraftmaul",
                        "tribute-alliance"};
  for (const char* Map : Maps) std::printf(" %19.19s", Map);
  std::printf(" %19s\n", "two-lines.j");
  // Indexed by map, then by program. The table has a row per program, so every map must be
  // measured before the first row can be printed.
  std::vector<std::vector<TMeasure>> MapRuns;
  for (const char* Map : Maps)
    MapRuns.push_back(MeasureEach(Checks, {Common, Blizzard, Options.Corpus + "/maps/" + Map + ".j"},
                                  Options.Runs));
  // Start-up is short and easily disturbed, so it gets at least 21 runs; the default of 5 is
  // raised to that.
  const std::vector<TMeasure> TwoLines =
      MeasureEach(Checks, {Options.Inputs + "/two-lines.j"}, std::max(Options.Runs, 21));
  for (size_t I = 0; I < Programs.size(); ++I) {
    std::printf("%-5s", Programs[I].Label);
    char Cell[48];
    for (const std::vector<TMeasure>& Runs : MapRuns) {
      std::snprintf(Cell, sizeof Cell, "%.1f (%.1f)", Runs[I].Wall * 1000, Runs[I].Cpu * 1000);
      std::printf(" %19s", Cell);
    }
    std::snprintf(Cell, sizeof Cell, "%.2f (%.2f) %.1fM", TwoLines[I].Wall * 1000,
                  TwoLines[I].Cpu * 1000, double(TwoLines[I].PeakKiB) / 1024);
    std::printf(" %19s\n", Cell);
  }

  // Loads big.j into this process, so it comes after the measurements above, whose children's peak
  // sizes could otherwise start from a larger parent.
  const double ByteScan = ByteScanMiBPerSecond(Big, Options.Runs);
  std::printf("\nstd + big.j (%.1f MiB of real map code); byte scan of big.j: %.0f MiB/s\n",
              double(FileSize(Big)) / MiB, ByteScan);
  std::printf("%-5s %8s %8s %11s %10s %8s %8s %9s %5s %8s %8s\n", "build", "wall s", "CPU s",
              "wall MiB/s", "CPU MiB/s", "scan x", "CPU x", "peak MiB", "B/B", "MB/s", "best");
  for (size_t I = 0; I < Programs.size(); ++I) {
    const TMeasure& M = BigRuns[I];
    // Both rates cover the standard files as well as big.j. With 10 MiB in 0.05 s the rate is 200
    // MiB/s, and a byte scan of 3000 MiB/s makes scan x 15.0.
    double Rate = BigMiB / M.Wall, CpuRate = BigMiB / M.Cpu;
    std::printf("%-5s %8.3f %8.3f %11.1f %10.1f %8.1f %8.1f %9.1f %5.2f %8.1f %8.1f\n",
                Programs[I].Label, M.Wall, M.Cpu, Rate, CpuRate, ByteScan / Rate,
                ByteScan / CpuRate, double(M.PeakKiB) / 1024,
                double(M.PeakKiB) * 1024 / (BigMiB * MiB), BigMiB * MiB / 1e6 / M.Wall,
                BigMiB * MiB / 1e6 / M.BestWall);
  }
  std::printf("scan x, CPU x: times slower than the byte scan, from the wall and the CPU time.\n"
              "MB/s, best: millions of bytes per second end to end, from the median and from the\n"
              "shortest wall time (on a shared machine, the shortest run is the least disturbed).\n");
  // Measures Check alone, without the baseline. Missing map archives only skip this series and
  // leave the return value true.
  RunBatchBenchmark(Options.Check, Common, Blizzard, Options.Inputs + "/maps", Options.Runs);
  return true;
}

}  // namespace torvane::bench
