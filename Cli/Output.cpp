#include "Output.h"

#include <algorithm>
#include <cstdint>

namespace torvane::cli {

namespace {

// The children in the order their directives appear in the owner's text.
std::vector<const TDocumentInfo*> ChildrenInTextOrder(const TDocumentInfo* Document) {
  std::vector<const TDocumentInfo*> Children;
  for (const TDocumentInfo* Child = Document->Children; Child; Child = Child->Next)
    Children.push_back(Child);
  std::reverse(Children.begin(), Children.end());
  return Children;
}

// Pointers of a record may point into another allocation than the one they
// are measured from, so subtract addresses, not pointers.
int64_t Distance(const char* From, const char* To) {
  return int64_t(reinterpret_cast<intptr_t>(To) - reinterpret_cast<intptr_t>(From));
}

void AppendPosition(std::string& Out, uint32_t Line, const char* LineStart, const char* Start) {
  Out += std::to_string(uint64_t(Line) + 1);
  Out += ':';
  Out += std::to_string(Distance(LineStart, Start) + 1);
}

// A root's lines begin with the position of the record; a child's with
// ChildPrefix, "PATH:LINE:COLUMN: error: " of the directive in the root text
// that leads to it, followed by the position inside the child.
void WriteTreeText(std::string& Out, const TDocumentInfo* Document, const std::string& Path,
                   const std::string* ChildPrefix) {
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    if (ChildPrefix) {
      Out += *ChildPrefix;
      Out += "in ";
      Out += Document->Name;
      Out += " at ";
      AppendPosition(Out, E->Line, E->LineStart, E->Start);
      Out += ": ";
    } else {
      Out += Path;
      Out += ':';
      AppendPosition(Out, E->Line, E->LineStart, E->Start);
      Out += ": error: ";
    }
    Out += E->ToString();
    Out += '\n';
  }
  for (const TDocumentInfo* Child : ChildrenInTextOrder(Document)) {
    if (ChildPrefix) {
      WriteTreeText(Out, Child, Path, ChildPrefix);
    } else {
      std::string Prefix = Path + ':';
      AppendPosition(Prefix, Child->Line, Child->LineStart, Child->Start);
      Prefix += ": error: ";
      WriteTreeText(Out, Child, Path, &Prefix);
    }
  }
}

void AppendField(std::string& Out, const char* Name, int64_t Value) {
  Out += ", \"";
  Out += Name;
  Out += "\": ";
  Out += std::to_string(Value);
}

void WriteJsonErrors(std::string& Out, const TDocumentInfo* Document) {
  Out += "\"errors\": [";
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    if (E != Document->Errors) Out += ", ";
    Out += "{\"kind\": ";
    AppendJsonString(Out, ErrorTypeNames[E->ErrorType]);
    AppendField(Out, "line", int64_t(E->Line) + 1);
    AppendField(Out, "column", Distance(E->LineStart, E->Start) + 1);
    AppendField(Out, "offset", Distance(Document->Input, E->Start));
    AppendField(Out, "length", E->Length);
    Out += ", \"message\": ";
    AppendJsonString(Out, E->ToString());
    Out += '}';
  }
  Out += ']';
}

void WriteJsonChildren(std::string& Out, const TDocumentInfo* Document) {
  Out += "\"children\": [";
  bool First = true;
  for (const TDocumentInfo* Child : ChildrenInTextOrder(Document)) {
    if (!First) Out += ", ";
    First = false;
    Out += "{\"name\": ";
    AppendJsonString(Out, Child->Name);
    AppendField(Out, "line", int64_t(Child->Line) + 1);
    AppendField(Out, "column", Distance(Child->LineStart, Child->Start) + 1);
    AppendField(Out, "offset", Distance(Document->Input, Child->Start));
    AppendField(Out, "length", Distance(Child->Start, Child->Stop));
    Out += ", ";
    WriteJsonErrors(Out, Child);
    Out += ", ";
    WriteJsonChildren(Out, Child);
    Out += '}';
  }
  Out += ']';
}

}  // namespace

size_t CountErrors(const TDocumentInfo* Document) {
  size_t Count = 0;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) ++Count;
  for (const TDocumentInfo* Child = Document->Children; Child; Child = Child->Next)
    Count += CountErrors(Child);
  return Count;
}

void WriteText(std::string& Out, const TCheckedFile& File) {
  WriteTreeText(Out, File.Root, File.Path, nullptr);
}

void WriteJson(std::string& Out, const std::vector<TCheckedFile>& Files) {
  Out += "{\"files\": [";
  for (size_t I = 0; I < Files.size(); ++I) {
    if (I) Out += ",";
    Out += "\n  {\"path\": ";
    AppendJsonString(Out, Files[I].Path);
    Out += ", ";
    WriteJsonErrors(Out, Files[I].Root);
    Out += ", ";
    WriteJsonChildren(Out, Files[I].Root);
    Out += '}';
  }
  Out += Files.empty() ? "]}\n" : "\n]}\n";
}

void AppendJsonString(std::string& Out, std::string_view Text) {
  static const char Hex[] = "0123456789abcdef";
  Out += '"';
  for (char C : Text) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte == '"' || Byte == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      Out += "\\u00";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    } else if (Byte >= 0x80) {
      Out += char(0xC0 | (Byte >> 6));
      Out += char(0x80 | (Byte & 0x3F));
    } else {
      Out += C;
    }
  }
  Out += '"';
}

std::string Summary(size_t Errors, size_t Files) {
  return std::to_string(Errors) + (Errors == 1 ? " error in " : " errors in ") +
         std::to_string(Files) + (Files == 1 ? " file" : " files");
}

}  // namespace torvane::cli
