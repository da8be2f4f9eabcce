/*
 * Runs a check program as child processes and prints tables of elapsed time, CPU time, peak memory
 * and instruction counts, if asked beside a baseline build. RunProcessBenchmarks is the driver: it
 * makes sure the inputs exist, prints the single-process tables, then hands over to the thread,
 * batch and instruction series. Every child goes through RunOnce, which spawns it, waits for it
 * and returns a TMeasure; MeasureEach repeats that for several programs in turn and reduces the
 * runs to medians. The answer to whether a program knows --jobs is kept for the life of the
 * process, and reports and logs pass through fixed names in /tmp, so one benchmark at a time may
 * use them.
 */
#include "Processes.h"

#include <fcntl.h>
#include <sched.h>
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
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// Handed to posix_spawn so that each child runs with this process's environment.
extern char** environ;

namespace torvane::bench {

namespace {

// Either a single run, as RunOnce returns it with BestWall left at 0, or the summary of several,
// as MeasureEach builds it.
struct TMeasure {
  double Wall = 0;  // seconds
  double BestWall = 0;  // the shortest of the runs, in seconds
  double Cpu = 0;   // user + system seconds
  // Linux gives ru_maxrss in KiB, so the tables divide by 1024 to show MiB.
  long PeakKiB = 0;
  // Stays -1 when the child could not be started or waited for; otherwise an exit code, or 128
  // plus the signal that ended the child.
  int Status = -1;
};

// A missing file gives 0 just like an empty one, which lets callers use the size as a test that an
// input is there.
size_t FileSize(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 ? size_t(Info.st_size) : 0;
}

// One run of Check over Files, its output thrown away or written to Out.
TMeasure RunOnce(const std::string& Check, const std::vector<std::string>& Files,
                 const std::string& Out = "/dev/null") {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The open happens in the child, on its descriptor 1. O_TRUNC clears an earlier report, so a
  // shorter new one leaves no old tail behind.
  posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  // The array borrows the character data of Check and Files, which therefore must stay alive and
  // unchanged until the spawn returns. The casts are there because posix_spawn takes pointers to
  // non-const char. By convention the first entry is the program itself, and a null pointer ends
  // the list.
  std::vector<char*> Argv{const_cast<char*>(Check.c_str())};
  for (const std::string& File : Files) Argv.push_back(const_cast<char*>(File.c_str()));
  Argv.push_back(nullptr);

  TMeasure M;
  // The clock starts before the spawn, so Wall includes the cost of creating the process. A steady
  // clock is not moved by changes to the system time.
  auto Start = std::chrono::steady_clock::now();
  pid_t Pid;
  // posix_spawn returns an error number rather than -1, hence the test against 0. It takes Check
  // as a path and does not search PATH.
  if (posix_spawn(&Pid, Check.c_str(), &Actions, nullptr, Argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&Actions);
    return M;
  }
  posix_spawn_file_actions_destroy(&Actions);
  int WaitStatus = 0;
  struct rusage Usage;
  // wait4 gives the resource usage of this one child, where getrusage with RUSAGE_CHILDREN would
  // add up all children so far. A signal may interrupt the wait, and then it is simply repeated.
  while (wait4(Pid, &WaitStatus, 0, &Usage) < 0)
    if (errno != EINTR) return M;
  M.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // Seconds and microseconds are summed apart: 1 s user and 0 s system with 200000 and 50000
  // microseconds make 1.25.
  M.Cpu = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
          double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  M.PeakKiB = Usage.ru_maxrss;
  // Follows the shell's convention for signals: a child ended by signal 11 gives 139.
  M.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  return M;
}

// Medians of Runs runs of each program, and the shortest elapsed time. The
// programs take turns, so that a stretch of other load on the machine falls
// on all of them alike.
bool HasJobs(const std::string& Check);
// Declared here because the batch benchmark calls them ahead of their definitions.
unsigned Processors();
std::string LoadAverage();

// Files after --jobs=1 for a build that knows the option: the tables of
// single processes measure one thread's check, before and after threads.
std::vector<std::string> OnOneThread(const std::string& Check, const std::vector<std::string>& Files) {
  // One entry per program path, kept between calls. HasJobs starts a process to find the answer,
  // and without this list it would do so before each measured run.
  static std::vector<std::pair<std::string, bool>> Known;
  auto At = std::find_if(Known.begin(), Known.end(), [&](const auto& K) { return K.first == Check; });
  // insert may move the vector's storage, so At is set to the iterator it returns, which is valid
  // afterwards.
  if (At == Known.end()) At = Known.insert(Known.end(), {Check, HasJobs(Check)});
  std::vector<std::string> Args = Files;
  if (At->second) Args.insert(Args.begin(), "--jobs=1");
  return Args;
}

// Results[P] belongs to Checks[P]. The medians of wall time, CPU time and peak are taken
// separately, so the three may come from different runs, while Status is that of the last run.
// Runs must be at least 1, since the shortest time is read from a list that may not be empty.
std::vector<TMeasure> MeasureEach(const std::vector<std::string>& Checks,
                                  const std::vector<std::string>& Files, int Runs) {
  std::vector<std::vector<double>> Wall(Checks.size()), Cpu(Checks.size()), Peak(Checks.size());
  std::vector<TMeasure> Results(Checks.size());
  for (int I = 0; I < Runs; ++I) {
    for (size_t P = 0; P < Checks.size(); ++P) {
      // The arguments are built before RunOnce starts its clock, so a probe for --jobs is not part
      // of the measured time.
      TMeasure M = RunOnce(Checks[P], OnOneThread(Checks[P], Files));
      Wall[P].push_back(M.Wall);
      Cpu[P].push_back(M.Cpu);
      Peak[P].push_back(double(M.PeakKiB));
      Results[P].Status = M.Status;
    }
  }
  for (size_t P = 0; P < Checks.size(); ++P) {
    Results[P].Wall = Median(Wall[P]);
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
  // The whole file is in memory before the first pass, so reading from disk is not timed.
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  std::string Text = Out.str();
  // CPU time of this process, which does not grow while it waits for a processor.
  auto CpuSeconds = [] {
    timespec Now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
  };
  std::vector<double> Times;
  for (int I = 0; I < Runs; ++I) {
    double Start = CpuSeconds();
    size_t Breaks = 0;
    // The loop stops at the zero byte that c_str puts at the end, so the rate presumes text
    // without zero bytes. The bitwise | adds 0 or 1 for each byte without a short-circuit branch.
    for (const char* P = Text.c_str(); *P; ++P) Breaks += (*P == '\n') | (*P == '\r');
    // Storing the count in a volatile makes it an observable result; otherwise the compiler could
    // drop the scan and the time would mean nothing.
    volatile size_t Sink = Breaks;
    (void)Sink;
    Times.push_back(CpuSeconds() - Start);
  }
  // Bytes to MiB, then per second: 10485760 bytes in 0.01 s is 1000 MiB/s.
  return double(Text.size()) / (1 << 20) / Median(Times);
}

// A double, so that dividing byte counts by it keeps the fraction.
constexpr double MiB = 1 << 20;

struct TProgram {
  // The first letter also steers the driver: 'n' gets the full number of runs in the scaling and
  // adversarial tables, and 'o' may be left out of the latter.
  const char* Label;
  std::string Path;
};

// Many maps: one process that checks the standard files once and each map
// after them (--each), against a process for each map, the way a CI job
// without --each checks them. The two take turns, run after run.
void RunBatchBenchmark(const std::string& Check, const std::string& Common, const std::string& Blizzard,
                       const std::string& Folder, int Runs) {
  std::vector<std::string> Maps;
  // The names must match those torvane-make-maps writes. Counting stops at the first number that
  // is missing or empty, so a gap hides the maps after it.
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
  const unsigned All = Processors();
  const std::vector<std::string> Leads[] = {{"--jobs=1"}, {"--jobs=" + std::to_string(All)}};
  // Index 0 is the batch on one job, 1 the batch on all processors, 2 a process for each map;
  // Labels below keeps the same order.
  std::vector<double> Wall[3], Cpu[3], Peak[3];
  // Keeps the highest status seen, so a single nonzero exit code among many runs still shows in
  // the table.
  int Status[3] = {0, 0, 0};
  for (int R = 0; R < Runs; ++R) {
    for (int I = 0; I < 2; ++I) {
      std::vector<std::string> Args = Leads[I];
      Args.insert(Args.end(), Batch.begin(), Batch.end());
      TMeasure One = RunOnce(Check, Args);
      Wall[I].push_back(One.Wall);
      Cpu[I].push_back(One.Cpu);
      Peak[I].push_back(double(One.PeakKiB));
      Status[I] = std::max(Status[I], One.Status);
    }
    // The processes of this series run one after another, so their times add up but their memory
    // does not: three maps at 0.2 s with peaks of 50, 60 and 55 MiB count as 0.6 s and 60 MiB.
    double SumWall = 0, SumCpu = 0, MaxPeak = 0;
    for (const std::string& Map : Maps) {
      TMeasure Each = RunOnce(Check, {"--jobs=1", Common, Blizzard, Map});
      SumWall += Each.Wall;
      SumCpu += Each.Cpu;
      MaxPeak = std::max(MaxPeak, double(Each.PeakKiB));
      Status[2] = std::max(Status[2], Each.Status);
    }
    Wall[2].push_back(SumWall);
    Cpu[2].push_back(SumCpu);
    Peak[2].push_back(MaxPeak);
  }
  size_t Archives = 0;
  for (const std::string& Map : Maps) Archives += FileSize(Map);
  std::printf("\nbatch: std + %zu map archives (%.1f MiB of archives, the corpus maps in turn);\n"
              "medians of %d runs; peak MiB is the largest process's; %u processors, load average %s\n",
              Maps.size(), double(Archives) / MiB, Runs, All, LoadAverage().c_str());
  std::printf("%-26s %8s %8s %9s %8s %7s\n", "", "wall s", "CPU s", "peak MiB", "maps/s", "status");
  const std::string Labels[] = {"--each, --jobs=1", "--each, --jobs=" + std::to_string(All), "1 process a map"};
  for (int I = 0; I < 3; ++I)
    std::printf("%-26s %8.3f %8.3f %9.1f %8.1f %7d\n", Labels[I].c_str(), Median(Wall[I]), Median(Cpu[I]),
                Median(Peak[I]) / 1024, double(Maps.size()) / Median(Wall[I]), Status[I]);
  // With medians of 12 s and 2 s on 8 processors this prints 6.0, next to 0.7 x 8 = 5.6.
  std::printf("--jobs=%u is %.1f times as fast as --jobs=1 (0.7 x the processors: %.1f)\n", All,
              Median(Wall[0]) / Median(Wall[1]), 0.7 * All);
}

// The processors this process may run on, and the load average.
unsigned Processors() {
  // The affinity mask respects limits such as taskset, which the count of online processors
  // ignores. That count is the fallback, and max turns an error result of -1 into 1, so the answer
  // is at least 1.
  cpu_set_t Set;
  if (sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0) return unsigned(CPU_COUNT(&Set));
  return unsigned(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string LoadAverage() {
  double Load[3];
  // getloadavg returns how many averages it filled in; fewer than three leaves part of Load unset.
  if (getloadavg(Load, 3) != 3) return "unknown";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.2f %.2f %.2f", Load[0], Load[1], Load[2]);
  return Text;
}

// A file that cannot be opened gives an empty string, with no error reported.
std::string ReadWhole(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Whether Check knows --jobs (a baseline may be older).
bool HasJobs(const std::string& Check) { return RunOnce(Check, {"--jobs=1", "--version"}).Status == 0; }

// The job counts measured: 1, 2, 4, 8 and all the processors, those the
// machine has.
std::vector<unsigned> JobCounts() {
  // Strictly ascending, which drops duplicates. With 6 processors, 8 is passed over and 6 follows
  // 4, giving 1, 2, 4, 6; with 8, the final 8 is not repeated. The first entry is 1 because
  // Processors is at least 1, and RunThreadsBenchmark relies on that for its base.
  std::vector<unsigned> Counts;
  for (unsigned Jobs : {1u, 2u, 4u, 8u, Processors()})
    if (Jobs <= Processors() && (Counts.empty() || Counts.back() < Jobs)) Counts.push_back(Jobs);
  return Counts;
}

// One large script on several threads: std + big.j with --jobs=N, the runs
// of each count taking turns with the others; and whether each report is
// the one thread's, byte for byte.
void RunThreadsBenchmark(const std::string& Check, const std::vector<std::string>& Files,
                         const char* What, int Runs) {
  const std::vector<unsigned> Counts = JobCounts();
  std::vector<std::string> Checks(Counts.size(), Check);
  std::vector<std::vector<double>> Wall(Counts.size());
  std::vector<bool> Same(Counts.size(), true);
  const std::string Reference = "/tmp/torvane-bench-jobs-1.out", Other = "/tmp/torvane-bench-jobs-n.out";
  for (int R = 0; R < Runs; ++R)
    for (size_t I = 0; I < Counts.size(); ++I) {
      std::vector<std::string> Args = {"--jobs=" + std::to_string(Counts[I])};
      Args.insert(Args.end(), Files.begin(), Files.end());
      const bool First = R == 0;
      // Only the first round writes reports to files. Count 0, the single thread, comes first in
      // it, so the reference is complete before another report is compared with it.
      TMeasure M = RunOnce(Check, Args, First ? (I == 0 ? Reference : Other) : "/dev/null");
      Wall[I].push_back(M.Wall);
      // Done after RunOnce has returned, so the comparison adds nothing to the measured times.
      if (First && I > 0) Same[I] = ReadWhole(Other) == ReadWhole(Reference);
    }
  std::remove(Reference.c_str());
  std::remove(Other.c_str());
  std::printf("\n%s on threads (--jobs=N); %u processors, load average %s; medians of %d runs\n",
              What, Processors(), LoadAverage().c_str(), Runs);
  std::printf("%-6s %9s %9s %9s %9s %s\n", "jobs", "wall ms", "best ms", "x median", "x best", "report");
  // Row 0 is the base of both speed-up columns, median against median and shortest against
  // shortest: 800 ms on one thread and 200 ms on four gives 4.00.
  const double One = Median(Wall[0]), OneBest = *std::min_element(Wall[0].begin(), Wall[0].end());
  for (size_t I = 0; I < Counts.size(); ++I) {
    const double Best = *std::min_element(Wall[I].begin(), Wall[I].end());
    std::printf("%-6u %9.1f %9.1f %9.2f %9.2f %s\n", Counts[I], Median(Wall[I]) * 1000, Best * 1000,
                One / Median(Wall[I]), OneBest / Best, I == 0 ? "" : Same[I] ? "the same" : "DIFFERS");
  }
}

// The instructions of one thread's check, as callgrind counts them, where
// valgrind is installed: 0 without it.
uint64_t Instructions(const std::string& Check, const std::vector<std::string>& Files) {
  // The total is read from valgrind's log, so the profile itself goes to /dev/null.
  const std::string Log = "/tmp/torvane-bench-callgrind.log";
  // Order matters here: valgrind's own options come before the program, and what follows the
  // program's path is passed to it.
  std::vector<std::string> Args = {"--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + Log, Check};
  Args.insert(Args.end(), Files.begin(), Files.end());
  // Only a valgrind that could not be run ends the attempt. A nonzero exit code is let through,
  // because the log can hold a count all the same.
  if (RunOnce("/usr/bin/valgrind", Args).Status < 0) return 0;
  const std::string Text = ReadWhole(Log);
  std::remove(Log.c_str());
  const size_t At = Text.find("Collected : ");
  if (At == std::string::npos) return 0;
  std::string Digits;
  // The text searched for is 12 characters long, so the digits begin at At + 12 and end at the
  // first other character: "Collected : 123456" gives 123456.
  for (size_t I = At + 12; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I) Digits += Text[I];
  return Digits.empty() ? 0 : std::stoull(Digits);
}

void RunInstructionCounts(const std::vector<TProgram>& Programs, const std::vector<std::string>& Std,
                          const std::vector<std::pair<std::string, std::string>>& Scripts) {
  if (access("/usr/bin/valgrind", X_OK) != 0) {
    std::printf("\nNo /usr/bin/valgrind: the instruction counts are skipped.\n");
    return;
  }
  std::printf("\ninstructions of a check on one thread (callgrind, whole process, --jobs=1)\n%-5s", "build");
  for (const auto& Script : Scripts) std::printf(" %18s", ("std + " + Script.first).c_str());
  std::printf("\n");
  // Indexed by program, then by script, in the order of Programs and Scripts.
  std::vector<std::vector<uint64_t>> Counts;
  for (const TProgram& P : Programs) {
    std::printf("%-5s", P.Label);
    Counts.emplace_back();
    for (const auto& Script : Scripts) {
      std::vector<std::string> Files = Std;
      Files.push_back(Script.second);
      if (HasJobs(P.Path)) Files.insert(Files.begin(), "--jobs=1");
      Counts.back().push_back(Instructions(P.Path, Files));
      std::printf(" %18llu", static_cast<unsigned long long>(Counts.back().back()));
      // A run under valgrind is slow, so each cell is shown as soon as it is known.
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  // There are two rows only with a baseline, the new build in row 0 and the old in row 1. Counts
  // of 95 and 100 print -5.00%; an old count of 0 prints 0.00% instead of dividing by zero.
  if (Counts.size() == 2) {
    std::printf("%-5s", "new/old");
    for (size_t I = 0; I < Scripts.size(); ++I)
      std::printf(" %17.2f%%", Counts[1][I] ? (double(Counts[0][I]) / double(Counts[1][I]) - 1) * 100 : 0.0);
    std::printf("\n");
  }
}

}  // namespace

// Takes its own copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives
// 2.5, while 5, 1, 3 gives 3. An empty list gives 0.
double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// The result follows TMeasure's Status, so -1 means that the program did not run.
int RunQuietly(const std::string& Program, const std::vector<std::string>& Args) {
  return RunOnce(Program, Args).Status;
}

// Returns false only when big.j or a standard file is missing or empty, before anything is
// measured. Failures of single runs do not change the result.
bool RunProcessBenchmarks(const TProcessOptions& Options) {
  const std::string Common = Options.Corpus + "/std/common.j";
  const std::string Blizzard = Options.Corpus + "/std/Blizzard.j";
  const std::string Big = Options.Inputs + "/big.j";
  if (!FileSize(Big) || !FileSize(Common) || !FileSize(Blizzard)) {
    std::printf("\nNo generated inputs in %s: run bench/make-inputs.py %s first.\n",
                Options.Inputs.c_str(), Options.Inputs.c_str());
    return false;
  }
  // The new build must come first: the new/old line of the instruction counts depends on this
  // order, and all results are indexed by it.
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
      // The standard files are checked along with each script, so their bytes count too: 120 ms
      // over 3 MiB in all is 40.0 ms/MiB.
      double Bytes = double(StdBytes + FileSize(File)) / MiB;
      // The baseline runs once here, so its cells are single measurements, not medians.
      TMeasure M = Measure(P.Path, {Common, Blizzard, File}, P.Label[0] == 'n' ? Options.Runs : 1);
      char Cell[32];
      std::snprintf(Cell, sizeof Cell, "%.1f (%.1f)", M.Wall * 1000 / Bytes, M.Cpu * 1000 / Bytes);
      std::printf(" %16s", Cell);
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
    // The baseline takes part in this table only when the options ask for it.
    if (P.Label[0] == 'o' && !Options.BaselineAdversarial) continue;
    std::printf("%-5s", P.Label);
    for (const char* Kind : Kinds) {
      for (int K : Thousands) {
        std::string File = Options.Inputs + "/" + Kind + "-" + std::to_string(K) + "k.j";
        // These scripts are checked without the standard files, so only their own bytes count.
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
  // Measured map by map, with the builds taking turns on each, but printed build by build, so
  // nothing is shown until all maps are done.
  std::vector<std::vector<TMeasure>> MapRuns;
  for (const char* Map : Maps)
    MapRuns.push_back(MeasureEach(Checks, {Common, Blizzard, Options.Corpus + "/maps/" + Map + ".j"},
                                  Options.Runs));
  // Start-up is very short and easily disturbed, so it gets at least 21 runs.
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

  const double ByteScan = ByteScanMiBPerSecond(Big, Options.Runs);
  std::printf("\nstd + big.j (%.1f MiB of real map code); byte scan of big.j: %.0f MiB/s\n",
              double(FileSize(Big)) / MiB, ByteScan);
  std::printf("%-5s %8s %8s %11s %10s %8s %8s %9s %5s %8s %8s\n", "build", "wall s", "CPU s",
              "wall MiB/s", "CPU MiB/s", "scan x", "CPU x", "peak MiB", "B/B", "MB/s", "best");
  for (size_t I = 0; I < Programs.size(); ++I) {
    const TMeasure& M = BigRuns[I];
    // At 10 MiB and 0.05 s the rate is 200 MiB/s; against a byte scan of 1000 MiB/s, the scan x
    // column shows 5.0.
    double Rate = BigMiB / M.Wall, CpuRate = BigMiB / M.Cpu;
    // B/B is peak memory per input byte: 20480 KiB for 10 MiB of input is 2.00. MB/s counts
    // millions of bytes, so it comes out higher than the MiB/s of the same run.
    std::printf("%-5s %8.3f %8.3f %11.1f %10.1f %8.1f %8.1f %9.1f %5.2f %8.1f %8.1f\n",
                Programs[I].Label, M.Wall, M.Cpu, Rate, CpuRate, ByteScan / Rate,
                ByteScan / CpuRate, double(M.PeakKiB) / 1024,
                double(M.PeakKiB) * 1024 / (BigMiB * MiB), BigMiB * MiB / 1e6 / M.Wall,
                BigMiB * MiB / 1e6 / M.BestWall);
  }
  std::printf("scan x, CPU x: times slower than the byte scan, from the wall and the CPU time.\n"
              "MB/s, best: millions of bytes per second end to end, from the median and from the\n"
              "shortest wall time (on a shared machine, the shortest run is the least disturbed).\n");
  // The thread and batch series measure the new build only; the instruction counts after them
  // cover both.
  RunThreadsBenchmark(Options.Check, {Common, Blizzard, Big}, "std + big.j", std::max(Options.Runs, 11));
  RunBatchBenchmark(Options.Check, Common, Blizzard, Options.Inputs + "/maps", Options.Runs);
  RunInstructionCounts(Programs, {Common, Blizzard},
                       {{"5211dota", Options.Corpus + "/maps/5211dota.j"}, {"big.j", Big}});
  return true;
}

}  // namespace torvane::bench
