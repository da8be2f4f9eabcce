#include "Glob.h"

#include "ScriptText.h"

namespace torvane {

namespace {

bool IsWildcard(std::string_view Name) { return Name.find_first_of("*?") != std::string_view::npos; }

char Folded(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// The bytes of the character at Name[I]: a UTF-8 sequence, or one byte.
size_t CharacterBytes(std::string_view Name, size_t I) {
  if (static_cast<unsigned char>(Name[I]) < 0x80) return 1;
  const size_t Length = Utf8SequenceLength(Name, I);
  return Length ? Length : 1;
}

}  // namespace

std::vector<std::string_view> PathNames(std::string_view Path) {
  std::vector<std::string_view> Names;
  size_t Start = 0;
  for (size_t I = 0; I <= Path.size(); ++I) {
    if (I < Path.size() && Path[I] != '/' && Path[I] != '\\') continue;
    const std::string_view Name = Path.substr(Start, I - Start);
    if ((Name.empty() && Start == 0 && I < Path.size()) || (!Name.empty() && Name != ".")) Names.push_back(Name);
    Start = I + 1;
  }
  return Names;
}

TGlob::TGlob(std::string_view Pattern, bool IgnoreCase) : FIgnoreCase(IgnoreCase) {
  for (std::string_view Name : PathNames(Pattern)) {
    // "**" twice in a row is "**" once.
    if (Name == "**" && !FNames.empty() && FNames.back() == "**") continue;
    FNames.emplace_back(Name);
  }
  FFolderRule = FNames.empty() || FNames.back() != "**";
  for (const std::string& Name : FNames) {
    if (IsWildcard(Name)) {
      FLiteral = false;
      break;
    }
    FBase += FBase.empty() && &Name == &FNames.front() ? "" : "/";
    FBase += Name;
  }
  if (FBase.empty() && !FNames.empty() && FNames.front().empty()) FBase.assign(1, '/');
}

bool TGlob::NameMatches(std::string_view Pattern, std::string_view Name) const {
  if (!Name.empty() && Name[0] == '.' && (Pattern.empty() || Pattern[0] != '.')) return false;
  size_t P = 0, N = 0;
  size_t StarP = std::string_view::npos, StarN = 0;
  while (N < Name.size()) {
    if (P < Pattern.size() && Pattern[P] == '*') {
      StarP = P++;
      StarN = N;
    } else if (P < Pattern.size() && Pattern[P] == '?') {
      ++P;
      N += CharacterBytes(Name, N);
    } else if (P < Pattern.size() &&
               (FIgnoreCase ? Folded(Pattern[P]) == Folded(Name[N]) : Pattern[P] == Name[N])) {
      ++P;
      ++N;
    } else if (StarP != std::string_view::npos) {
      // The last '*' takes one more character.
      P = StarP + 1;
      StarN += CharacterBytes(Name, StarN);
      N = StarN;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == '*') ++P;
  return P == Pattern.size();
}

// Whether the pattern's names from I match Names from J on; Below: or a
// folder of them.
bool TGlob::Match(size_t I, const TNames& Names, size_t J, bool Below) const {
  if (I == FNames.size()) return J == Names.size() || (Below && FFolderRule && J > 0);
  if (FNames[I] == "**") {
    if (Match(I + 1, Names, J, Below)) return true;
    return J < Names.size() && NameMatches("*", Names[J]) && Match(I, Names, J + 1, Below);
  }
  return J < Names.size() && NameMatches(FNames[I], Names[J]) && Match(I + 1, Names, J + 1, Below);
}

// Whether the pattern's names before I matched the folder's before J and
// a path below the folder can match what is left.
bool TGlob::Prefix(size_t I, const TNames& Folder, size_t J) const {
  if (J == Folder.size()) return I < FNames.size() || FFolderRule;
  if (I == FNames.size()) return FFolderRule && J > 0;
  if (FNames[I] == "**")
    return Prefix(I + 1, Folder, J) || (NameMatches("*", Folder[J]) && Prefix(I, Folder, J + 1));
  return NameMatches(FNames[I], Folder[J]) && Prefix(I + 1, Folder, J + 1);
}

bool TGlob::Matches(std::string_view Path) const { return Match(0, PathNames(Path), 0, false); }

bool TGlob::InMatchingFolder(std::string_view Path) const {
  const TNames Names = PathNames(Path);
  return !Match(0, Names, 0, false) && Match(0, Names, 0, true);
}

bool TGlob::CouldMatchBelow(std::string_view Folder) const { return Prefix(0, PathNames(Folder), 0); }

}  // namespace torvane
