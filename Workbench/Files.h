// Whole files as bytes, for the workbench's editor: read as they are, and
// saved without ever leaving a half-written file behind.
#pragma once

#include <string>

namespace torvane {

// Reads the whole file at Path (a file-system path in the local 8-bit
// encoding). On failure returns false with the system's reason.
bool ReadFileBytes(const std::string& Path, std::string& Bytes, std::string& Reason);

// Writes Bytes to a new file in Path's folder, then renames it over Path, so
// Path holds either its old or its new content, never a part. A file that
// already exists keeps its permission bits. On failure returns false with
// the system's reason; Path is then untouched.
bool WriteFileAtomically(const std::string& Path, const std::string& Bytes, std::string& Reason);

}  // namespace torvane
