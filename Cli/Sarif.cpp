#include "Sarif.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "ChildMessage.h"
#include "Platform.h"

namespace torvane::cli {

namespace {

namespace fs = std::filesystem;

// The line table keeps a line start about every KiB of text: its memory does
// not grow with the number of lines, and an offset is found by reading on
// from at most about a KiB before its own line.
constexpr size_t LineMarkSpacing = 1024;

const char* const ShortDescriptions[] = {
    "Invalid characters",
    "Identifier beginning with a numeral",
    "Expected token",
    "Unexpected token",
    "Child document has errors",
    "Name declared twice",
    "Name of the wrong kind",
    "Undeclared identifier",
    "Constant without a value",
    "Unexpected identifier",
    "Wrong number of arguments",
    "Return that does not match the function",
    "Comparison with a single equals sign",
    "exitwhen outside a loop",
    "Invalid real number",
    "Invalid hexadecimal number",
    "Invalid octal number",
    "Unterminated raw id",
    "Raw id of the wrong length",
    "Unterminated string",
    "Invalid escape in a string",
    "Local declaration after statements",
    "Arithmetic on a type without it",
    "Type cannot be converted",
    "Logic operation on a non-boolean",
    "Variable used in its own declaration",
    "Uninitialised variable",
    "Variable that is not constant",
    "User function in a global's value",
    "Array variable with an initial value",
    "Function that is not constant in a constant function",
    "Assignment to a constant",
    "Assignment to a variable in a constant function",
    "Variable is not an array",
    "Array used without an index",
    "Array of code",
    "Constant local variable",
    "Function with parameters passed as code",
    "Recursive call in a local declaration",
    "Function call without a parameter list",
    "Nesting too deep",
    "Local or parameter hiding a type or a global",
    "Native declared after a function",
    "Call with too many arguments",
    "Function that can end without a return",
    "Null returned as an integer or code",
    "Return bug",
    "Native passed as code",
    "Array index that is not an integer",
    "Global read before it is set",
    "Native that fails in globals",
    "String literal too long",
    "Lone '.'",
    "Zinc code not checked",
    "Malformed directive",
    "Block without its end",
    "Undefined text macro",
    "Text macro run with the wrong number of arguments",
    "Imported file not found",
    "Required library missing",
    "Libraries requiring each other",
    "Library inside a library or scope",
    "Function used before its place in the program",
    "Private name used outside its scope",
    "Initializer that is not a function taking nothing",
    "Scope modifier outside a scope",
    "Unterminated delimited comment",
    "Member that the struct does not have",
    "Instance member through the type, or static member through an instance",
    "Readonly member set outside its struct",
    "Member of a type without members",
    "this, thistype or super outside a struct or method",
    "Undefined module",
    "No such operator",
    "One struct taken for another",
    "Static member through an instance",
    "Call of a trigger's missing initializer",
    "Method of an interface missing or not matching",
    "Function that does not fit a function interface or a hooked native",
};
static_assert(std::size(ShortDescriptions) == ErrorTypeCount, "every kind of diagnostic has its short description");

void AppendField(std::string& Out, const char* Name, int64_t Value) {
  Out += ", \"";
  Out += Name;
  Out += "\": ";
  Out += std::to_string(Value);
}

std::string EscapeUri(const std::string& Path) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (char C : Path) {
    auto Byte = static_cast<unsigned char>(C);
    if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') ||
        (Byte >= '0' && Byte <= '9') || C == '-' || C == '.' || C == '_' || C == '~' ||
        C == '/') {
      Out += C;
    } else {
      Out += '%';
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    }
  }
  return Out;
}

// A path with forward slashes, in UTF-8.
std::string Generic(const fs::path& Path) {
  return Utf8FromPath(Path.generic_string<fs::path::value_type>());
}

// "file:///" and the absolute path, a drive letter's colon left as it is.
std::string FileUri(const std::string& Generic) {
  if (Generic.size() >= 2 && Generic[1] == ':')
    return "file:///" + Generic.substr(0, 2) + EscapeUri(Generic.substr(2));
  return "file://" + EscapeUri(Generic);
}

}  // namespace

std::string ArtifactUri(const std::string& Path, const std::string& WorkingDirectory,
                        bool& Relative) {
  fs::path P = PathFromUtf8(Path).lexically_normal();
  // On Windows a path from the root of the current drive is absolute too.
  if (P.has_root_directory() && !P.is_absolute()) {
    std::error_code Error;
    fs::path Full = fs::absolute(P, Error);
    if (!Error) P = Full;
  }
  if (P.is_absolute() && !WorkingDirectory.empty()) {
    fs::path Inside = P.lexically_relative(PathFromUtf8(WorkingDirectory).lexically_normal());
    if (!Inside.empty() && *Inside.begin() != "..") P = Inside;
  }
  Relative = P.is_relative();
  return Relative ? EscapeUri(Generic(P)) : FileUri(Generic(P));
}

TSarifWriter::TSarifWriter(TSink& Sink, std::string Version, std::string WorkingDirectory)
    : TReportWriter(Sink), FVersion(std::move(Version)), FWorkingDirectory(std::move(WorkingDirectory)) {
  std::fill(std::begin(FRuleIndex), std::end(FRuleIndex), -1);
}

void TSarifWriter::BeginReport() {
  FSink.Write(
      "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\", "
      "\"runs\": [{\"columnKind\": \"unicodeCodePoints\", \"results\": [");
}

void TSarifWriter::Inside(const std::string& Archive, const std::string& Entry) {
  FArchive = Archive;
  FEntry = Entry;
}

TSarifWriter::TLocation TSarifWriter::EntryLocation(const std::string& Archive, const std::string& Entry) {
  const std::string Key = Archive + ":" + Entry;
  for (const auto& Known : FEntries)
    if (Known.first == Key) return Known.second;
  bool Relative;
  const std::string ArchiveUri = ArtifactUri(Archive, FWorkingDirectory, Relative);
  auto Known = std::find_if(FArchives.begin(), FArchives.end(),
                            [&](const auto& Entry) { return Entry.first == ArchiveUri; });
  const int Parent = Known != FArchives.end() ? Known->second : int(FArtifacts.size());
  if (Known == FArchives.end()) {
    FArchives.emplace_back(ArchiveUri, Parent);
    std::string Item = "{\"location\": {\"uri\": ";
    AppendJsonString(Item, ArchiveUri);
    if (Relative) Item += ", \"uriBaseId\": \"%SRCROOT%\"";
    FArtifacts.push_back(Item + "}}");
  }
  // The name inside the archive, relative to it, with its backslashes as
  // a URI's slashes.
  std::string Name = Entry;
  std::replace(Name.begin(), Name.end(), '\\', '/');
  TLocation Location{EscapeUri(Name), false, int(FArtifacts.size())};
  std::string Item = "{\"location\": {\"uri\": ";
  AppendJsonString(Item, Location.Uri);
  FArtifacts.push_back(Item + "}, \"parentIndex\": " + std::to_string(Parent) + "}");
  FEntries.emplace_back(Key, Location);
  return Location;
}

TSarifWriter::TLocation TSarifWriter::LocationOf(const std::string& Path) const {
  for (const auto& Known : FEntries)
    if (Known.first == Path) return Known.second;
  TLocation Location;
  Location.Uri = ArtifactUri(Path, FWorkingDirectory, Location.Relative);
  return Location;
}

void TSarifWriter::ProgramEntry(const std::string& Archive, const std::string& Entry) {
  EntryLocation(Archive, Entry);
}

void TSarifWriter::BeginFile(const std::string& Path, const char* Text) {
  SetFileText(Text);
  FFile = Text;
  FCursor = {};
  FChildNames.clear();
  FLocation = FArchive.empty() ? LocationOf(Path) : EntryLocation(FArchive, FEntry);
  FArchive.clear();
  FEntry.clear();
}

void TSarifWriter::AddResult(TErrorType Kind, TSeverity Severity, const std::string& Message, bool Utf8,
                             const TLocation& Location, const TCharacterSpan& Span, uint64_t Offset,
                             uint64_t Length) {
  if (FRuleIndex[Kind] < 0) {
    FRuleIndex[Kind] = int(FRules.size());
    FRules.push_back(Kind);
  }
  FItem = FAnyResult ? ",\n    " : "\n    ";
  FAnyResult = true;
  FItem += "{\"ruleId\": ";
  AppendJsonString(FItem, ErrorTypeNames[Kind]);
  AppendField(FItem, "ruleIndex", FRuleIndex[Kind]);
  FItem += ", \"level\": \"";
  FItem += SeverityNames[Severity];
  FItem += "\", \"message\": {\"text\": ";
  AppendScriptString(FItem, Message, Utf8);
  FItem += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  AppendJsonString(FItem, Location.Uri);
  if (Location.Relative) FItem += ", \"uriBaseId\": \"%SRCROOT%\"";
  if (Location.Artifact >= 0) AppendField(FItem, "index", Location.Artifact);
  FItem += "}, \"region\": {\"startLine\": ";
  FItem += std::to_string(Span.StartLine);
  AppendField(FItem, "startColumn", int64_t(Span.StartColumn));
  AppendField(FItem, "endLine", int64_t(Span.EndLine));
  AppendField(FItem, "endColumn", int64_t(Span.EndColumn));
  AppendField(FItem, "byteOffset", int64_t(Offset));
  AppendField(FItem, "byteLength", int64_t(Length));
  FItem += "}}}]}";
  FSink.Write(FItem);
}

// A result in the file's own text.
void TSarifWriter::AddResult(TErrorType Kind, TSeverity Severity, const std::string& Message,
                             uint64_t Offset, uint64_t Length) {
  // Lines and columns from the offsets, so that they always agree: a region
  // may run over line breaks (a string literal may hold some).
  if (FFile) {
    FText = FFile;
    FLines.Build(FText, TLineBreaks::Any, LineMarkSpacing);
    FFile = nullptr;
  }
  const TUtf8Characters Characters{FText};
  const TLineColumn Start = FLines.At(FText, Offset, Characters, TInsideCharacter::Start, FCursor);
  const TLineColumn End = FLines.At(FText, Offset + Length, Characters, TInsideCharacter::Start, FCursor);
  AddResult(Kind, Severity, Message, Utf8File(), FLocation,
            {Start.Line + 1, Start.Column + 1, End.Line + 1, End.Column + 1}, Offset, Length);
}

void TSarifWriter::Error(const TReportedError& E) {
  if (!E.Path.empty()) {
    // At its place in the file that holds its text, named after the child
    // it was reported in when that is not the file.
    std::string Message;
    if (!FChildNames.empty() && FChildNames.back() != E.Path) Message = "in " + FChildNames.back() + ": ";
    Message += E.Message;
    AddResult(E.Kind, E.Severity, Message, E.Utf8Text, LocationOf(E.Path), E.Characters, uint64_t(E.Offset),
              E.Length);
    return;
  }
  if (FChildNames.empty()) {
    AddResult(E.Kind, E.Severity, E.Message, uint64_t(E.Offset), E.Length);
    return;
  }
  std::string Message;
  AppendChildMessagePrefix(Message, FChildNames.back(), E.Line, E.Column);
  Message += E.Message;
  AddResult(E.Kind, E.Severity, Message, FDirectiveOffset, FDirectiveLength);
}

void TSarifWriter::BeginChild(const TReportedChild& Child) {
  FChildNames.push_back(Child.Name);
  if (FChildNames.size() > 1) return;
  FDirectiveOffset = uint64_t(Child.Offset);
  FDirectiveLength = uint64_t(Child.Length);
}

void TSarifWriter::EndChild() { FChildNames.pop_back(); }

void TSarifWriter::AddNotification(const char* Level, const std::string& Path, const std::string& Message) {
  bool Relative;
  const std::string Uri = ArtifactUri(Path, FWorkingDirectory, Relative);
  std::string Item = "{\"level\": \"";
  Item += Level;
  Item += "\", \"message\": {\"text\": ";
  AppendJsonName(Item, Message);
  Item += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  AppendJsonString(Item, Uri);
  if (Relative) Item += ", \"uriBaseId\": \"%SRCROOT%\"";
  FNotifications.push_back(Item + "}}}]}");
}

void TSarifWriter::Unreadable(const std::string& Path, const std::string& Reason) {
  FFailed = true;
  AddNotification("error", Path, Reason);
}

void TSarifWriter::Notice(const std::string& Path, const std::string& Message) {
  AddNotification("note", Path, Message);
}

void TSarifWriter::EndReport() {
  std::string Out = FAnyResult ? "\n  ],\n  " : "],\n  ";
  Out += "\"tool\": {\"driver\": {\"name\": \"torvane\", \"version\": ";
  AppendJsonString(Out, FVersion);
  Out += ", \"rules\": [";
  for (size_t I = 0; I < FRules.size(); ++I) {
    Out += I ? ",\n    " : "\n    ";
    Out += "{\"id\": ";
    AppendJsonString(Out, ErrorTypeNames[FRules[I]]);
    Out += ", \"shortDescription\": {\"text\": ";
    AppendJsonString(Out, ShortDescriptions[FRules[I]]);
    Out += "}, \"defaultConfiguration\": {\"level\": \"";
    Out += SeverityNames[DefaultSeverity(FRules[I])];
    Out += "\"}}";
  }
  Out += FRules.empty() ? "]}}" : "\n  ]}}";
  if (!FArtifacts.empty()) {
    Out += ",\n  \"artifacts\": [";
    for (size_t I = 0; I < FArtifacts.size(); ++I) Out += (I ? ",\n    " : "\n    ") + FArtifacts[I];
    Out += "\n  ]";
  }
  if (!FNotifications.empty()) {
    Out += ",\n  \"invocations\": [{\"executionSuccessful\": ";
    Out += FFailed ? "false" : "true";
    Out += ", \"toolExecutionNotifications\": [";
    for (size_t I = 0; I < FNotifications.size(); ++I) Out += (I ? ",\n    " : "\n    ") + FNotifications[I];
    Out += "\n  ]}]";
  }
  std::string Base = Generic(PathFromUtf8(FWorkingDirectory));
  if (Base.empty() || Base.back() != '/') Base += '/';
  Out += ",\n  \"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": ";
  AppendJsonString(Out, FileUri(Base));
  Out += "}}}]}\n";
  FSink.Write(Out);
}

}  // namespace torvane::cli
