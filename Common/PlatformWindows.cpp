#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// The errno value nearest to a system error code.
int ErrnoOf(DWORD Code) {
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

// 100-nanosecond intervals since 1601, in nanoseconds.
int64_t Nanoseconds(const FILETIME& Time) {
  return int64_t((uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) * 100;
}

UINT ConsoleCodePage = 0;  // the console's output code page before ours, or 0

void RestoreConsoleCodePage() { SetConsoleOutputCP(ConsoleCodePage); }

bool IsConsole(int Fd) {
  DWORD Mode;
  return GetConsoleMode(HANDLE(_get_osfhandle(Fd)), &Mode) != 0;
}

}  // namespace

TArguments::TArguments(int Argc, char** Argv) {
  int Count = 0;
  wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (Wide) {
    for (int I = 0; I < Count; ++I) FArguments.push_back(Narrow(Wide[I], wcslen(Wide[I])));
    LocalFree(Wide);
  } else {
    FArguments.assign(Argv, Argv + Argc);
  }
  for (std::string& Argument : FArguments) FPointers.push_back(Argument.data());
  FPointers.push_back(nullptr);
}

void UseBinaryStandardStreams() {
  bool Console = false;
  for (int Fd = 0; Fd <= 2; ++Fd) {
    // A console keeps the C library's text mode, which ends lines with CR LF.
    if (IsConsole(Fd))
      Console = Console || Fd > 0;
    else
      _setmode(Fd, _O_BINARY);
  }
  if (Console && !ConsoleCodePage) {
    ConsoleCodePage = GetConsoleOutputCP();
    if (ConsoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
      std::atexit(RestoreConsoleCodePage);
  }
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
    errno = Directory ? EISDIR : ErrnoOf(Code);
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
    errno = ErrnoOf(GetLastError());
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
    Error = ErrnoOf(GetLastError());
    if (Reserved) VirtualFree(Reserved, 0, MEM_RELEASE);
    return nullptr;
  }
  return static_cast<char*>(Reserved);
}

char* GrowPages(char* Pages, size_t Size, size_t Larger, int& Error) {
  if (!VirtualAlloc(Pages + Size, Larger - Size, MEM_COMMIT, PAGE_READWRITE)) {
    Error = ErrnoOf(GetLastError());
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
    errno = ErrnoOf(GetLastError());
    return nullptr;
  }
  HANDLE File = CreateFileW(Name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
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
  if (ErrnoOf(DWORD(_doserrno)) == EPIPE) return EPIPE;
  return errno ? errno : EIO;
}

std::string ErrorText(int Error) { return std::strerror(Error); }

std::pmr::memory_resource* CheckMemory() { return std::pmr::new_delete_resource(); }

}  // namespace torvane
