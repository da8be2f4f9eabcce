#include "StormReader.h"

#include <StormLib.h>

#include <algorithm>
#include <cstring>

#include "Platform.h"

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

void ReadEntry(HANDLE Archive, const std::string& Name, uint64_t MaxSize, TAnswerWriter& Writer) {
  HANDLE File = nullptr;
  if (!SFileOpenFileEx(Archive, Name.c_str(), SFILE_OPEN_FROM_MPQ, &File)) {
    DWORD Error = GetLastError();
    if (Error == ERROR_FILE_NOT_FOUND)
      Writer.Missing();
    else
      Writer.Failed(ErrorText(Error));
    return;
  }
  DWORD High = 0;
  DWORD Low = SFileGetFileSize(File, &High);
  uint64_t Size = (uint64_t(High) << 32) | Low;
  if (Low == SFILE_INVALID_SIZE && High == 0) {
    Writer.Failed(ErrorText(GetLastError()));
  } else if (Size > MaxSize || Size > 0xFFFFFFFFu) {
    Writer.TooLarge();
  } else {
    Writer.BeginFile(Size);
    static char Piece[PieceSize];
    for (uint64_t Done = 0; Done < Size && Writer.Good();) {
      DWORD Want = DWORD(std::min<uint64_t>(Size - Done, PieceSize)), Read = 0;
      SetLastError(ERROR_SUCCESS);  // a short read may set none
      if (!SFileReadFile(File, Piece, Want, &Read, nullptr) || Read != Want) {
        DWORD Error = GetLastError();
        Writer.Failed(ErrorText(Error == ERROR_SUCCESS ? ERROR_HANDLE_EOF : Error));
        SFileCloseFile(File);
        return;
      }
      Writer.Piece({Piece, Read});
      Done += Read;
    }
    Writer.EndFile();
  }
  SFileCloseFile(File);
}

}  // namespace

void ReadArchiveEntries(const std::filesystem::path& Path, const std::vector<std::string>& Names,
                        uint64_t MaxSize, TAnswerWriter& Writer) {
  HANDLE Archive = nullptr;
  // Others may go on writing the file: on Windows the checker, which keeps
  // it open so that nobody else may.
  if (!SFileOpenArchive(Path.c_str(), 0, MPQ_OPEN_READ_ONLY | STREAM_FLAG_WRITE_SHARE, &Archive)) {
    Writer.NotOpened(ErrorText(GetLastError()));
    return;
  }
  Writer.Opened();
  for (const std::string& Name : Names) ReadEntry(Archive, Name, MaxSize, Writer);
  SFileCloseArchive(Archive);
}

}  // namespace torvane
