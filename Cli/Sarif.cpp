#include "Sarif.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "Platform.h"

namespace torvane::cli {

namespace {

namespace fs = std::filesystem;

const char* const ShortDescriptions[ErrorTypeCount] = {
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
};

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

void TSarifWriter::BeginFile(const std::string& Path, const char* Text) {
  SetFileText(Text);
  FText = Text;
  FChildNames.clear();
  FArtifact = -1;
  if (FArchive.empty()) {
    FUri = ArtifactUri(Path, FWorkingDirectory, FRelative);
    return;
  }
  bool Relative;
  std::string Archive = ArtifactUri(FArchive, FWorkingDirectory, Relative);
  auto Known = std::find_if(FArchives.begin(), FArchives.end(),
                            [&](const auto& Entry) { return Entry.first == Archive; });
  int Parent = Known != FArchives.end() ? Known->second : int(FArtifacts.size());
  if (Known == FArchives.end()) {
    FArchives.emplace_back(Archive, Parent);
    std::string Item = "{\"location\": {\"uri\": ";
    AppendJsonString(Item, Archive);
    if (Relative) Item += ", \"uriBaseId\": \"%SRCROOT%\"";
    FArtifacts.push_back(Item + "}}");
  }
  // The name inside the archive, relative to it, with its backslashes as
  // a URI's slashes.
  std::string Entry = FEntry;
  std::replace(Entry.begin(), Entry.end(), '\\', '/');
  FUri = EscapeUri(Entry);
  FRelative = false;
  FArtifact = int(FArtifacts.size());
  std::string Item = "{\"location\": {\"uri\": ";
  AppendJsonString(Item, FUri);
  FArtifacts.push_back(Item + "}, \"parentIndex\": " + std::to_string(Parent) + "}");
  FArchive.clear();
  FEntry.clear();
}

void TSarifWriter::AddResult(TErrorType Kind, const std::string& Message, uint64_t Offset,
                             uint64_t Length) {
  if (FRuleIndex[Kind] < 0) {
    FRuleIndex[Kind] = int(FRules.size());
    FRules.push_back(Kind);
  }
  // Lines and columns from the offsets, so that they always agree: a region
  // may run over line breaks (a string literal may hold some).
  if (FText) {
    FLines.Build(FText);
    FText = nullptr;
  }
  auto [StartLine, StartColumn] = FLines.At(Offset);
  auto [EndLine, EndColumn] = FLines.At(Offset + Length);
  FItem = FAnyResult ? ",\n    " : "\n    ";
  FAnyResult = true;
  FItem += "{\"ruleId\": ";
  AppendJsonString(FItem, ErrorTypeNames[Kind]);
  AppendField(FItem, "ruleIndex", FRuleIndex[Kind]);
  FItem += ", \"level\": \"error\", \"message\": {\"text\": ";
  AppendScriptString(FItem, Message);
  FItem += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  AppendJsonString(FItem, FUri);
  if (FRelative) FItem += ", \"uriBaseId\": \"%SRCROOT%\"";
  if (FArtifact >= 0) AppendField(FItem, "index", FArtifact);
  FItem += "}, \"region\": {\"startLine\": ";
  FItem += std::to_string(StartLine);
  AppendField(FItem, "startColumn", int64_t(StartColumn));
  AppendField(FItem, "endLine", int64_t(EndLine));
  AppendField(FItem, "endColumn", int64_t(EndColumn));
  AppendField(FItem, "byteOffset", int64_t(Offset));
  AppendField(FItem, "byteLength", int64_t(Length));
  FItem += "}}}]}";
  FSink.Write(FItem);
}

void TSarifWriter::Error(const TReportedError& E) {
  if (FChildNames.empty()) {
    AddResult(E.Kind, E.Message, uint64_t(E.Offset), E.Length);
    return;
  }
  std::string Message = "in " + FChildNames.back() + " at " + std::to_string(E.Line) + ":" +
                        std::to_string(E.Column) + ": " + E.Message;
  AddResult(E.Kind, Message, FDirectiveOffset, FDirectiveLength);
}

void TSarifWriter::BeginChild(const TReportedChild& Child) {
  FChildNames.push_back(Child.Name);
  if (FChildNames.size() > 1) return;
  FDirectiveOffset = uint64_t(Child.Offset);
  FDirectiveLength = uint64_t(Child.Length);
}

void TSarifWriter::EndChild() { FChildNames.pop_back(); }

void TSarifWriter::Unreadable(const std::string& Path, const std::string& Reason) {
  bool Relative;
  const std::string Uri = ArtifactUri(Path, FWorkingDirectory, Relative);
  std::string Item = "{\"level\": \"error\", \"message\": {\"text\": ";
  AppendJsonName(Item, Reason);
  Item += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  AppendJsonString(Item, Uri);
  if (Relative) Item += ", \"uriBaseId\": \"%SRCROOT%\"";
  FNotifications.push_back(Item + "}}}]}");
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
    Out += "}, \"defaultConfiguration\": {\"level\": \"error\"}}";
  }
  Out += FRules.empty() ? "]}}" : "\n  ]}}";
  if (!FArtifacts.empty()) {
    Out += ",\n  \"artifacts\": [";
    for (size_t I = 0; I < FArtifacts.size(); ++I) Out += (I ? ",\n    " : "\n    ") + FArtifacts[I];
    Out += "\n  ]";
  }
  if (!FNotifications.empty()) {
    Out += ",\n  \"invocations\": [{\"executionSuccessful\": false, \"toolExecutionNotifications\": [";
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
