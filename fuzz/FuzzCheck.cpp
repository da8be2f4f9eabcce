// Fuzz target: the input is split at NUL bytes into up to four texts, which
// are checked in order in one global scope, as torvane-check checks its
// files. Both reports are rendered, the JSON one is read back, and every
// position is compared with the text it points into. Any disagreement aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Blocks.h"
#include "Output.h"
#include "Positions.h"
#include "Scanner.h"
#include "Scopes.h"

using namespace torvane;
using nlohmann::json;

namespace {

constexpr size_t MaxTexts = 4;

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What.c_str());
  std::abort();
}

std::vector<std::string> SplitAtNul(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Texts;
  size_t Begin = 0;
  for (;;) {
    const void* Nul = Size > Begin ? std::memchr(Data + Begin, 0, Size - Begin) : nullptr;
    size_t End = Nul ? size_t(static_cast<const uint8_t*>(Nul) - Data) : Size;
    Texts.emplace_back(reinterpret_cast<const char*>(Data) + Begin, End - Begin);
    if (!Nul || Texts.size() == MaxTexts) return Texts;
    Begin = End + 1;
  }
}

// One line per record, valid UTF-8, and no control character but the line
// breaks that end the lines.
void CheckText(const std::string& Out, size_t Records) {
  size_t Lines = 0;
  for (size_t I = 0; I < Out.size();) {
    auto Byte = static_cast<unsigned char>(Out[I]);
    if (Byte == '\n') {
      ++Lines;
      ++I;
    } else if (Byte < 0x20 || Byte == 0x7F) {
      Fail("a control byte in the text report");
    } else if (Byte < 0x80) {
      ++I;
    } else {
      // Only the Latin-1 characters U+00A0 to U+00FF come out of script text.
      auto Next = I + 1 < Out.size() ? static_cast<unsigned char>(Out[I + 1]) : 0;
      bool Latin1 = (Byte == 0xC2 && Next >= 0xA0 && Next <= 0xBF) ||
                    (Byte == 0xC3 && Next >= 0x80 && Next <= 0xBF);
      if (!Latin1) Fail("a byte in the text report that is not a Latin-1 character in UTF-8");
      I += 2;
    }
  }
  if (Lines != Records) Fail("the text report has " + std::to_string(Lines) + " lines for " +
                             std::to_string(Records) + " records");
  if (!Out.empty() && Out.back() != '\n') Fail("the text report does not end with a line break");
}

void CheckJsonPosition(const json& Item, const char* Text, const char* Start, uint32_t Length) {
  positions::TLineOf At = positions::LineOf(Text, Start);
  if (Item.at("offset").get<int64_t>() != Start - Text ||
      Item.at("line").get<int64_t>() != int64_t(At.Line) + 1 ||
      Item.at("column").get<int64_t>() != Start - At.LineStart + 1 ||
      Item.at("length").get<int64_t>() != int64_t(Length))
    Fail("a JSON position differs from the record's: " + Item.dump());
}

// The JSON of Document against the tree it was written from.
void CheckJson(const json& Item, const TDocumentInfo* Document) {
  const json& Errors = Item.at("errors");
  size_t I = 0;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next, ++I) {
    if (I >= Errors.size()) Fail("a record is missing from the JSON report");
    if (Errors[I].at("kind") != ErrorTypeNames[E->ErrorType]) Fail("a JSON kind differs");
    if (Errors[I].at("message").get<std::string>().empty()) Fail("an empty message");
    CheckJsonPosition(Errors[I], Document->Input, E->Start, E->Length);
  }
  if (I != Errors.size()) Fail("the JSON report has records the tree has not");
  std::vector<const TDocumentInfo*> Children;
  for (const TDocumentInfo* Child = Document->Children; Child; Child = Child->Next)
    Children.insert(Children.begin(), Child);
  const json& JsonChildren = Item.at("children");
  if (JsonChildren.size() != Children.size()) Fail("the JSON report has other children");
  for (size_t C = 0; C < Children.size(); ++C) {
    CheckJsonPosition(JsonChildren[C], Document->Input, Children[C]->Start,
                      uint32_t(Children[C]->Stop - Children[C]->Start));
    CheckJson(JsonChildren[C], Children[C]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Init(), true);
  (void)Ready;
  std::vector<std::string> Texts = SplitAtNul(Data, Size);

  auto* Document = new TDocument;
  Document->Init();
  std::vector<cli::TCheckedFile> Files;
  cli::TStringSink TextOut, JsonOut;
  cli::TTextWriter Text(TextOut);
  cli::TJsonWriter Json(JsonOut);
  Json.BeginReport();
  size_t Records = 0;
  for (const std::string& T : Texts) {
    TDocumentInfo* Root = torvane::CheckText(Document, T.c_str());
    std::string Problem = positions::CheckPositions(Root);
    if (!Problem.empty()) Fail(Problem);
    std::string Path = "f";
    Path += std::to_string(Files.size());
    Path += ".j";
    Files.push_back({Path, Root});
    cli::WriteFile(Text, Files.back());
    cli::WriteFile(Json, Files.back());
    Records += Root->CountErrors();
  }
  Json.EndReport();

  CheckText(TextOut.Text, Records);
  json Report = json::parse(JsonOut.Text, nullptr, false);
  if (Report.is_discarded()) Fail("the JSON report is not JSON");
  const json& JsonFiles = Report.at("files");
  if (JsonFiles.size() != Files.size()) Fail("the JSON report has another number of files");
  for (size_t I = 0; I < Files.size(); ++I) {
    if (JsonFiles[I].at("path") != Files[I].Path) Fail("a JSON path differs");
    CheckJson(JsonFiles[I], Files[I].Root);
  }

  for (const cli::TCheckedFile& File : Files) File.Root->Free();
  Document->Free();
  delete Document;
  return 0;
}
