#include "Sarif.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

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

int64_t Distance(const char* From, const char* To) {
  return int64_t(reinterpret_cast<intptr_t>(To) - reinterpret_cast<intptr_t>(From));
}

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

std::vector<const TDocumentInfo*> ChildrenInTextOrder(const TDocumentInfo* Document) {
  std::vector<const TDocumentInfo*> Children;
  for (const TDocumentInfo* Child = Document->Children; Child; Child = Child->Next)
    Children.push_back(Child);
  std::reverse(Children.begin(), Children.end());
  return Children;
}

}  // namespace

std::string ArtifactUri(const std::string& Path, const std::string& WorkingDirectory,
                        bool& Relative) {
  fs::path P = fs::path(Path).lexically_normal();
  if (P.is_absolute() && !WorkingDirectory.empty()) {
    fs::path Inside = P.lexically_relative(fs::path(WorkingDirectory).lexically_normal());
    if (!Inside.empty() && *Inside.begin() != "..") P = Inside;
  }
  Relative = P.is_relative();
  return Relative ? EscapeUri(P.generic_string()) : "file://" + EscapeUri(P.generic_string());
}

TSarifLog::TSarifLog(std::string Version, std::string WorkingDirectory)
    : FVersion(std::move(Version)), FWorkingDirectory(std::move(WorkingDirectory)) {
  std::fill(std::begin(FRuleIndex), std::end(FRuleIndex), -1);
}

void TSarifLog::Begin(std::string& Out) {
  Out +=
      "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\", "
      "\"runs\": [{\"columnKind\": \"unicodeCodePoints\", \"results\": [";
}

void TSarifLog::AddResult(std::string& Out, TErrorType Kind, const std::string& Message,
                          const TArtifact& File, uint64_t Offset, uint64_t Length) {
  if (FRuleIndex[Kind] < 0) {
    FRuleIndex[Kind] = int(FRules.size());
    FRules.push_back(Kind);
  }
  // Lines and columns from the offsets, so that they always agree: a region
  // may run over line breaks (a string literal may hold some).
  auto At = [&](uint64_t Where) {
    size_t Line = size_t(std::upper_bound(File.LineStarts.begin(), File.LineStarts.end(), Where) -
                         File.LineStarts.begin());
    return std::make_pair(uint64_t(Line), Where - File.LineStarts[Line - 1] + 1);
  };
  auto [StartLine, StartColumn] = At(Offset);
  auto [EndLine, EndColumn] = At(Offset + Length);
  Out += FAnyResult ? ",\n    " : "\n    ";
  FAnyResult = true;
  Out += "{\"ruleId\": ";
  AppendJsonString(Out, ErrorTypeNames[Kind]);
  AppendField(Out, "ruleIndex", FRuleIndex[Kind]);
  Out += ", \"level\": \"error\", \"message\": {\"text\": ";
  AppendJsonString(Out, Message);
  Out += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  AppendJsonString(Out, File.Uri);
  if (File.Relative) Out += ", \"uriBaseId\": \"%SRCROOT%\"";
  Out += "}, \"region\": {\"startLine\": ";
  Out += std::to_string(StartLine);
  AppendField(Out, "startColumn", int64_t(StartColumn));
  AppendField(Out, "endLine", int64_t(EndLine));
  AppendField(Out, "endColumn", int64_t(EndColumn));
  AppendField(Out, "byteOffset", int64_t(Offset));
  AppendField(Out, "byteLength", int64_t(Length));
  Out += "}}}]}";
}

// A child's diagnostics, and those of its own children, on the directive in
// the root's text that leads to them.
void TSarifLog::AddChild(std::string& Out, const TDocumentInfo* Child, uint64_t Offset,
                         uint64_t Length, const TArtifact& File) {
  for (const TErrorInfo* E = Child->Errors; E; E = E->Next) {
    std::string Message = "in " + Child->Name + " at " + std::to_string(uint64_t(E->Line) + 1) +
                          ":" + std::to_string(Distance(E->LineStart, E->Start) + 1) + ": " +
                          E->ToString();
    AddResult(Out, E->ErrorType, Message, File, Offset, Length);
  }
  for (const TDocumentInfo* Grandchild : ChildrenInTextOrder(Child))
    AddChild(Out, Grandchild, Offset, Length, File);
}

void TSarifLog::AddFile(std::string& Out, const std::string& Path, const TDocumentInfo* Root) {
  TArtifact File;
  File.Uri = ArtifactUri(Path, FWorkingDirectory, File.Relative);
  File.LineStarts.push_back(0);
  for (const char* P = Root->Input; *P; ++P) {
    if (*P == '\r' && P[1] == '\n') ++P;
    if (*P == '\n' || *P == '\r') File.LineStarts.push_back(uint64_t(P + 1 - Root->Input));
  }
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    AddResult(Out, E->ErrorType, E->ToString(), File, uint64_t(Distance(Root->Input, E->Start)),
              E->Length);
  for (const TDocumentInfo* Child : ChildrenInTextOrder(Root))
    AddChild(Out, Child, uint64_t(Distance(Root->Input, Child->Start)),
             uint64_t(Distance(Child->Start, Child->Stop)), File);
}

void TSarifLog::End(std::string& Out) {
  Out += FAnyResult ? "\n  ],\n  " : "],\n  ";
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
  std::string Base = FWorkingDirectory;
  if (Base.empty() || Base.back() != '/') Base += '/';
  Out += ",\n  \"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": ";
  AppendJsonString(Out, "file://" + EscapeUri(Base));
  Out += "}}}]}\n";
}

void WriteSarif(std::string& Out, const std::vector<TCheckedFile>& Files,
                const std::string& Version, const std::string& WorkingDirectory) {
  TSarifLog Log(Version, WorkingDirectory);
  Log.Begin(Out);
  for (const TCheckedFile& File : Files) Log.AddFile(Out, File.Path, File.Root);
  Log.End(Out);
}

}  // namespace torvane::cli
