#include "Project.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "Glob.h"
#include "JsonReader.h"
#include "LineTable.h"
#include "Platform.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

// A project file is a few lines; a larger file is not one.
constexpr uint64_t MostProjectSize = 1 << 20;

#ifdef _WIN32
constexpr bool CaseBlind = true;
#else
constexpr bool CaseBlind = false;
#endif

std::string ReasonOf(const std::error_code& Error) {
#ifdef _WIN32
  if (Error.category() != std::generic_category()) return ErrorText(ErrnoOfSystemError(unsigned(Error.value())));
#endif
  return ErrorText(Error.value());
}

// A path written in the project file, with backslashes as separators on
// every system.
fs::path WrittenPath(std::string_view Written) {
  std::string Path(Written);
  std::replace(Path.begin(), Path.end(), '\\', '/');
  return PathFromUtf8(Path);
}

std::string SystemForm(fs::path Path) { return Utf8FromPath(Path.lexically_normal().make_preferred()); }

// Path in UTF-8 with '/' between its names.
std::string GenericForm(const fs::path& Path) { return Utf8FromPath(Path.generic_string<fs::path::value_type>()); }

// The root joined with a path written relative to it.
std::string Joined(const std::string& Root, std::string_view Written) {
  return SystemForm(PathFromUtf8(Root) / WrittenPath(Written));
}

bool IsAbsolutePattern(std::string_view Pattern) {
  const fs::path Path = WrittenPath(Pattern);
  return Path.is_absolute() || Path.has_root_directory();
}

// The form two spellings of one file share: the path with its links
// resolved, in any case where the system's names are.
std::string SameFileKey(const fs::path& Path) {
  std::error_code Error;
  fs::path Resolved = fs::weakly_canonical(Path, Error);
  if (Error) Resolved = fs::absolute(Path, Error).lexically_normal();
  std::string Key = GenericForm(Resolved);
  if (CaseBlind)
    for (char& C : Key)
      if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Key;
}

// Joins a key (names separated by '/') and a name.
std::string JoinKey(const std::string& Key, const std::string& Name) {
  if (Key.empty()) return Name;
  return Key.back() == '/' ? Key + Name : Key + "/" + Name;
}

struct TRule {
  TGlob Glob;
  std::string Pattern;  // as written, without its '!'
  bool Absolute;        // the glob's names are an absolute path's
  bool Climbs;          // written relative, with "..": made absolute, reported relative
};

bool HasParentName(std::string_view Pattern) {
  for (std::string_view Name : PathNames(Pattern))
    if (Name == "..") return true;
  return false;
}

// A file's keys for the rules: relative to the root and absolute, with '/'.
struct TFileKeys {
  std::string Relative, Absolute;
};

// The project's patterns, read for a search or for one file.
class TRules {
 public:
  explicit TRules(const TProject& Project) : FProject(Project) {
    std::error_code Error;
    FAbsoluteRoot = fs::absolute(PathFromUtf8(Project.Root.empty() ? "." : Project.Root), Error).lexically_normal();
    for (const std::string& Pattern : Project.Files) {
      const bool Exclude = !Pattern.empty() && Pattern[0] == '!';
      const std::string Written = Exclude ? Pattern.substr(1) : Pattern;
      const bool Absolute = IsAbsolutePattern(Written), Climbs = !Absolute && HasParentName(Written);
      // A pattern that leaves the root matches absolute paths, so that a
      // file has one key for it however it was reached.
      const std::string Matched =
          Climbs ? GenericForm((FAbsoluteRoot / WrittenPath(Written)).lexically_normal()) : Written;
      (Exclude ? Excludes : Includes).push_back({TGlob(Matched, CaseBlind), Written, Absolute || Climbs, Climbs});
    }
    Default = Includes.empty();
    if (Default) Includes.push_back({TGlob("**", CaseBlind), "**", false, false});
    for (const std::string& File : Project.StandardFiles) Standard.insert(SameFileKey(PathFromUtf8(File)));
  }

  // Where the file a rule's key names is.
  fs::path PathOf(const TRule& Rule, const std::string& Key) const {
    if (Rule.Absolute) return PathFromUtf8(Key.find('/') == std::string::npos ? Key + "/" : Key);
    if (FProject.Root.empty()) return PathFromUtf8(Key.empty() ? "." : Key);
    return PathFromUtf8(FProject.Root) / PathFromUtf8(Key);
  }
  // How the report names it.
  std::string ReportedPath(const TRule& Rule, const std::string& Key) const {
    if (Rule.Climbs)
      return Joined(FProject.Root, GenericForm(PathFromUtf8(Key).lexically_relative(FAbsoluteRoot)));
    return Rule.Absolute ? SystemForm(PathFromUtf8(Key)) : Joined(FProject.Root, Key);
  }

  TFileKeys KeysOf(const fs::path& Path) const {
    std::error_code Error;
    const fs::path Absolute = fs::absolute(Path, Error).lexically_normal();
    return {GenericForm(Absolute.lexically_relative(FAbsoluteRoot)), GenericForm(Absolute)};
  }
  const std::string& KeyFor(const TRule& Rule, const TFileKeys& Keys) const {
    return Rule.Absolute ? Keys.Absolute : Keys.Relative;
  }

  // Whether Include takes the file of its key Key: a script it matches or
  // that lies in a folder it matches, or the file it names without a
  // wildcard, whatever its name.
  bool Takes(const TRule& Include, const std::string& Key) const {
    if (Include.Glob.Matches(Key)) return (Include.Glob.Literal() && !Default) || IsScriptName(Key);
    return !Default && IsScriptName(Key) && Include.Glob.InMatchingFolder(Key);
  }
  bool Excluded(const TFileKeys& Keys) const {
    for (const TRule& Exclude : Excludes) {
      const std::string& Key = KeyFor(Exclude, Keys);
      if (Exclude.Glob.Matches(Key) || Exclude.Glob.InMatchingFolder(Key)) return true;
    }
    return false;
  }

  const TProject& FProject;
  fs::path FAbsoluteRoot;
  std::vector<TRule> Includes, Excludes;
  bool Default = false;
  std::unordered_set<std::string> Standard;  // SameFileKey of each
};

// One search for the files of the project.
class TSearch {
 public:
  TSearch(const TRules& Rules, TProjectFiles& Found) : FRules(Rules), FFound(Found) {}

  void Run() {
    std::unordered_set<std::string> Taken = FRules.Standard;
    for (const TRule& Include : FRules.Includes) {
      FMatches.clear();
      Start(Include);
      if (FMatches.empty() && !FRules.Default)
        Note(FRules.FProject.File, "'" + Include.Pattern + "' in 'files' matches no file");
      for (const std::string& Key : FMatches) {
        const fs::path Path = FRules.PathOf(Include, Key);
        if (FRules.Excluded(FRules.KeysOf(Path)) || !Taken.insert(SameFileKey(Path)).second) continue;
        FFound.Files.push_back(FRules.ReportedPath(Include, Key));
      }
    }
  }

 private:
  void Note(const std::string& Path, const std::string& Message) {
    for (const TProjectNote& Known : FFound.Notes)
      if (Known.Path == Path && Known.Message == Message) return;
    FFound.Notes.push_back({Path, Message});
  }

  void Start(const TRule& Include) {
    FInclude = &Include;
    const std::string& Base = Include.Glob.Base();
    const fs::path Path = FRules.PathOf(Include, Base);
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    if (fs::is_regular_file(Status) && FRules.Takes(Include, Base)) {
      FMatches.push_back(Base);
    } else if (fs::is_directory(Status)) {
      Folder(Path, Base, 0);
    }
  }

  // The folder at Path, whose key is Key, Depth folders below the start.
  void Folder(const fs::path& Path, const std::string& Key, int Depth) {
    const std::string Shown = FRules.ReportedPath(*FInclude, Key);
    std::error_code Error;
    const fs::path Canonical = fs::canonical(Path, Error);
    if (!Error && std::find(FChain.begin(), FChain.end(), Canonical) != FChain.end()) {
      Note(Shown, "a symbolic link to a folder that holds it: not followed");
      return;
    }
    if (Depth > MostFolderDepth) {
      Note(Shown, "more than " + std::to_string(MostFolderDepth) + " folders deep: not searched");
      return;
    }
    struct TEntry {
      std::string Name;
      bool Folder;
    };
    std::vector<TEntry> Entries;
    fs::directory_iterator Each(Path, Error);
    for (; !Error && Each != fs::directory_iterator(); Each.increment(Error)) {
      std::error_code Ignored;
      // Links are followed: a link to a file is the file, a broken one nothing.
      if (Each->is_directory(Ignored))
        Entries.push_back({Utf8FromPath(Each->path().filename()), true});
      else if (Each->is_regular_file(Ignored))
        Entries.push_back({Utf8FromPath(Each->path().filename()), false});
    }
    if (Error) Note(Shown, "cannot be read: " + ReasonOf(Error));
    std::sort(Entries.begin(), Entries.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
    FChain.push_back(Canonical);
    for (const TEntry& Entry : Entries) {
      const std::string Inner = JoinKey(Key, Entry.Name);
      if (!Entry.Folder) {
        if (FRules.Takes(*FInclude, Inner)) FMatches.push_back(Inner);
      } else if (FInclude->Glob.CouldMatchBelow(Inner)) {
        Folder(Path / PathFromUtf8(Entry.Name), Inner, Depth + 1);
      }
    }
    FChain.pop_back();
  }

  const TRules& FRules;
  TProjectFiles& FFound;
  const TRule* FInclude = nullptr;
  std::vector<std::string> FMatches;  // the keys of the pattern searched
  std::vector<fs::path> FChain;       // the folders searched, outermost first, resolved
};

// How a value is named in a message: a string by its text.
std::string Described(const TJsonValue& Value) {
  if (Value.Kind == TJsonValue::String) return "\"" + Value.Text + "\"";
  return Value.KindName();
}

class TProjectReader {
 public:
  TProjectReader(const std::string& File, std::string_view Text, TProject& Project, TProjectError& Error)
      : FFile(File), FText(Text), FProject(Project), FError(Error) {}

  bool Read() {
    FProject = TProject();
    FProject.File = FFile;
    FProject.Root = Utf8FromPath(PathFromUtf8(FFile).parent_path());
    TJsonValue Value;
    TJsonError Wrong;
    if (!ReadJson(FText, Value, Wrong)) return Fail(Wrong.Offset, Wrong.Message);
    if (Value.Kind != TJsonValue::Object)
      return Fail(Value.Offset, "Expected an object of settings, but found " + Described(Value));
    std::vector<std::string_view> Seen;
    for (const TJsonMember& Member : Value.Members) {
      if (std::find(Seen.begin(), Seen.end(), Member.Name) != Seen.end())
        return Fail(Member.Offset, "'" + Member.Name + "' is given twice");
      Seen.push_back(Member.Name);
      if (!Field(Member)) return false;
    }
    return true;
  }

 private:
  bool Fail(size_t Offset, std::string Message) {
    const TLineTable Lines(FText);
    TColumnCursor Cursor;
    const TLineColumn At = Lines.At(FText, Offset, TUtf8Characters{FText}, TInsideCharacter::Start, Cursor);
    FError = {FFile, At.Line + 1, At.Column + 1, Offset, std::move(Message)};
    return false;
  }

  bool Field(const TJsonMember& Member) {
    const TJsonValue& Value = Member.Value;
    if (Member.Name == "dialect") {
      if (Value.Kind == TJsonValue::String && ParseDialect(Value.Text, FProject.Dialect)) return true;
      return Fail(Value.Offset, "Expected \"auto\", \"jass\" or \"vjass\" for 'dialect', but found " + Described(Value));
    }
    std::vector<std::string> Written;
    if (Member.Name == "standardFiles" || Member.Name == "importPaths") {
      if (!Strings(Member, "a path", Written)) return false;
      auto& Paths = Member.Name == "standardFiles" ? FProject.StandardFiles : FProject.ImportPaths;
      for (const std::string& Path : Written) Paths.push_back(Joined(FProject.Root, Path));
      return true;
    }
    if (Member.Name == "files") return Strings(Member, "a pattern", FProject.Files);
    if (Member.Name == "$schema") return true;
    return Fail(Member.Offset, "Unknown field '" + Member.Name +
                                   "': the fields are dialect, standardFiles, files and importPaths");
  }

  // The strings of Member's array, each a Kind ("a path", "a pattern").
  bool Strings(const TJsonMember& Member, const std::string& Kind, std::vector<std::string>& Into) {
    const TJsonValue& Value = Member.Value;
    if (Value.Kind != TJsonValue::Array)
      return Fail(Value.Offset, "Expected an array of strings for '" + Member.Name + "', but found " + Described(Value));
    for (const TJsonValue& Item : Value.Items) {
      if (Item.Kind != TJsonValue::String)
        return Fail(Item.Offset, "Expected " + Kind + " in '" + Member.Name + "', but found " + Described(Item));
      const bool Empty = Item.Text.empty() || (Kind == "a pattern" && Item.Text == "!");
      if (Empty || Item.Text.find('\0') != std::string::npos)
        return Fail(Item.Offset, "Expected " + Kind + " in '" + Member.Name + "', but found " + Described(Item));
      Into.push_back(Item.Text);
    }
    return true;
  }

  const std::string& FFile;
  std::string_view FText;
  TProject& FProject;
  TProjectError& FError;
};

}  // namespace

std::string TProjectError::ToString() const {
  if (!Line) return File + ": " + Message;
  return File + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Message;
}

bool ParseProject(const std::string& File, std::string_view Text, TProject& Project, TProjectError& Error) {
  return TProjectReader(File, Text, Project, Error).Read();
}

bool ReadProject(const std::string& File, TProject& Project, TProjectError& Error) {
  Error = {File, 0, 0, 0, {}};
  const int Fd = OpenForReading(File);
  if (Fd < 0) {
    Error.Message = ErrorText(errno);
    return false;
  }
  std::string Text;
  char Buffer[65536];
  long long Read;
  while ((Read = ReadSome(Fd, Buffer, sizeof Buffer)) > 0 && Text.size() <= MostProjectSize)
    Text.append(Buffer, size_t(Read));
  const int ReadError = Read < 0 ? errno : 0;
  CloseFile(Fd);
  if (ReadError) {
    Error.Message = ErrorText(ReadError);
    return false;
  }
  if (Text.size() > MostProjectSize) {
    Error.Message = "larger than " + std::to_string(MostProjectSize) + " bytes: not a project file";
    return false;
  }
  return ParseProject(File, Text, Project, Error);
}

TProject DefaultProject(const std::string& Root) {
  TProject Project;
  Project.Root = Root;
  return Project;
}

TProjectFiles ProjectFiles(const TProject& Project) {
  TProjectFiles Found;
  const TRules Rules(Project);
  TSearch(Rules, Found).Run();
  return Found;
}

bool IsProjectFile(const TProject& Project, const std::string& Path) {
  const TRules Rules(Project);
  const fs::path File = PathFromUtf8(Path);
  if (Rules.Standard.count(SameFileKey(File))) return false;
  const TFileKeys Keys = Rules.KeysOf(File);
  if (Rules.Excluded(Keys)) return false;
  for (const TRule& Include : Rules.Includes) {
    const std::string& Key = Rules.KeyFor(Include, Keys);
    const size_t Folders = PathNames(Key).size() - 1, Base = PathNames(Include.Glob.Base()).size();
    if (Rules.Takes(Include, Key) && Folders <= Base + MostFolderDepth) return true;
  }
  return false;
}

}  // namespace torvane
