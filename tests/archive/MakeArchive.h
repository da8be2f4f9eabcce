// Map archives made for the tests with StormLib's own writing calls.
#pragma once

#include <StormLib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace torvane::test {

struct TArchived {
  std::string Name;  // inside the archive
  std::string Text;
  DWORD Compression = MPQ_COMPRESSION_ZLIB;
};

// Writes an archive with Files to Path, with a listfile or without one, and
// returns its bytes; with MapHeader preceded by a map's 512-byte header.
inline std::string MakeArchive(const std::filesystem::path& Path, const std::vector<TArchived>& Files,
                               bool Listfile = true, bool MapHeader = false) {
  std::filesystem::remove(Path);
  SFILE_CREATE_MPQ Create{};
  Create.cbSize = sizeof Create;
  Create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  Create.dwMaxFileCount = 16;
  Create.dwSectorSize = 4096;
  Create.dwFileFlags1 = Listfile ? MPQ_FILE_DEFAULT_INTERNAL : 0;
  HANDLE Archive;
  if (!SFileCreateArchive2(Path.c_str(), &Create, &Archive)) return {};
  for (const TArchived& File : Files) {
    HANDLE Handle;
    if (!SFileCreateFile(Archive, File.Name.c_str(), 0, DWORD(File.Text.size()), 0, MPQ_FILE_COMPRESS,
                         &Handle))
      return {};
    if (!File.Text.empty())
      SFileWriteFile(Handle, File.Text.data(), DWORD(File.Text.size()), File.Compression);
    SFileFinishFile(Handle);
  }
  SFileCloseArchive(Archive);
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  std::string All = Bytes.str();
  if (MapHeader) {
    std::string Header(512, '\0');
    Header.replace(0, 4, "HM3W");
    All = Header + All;
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << All;
  }
  return All;
}

}  // namespace torvane::test
