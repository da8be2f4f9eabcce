#include "MapArchive.h"

#include <cstring>
#include <vector>

#include "Platform.h"
#include "ReaderChild.h"
#include "ScriptChoice.h"
#include "TriggerSources.h"

namespace torvane {

namespace {

std::string ReaderPath;
int ReaderSeconds = 60;

#if TORVANE_MAP_READER
std::string DefaultReaderPath() {
  const std::string Self = ProgramPath();
  const std::string Name = std::string("torvane-map-reader") + ProgramSuffix;
  if (Self.empty()) return Name;
  return Utf8FromPath(PathFromUtf8(Self).parent_path() / PathFromUtf8(Name));
}
#endif

// The map's script out of the two places it may be, the decoy rule applied.
bool TakeScript(TArchiveEntry& Root, TArchiveEntry& Scripts, uint64_t MaxSize, TMapFile& Script,
                std::string& Reason) {
  const std::string* RootText = Root.Status == esFound ? &Root.Text : nullptr;
  const std::string* ScriptsText = Scripts.Status == esFound ? &Scripts.Text : nullptr;
  // A script that cannot be read wins over a decoy that can.
  const TArchiveEntry* Failed = Root.Status == esFailed || Root.Status == esTooLarge ? &Root
                              : Scripts.Status == esFailed || Scripts.Status == esTooLarge
                                  ? &Scripts
                                  : nullptr;
  const std::string* Chosen = RootText || ScriptsText ? ChooseScript(RootText, ScriptsText) : nullptr;
  if (Failed && (!Chosen || !DeclaresAnything(*Chosen))) {
    Reason = UnreadableEntry(Failed == &Root ? RootScriptName : ScriptsScriptName, *Failed, MaxSize);
    return false;
  }
  if (!Chosen) {
    Reason = "no war3map.j inside";
    return false;
  }
  TArchiveEntry& Taken = Chosen == RootText ? Root : Scripts;
  Script.Name = &Taken == &Root ? RootScriptName : ScriptsScriptName;
  Script.Text = std::move(Taken.Text);
  return true;
}

bool TakeStandard(TArchiveEntry& Entry, const char* Name, uint64_t MaxSize,
                  std::optional<TMapFile>& File, std::string& Reason) {
  if (Entry.Status == esMissing) return true;
  if (Entry.Status != esFound) {
    Reason = UnreadableEntry(Name, Entry, MaxSize);
    return false;
  }
  File = TMapFile{Name, std::move(Entry.Text)};
  return true;
}

}  // namespace

bool IsMapArchive(const char* Start, size_t Size) {
  return Size >= 4 && (std::memcmp(Start, "MPQ\x1A", 4) == 0 || std::memcmp(Start, "MPQ\x1B", 4) == 0 ||
                       std::memcmp(Start, "HM3W", 4) == 0);
}

bool HasMapExtension(std::string_view Name) {
  if (Name.size() < 4) return false;
  std::string_view End = Name.substr(Name.size() - 4);
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
  return End[0] == '.' && Lower(End[1]) == 'w' && End[2] == '3' &&
         (Lower(End[3]) == 'x' || Lower(End[3]) == 'm');
}

TReaderQuestion MapReaderQuestion(TMapParts Parts) {
  TReaderQuestion Question{{RootScriptName, ScriptsScriptName}, Parts.Triggers};
  if (Parts.Standard) {
    Question.Names.push_back(MapCommonName);
    Question.Names.push_back(MapBlizzardName);
  }
  return Question;
}

bool MapFromAnswer(TReaderAnswer& Answer, TMapParts Parts, uint64_t MaxSize, TMapArchive& Map,
                   std::string& Reason) {
  if (!Answer.Opened) {
    Reason = "damaged map archive (" + Answer.Reason + ")";
    return false;
  }
  if (!TakeScript(Answer.Entries[0], Answer.Entries[1], MaxSize, Map.Script, Reason)) return false;
  if (Parts.Standard &&
      !(TakeStandard(Answer.Entries[2], MapCommonName, MaxSize, Map.Common, Reason) &&
        TakeStandard(Answer.Entries[3], MapBlizzardName, MaxSize, Map.Blizzard, Reason)))
    return false;
  if (Parts.Triggers && Answer.Triggers) {
    for (TTriggerSource& Source : Answer.Triggers->Sources)
      Map.Triggers.push_back({std::string(TriggerTextsName) + ":" + Source.Name, std::move(Source.Text)});
    Map.TriggersNote = std::move(Answer.Triggers->Note);
  }
  return true;
}

void SetMapReaderPath(const std::string& Path) { ReaderPath = Path; }

void SetMapReaderSeconds(int Seconds) { ReaderSeconds = Seconds; }

bool ReadMapArchive(const char* Bytes, size_t Size, TMapParts Parts, uint64_t MaxSize,
                    TMapArchive& Map, std::string& Reason) {
  Map = {};
  if (!IsMapArchive(Bytes, Size)) {
    Reason = "not a map archive";
    return false;
  }
#if TORVANE_MAP_READER
  // Made once, whichever thread reads the first archive.
  static const std::string Beside = DefaultReaderPath();
  const std::string& Reader = ReaderPath.empty() ? Beside : ReaderPath;
  TReaderAnswer Answer;
  if (RunMapReader(Reader, ReaderSeconds, Bytes, Size, MapReaderQuestion(Parts), MaxSize, Answer, Reason))
    return MapFromAnswer(Answer, Parts, MaxSize, Map, Reason);
  if (!Parts.Triggers) return false;
  // StormLib may fail on the triggers' files alone: the map without them,
  // and the note says why.
  const std::string TriggersReason = Reason;
  TMapParts Without = Parts;
  Without.Triggers = false;
  if (!RunMapReader(Reader, ReaderSeconds, Bytes, Size, MapReaderQuestion(Without), MaxSize, Answer,
                    Reason) ||
      !MapFromAnswer(Answer, Without, MaxSize, Map, Reason))
    return false;
  Map.TriggersNote = std::string(TriggerTextsName) + " cannot be read: " + TriggersReason;
  return true;
#else
  (void)Parts;
  (void)MaxSize;
  Reason = "this build cannot read map archives (it was made without StormLib)";
  return false;
#endif
}

}  // namespace torvane
