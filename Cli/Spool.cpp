#include "Spool.h"

#include <cerrno>
#include <cstring>

#include "Platform.h"

namespace torvane::cli {

TSpool::~TSpool() {
  if (FFile) std::fclose(FFile);
}

void TSpool::Write(std::string_view Bytes) {
  if (FError) return;
  if (!FFile && !FNoFile && FMemory.size() + Bytes.size() > FMemoryLimit) {
    FFile = TemporaryFile();
    if (FFile) {
      Write(FMemory);
      std::string().swap(FMemory);
    } else {
      FNoFile = true;
    }
  }
  if (!FFile) {
    FMemory.append(Bytes);
  } else if (std::fwrite(Bytes.data(), 1, Bytes.size(), FFile) != Bytes.size()) {
    FError = errno ? errno : EIO;
  }
}

void TSpool::Rewind() {
  FReadFrom = 0;
  if (FFile && !FError && (std::fflush(FFile) != 0 || std::fseek(FFile, 0, SEEK_SET) != 0))
    FError = errno ? errno : EIO;
}

bool TSpool::Read(void* Into, size_t Size) {
  if (FError) return false;
  if (!FFile) {
    if (FMemory.size() - FReadFrom < Size) return false;
    std::memcpy(Into, FMemory.data() + FReadFrom, Size);
    FReadFrom += Size;
    return true;
  }
  if (std::fread(Into, 1, Size, FFile) == Size) return true;
  if (std::ferror(FFile)) FError = errno ? errno : EIO;
  return false;
}

void TSpool::Clear() {
  FMemory.clear();
  FReadFrom = 0;
  FError = 0;
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
}

}  // namespace torvane::cli
