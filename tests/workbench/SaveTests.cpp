// How the workbench writes a file over the old one, on real files: through
// symbolic links, keeping the owner and the other names of a file, and in
// place where the folder may not be written in. Permissions are tried as the
// user nobody where the tests run as root, in a child process: this program
// has no threads that a fork could catch holding a lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

std::string Read(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// Runs Work as nobody when this process is root, as itself otherwise, with
// the temporary folder Temp; whether it returned true.
bool Unprivileged(const fs::path& Temp, const std::function<bool()>& Work) {
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::setenv("TMPDIR", Temp.c_str(), 1);
    const bool Dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0);
    ::_exit(Dropped && Work() ? 0 : 1);
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("torvane-save-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "copies");
    fs::permissions(Dir / "copies", fs::perms::all);
    fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code Ignored;
    fs::permissions(Dir, fs::perms::owner_all, Ignored);
    fs::remove_all(Dir, Ignored);
  }
  bool Copies() const { return !fs::is_empty(Dir / "copies"); }
  fs::path Dir;
  std::string Reason;
};

// Fault: saving through a link replaced the link with a plain file and left
// its target as it was; a file's other names kept the old text.
TEST_F(Save, ALinkedFileGetsTheBytesUnderEveryName) {
  Write(Dir / "target.j", "old");
  fs::create_symlink("target.j", Dir / "link.j");
  fs::create_symlink(Dir / "link.j", Dir / "link-to-link.j");
  fs::create_hard_link(Dir / "target.j", Dir / "other-name.j");
  ASSERT_TRUE(WriteFileSafely((Dir / "link-to-link.j").string(), "new", Reason)) << Reason;
  EXPECT_TRUE(fs::is_symlink(Dir / "link.j"));
  EXPECT_TRUE(fs::is_symlink(Dir / "link-to-link.j"));
  for (const char* Name : {"target.j", "link.j", "other-name.j"}) EXPECT_EQ(Read(Dir / Name), "new") << Name;
  EXPECT_FALSE(Copies());
}

// Fault: a file the user may write in a folder they may not could not be
// saved ("Permission denied").
TEST_F(Save, AFolderThatMayNotBeWrittenInGetsTheFileWrittenInPlace) {
  const fs::path File = Dir / "map.j";
  Write(File, "a longer old text\n");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(File.c_str(), Nobody, Nobody), 0);
  }
  fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  struct stat Before {};
  ASSERT_EQ(::stat(File.c_str(), &Before), 0);
  EXPECT_TRUE(Unprivileged(Dir / "copies", [&] { return WriteFileSafely(File.string(), "short\n", Reason); }));
  EXPECT_EQ(Read(File), "short\n");
  struct stat After {};
  ASSERT_EQ(::stat(File.c_str(), &After), 0);
  EXPECT_EQ(After.st_ino, Before.st_ino) << "written in place";
  EXPECT_EQ(After.st_mode, Before.st_mode);
  EXPECT_FALSE(Copies()) << "the copy of the old text is gone once the new one is written";

  // A new file there, or one the user may not write either, still fails and
  // leaves everything as it was.
  fs::permissions(File, fs::perms::owner_read);
  const auto Fails = [&](const fs::path& Path) {
    return Unprivileged(Dir / "copies", [&] {
      std::string R;
      return !WriteFileSafely(Path.string(), "x", R) && R == "Permission denied";
    });
  };
  EXPECT_TRUE(Fails(Dir / "new.j"));
  EXPECT_TRUE(Fails(File));
  EXPECT_EQ(Read(File), "short\n");
  EXPECT_FALSE(fs::exists(Dir / "new.j"));
  EXPECT_FALSE(Copies());
}

// Fault: the new file that replaced the old one belonged to whoever saved.
TEST_F(Save, TheOwnerAndGroupStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path File = Dir / "theirs.j";
  Write(File, "old");
  ASSERT_EQ(::chown(File.c_str(), Nobody, Nobody), 0);
  ASSERT_EQ(::chmod(File.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileSafely(File.string(), "new", Reason)) << Reason;
  struct stat After {};
  ASSERT_EQ(::stat(File.c_str(), &After), 0);
  EXPECT_EQ(After.st_uid, Nobody);
  EXPECT_EQ(After.st_gid, Nobody);
  EXPECT_EQ(After.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(File), "new");
}

TEST_F(Save, StampsTellAChangedReplacedOrDeletedFile) {
  const fs::path File = Dir / "stamped.j";
  Write(File, "one");
  std::string Bytes;
  TFileStamp Read;
  ASSERT_TRUE(ReadFileBytes(File.string(), Bytes, Reason, &Read));
  EXPECT_EQ(Read, StampOf(File.string()));
  EXPECT_EQ(Read.State, TFileStamp::Present);
  Write(File, "two!");
  EXPECT_NE(StampOf(File.string()), Read) << "changed";
  const TFileStamp Changed = StampOf(File.string());
  Write(Dir / "other.j", "two!");
  fs::rename(Dir / "other.j", File);
  EXPECT_NE(StampOf(File.string()), Changed) << "replaced";
  fs::remove(File);
  EXPECT_EQ(StampOf(File.string()).State, TFileStamp::Missing);

  Write(File, "x");
  EXPECT_FALSE(IsReadOnly(File.string()));
  fs::permissions(File, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_TRUE(IsReadOnly(File.string())) << "even for root";
  EXPECT_FALSE(IsReadOnly((Dir / "missing.j").string()));
}

}  // namespace
}  // namespace torvane::test
