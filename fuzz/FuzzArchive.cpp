// Fuzz target for the archive reader: the input is the bytes of an archive.
// StormLib reads the map's script and standard files out of it in this
// process, as torvane-map-reader does, into the answer the reader writes; it
// is read back as the checker reads it, and turned into the map the checker
// would check.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MapArchive.h"
#include "ReaderAnswer.h"
#include "ReaderChild.h"
#include "ScriptChoice.h"
#include "StormReader.h"

using namespace torvane;

namespace {

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

bool SameAnswer(const TReaderAnswer& A, const TReaderAnswer& B) {
  if (A.Opened != B.Opened || A.Reason != B.Reason || A.Entries.size() != B.Entries.size()) return false;
  for (size_t I = 0; I < A.Entries.size(); ++I)
    if (A.Entries[I].Status != B.Entries[I].Status || A.Entries[I].Text != B.Entries[I].Text) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  int File = memfd_create("fuzz-archive", MFD_CLOEXEC);
  if (File < 0 || write(File, Data, Size) != ssize_t(Size)) Fail("cannot write the archive");
  std::vector<std::string> Names = MapArchiveNames(true);
  std::string Bytes;
  TAnswerWriter Writer([&](std::string_view Piece) {
    Bytes += Piece;
    return true;
  });
  constexpr uint64_t MaxSize = 1 << 24;
  ReadArchiveEntries(("/proc/self/fd/" + std::to_string(File)).c_str(), Names, MaxSize, Writer);
  close(File);

  TReaderAnswer Answer, Back;
  if (!DecodeAnswer(Bytes, Names.size(), Answer, MaxSize)) Fail("the reader's answer does not decode");
  if (Answer.Opened && Answer.Entries.size() != Names.size()) Fail("an entry for each name");
  if (!DecodeAnswer(EncodeAnswer(Answer), Names.size(), Back, MaxSize) || !SameAnswer(Answer, Back))
    Fail("the answer does not survive its encoding");

  TMapArchive Map;
  std::string Reason;
  if (MapFromAnswer(Back, true, MaxSize, Map, Reason)) {
    if (!Reason.empty()) Fail("a reason for a map that was read");
    if (Map.Script.Name != RootScriptName && Map.Script.Name != ScriptsScriptName)
      Fail("a script from elsewhere");
  } else if (Reason.empty()) {
    Fail("no reason for a map that was not read");
  }
  return 0;
}
