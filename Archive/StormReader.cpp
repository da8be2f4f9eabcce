#include "StormReader.h"

#include <StormLib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Platform.h"
#include "TriggerSources.h"

namespace torvane {

// The library's file names are its TCHAR, which is what the system's paths
// are made of: UTF-16 on Windows, where it is built with UNICODE.
static_assert(sizeof(TCHAR) == sizeof(std::filesystem::path::value_type));

namespace {

// The library's error codes (its own, or errno values) in words.
std::string ErrorText(DWORD Error) {
  switch (Error) {
    case ERROR_BAD_FORMAT: return "its header or tables cannot be read";
    case ERROR_FILE_CORRUPT: return "its data is corrupt";
    case ERROR_HANDLE_EOF: return "its data is cut short";
    case ERROR_FILE_INCOMPLETE: return "its data is incomplete";
    case ERROR_UNKNOWN_FILE_KEY: return "it is encrypted with a key the archive does not give";
    case ERROR_CHECKSUM_ERROR: return "its checksum does not match";
    case ERROR_NOT_ENOUGH_MEMORY: return "it needs more memory than a map may take";
    case ERROR_SUCCESS: return "unknown error";
#ifdef _WIN32
    default: return torvane::ErrorText(ErrnoOfSystemError(Error));
#else
    default: return std::strerror(int(Error));
#endif
  }
}

// The pieces a file is read and written in: the reader never holds more.
constexpr DWORD PieceSize = 256 << 10;

// An open file of the archive, closed however its reading ends.
struct TOpenFile {
  HANDLE File = nullptr;
  ~TOpenFile() {
    if (File) SFileCloseFile(File);
  }
};

// Reads Name into Sink, which takes what TAnswerWriter takes for a file.
template <class TSink>
void ReadEntry(HANDLE Archive, const std::string& Name, uint64_t MaxSize, TSink& Sink) {
  TOpenFile Open;
  if (!SFileOpenFileEx(Archive, Name.c_str(), SFILE_OPEN_FROM_MPQ, &Open.File)) {
    Open.File = nullptr;
    DWORD Error = GetLastError();
    if (Error == ERROR_FILE_NOT_FOUND)
      Sink.Missing();
    else
      Sink.Failed(ErrorText(Error));
    return;
  }
  DWORD High = 0;
  DWORD Low = SFileGetFileSize(Open.File, &High);
  uint64_t Size = (uint64_t(High) << 32) | Low;
  if (Low == SFILE_INVALID_SIZE && High == 0) {
    Sink.Failed(ErrorText(GetLastError()));
    return;
  }
  if (Size > MaxSize || Size > 0xFFFFFFFFu) {
    Sink.TooLarge();
    return;
  }
  Sink.BeginFile(Size);
  static char Piece[PieceSize];
  for (uint64_t Done = 0; Done < Size && Sink.Good();) {
    DWORD Want = DWORD(std::min<uint64_t>(Size - Done, PieceSize)), Read = 0;
    SetLastError(ERROR_SUCCESS);  // a short read may set none
    if (!SFileReadFile(Open.File, Piece, Want, &Read, nullptr) || Read != Want) {
      DWORD Error = GetLastError();
      Sink.Failed(ErrorText(Error == ERROR_SUCCESS ? ERROR_HANDLE_EOF : Error));
      return;
    }
    Sink.Piece({Piece, Read});
    Done += Read;
  }
  Sink.EndFile();
}

// Takes a file whole into Entry: the triggers' files, whose texts and names
// are paired before anything of them is written.
class TWholeFile {
 public:
  explicit TWholeFile(TArchiveEntry& Entry) : FEntry(Entry) {}
  void Missing() { FEntry = {esMissing, ""}; }
  void TooLarge() { FEntry = {esTooLarge, ""}; }
  void Failed(std::string_view Reason) { FEntry = {esFailed, std::string(Reason)}; }
  void BeginFile(uint64_t Size) {
    FEntry = {esFound, ""};
    // Grown as its pieces arrive beyond what a real map's file takes.
    FEntry.Text.reserve(size_t(std::min<uint64_t>(Size, uint64_t(16) << 20)));
  }
  void Piece(std::string_view Bytes) { FEntry.Text += Bytes; }
  void EndFile() {}
  bool Good() const { return true; }

 private:
  TArchiveEntry& FEntry;
};

void ReadTriggers(HANDLE Archive, uint64_t MaxSize, TAnswerWriter& Writer) {
  TTriggerSources Sources;
  try {
    TArchiveEntry Texts, List;
    TWholeFile TextsFile(Texts), ListFile(List);
    ReadEntry(Archive, TriggerTextsName, MaxSize, TextsFile);
    if (Texts.Status == esFound) ReadEntry(Archive, TriggerListName, MaxSize, ListFile);
    Sources = ReadTriggerSources(Texts, List, MaxSize);
  } catch (const std::bad_alloc&) {
    Sources = {{}, std::string(TriggerTextsName) + " cannot be read: " + ErrorText(ERROR_NOT_ENOUGH_MEMORY)};
  }
  Writer.Triggers(Sources);
}

}  // namespace

void ReadArchiveEntries(const std::filesystem::path& Path, const TReaderQuestion& Question, uint64_t MaxSize,
                        TAnswerWriter& Writer) {
  HANDLE Archive = nullptr;
  // Others may go on writing the file: on Windows the checker, which keeps
  // it open so that nobody else may.
  if (!SFileOpenArchive(Path.c_str(), 0, MPQ_OPEN_READ_ONLY | STREAM_FLAG_WRITE_SHARE, &Archive)) {
    Writer.NotOpened(ErrorText(GetLastError()));
    return;
  }
  Writer.Opened();
  for (const std::string& Name : Question.Names) ReadEntry(Archive, Name, MaxSize, Writer);
  if (Question.Triggers) ReadTriggers(Archive, MaxSize, Writer);
  SFileCloseArchive(Archive);
}

}  // namespace torvane
