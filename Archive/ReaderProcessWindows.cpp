#include "ReaderProcess.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform.h"
#include "ReaderChild.h"

namespace torvane {

namespace {

// A handle closed when it goes out of scope.
struct THandle {
  HANDLE Handle = nullptr;
  THandle() = default;
  explicit THandle(HANDLE Handle) : Handle(Handle == INVALID_HANDLE_VALUE ? nullptr : Handle) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Close(); }
  void Close() {
    if (Handle) CloseHandle(Handle);
    Handle = nullptr;
  }
};

std::string SystemReason(const std::string& What, DWORD Code) {
  return What + ": " + ErrorText(ErrnoOfSystemError(Code));
}

// The same for the error of the call that just failed.
std::string SystemReason(const char* What) {
  const DWORD Code = GetLastError();
  return SystemReason(std::string(What), Code);
}

// The exit status of a reader ended here.
constexpr DWORD StoppedStatus = 0xE0000001;

// The exceptions that end a process, by their status.
const char* ExceptionName(DWORD Status) {
  switch (Status) {
    case 0xC0000005: return "access violation";
    case 0xC0000017: return "out of memory";
    case 0xC000001D: return "illegal instruction";
    case 0xC0000094: return "integer division by zero";
    case 0xC0000095: return "integer overflow";
    case 0xC00000FD: return "stack overflow";
    case 0xC0000135: return "a library it needs is missing";
    case 0xC0000374: return "heap corruption";
    case 0xC0000409: return "stack buffer overrun";
    default: return nullptr;
  }
}

// Why the reader did not end well, or "" when it did.
std::string EndReason(DWORD Status) {
  if (Status == 0) return "";
  if (Status >= 0xC0000000) {
    char Code[16];
    std::snprintf(Code, sizeof Code, "0x%08lX", static_cast<unsigned long>(Status));
    const char* Name = ExceptionName(Status);
    return std::string("damaged map archive (its reader was ended by exception ") + Code +
           (Name ? std::string(", ") + Name : std::string()) + ")";
  }
  return "damaged map archive (its reader ended with status " + std::to_string(Status) + ")";
}

// One argument of a command line, as the C runtime and CommandLineToArgvW
// read it back.
void AppendArgument(std::wstring& Line, const std::wstring& Argument) {
  if (!Line.empty()) Line += L' ';
  if (!Argument.empty() && Argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    Line += Argument;
    return;
  }
  Line += L'"';
  size_t Backslashes = 0;
  for (wchar_t C : Argument) {
    if (C == L'\\') {
      ++Backslashes;
      continue;
    }
    // Backslashes double before a quote, which is escaped itself.
    Line.append(C == L'"' ? 2 * Backslashes + 1 : Backslashes, L'\\');
    Backslashes = 0;
    Line += C;
  }
  Line.append(2 * Backslashes, L'\\');
  Line += L'"';
}

// A file in the user's folder for temporary files with the archive's bytes,
// open so that nobody else may write, rename or delete it while the reader
// has it (the reader opens it by name, sharing the writing).
bool WriteArchiveFile(const char* Bytes, size_t Size, std::wstring& Name, THandle& File,
                      std::string& Reason) {
  wchar_t Folder[MAX_PATH + 1], Made[MAX_PATH + 1];
  DWORD Length = GetTempPathW(MAX_PATH + 1, Folder);
  if (Length == 0 || Length > MAX_PATH || !GetTempFileNameW(Folder, L"tvm", 0, Made)) {
    Reason = SystemReason("cannot hand the archive to its reader");
    return false;
  }
  Name = Made;
  SECURITY_ATTRIBUTES Inherited = {sizeof Inherited, nullptr, TRUE};
  File.Handle = CreateFileW(Made, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &Inherited,
                            TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (File.Handle == INVALID_HANDLE_VALUE) {
    File.Handle = nullptr;
    Reason = SystemReason("cannot hand the archive to its reader");
    return false;
  }
  for (size_t Done = 0; Done < Size;) {
    DWORD Written = 0;
    if (!WriteFile(File.Handle, Bytes + Done, DWORD(std::min<size_t>(Size - Done, 1 << 30)), &Written,
                   nullptr) || Written == 0) {
      Reason = SystemReason("cannot hand the archive to its reader");
      return false;
    }
    Done += Written;
  }
  SetFilePointer(File.Handle, 0, nullptr, FILE_BEGIN);
  return true;
}

// A pipe for the reader's answer: this end is read with a deadline, the
// other, inherited, is the reader's standard output.
bool MakeAnswerPipe(THandle& Ours, THandle& Theirs, std::string& Reason) {
  static LONG Count = 0;
  wchar_t Name[96];
  std::swprintf(Name, 96, L"\\\\.\\pipe\\torvane-map-reader-%lu-%ld", GetCurrentProcessId(),
                InterlockedIncrement(&Count));
  Ours.Handle = CreateNamedPipeW(Name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 1, 0, 1 << 16, 0, nullptr);
  if (Ours.Handle == INVALID_HANDLE_VALUE) {
    Ours.Handle = nullptr;
    Reason = SystemReason("cannot start the archive reader");
    return false;
  }
  SECURITY_ATTRIBUTES Inherited = {sizeof Inherited, nullptr, TRUE};
  Theirs.Handle = CreateFileW(Name, GENERIC_WRITE, 0, &Inherited, OPEN_EXISTING, 0, nullptr);
  if (Theirs.Handle == INVALID_HANDLE_VALUE) {
    Theirs.Handle = nullptr;
    Reason = SystemReason("cannot start the archive reader");
    return false;
  }
  return true;
}

// A job for the reader that holds it to its memory, lets it start no other
// process, ends it on a crash without a report dialog, and ends it when the
// job is closed, whatever becomes of this process.
bool MakeJob(size_t Size, THandle& Job, std::string& Reason) {
  Job.Handle = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits = {};
  Limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                            JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  Limits.BasicLimitInformation.ActiveProcessLimit = 1;
  Limits.ProcessMemoryLimit = SIZE_T(ReaderMemoryLimit(Size));
  if (!Job.Handle ||
      !SetInformationJobObject(Job.Handle, JobObjectExtendedLimitInformation, &Limits, sizeof Limits)) {
    Reason = SystemReason("cannot start the archive reader");
    return false;
  }
  return true;
}

}  // namespace

struct TReaderProcess::TState {
  std::wstring ArchiveName;  // the temporary file, removed at the end
  THandle Archive, Answer, Job, Process;
  THandle ReadDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::chrono::steady_clock::time_point Deadline;
  bool Stopped = false;

  ~TState() {
    if (Job.Handle) TerminateJobObject(Job.Handle, StoppedStatus);
    if (Process.Handle) WaitForSingleObject(Process.Handle, INFINITE);
    Archive.Close();
    if (!ArchiveName.empty()) DeleteFileW(ArchiveName.c_str());
  }

  DWORD MillisecondsLeft() const {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    return Left.count() > 0 ? DWORD(Left.count()) : 0;
  }

};

TReaderProcess::TReaderProcess() : FState(std::make_unique<TState>()) {}

TReaderProcess::~TReaderProcess() = default;

bool TReaderProcess::Start(const std::vector<std::string>& Command, const char* Bytes, size_t Size,
                           std::chrono::steady_clock::time_point Deadline, std::string& Reason) {
  TState& S = *FState;
  S.Deadline = Deadline;
  if (!WriteArchiveFile(Bytes, Size, S.ArchiveName, S.Archive, Reason)) return false;
  THandle Output;
  if (!MakeAnswerPipe(S.Answer, Output, Reason) || !MakeJob(Size, S.Job, Reason)) return false;
  SECURITY_ATTRIBUTES Inherited = {sizeof Inherited, nullptr, TRUE};
  THandle Nothing(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited,
                              OPEN_EXISTING, 0, nullptr));
  if (!Nothing.Handle) {
    Reason = SystemReason("cannot start the archive reader");
    return false;
  }

  // The reader inherits its three standard handles and nothing else.
  HANDLE Handed[] = {S.Archive.Handle, Output.Handle, Nothing.Handle};
  SIZE_T ListSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &ListSize);
  std::vector<char> ListBytes(ListSize);
  auto* List = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(ListBytes.data());
  if (!InitializeProcThreadAttributeList(List, 1, 0, &ListSize) ||
      !UpdateProcThreadAttribute(List, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, Handed, sizeof Handed, nullptr,
                                 nullptr)) {
    Reason = SystemReason("cannot start the archive reader");
    return false;
  }
  STARTUPINFOEXW Startup = {};
  Startup.StartupInfo.cb = sizeof Startup;
  Startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  Startup.StartupInfo.hStdInput = S.Archive.Handle;
  Startup.StartupInfo.hStdOutput = Output.Handle;
  Startup.StartupInfo.hStdError = Nothing.Handle;
  Startup.lpAttributeList = List;

  const std::wstring Program = PathFromUtf8(Command[0]).wstring();
  std::wstring Line;
  for (const std::string& Argument : Command) AppendArgument(Line, PathFromUtf8(Argument).wstring());
  PROCESS_INFORMATION Started = {};
  // Suspended until it is in its job.
  const bool Created = CreateProcessW(Program.c_str(), Line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                      nullptr, nullptr, &Startup.StartupInfo, &Started);
  const DWORD Code = GetLastError();
  DeleteProcThreadAttributeList(List);
  if (!Created) {
    Reason = SystemReason("cannot start " + Command[0], Code);
    return false;
  }
  S.Process.Handle = Started.hProcess;
  THandle Thread(Started.hThread);
  if (!AssignProcessToJobObject(S.Job.Handle, Started.hProcess)) {
    Reason = SystemReason("cannot start the archive reader");
    TerminateProcess(Started.hProcess, StoppedStatus);
    return false;
  }
  ResumeThread(Thread.Handle);
  return true;
}

long long TReaderProcess::ReadSome(char* Into, size_t Size) {
  TState& S = *FState;
  for (;;) {
    DWORD Left = S.MillisecondsLeft();
    if (Left == 0) {
      TimedOut = true;
      return -1;
    }
    OVERLAPPED Reading = {};
    Reading.hEvent = S.ReadDone.Handle;
    ResetEvent(S.ReadDone.Handle);
    DWORD Got = 0;
    bool Done = ReadFile(S.Answer.Handle, Into, DWORD(std::min<size_t>(Size, 1 << 20)), nullptr, &Reading);
    if (!Done && GetLastError() == ERROR_IO_PENDING) {
      if (WaitForSingleObject(S.ReadDone.Handle, Left) != WAIT_OBJECT_0) {
        CancelIoEx(S.Answer.Handle, &Reading);
        GetOverlappedResult(S.Answer.Handle, &Reading, &Got, TRUE);
        TimedOut = true;
        return -1;
      }
      Done = true;
    }
    if (Done) Done = GetOverlappedResult(S.Answer.Handle, &Reading, &Got, FALSE);
    if (!Done) {
      DWORD Code = GetLastError();
      if (Code == ERROR_BROKEN_PIPE) return 0;
      Error = ErrnoOfSystemError(Code);
      return -1;
    }
    if (Got > 0) return Got;
  }
}

std::string TReaderProcess::Wait(bool Stop) {
  TState& S = *FState;
  if (!Stop && WaitForSingleObject(S.Process.Handle, S.MillisecondsLeft()) == WAIT_TIMEOUT) {
    TimedOut = true;
    Stop = true;
  }
  if (Stop) {
    S.Stopped = TerminateJobObject(S.Job.Handle, StoppedStatus) ||
                TerminateProcess(S.Process.Handle, StoppedStatus);
    WaitForSingleObject(S.Process.Handle, INFINITE);
  }
  DWORD Status = 0;
  GetExitCodeProcess(S.Process.Handle, &Status);
  S.Process.Close();
  if (S.Stopped && Status == StoppedStatus) return "";
  return EndReason(Status);
}

}  // namespace torvane
