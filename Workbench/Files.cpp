#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

namespace {

// Closes the descriptor when it goes out of scope.
struct TDescriptor {
  int Fd = -1;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

bool Fail(std::string& Reason, int Error) {
  Reason = std::strerror(Error);
  return false;
}

}  // namespace

bool ReadFileBytes(const std::string& Path, std::string& Bytes, std::string& Reason) {
  TDescriptor File;
  File.Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (File.Fd < 0) return Fail(Reason, errno);
  struct stat Info {};
  if (::fstat(File.Fd, &Info) != 0) return Fail(Reason, errno);
  if (S_ISDIR(Info.st_mode)) return Fail(Reason, EISDIR);
  std::string Read;
  char Chunk[65536];
  for (;;) {
    const ssize_t Count = ::read(File.Fd, Chunk, sizeof Chunk);
    if (Count < 0) {
      if (errno == EINTR) continue;
      return Fail(Reason, errno);
    }
    if (Count == 0) break;
    Read.append(Chunk, size_t(Count));
  }
  Bytes.swap(Read);
  return true;
}

bool WriteFileAtomically(const std::string& Path, const std::string& Bytes, std::string& Reason) {
  const size_t Slash = Path.rfind('/');
  const std::string Folder = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
  const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  std::string Template = Folder + "." + Name + ".XXXXXX";
  std::vector<char> TempName(Template.begin(), Template.end());
  TempName.push_back('\0');

  TDescriptor File;
  File.Fd = ::mkostemp(TempName.data(), O_CLOEXEC);
  if (File.Fd < 0) return Fail(Reason, errno);
  auto Abandon = [&](int Error) {
    ::unlink(TempName.data());
    return Fail(Reason, Error);
  };

  // The new file gets the old one's permissions, or those a new file gets.
  struct stat Old {};
  mode_t Mode;
  if (::stat(Path.c_str(), &Old) == 0) {
    Mode = Old.st_mode & 07777;
  } else {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  if (::fchmod(File.Fd, Mode) != 0) return Abandon(errno);

  for (size_t Done = 0; Done < Bytes.size();) {
    const ssize_t Count = ::write(File.Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Count < 0) {
      if (errno == EINTR) continue;
      return Abandon(errno);
    }
    Done += size_t(Count);
  }
  if (::fsync(File.Fd) != 0) return Abandon(errno);
  const int Closed = ::close(File.Fd);
  File.Fd = -1;
  if (Closed != 0) return Abandon(errno);
  if (::rename(TempName.data(), Path.c_str()) != 0) return Abandon(errno);
  return true;
}

}  // namespace torvane
