// Whole files as bytes, for the workbench's editor: read as they are, and
// saved without ever leaving a half-written file behind.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

// What a file on disk is at one moment: enough to tell that another program
// has changed, replaced or deleted it since.
struct TFileStamp {
  enum TState { Present, Missing, Unknown } State = Unknown;  // Unknown: stat failed otherwise
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t Seconds = 0, Nanoseconds = 0;  // the last change of its content
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file Path names, through symbolic links.
TFileStamp StampOf(const std::string& Path);

// Whether Path names a file that exists and is write-protected: it has no
// write permission for anyone, or none for this process.
bool IsReadOnly(const std::string& Path);

// Reads the whole file at Path (a file-system path in the local 8-bit
// encoding), and its stamp as it was read. On failure returns false with
// the system's reason.
bool ReadFileBytes(const std::string& Path, std::string& Bytes, std::string& Reason, TFileStamp* Stamp = nullptr);

// Writes Bytes as the content of the file Path names; a symbolic link stays
// and its target gets the bytes. The bytes go to a new file in the target's
// folder, which is renamed over the target, so the target holds either its
// old or its new content, never a part; it keeps its permission bits, owner
// and group. Where that cannot be done (a folder this process may not write
// in, an owner it may not give a new file, a file with other names), the
// target is written in place, after a copy of its old content in the
// temporary folder, which is removed once the new content is on disk. On
// failure returns false with the system's reason; the target then has its
// old content.
bool WriteFileSafely(const std::string& Path, const std::string& Bytes, std::string& Reason);

}  // namespace torvane
