#include "Files.h"

#include <cerrno>
#include <cstdlib>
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
  // Closes it now: false, with errno, when the close fails.
  bool Close() {
    const int Closed = ::close(Fd);
    Fd = -1;
    return Closed == 0;
  }
};

bool Fail(std::string& Reason, int Error) {
  Reason = std::strerror(Error);
  return false;
}

TFileStamp StampFrom(const struct stat& Info) {
  TFileStamp Stamp;
  Stamp.State = TFileStamp::Present;
  Stamp.Device = uint64_t(Info.st_dev);
  Stamp.Inode = uint64_t(Info.st_ino);
  Stamp.Size = uint64_t(Info.st_size);
  Stamp.Seconds = int64_t(Info.st_mtim.tv_sec);
  Stamp.Nanoseconds = int64_t(Info.st_mtim.tv_nsec);
  return Stamp;
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string NameOf(const std::string& Path) { return Path.substr(FolderOf(Path).size()); }

// The file a chain of symbolic links ends in, or Path where it is none.
std::string LinkTarget(std::string Path) {
  for (int Hop = 0; Hop < 40; ++Hop) {
    struct stat Info {};
    if (::lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) break;
    std::vector<char> Target(size_t(Info.st_size > 0 ? Info.st_size : 255) + 1);
    const ssize_t Length = ::readlink(Path.c_str(), Target.data(), Target.size());
    if (Length <= 0 || size_t(Length) >= Target.size()) break;
    const std::string To(Target.data(), size_t(Length));
    Path = To.front() == '/' ? To : FolderOf(Path) + To;
  }
  return Path;
}

bool WriteAll(int Fd, const std::string& Bytes) {
  for (size_t Done = 0; Done < Bytes.size();) {
    const ssize_t Count = ::pwrite(Fd, Bytes.data() + Done, Bytes.size() - Done, off_t(Done));
    if (Count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += size_t(Count);
  }
  return true;
}

bool ReadAll(int Fd, std::string& Bytes) {
  char Chunk[65536];
  for (;;) {
    const ssize_t Count = ::read(Fd, Chunk, sizeof Chunk);
    if (Count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (Count == 0) return true;
    Bytes.append(Chunk, size_t(Count));
  }
}

// Bytes as the whole content of the open file, on disk when it returns true.
bool Replace(int Fd, const std::string& Bytes) {
  return WriteAll(Fd, Bytes) && ::ftruncate(Fd, off_t(Bytes.size())) == 0 && ::fsync(Fd) == 0;
}

enum TRenamed { rnDone, rnRefused, rnFailed };

// Errors that say this process may not make or rename a file in the folder,
// where it may still write the file itself.
bool Refusal(int Error) { return Error == EACCES || Error == EPERM || Error == EBUSY || Error == EXDEV; }

// Writes Bytes to a new file beside Target and renames it over Target.
// rnRefused: the folder or the owner would not allow it; nothing changed.
TRenamed WriteByRename(const std::string& Target, const std::string& Bytes, const struct stat* Old, int& Error) {
  const std::string Template = FolderOf(Target) + "." + NameOf(Target) + ".XXXXXX";
  std::vector<char> TempName(Template.begin(), Template.end());
  TempName.push_back('\0');
  TDescriptor File;
  File.Fd = ::mkostemp(TempName.data(), O_CLOEXEC);
  if (File.Fd < 0) {
    Error = errno;
    return Refusal(Error) ? rnRefused : rnFailed;
  }
  const auto Abandon = [&](TRenamed How) {
    Error = errno;
    ::unlink(TempName.data());
    return How;
  };
  // The new file gets the old one's owner, group and permissions, or those
  // a new file gets.
  mode_t Mode;
  if (Old) {
    struct stat New {};
    if (::fstat(File.Fd, &New) != 0) return Abandon(rnFailed);
    if ((New.st_uid != Old->st_uid || New.st_gid != Old->st_gid) && ::fchown(File.Fd, Old->st_uid, Old->st_gid) != 0)
      return Abandon(rnRefused);
    Mode = Old->st_mode & 07777;
  } else {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  if (::fchmod(File.Fd, Mode) != 0) return Abandon(rnFailed);
  if (!WriteAll(File.Fd, Bytes) || ::fsync(File.Fd) != 0 || !File.Close()) return Abandon(rnFailed);
  if (::rename(TempName.data(), Target.c_str()) != 0) return Abandon(Refusal(errno) ? rnRefused : rnFailed);
  return rnDone;
}

// A copy of Bytes, the old content of the file Target, in the temporary
// folder; its name in Name.
bool KeepCopy(const std::string& Target, const std::string& Bytes, std::string& Name) {
  const char* Folder = std::getenv("TMPDIR");
  std::string Template = std::string(Folder && *Folder ? Folder : "/tmp") + "/torvane-" +
                         NameOf(Target).substr(0, 100) + ".XXXXXX";
  std::vector<char> CopyName(Template.begin(), Template.end());
  CopyName.push_back('\0');
  TDescriptor Copy;
  Copy.Fd = ::mkostemp(CopyName.data(), O_CLOEXEC);
  if (Copy.Fd < 0) return false;
  Name = CopyName.data();
  if (WriteAll(Copy.Fd, Bytes) && ::fsync(Copy.Fd) == 0 && Copy.Close()) return true;
  const int Error = errno;
  ::unlink(Name.c_str());
  errno = Error;
  return false;
}

bool WriteInPlace(const std::string& Target, const std::string& Bytes, std::string& Reason) {
  TDescriptor File;
  File.Fd = ::open(Target.c_str(), O_RDWR | O_CLOEXEC);
  if (File.Fd < 0) return Fail(Reason, errno);
  std::string Old, CopyName;
  if (!ReadAll(File.Fd, Old)) return Fail(Reason, errno);
  if (!KeepCopy(Target, Old, CopyName)) {
    Reason = std::string("No copy of the old content could be kept: ") + std::strerror(errno);
    return false;
  }
  if (Replace(File.Fd, Bytes) && File.Close()) {
    ::unlink(CopyName.c_str());
    return true;
  }
  const int Error = errno;
  Reason = std::strerror(Error);
  if (File.Fd >= 0 && Replace(File.Fd, Old)) ::unlink(CopyName.c_str());
  else Reason += ". The old content is kept in " + CopyName;
  return false;
}

}  // namespace

TFileStamp StampOf(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) == 0) return StampFrom(Info);
  TFileStamp Stamp;
  if (errno == ENOENT || errno == ENOTDIR) Stamp.State = TFileStamp::Missing;
  return Stamp;
}

bool IsReadOnly(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return false;
  return (Info.st_mode & 0222) == 0 || ::access(Path.c_str(), W_OK) != 0;
}

bool ReadFileBytes(const std::string& Path, std::string& Bytes, std::string& Reason, TFileStamp* Stamp) {
  TDescriptor File;
  File.Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (File.Fd < 0) return Fail(Reason, errno);
  struct stat Info {};
  if (::fstat(File.Fd, &Info) != 0) return Fail(Reason, errno);
  if (S_ISDIR(Info.st_mode)) return Fail(Reason, EISDIR);
  std::string Read;
  if (!ReadAll(File.Fd, Read)) return Fail(Reason, errno);
  Bytes.swap(Read);
  if (Stamp) *Stamp = StampFrom(Info);
  return true;
}

bool WriteFileSafely(const std::string& Path, const std::string& Bytes, std::string& Reason) {
  const std::string Target = LinkTarget(Path);
  struct stat Old {};
  const bool Exists = ::stat(Target.c_str(), &Old) == 0;
  if (Exists && S_ISDIR(Old.st_mode)) return Fail(Reason, EISDIR);
  // A rename would give the other names of a hard-linked file the old content.
  if (!Exists || Old.st_nlink == 1) {
    int Error = 0;
    switch (WriteByRename(Target, Bytes, Exists ? &Old : nullptr, Error)) {
      case rnDone: return true;
      case rnFailed: return Fail(Reason, Error);
      case rnRefused:
        if (!Exists) return Fail(Reason, Error);
        break;
    }
  }
  return WriteInPlace(Target, Bytes, Reason);
}

}  // namespace torvane
