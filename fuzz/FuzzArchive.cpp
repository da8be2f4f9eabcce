// Fuzz target for the archive reader: the input is the bytes of an archive.
// StormLib reads the map's script, standard files and triggers' sources out
// of it in this process, as torvane-map-reader does, into the answer the
// reader writes; it is read back as the checker reads it, and turned into
// the map the checker would check. The triggers' two files are also read
// straight from the input, which seldom survives as an archive: the bytes
// before its first "WTG!" as war3map.wct, the rest as war3map.wtg.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "MapArchive.h"
#include "ReaderAnswer.h"
#include "ReaderChild.h"
#include "ScriptChoice.h"
#include "StormReader.h"
#include "TriggerSources.h"

using namespace torvane;

namespace {

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

bool SameSources(const std::optional<TTriggerSources>& A, const std::optional<TTriggerSources>& B) {
  if (!A || !B) return !A && !B;
  if (A->Note != B->Note || A->Sources.size() != B->Sources.size()) return false;
  for (size_t I = 0; I < A->Sources.size(); ++I)
    if (A->Sources[I].Name != B->Sources[I].Name || A->Sources[I].Text != B->Sources[I].Text) return false;
  return true;
}

bool SameAnswer(const TReaderAnswer& A, const TReaderAnswer& B) {
  if (A.Opened != B.Opened || A.Reason != B.Reason || A.Entries.size() != B.Entries.size()) return false;
  for (size_t I = 0; I < A.Entries.size(); ++I)
    if (A.Entries[I].Status != B.Entries[I].Status || A.Entries[I].Text != B.Entries[I].Text) return false;
  return SameSources(A.Triggers, B.Triggers);
}

// What any program out of a war3map.wct of WctSize bytes must be: texts
// with names of their own, or a note that says why there are none.
void CheckSources(const TTriggerSources& Sources, size_t WctSize) {
  if (Sources.Sources.empty() && Sources.Note.empty()) Fail("no triggers' sources and no note");
  std::set<std::string> Names;
  size_t Texts = 0;
  for (const TTriggerSource& Source : Sources.Sources) {
    if (Source.Name.empty() || !Names.insert(Source.Name).second) Fail("a trigger's name empty or taken twice");
    if (Source.Text.empty()) Fail("a trigger's source without text");
    Texts += Source.Text.size();
  }
  if (Texts > WctSize) Fail("more text than war3map.wct holds");
}

void CheckTriggerFiles(std::string_view Input) {
  const size_t List = std::min(Input.find("WTG!"), Input.size());
  const TArchiveEntry Wct{esFound, std::string(Input.substr(0, List))};
  const TArchiveEntry Wtg{List < Input.size() ? esFound : esMissing, std::string(Input.substr(List))};
  CheckSources(ReadTriggerSources(Wct, Wtg, 1 << 24), Wct.Text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  CheckTriggerFiles({reinterpret_cast<const char*>(Data), Size});

  int File = memfd_create("fuzz-archive", MFD_CLOEXEC);
  if (File < 0 || write(File, Data, Size) != ssize_t(Size)) Fail("cannot write the archive");
  const TMapParts Parts{.Standard = true, .Triggers = true};
  const TReaderQuestion Question = MapReaderQuestion(Parts);
  std::string Bytes;
  TAnswerWriter Writer([&](std::string_view Piece) {
    Bytes += Piece;
    return true;
  });
  constexpr uint64_t MaxSize = 1 << 24;
  ReadArchiveEntries(("/proc/self/fd/" + std::to_string(File)).c_str(), Question, MaxSize, Writer);
  close(File);

  TReaderAnswer Answer, Back;
  if (!DecodeAnswer(Bytes, Question, Answer, MaxSize)) Fail("the reader's answer does not decode");
  if (Answer.Opened && (Answer.Entries.size() != Question.Names.size() || !Answer.Triggers))
    Fail("an entry for each name, and the triggers' sources");
  if (!DecodeAnswer(EncodeAnswer(Answer), Question, Back, MaxSize) || !SameAnswer(Answer, Back))
    Fail("the answer does not survive its encoding");
  if (Answer.Triggers) CheckSources(*Answer.Triggers, MaxSize);

  TMapArchive Map;
  std::string Reason;
  if (MapFromAnswer(Back, Parts, MaxSize, Map, Reason)) {
    if (!Reason.empty()) Fail("a reason for a map that was read");
    if (Map.Script.Name != RootScriptName && Map.Script.Name != ScriptsScriptName)
      Fail("a script from elsewhere");
    for (const TMapFile& Trigger : Map.Triggers)
      if (Trigger.Name.rfind("war3map.wct:", 0) != 0) Fail("a trigger from elsewhere");
  } else if (Reason.empty()) {
    Fail("no reason for a map that was not read");
  }
  return 0;
}
