// What the programs ask of the operating system, with a POSIX side
// (PlatformPosix.cpp) and a Windows side (PlatformWindows.cpp). Text crosses
// it in UTF-8: file names, arguments and the system's messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// The program's arguments in UTF-8, with a char* view for option parsing. On
// Windows they are read again from the UTF-16 command line, since Argv holds
// them in the ANSI code page, which cannot spell every file name. There the
// shell expands no wildcards: with ExpandWildcards an argument with * or ?
// outside quotes stands for the names that match it in its folder, in the
// order the system lists them, or for itself when none does, as the C
// runtime's expansion has it.
class TArguments {
 public:
  TArguments(int Argc, char** Argv, bool ExpandWildcards = false);
  int Argc() const { return int(FPointers.size()) - 1; }
  char** Argv() { return FPointers.data(); }

 private:
  std::vector<std::string> FArguments;
  std::vector<char*> FPointers;  // into FArguments, then nullptr
};

// Standard input, output and error carry bytes unchanged, so that reports
// and protocol frames are the same bytes everywhere. On Windows text for a
// console is written to it in UTF-16, so that it shows as it is whatever the
// console's code page; a console for input keeps CR LF line ends.
void UseBinaryStandardStreams();

// A write to a closed pipe then fails with EPIPE, which the writer notes like
// any failed write, instead of ending the process.
void IgnoreBrokenPipes();

// Large blocks the program frees stay in its heap for the next ones to
// reuse, rather than going back to the system and being faulted in anew.
void KeepLargeBlocksInHeap();

// A thread with a stack of a chosen size: address space reserved up front,
// memory only for what is used.
class TStackThread {
 public:
  TStackThread() = default;
  TStackThread(const TStackThread&) = delete;
  TStackThread& operator=(const TStackThread&) = delete;
  ~TStackThread() { Join(); }

  // Starts Run(Argument), on a stack of the system's default size when
  // StackSize is 0; false, with Error set to an errno value, when no such
  // thread can be made.
  bool Start(size_t StackSize, void (*Run)(void*), void* Argument, int& Error);
  // Waits for the thread to end, when one was started.
  void Join();

 private:
#ifdef _WIN32
  static unsigned __stdcall Enter(void* Thread);
#else
  static void* Enter(void* Thread);
#endif

  uintptr_t FThread = 0;  // the system's handle of the thread
  bool FRunning = false;
  void (*FRun)(void*) = nullptr;
  void* FArgument = nullptr;
};

// The processors this process may run on, at least 1.
unsigned ProcessorCount();

// A file name in UTF-8 as a path, and back.
std::filesystem::path PathFromUtf8(const std::string& Name);
std::string Utf8FromPath(const std::filesystem::path& Path);

// The working directory in UTF-8; empty when it cannot be had.
std::string CurrentDirectory();

// The running program's own file in UTF-8; empty when it cannot be had.
std::string ProgramPath();

// What the names of programs end in: ".exe" on Windows.
#ifdef _WIN32
inline constexpr const char* ProgramSuffix = ".exe";
#else
inline constexpr const char* ProgramSuffix = "";
#endif

// Opens a file for reading by its UTF-8 name: a descriptor that is not
// inherited by child processes, or -1 with errno set (EISDIR for a directory
// where the system does not open one).
int OpenForReading(const std::string& Name);

// Standard input in the same form as OpenForReading's descriptors.
inline constexpr int StandardInput = 0;

struct TFileStatus {
  bool Regular = false;    // a regular file, whose size is known
  bool Directory = false;
  uint64_t Size = 0;       // of a regular file
  int64_t Modified = 0;    // the time of the last change, in nanoseconds
};

// The status of an open descriptor, or of the file a UTF-8 name names; false
// with errno set when it cannot be had.
bool StatusOf(int Fd, TFileStatus& Status);
bool StatusOf(const std::string& Name, TFileStatus& Status);

// Reads up to Size bytes from Fd into Into: the count read, 0 at the end,
// or -1 with errno set.
long long ReadSome(int Fd, void* Into, size_t Size);
void CloseFile(int Fd);

// Writes Pieces to Fd one after another, as few writes as the system allows:
// false, with errno set, when a write fails.
bool WriteAll(int Fd, std::span<const std::string_view> Pieces);

// ---- Memory for texts ----------------------------------------------------

// The size of the system's memory pages.
size_t PageSize();

// Size bytes of zeroed, writable memory in whole pages, which GrowPages can
// take up to Largest bytes without copying; nullptr with Error set when the
// system has no memory for it.
char* AllocatePages(size_t Size, size_t Largest, int& Error);
// Grows the pages at Pages from Size to Larger bytes, at most the Largest
// they were allocated with: their start, which may have moved, or nullptr
// with Error set, the pages then as they were.
char* GrowPages(char* Pages, size_t Size, size_t Larger, int& Error);
// Gives back the Size bytes at Pages, of AllocatePages, GrowPages or MapFile.
void FreePages(char* Pages, size_t Size);

// ---- Files mapped into memory ----------------------------------------------

// The Size bytes of the regular file Fd in Reserved bytes of pages of their
// own, the byte after them a zero: the file's whole pages, the first Mapped
// bytes, are mapped and its last partial page is copied, so that a file that
// grows changes nothing. Kept is a descriptor of the file for
// MappedFileShrank; the mapped part is guarded against the file shrinking.
// Give the text back with StopGuarding, FreePages and CloseFile. nullptr,
// with Error set, where it cannot be mapped: always on Windows, where files
// are read instead.
char* MapFile(int Fd, size_t Size, size_t& Mapped, size_t& Reserved, int& Kept, int& Error);
// Lets go of the Size bytes of mapped pages at Pages: they are read from the
// file again when used.
void ReleasePages(char* Pages, size_t Size);
// Whether the file of Kept, mapped at Text by MapFile, has become shorter
// than its Size bytes at mapping. A mapped page the file lost reads as zeros
// instead of ending the process, for up to 256 texts mapped at once.
bool MappedFileShrank(const char* Text, int Kept, uint64_t Size);
// Ends the guard of the text mapped at Text, before it is given back.
void StopGuarding(const char* Text);

// A temporary file, open for update, removed when it is closed; nullptr with
// errno set when none can be made.
std::FILE* TemporaryFile();

// The errno value of a write to a C stream that has just failed, never 0: a
// pipe whose reader has gone is EPIPE on every system.
int FailedWriteError();

// The system's message for an errno value, in UTF-8.
std::string ErrorText(int Error);

#ifdef _WIN32
// The errno value nearest to a Windows error code (GetLastError).
int ErrnoOfSystemError(unsigned long Code);
#endif

// Where the calling thread's checks take the blocks of their name tables
// and pools: on Linux a region of large pages of the thread's own
// (LargePages.h), which lives as long as the thread; elsewhere ordinary
// memory.
std::pmr::memory_resource* CheckMemory();

}  // namespace torvane
