#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "ChildMessage.h"
#include "Platform.h"
#include "Preprocessor.h"
#include "ScriptText.h"

namespace torvane::cli {

namespace {

const char Hex[] = "0123456789abcdef";

void AppendHexByte(std::string& Out, unsigned char Byte) {
  Out += "\\x";
  Out += Hex[Byte >> 4];
  Out += Hex[Byte & 15];
}

bool IsControl(unsigned char Byte) { return Byte < 0x20 || (Byte >= 0x7F && Byte < 0xA0); }

bool AnyHighByte(std::string_view Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return true;
  return false;
}

void AppendPosition(std::string& Out, uint64_t Line, int64_t Column) {
  Out += std::to_string(Line);
  Out += ':';
  Out += std::to_string(Column);
}

void AppendField(std::string& Out, const char* Name, int64_t Value) {
  Out += ", \"";
  Out += Name;
  Out += "\": ";
  Out += std::to_string(Value);
}

}  // namespace

void TReportWriter::SetFileText(const char* Text) {
  FFileText = Text;
  FUtf8 = -1;
}

bool TReportWriter::Utf8File() {
  if (FUtf8 < 0) FUtf8 = FFileText && EncodingOf(FFileText) == TScriptEncoding::Utf8;
  return FUtf8 == 1;
}

void TReportWriter::AppendScriptString(std::string& Out, std::string_view Bytes, bool Utf8) {
  if (Utf8 && AnyHighByte(Bytes))
    AppendJsonUtf8(Out, ScriptToUtf8(Bytes, TScriptEncoding::Utf8));
  else
    AppendJsonString(Out, Bytes);
}

void TReportWriter::AppendScriptTerminalText(std::string& Out, std::string_view Bytes, bool Utf8) {
  if (Utf8 && AnyHighByte(Bytes))
    Out += TerminalName(ScriptToUtf8(Bytes, TScriptEncoding::Utf8));
  else
    AppendTerminalText(Out, Bytes);
}

void TReportWriter::AppendScriptString(std::string& Out, std::string_view Bytes) {
  AppendScriptString(Out, Bytes, AnyHighByte(Bytes) && Utf8File());
}

void TReportWriter::AppendScriptTerminalText(std::string& Out, std::string_view Bytes) {
  AppendScriptTerminalText(Out, Bytes, AnyHighByte(Bytes) && Utf8File());
}

void TFileSink::Write(std::string_view Bytes) {
  if (FError || Bytes.empty()) return;
  if (std::fwrite(Bytes.data(), 1, Bytes.size(), FFile) != Bytes.size()) FError = FailedWriteError();
}

// ---- Text ------------------------------------------------------------------

void TTextWriter::BeginFile(const std::string& Path, const char* Text) {
  SetFileText(Text);
  FPath = TerminalName(Path);
  FChildNames.clear();
}

void TTextWriter::Error(const TReportedError& E) {
  FLine.clear();
  if (!E.Path.empty()) {
    FLine += TerminalName(E.Path);
    FLine += ':';
    AppendPosition(FLine, E.Line, E.Column);
    FLine += ": ";
    FLine += SeverityNames[E.Severity];
    FLine += ": ";
    if (!FChildNames.empty() && FChildNames.back() != E.Path) {
      FLine += "in ";
      AppendScriptTerminalText(FLine, FChildNames.back());
      FLine += ": ";
    }
  } else if (!FChildNames.empty()) {
    FLine += FChildPrefix;
    FLine += SeverityNames[E.Severity];
    FLine += ": ";
    FPrefix.clear();
    AppendChildMessagePrefix(FPrefix, FChildNames.back(), E.Line, E.Column);
    AppendScriptTerminalText(FLine, FPrefix);
  } else {
    FLine += FPath;
    FLine += ':';
    AppendPosition(FLine, E.Line, E.Column);
    FLine += ": ";
    FLine += SeverityNames[E.Severity];
    FLine += ": ";
  }
  AppendScriptTerminalText(FLine, E.Message, AnyHighByte(E.Message) && Utf8Message(E));
  FLine += '\n';
  FSink.Write(FLine);
}

void TTextWriter::BeginChild(const TReportedChild& Child) {
  if (FChildNames.empty()) {
    FChildPrefix = FPath + ':';
    AppendPosition(FChildPrefix, Child.Line, Child.Column);
    FChildPrefix += ": ";
  }
  FChildNames.push_back(Child.Name);
}

void TTextWriter::EndChild() { FChildNames.pop_back(); }

// ---- JSON ------------------------------------------------------------------

void TJsonWriter::BeginReport() { FSink.Write("{\"files\": ["); }

void TJsonWriter::StartFile(const std::string& Path) {
  FItem = FAnyFile ? ",\n  {\"path\": " : "\n  {\"path\": ";
  FAnyFile = true;
  AppendJsonName(FItem, Path);
}

void TJsonWriter::BeginFile(const std::string& Path, const char* Text) {
  SetFileText(Text);
  StartFile(Path);
  FItem += ", \"errors\": [";
  FSink.Write(FItem);
  FLevels.assign(1, TLevel());
}

void TJsonWriter::Unreadable(const std::string& Path, const std::string& Reason) {
  StartFile(Path);
  FItem += ", \"error\": ";
  AppendJsonName(FItem, Reason);
  FItem += ", \"errors\": [], \"children\": []}";
  FSink.Write(FItem);
}

void TJsonWriter::Notice(const std::string& Path, const std::string& Message) {
  FNotices += FNotices.empty() ? "\n  {\"path\": " : ",\n  {\"path\": ";
  AppendJsonName(FNotices, Path);
  FNotices += ", \"message\": ";
  AppendJsonName(FNotices, Message);
  FNotices += '}';
}

void TJsonWriter::Error(const TReportedError& E) {
  FItem = FLevels.back().AnyError ? ", " : "";
  FLevels.back().AnyError = true;
  FItem += "{\"kind\": ";
  AppendJsonString(FItem, ErrorTypeNames[E.Kind]);
  FItem += ", \"severity\": ";
  AppendJsonString(FItem, SeverityNames[E.Severity]);
  AppendField(FItem, "line", int64_t(E.Line));
  AppendField(FItem, "column", E.Column);
  AppendField(FItem, "offset", E.Offset);
  AppendField(FItem, "length", E.Length);
  FItem += ", \"message\": ";
  AppendScriptString(FItem, E.Message, AnyHighByte(E.Message) && Utf8Message(E));
  if (!E.Path.empty()) {
    FItem += ", \"path\": ";
    AppendJsonString(FItem, E.Path);
  }
  FItem += '}';
  FSink.Write(FItem);
}

void TJsonWriter::BeginChild(const TReportedChild& Child) {
  FItem = FLevels.back().AnyChild ? ", " : "], \"children\": [";
  FLevels.back().AnyChild = true;
  FItem += "{\"name\": ";
  AppendScriptString(FItem, Child.Name);
  AppendField(FItem, "line", int64_t(Child.Line));
  AppendField(FItem, "column", Child.Column);
  AppendField(FItem, "offset", Child.Offset);
  AppendField(FItem, "length", Child.Length);
  FItem += ", \"errors\": [";
  FSink.Write(FItem);
  FLevels.emplace_back();
}

void TJsonWriter::EndChild() {
  FSink.Write(FLevels.back().AnyChild ? "]}" : "], \"children\": []}");
  FLevels.pop_back();
}

void TJsonWriter::EndFile() { EndChild(); }

void TJsonWriter::EndReport() {
  std::string End = FAnyFile ? "\n]" : "]";
  if (!FNotices.empty()) End += ", \"notices\": [" + FNotices + "\n]";
  FSink.Write(End + "}\n");
}

// ---- Shared ----------------------------------------------------------------

namespace {

// The bytes of the character at P, in a text that a NUL ends: a well-formed
// UTF-8 sequence, or one byte.
size_t CharacterBytes(const char* P) {
  if (static_cast<unsigned char>(*P) < 0x80) return 1;
  size_t Available = 1;
  while (Available < 4 && P[Available]) ++Available;
  const size_t Length = Utf8SequenceLength(std::string_view(P, Available), 0);
  return Length ? Length : 1;
}

// Place in characters, read from the start of its line on: as the line
// table counts, a character that an offset splits is at its own column.
TCharacterSpan CharactersOf(const TDocumentInfo* Document, const TSourcePlace& Place) {
  const char* Text = Document->Input;
  const char* P = Text + (Place.Offset - (Place.Column - 1));
  TCharacterSpan Span{Place.Line + 1, 1, 0, 0};
  for (const char* Start = Text + Place.Offset; P < Start;) {
    const size_t Bytes = CharacterBytes(P);
    if (P + Bytes > Start) break;
    P += Bytes;
    ++Span.StartColumn;
  }
  Span.EndLine = Span.StartLine;
  Span.EndColumn = Span.StartColumn;
  for (const char* End = Text + Place.Offset + Place.Length; P < End && *P;) {
    const size_t Break = *P == '\n' ? 1 : *P == '\r' ? (P[1] == '\n' ? 2 : 1) : 0;
    if (Break && P + Break <= End) {
      P += Break;
      ++Span.EndLine;
      Span.EndColumn = 1;
      continue;
    }
    const size_t Bytes = CharacterBytes(P);
    if (P + Bytes > End) break;
    P += Bytes;
    ++Span.EndColumn;
  }
  return Span;
}

}  // namespace

// Distance and Column subtract addresses, not pointers: a false position must
// print as a wrong number, not be undefined.
TReportedError Reported(const TDocumentInfo* Document, const TErrorInfo* E, TTextEncodings& Encodings) {
  if (Document->Owner && Document->VJass) {
    // An imported file, or an expansion: reported where its text was written.
    const TSourcePlace Place = SourcePlaceOf(Document, E->Start, E->Length, E->Line, E->LineStart);
    return {E->ErrorType, E->Severity, uint64_t(Place.Line) + 1, Place.Column, Place.Offset, Place.Length,
            E->ToString(), Place.Document->Name, CharactersOf(Place.Document, Place),
            Encodings.Utf8(Place.Document->Input)};
  }
  return {E->ErrorType, E->Severity, uint64_t(E->Line) + 1, E->Column(),
          Distance(Document->Input, E->Start), E->Length, E->ToString(), {}, {}, false};
}

bool TTextEncodings::Utf8(const char* Text) {
  for (const auto& Known : FKnown)
    if (Known.first == Text) return Known.second;
  return FKnown.emplace_back(Text, EncodingOf(Text) == TScriptEncoding::Utf8).second;
}

TReportedChild Reported(const TDocumentInfo* Child) {
  return {Child->Name, uint64_t(Child->Line) + 1, Child->Column(),
          Distance(Child->Owner->Input, Child->Start), Distance(Child->Start, Child->Stop)};
}

void WriteErrors(TReportWriter& Writer, const TDocumentInfo* Document) {
  TTextEncodings Encodings;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) Writer.Error(Reported(Document, E, Encodings));
}

void WriteChildren(TReportWriter& Writer, const TDocumentInfo* Document) {
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) {
    Writer.BeginChild(Reported(Child));
    WriteErrors(Writer, Child);
    WriteChildren(Writer, Child);
    Writer.EndChild();
  }
}

void WriteFile(TReportWriter& Writer, const TCheckedFile& File) {
  Writer.BeginFile(File.Path, File.Root->Input);
  WriteErrors(Writer, File.Root);
  WriteChildren(Writer, File.Root);
  Writer.EndFile();
}


void AppendTerminalText(std::string& Out, std::string_view Text) {
  for (char C : Text) {
    auto Byte = static_cast<unsigned char>(C);
    if (IsControl(Byte)) {
      AppendHexByte(Out, Byte);
    } else if (Byte >= 0xA0) {
      AppendUtf8(Out, Byte);
    } else {
      Out += C;
    }
  }
}

std::string TerminalName(std::string_view Name) {
  std::string Out;
  for (size_t I = 0; I < Name.size();) {
    auto Byte = static_cast<unsigned char>(Name[I]);
    size_t Length = Byte >= 0x80 ? Utf8SequenceLength(Name, I) : 0;
    // U+0080 to U+009F are C2 80 to C2 9F.
    bool C1 = Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Name[I + 1]) < 0xA0;
    if (Length && !C1) {
      Out.append(Name.substr(I, Length));
      I += Length;
    } else if (C1) {
      AppendHexByte(Out, Byte);
      AppendHexByte(Out, static_cast<unsigned char>(Name[I + 1]));
      I += 2;
    } else {
      if (IsControl(Byte))
        AppendHexByte(Out, Byte);
      else
        Out += Name[I];
      ++I;
    }
  }
  return Out;
}

namespace {

// The tally writes nothing of its own.
class TNoSink final : public TSink {
 public:
  void Write(std::string_view) override {}
};

TNoSink NoSink;

}  // namespace

TTally::TTally(TReportWriter& Writer, bool HideWarnings)
    : TReportWriter(NoSink), FWriter(Writer), FHideWarnings(HideWarnings) {}

void TTally::Error(const TReportedError& Error) {
  if (Error.Severity == svWarning) {
    if (FHideWarnings) return;
    ++Warnings;
  } else {
    ++Errors;
  }
  FWriter.Error(Error);
}

std::string Counted(size_t Errors, size_t Warnings) {
  std::string Text = std::to_string(Errors) + (Errors == 1 ? " error" : " errors");
  if (Warnings) Text += " and " + std::to_string(Warnings) + (Warnings == 1 ? " warning" : " warnings");
  return Text;
}

std::string Summary(size_t Errors, size_t Warnings, size_t Files) {
  return Counted(Errors, Warnings) + " in " + std::to_string(Files) + (Files == 1 ? " file" : " files");
}

}  // namespace torvane::cli
