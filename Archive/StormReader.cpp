#include "StormReader.h"

#include <StormLib.h>

#include <cstring>

namespace torvane {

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
    default: return std::strerror(int(Error));
  }
}

TArchiveEntry ReadEntry(HANDLE Archive, const std::string& Name, uint64_t MaxSize,
                        void (*BeforeRead)(uint64_t)) {
  TArchiveEntry Entry;
  HANDLE File = nullptr;
  if (!SFileOpenFileEx(Archive, Name.c_str(), SFILE_OPEN_FROM_MPQ, &File)) {
    DWORD Error = GetLastError();
    if (Error != ERROR_FILE_NOT_FOUND) {
      Entry.Status = esFailed;
      Entry.Text = ErrorText(Error);
    }
    return Entry;
  }
  DWORD High = 0;
  DWORD Low = SFileGetFileSize(File, &High);
  uint64_t Size = (uint64_t(High) << 32) | Low;
  if (Low == SFILE_INVALID_SIZE && High == 0) {
    Entry.Status = esFailed;
    Entry.Text = ErrorText(GetLastError());
  } else if (Size > MaxSize || Size > 0xFFFFFFFFu) {
    Entry.Status = esTooLarge;
  } else {
    if (BeforeRead) BeforeRead(Size);
    Entry.Text.resize(Size);
    DWORD Read = 0;
    SetLastError(ERROR_SUCCESS);  // a short read may set none
    if (Size > 0 && (!SFileReadFile(File, Entry.Text.data(), DWORD(Size), &Read, nullptr) ||
                     Read != Size)) {
      DWORD Error = GetLastError();
      Entry.Status = esFailed;
      Entry.Text = ErrorText(Error == ERROR_SUCCESS ? ERROR_HANDLE_EOF : Error);
    } else {
      Entry.Status = esFound;
    }
  }
  SFileCloseFile(File);
  return Entry;
}

}  // namespace

TReaderAnswer ReadArchiveEntries(const char* Path, const std::vector<std::string>& Names,
                                 uint64_t MaxSize, void (*BeforeRead)(uint64_t)) {
  TReaderAnswer Answer;
  HANDLE Archive = nullptr;
  if (!SFileOpenArchive(Path, 0, MPQ_OPEN_READ_ONLY, &Archive)) {
    Answer.Reason = ErrorText(GetLastError());
    return Answer;
  }
  Answer.Opened = true;
  for (const std::string& Name : Names) Answer.Entries.push_back(ReadEntry(Archive, Name, MaxSize, BeforeRead));
  SFileCloseArchive(Archive);
  return Answer;
}

}  // namespace torvane
