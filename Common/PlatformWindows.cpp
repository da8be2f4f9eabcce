#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform.h"

namespace torvane {

namespace {

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
  std::wstring Wide(size_t(Length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), Wide.data(), Length);
  return Wide;
}

std::string Narrow(const wchar_t* Text, size_t Size) {
  if (Size == 0) return {};
  int Length = WideCharToMultiByte(CP_UTF8, 0, Text, int(Size), nullptr, 0, nullptr, nullptr);
  std::string Narrowed(size_t(Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, int(Size), Narrowed.data(), Length, nullptr, nullptr);
  return Narrowed;
}

std::string Narrow(const std::wstring& Text) { return Narrow(Text.data(), Text.size()); }

}  // namespace

int ErrnoOfSystemError(unsigned long Code) {
  switch (Code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    default:
      return EIO;
  }
}

namespace {

// 100-nanosecond intervals since 1601, in nanoseconds.
int64_t Nanoseconds(const FILETIME& Time) {
  return int64_t((uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) * 100;
}

bool IsConsole(int Fd) {
  DWORD Mode;
  return GetConsoleMode(HANDLE(_get_osfhandle(Fd)), &Mode) != 0;
}

// ---- Text for the console --------------------------------------------------
//
// A console shows the bytes written to it in its code page, and the C
// runtime writes them a few at a time, so UTF-8 shows garbled in any. What
// the program writes to a console goes instead through a pipe to a thread
// that writes it as UTF-16, with WriteConsoleW: standard output and error
// through the same pipe when both are the console, so that what they say
// stays in its order. Files and pipes get the bytes as they are.

struct TConsoleCopy {
  HANDLE Pipe = nullptr;     // the end the thread reads
  HANDLE Console = nullptr;  // where it writes
  HANDLE Thread = nullptr;
  int Saved[3] = {-1, -1, -1};  // the descriptors the pipe stands in for
};
TConsoleCopy ConsoleCopy;

void WriteToConsole(HANDLE Console, const char* Bytes, size_t Size) {
  if (Size == 0) return;
  std::wstring Wide = Widen(std::string(Bytes, Size));
  for (size_t Done = 0; Done < Wide.size();) {
    DWORD Written = 0;
    DWORD Piece = DWORD(std::min<size_t>(Wide.size() - Done, 8192));
    if (!WriteConsoleW(Console, Wide.data() + Done, Piece, &Written, nullptr) || Written == 0) return;
    Done += Written;
  }
}

// Where the bytes [Bytes, Bytes + Size) stop being whole UTF-8 sequences: a
// sequence cut by the end waits for the rest.
size_t WholeSequences(const char* Bytes, size_t Size) {
  for (size_t Back = 1; Back <= std::min<size_t>(Size, 4); ++Back) {
    const unsigned char Byte = static_cast<unsigned char>(Bytes[Size - Back]);
    if ((Byte & 0xC0) == 0x80) continue;  // within a sequence
    const size_t Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
    return Length > Back ? Size - Back : Size;
  }
  return Size;
}

DWORD WINAPI CopyingThread(void*) {
  char Bytes[4096 + 4];
  size_t Kept = 0;
  for (;;) {
    DWORD Got = 0;
    if (!ReadFile(ConsoleCopy.Pipe, Bytes + Kept, 4096, &Got, nullptr) || Got == 0) break;
    const size_t Have = Kept + Got, Whole = WholeSequences(Bytes, Have);
    WriteToConsole(ConsoleCopy.Console, Bytes, Whole);
    Kept = Have - Whole;
    std::memmove(Bytes, Bytes + Whole, Kept);
  }
  WriteToConsole(ConsoleCopy.Console, Bytes, Kept);
  return 0;
}

// At exit: what is left is written (a program ended otherwise loses what the
// thread has not written yet), and the descriptors are the console's again
// for anything written after.
void FinishConsoleCopy() {
  std::fflush(stdout);
  std::fflush(stderr);
  for (int Fd = 1; Fd <= 2; ++Fd)
    if (ConsoleCopy.Saved[Fd] >= 0) _dup2(ConsoleCopy.Saved[Fd], Fd);
  // The pipe has ended unless a process that was started inherited it.
  WaitForSingleObject(ConsoleCopy.Thread, 10000);
}

// Sends what standard output and error write to the console through the
// copying thread; false, with nothing changed, where it cannot.
bool CopyToConsole(bool Output, bool Error) {
  HANDLE Pipe, Writing;
  if (!CreatePipe(&Pipe, &Writing, nullptr, 0)) return false;
  const int Fd = _open_osfhandle(intptr_t(Writing), _O_WRONLY | _O_BINARY);
  if (Fd < 0) CloseHandle(Writing);
  bool Ready = Fd >= 0;
  for (int Std = 1; Std <= 2; ++Std)
    if (Ready && (Std == 1 ? Output : Error)) Ready = (ConsoleCopy.Saved[Std] = _dup(Std)) >= 0;
  if (Ready) {
    ConsoleCopy.Pipe = Pipe;
    ConsoleCopy.Console = HANDLE(_get_osfhandle(ConsoleCopy.Saved[Output ? 1 : 2]));
    ConsoleCopy.Thread = CreateThread(nullptr, 0, CopyingThread, nullptr, 0, nullptr);
    Ready = ConsoleCopy.Thread != nullptr;
  }
  if (!Ready) {
    for (int& Saved : ConsoleCopy.Saved) {
      if (Saved >= 0) _close(Saved);
      Saved = -1;
    }
    if (Fd >= 0) _close(Fd);
    CloseHandle(Pipe);
    return false;
  }
  for (int Std = 1; Std <= 2; ++Std)
    if (ConsoleCopy.Saved[Std] >= 0) _dup2(Fd, Std);
  _close(Fd);
  // Each write goes to the console as it is made, as before.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::atexit(FinishConsoleCopy);
  return true;
}

// One argument of a command line as the C runtime splits it, with whether a
// wildcard stands in it outside quotes, and inside them.
struct TCommandArgument {
  std::wstring Text;
  bool Wildcard = false;
  bool QuotedWildcard = false;
};

std::vector<TCommandArgument> SplitCommandLine(const wchar_t* P) {
  std::vector<TCommandArgument> Arguments(1);
  // The program's name ends at a space, or at the quote after its first.
  if (*P == L'"') {
    for (++P; *P && *P != L'"'; ++P) Arguments[0].Text += *P;
    if (*P) ++P;
  } else {
    for (; *P && *P != L' ' && *P != L'\t'; ++P) Arguments[0].Text += *P;
  }
  for (;;) {
    while (*P == L' ' || *P == L'\t') ++P;
    if (!*P) return Arguments;
    TCommandArgument& Argument = Arguments.emplace_back();
    bool Quoted = false;
    while (*P && (Quoted || (*P != L' ' && *P != L'\t'))) {
      if (*P == L'\\') {
        // Backslashes are themselves but before a quote, which they halve.
        size_t Backslashes = 0;
        for (; *P == L'\\'; ++P) ++Backslashes;
        Argument.Text.append(*P == L'"' ? Backslashes / 2 : Backslashes, L'\\');
        if (*P == L'"' && Backslashes % 2) Argument.Text += *P++;
      } else if (*P == L'"') {
        if (Quoted && P[1] == L'"') {
          Argument.Text += L'"';
          P += 2;
        } else {
          Quoted = !Quoted;
          ++P;
        }
      } else {
        if (*P == L'*' || *P == L'?') (Quoted ? Argument.QuotedWildcard : Argument.Wildcard) = true;
        Argument.Text += *P++;
      }
    }
  }
}

// The names that match Pattern, in the order of an NTFS folder (by their
// capitals), each after the folder Pattern names; none when nothing matches.
std::vector<std::wstring> Matches(const std::wstring& Pattern) {
  std::vector<std::wstring> Names;
  WIN32_FIND_DATAW Found;
  HANDLE Search = FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (Search == INVALID_HANDLE_VALUE) return Names;
  const std::wstring Folder = Pattern.substr(0, Pattern.find_last_of(L"\\/:") + 1);
  do {
    const std::wstring Name = Found.cFileName;
    if (Name != L"." && Name != L"..") Names.push_back(Folder + Name);
  } while (FindNextFileW(Search, &Found));
  FindClose(Search);
  std::sort(Names.begin(), Names.end(), [](const std::wstring& A, const std::wstring& B) {
    return CompareStringOrdinal(A.c_str(), int(A.size()), B.c_str(), int(B.size()), TRUE) == CSTR_LESS_THAN;
  });
  return Names;
}

}  // namespace

TArguments::TArguments(int Argc, char** Argv, bool ExpandWildcards) {
  int Count = 0;
  wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (!Wide) {
    FArguments.assign(Argv, Argv + Argc);
  } else {
    std::vector<TCommandArgument> Split;
    if (ExpandWildcards) Split = SplitCommandLine(GetCommandLineW());
    // Wildcards are expanded only where this reading of the command line is
    // the system's.
    bool Same = Split.size() == size_t(Count);
    for (int I = 0; Same && I < Count; ++I) Same = Split[size_t(I)].Text == Wide[I];
    for (int I = 0; I < Count; ++I) {
      std::vector<std::wstring> Names;
      if (Same && I > 0 && Split[size_t(I)].Wildcard && !Split[size_t(I)].QuotedWildcard)
        Names = Matches(Wide[I]);
      if (Names.empty()) Names.push_back(Wide[I]);
      for (const std::wstring& Name : Names) FArguments.push_back(Narrow(Name));
    }
    LocalFree(Wide);
  }
  for (std::string& Argument : FArguments) FPointers.push_back(Argument.data());
  FPointers.push_back(nullptr);
}

void UseBinaryStandardStreams() {
  if (ConsoleCopy.Thread) return;
  const bool Output = IsConsole(1), Error = IsConsole(2);
  // A console for input keeps the C library's text mode, which ends lines
  // at CR LF; one for output gets its text through the copying thread.
  if (!IsConsole(0)) _setmode(0, _O_BINARY);
  const bool Copied = (Output || Error) && CopyToConsole(Output, Error);
  if (!Output || Copied) _setmode(1, _O_BINARY);
  if (!Error || Copied) _setmode(2, _O_BINARY);
}

void IgnoreBrokenPipes() {}

// The Windows heap has no such setting: it is left as it is.
void KeepLargeBlocksInHeap() {}

unsigned __stdcall TStackThread::Enter(void* Thread) {
  auto* Self = static_cast<TStackThread*>(Thread);
  Self->FRun(Self->FArgument);
  return 0;
}

bool TStackThread::Start(size_t StackSize, void (*Run)(void*), void* Argument, int& Error) {
  Join();
  FRun = Run;
  FArgument = Argument;
  errno = 0;
  // Only reserved: the pages are committed as the stack grows into them.
  uintptr_t Thread = _beginthreadex(nullptr, unsigned(StackSize), Enter, this,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!Thread) {
    Error = errno ? errno : EAGAIN;
    return false;
  }
  FThread = Thread;
  FRunning = true;
  return true;
}

void TStackThread::Join() {
  if (!FRunning) return;
  WaitForSingleObject(HANDLE(FThread), INFINITE);
  CloseHandle(HANDLE(FThread));
  FRunning = false;
}

unsigned ProcessorCount() {
  const DWORD Count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return Count ? unsigned(Count) : 1;
}

std::filesystem::path PathFromUtf8(const std::string& Name) {
  return std::filesystem::path(Widen(Name));
}

std::string Utf8FromPath(const std::filesystem::path& Path) { return Narrow(Path.wstring()); }

std::string CurrentDirectory() {
  DWORD Size = GetCurrentDirectoryW(0, nullptr);
  std::wstring Directory(Size, L'\0');
  DWORD Length = Size ? GetCurrentDirectoryW(Size, Directory.data()) : 0;
  if (Length == 0 || Length >= Size) return {};
  Directory.resize(Length);
  return Narrow(Directory);
}

std::string ProgramPath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    DWORD Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
    if (Length == 0) return {};
    if (Length < Path.size()) return Narrow(Path.data(), Length);
    if (Path.size() >= 32768) return {};
    Path.resize(Path.size() * 2);
  }
}

int OpenForReading(const std::string& Name) {
  std::wstring Wide = Widen(Name);
  // Others may go on reading, writing, renaming or deleting the file.
  HANDLE File = CreateFileW(Wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    DWORD Code = GetLastError();
    DWORD Attributes = GetFileAttributesW(Wide.c_str());
    bool Directory =
        Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
    errno = Directory ? EISDIR : ErrnoOfSystemError(Code);
    return -1;
  }
  int Fd = _open_osfhandle(intptr_t(File), _O_RDONLY | _O_BINARY);
  if (Fd < 0) {
    CloseHandle(File);
    errno = EMFILE;
  }
  return Fd;
}

bool StatusOf(int Fd, TFileStatus& Status) {
  Status = {};
  HANDLE File = HANDLE(_get_osfhandle(Fd));
  if (File == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  if (GetFileType(File) != FILE_TYPE_DISK) return true;  // a pipe or a console
  BY_HANDLE_FILE_INFORMATION Info;
  if (!GetFileInformationByHandle(File, &Info)) {
    // A handle that tells nothing of itself (Wine gives such for a
    // redirected standard input) is read as a stream.
    return true;
  }
  Status.Directory = Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  Status.Regular = !Status.Directory;
  if (Status.Regular) Status.Size = (uint64_t(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow;
  Status.Modified = Nanoseconds(Info.ftLastWriteTime);
  return true;
}

bool StatusOf(const std::string& Name, TFileStatus& Status) {
  Status = {};
  WIN32_FILE_ATTRIBUTE_DATA Info;
  if (!GetFileAttributesExW(Widen(Name).c_str(), GetFileExInfoStandard, &Info)) {
    errno = ErrnoOfSystemError(GetLastError());
    return false;
  }
  Status.Directory = Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  Status.Regular = !Status.Directory && !(Info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
  if (Status.Regular) Status.Size = (uint64_t(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow;
  Status.Modified = Nanoseconds(Info.ftLastWriteTime);
  return true;
}

// Wine writes to every page of a read's buffer before it reads: a read of a
// MiB at most leaves the rest of a text's room untouched, and uncharged.
long long ReadSome(int Fd, void* Into, size_t Size) {
  return _read(Fd, Into, unsigned(std::min<size_t>(Size, size_t(1) << 20)));
}

void CloseFile(int Fd) { _close(Fd); }

bool WriteAll(int Fd, std::span<const std::string_view> Pieces) {
  for (std::string_view Piece : Pieces) {
    while (!Piece.empty()) {
      int Written = _write(Fd, Piece.data(), unsigned(std::min<size_t>(Piece.size(), size_t(1) << 30)));
      if (Written <= 0) {
        errno = FailedWriteError();
        return false;
      }
      Piece.remove_prefix(size_t(Written));
    }
  }
  return true;
}

size_t PageSize() {
  static const size_t Page = [] {
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    return size_t(Info.dwPageSize);
  }();
  return Page;
}

// The whole of Largest is reserved at once and committed as it is needed: the
// pages grow in place.
char* AllocatePages(size_t Size, size_t Largest, int& Error) {
  void* Reserved = VirtualAlloc(nullptr, std::max(Size, Largest), MEM_RESERVE, PAGE_NOACCESS);
  if (!Reserved || !VirtualAlloc(Reserved, Size, MEM_COMMIT, PAGE_READWRITE)) {
    Error = ErrnoOfSystemError(GetLastError());
    if (Reserved) VirtualFree(Reserved, 0, MEM_RELEASE);
    return nullptr;
  }
  return static_cast<char*>(Reserved);
}

char* GrowPages(char* Pages, size_t Size, size_t Larger, int& Error) {
  if (!VirtualAlloc(Pages + Size, Larger - Size, MEM_COMMIT, PAGE_READWRITE)) {
    Error = ErrnoOfSystemError(GetLastError());
    return nullptr;
  }
  return Pages;
}

void FreePages(char* Pages, size_t) { VirtualFree(Pages, 0, MEM_RELEASE); }

// A file mapped on Windows cannot be cut or replaced by an editor while it is
// checked; files are read instead.
char* MapFile(int, size_t, size_t& Mapped, size_t& Reserved, int& Kept, int& Error) {
  Mapped = Reserved = 0;
  Kept = -1;
  Error = ENOSYS;
  return nullptr;
}

void ReleasePages(char*, size_t) {}

bool MappedFileShrank(const char*, int, uint64_t) { return false; }

void StopGuarding(const char*) {}

// The C library's tmpfile makes its file in the root folder of the current
// drive, where a user may not write; this one is in the user's folder for
// temporary files.
std::FILE* TemporaryFile() {
  wchar_t Folder[MAX_PATH + 1];
  wchar_t Name[MAX_PATH + 1];
  DWORD Length = GetTempPathW(MAX_PATH + 1, Folder);
  if (Length == 0 || Length > MAX_PATH || !GetTempFileNameW(Folder, L"tvn", 0, Name)) {
    errno = ErrnoOfSystemError(GetLastError());
    return nullptr;
  }
  HANDLE File = CreateFileW(Name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    errno = ErrnoOfSystemError(GetLastError());
    DeleteFileW(Name);
    return nullptr;
  }
  int Fd = _open_osfhandle(intptr_t(File), _O_RDWR | _O_BINARY);
  if (Fd < 0) {
    CloseHandle(File);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* Stream = _fdopen(Fd, "w+b");
  if (!Stream) _close(Fd);
  return Stream;
}

// The C library takes a pipe that is being closed, or that nobody reads, for
// EINVAL.
int FailedWriteError() {
  if (ErrnoOfSystemError(DWORD(_doserrno)) == EPIPE) return EPIPE;
  return errno ? errno : EIO;
}

std::string ErrorText(int Error) { return std::strerror(Error); }

std::pmr::memory_resource* CheckMemory() { return std::pmr::new_delete_resource(); }

}  // namespace torvane
