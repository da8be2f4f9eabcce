#include "TriggerSources.h"

#include <map>
#include <set>

#include "ByteCursor.h"
#include "TriggerList.h"

namespace torvane {

namespace {

// A text after its size, which counts the NUL that ends it.
bool ReadText(TByteCursor& At, std::string_view& Text) {
  int32_t Size;
  if (!At.Int(Size) || Size < 0 || !At.Bytes(size_t(Size), Text)) return false;
  if (!Text.empty() && Text.back() == '\0') Text.remove_suffix(1);
  return true;
}

// Names made distinct: a name taken before gets " (2)", " (3)", ...
class TDistinctNames {
 public:
  std::string Take(const std::string& Name) {
    std::string Distinct = Name;
    size_t& Next = FNext.try_emplace(Name, 2).first->second;
    while (!FTaken.insert(Distinct).second) Distinct = Name + " (" + std::to_string(Next++) + ")";
    return Distinct;
  }

 private:
  std::set<std::string> FTaken;
  std::map<std::string, size_t> FNext;
};

std::string NamedByPlace(size_t Count) {
  return std::to_string(Count) + (Count == 1 ? " trigger is named by its place" : " triggers are named by their place");
}

}  // namespace

bool ReadTriggerTexts(std::string_view Bytes, TTriggerTexts& Texts, std::string& Problem) {
  Texts = {};
  auto Damaged = [&](const std::string& Where) {
    Problem = "war3map.wct is damaged (" + Where + ")";
    return false;
  };
  TByteCursor At(Bytes);
  int32_t Version, Count;
  if (!At.Int(Version)) return Damaged("it ends in its header");
  if (Version != 0 && Version != 1) {
    Problem = "war3map.wct has format version " + std::to_string(uint32_t(Version)) + ", not 0 or 1";
    return false;
  }
  std::string_view Comment;
  if (Version == 1 && (!At.String(Comment) || !ReadText(At, Texts.Script)))
    return Damaged("in its custom script");
  // Each trigger's text takes at least its size.
  if (!At.Int(Count) || Count < 0 || uint64_t(Count) * 4 > At.Left())
    return Damaged("in its count of triggers");
  for (int32_t I = 0; I < Count; ++I)
    if (!ReadText(At, Texts.Triggers.emplace_back()))
      return Damaged("in the text of trigger " + std::to_string(I + 1));
  return true;
}

TTriggerSources ReadTriggerSources(const TArchiveEntry& Texts, const TArchiveEntry& List,
                                   uint64_t MaxSize) {
  TTriggerSources Sources;
  if (Texts.Status == esMissing) {
    Sources.Note = std::string("no ") + TriggerTextsName + " inside";
    return Sources;
  }
  if (Texts.Status != esFound) {
    Sources.Note = UnreadableEntry(TriggerTextsName, Texts, MaxSize);
    return Sources;
  }
  TTriggerTexts Read;
  if (!ReadTriggerTexts(Texts.Text, Read, Sources.Note)) return Sources;

  TTriggerList Listed;
  if (List.Status == esFound) {
    Listed = ReadTriggerList(List.Text, Read.Triggers);
  } else {
    Listed.Problem = List.Status == esMissing ? std::string("no ") + TriggerListName + " inside"
                                              : UnreadableEntry(TriggerListName, List, MaxSize);
  }

  TDistinctNames Names;
  if (!Read.Script.empty()) Sources.Sources.push_back({Names.Take(CustomScriptName), std::string(Read.Script)});
  size_t ByPlace = 0, Disabled = 0;
  const TListedTrigger Unknown;
  for (size_t I = 0; I < Read.Triggers.size(); ++I) {
    if (Read.Triggers[I].empty()) continue;
    const TListedTrigger& Trigger = I < Listed.Triggers.size() ? Listed.Triggers[I] : Unknown;
    // The editor leaves a disabled trigger out of the map's script, and
    // makes one of blocks from its blocks, whatever text it keeps.
    if (Trigger.Known && !(Trigger.Enabled && Trigger.CustomText)) {
      Disabled += Trigger.CustomText;
      continue;
    }
    ByPlace += !Trigger.Known;
    const std::string Name =
        Trigger.Known && !Trigger.Name.empty() ? Trigger.Name : "trigger " + std::to_string(I + 1);
    Sources.Sources.push_back({Names.Take(Name), std::string(Read.Triggers[I])});
  }
  if (Sources.Sources.empty())
    Sources.Note = std::string(TriggerTextsName) + " holds no custom text" +
                   (Disabled ? " of an enabled trigger" : "");
  else if (ByPlace)
    Sources.Note = NamedByPlace(ByPlace) + " in the list and taken whether enabled or not (" +
                   Listed.Problem + ")";
  return Sources;
}

}  // namespace torvane
