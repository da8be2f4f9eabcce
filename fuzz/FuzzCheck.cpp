// Fuzz target: the input is split at NUL bytes into up to four texts, which
// are checked in order in one global scope, as torvane-check checks its
// files. The three reports are rendered, JSON and SARIF are read back, and
// every position is compared with the text it points into. The texts are
// then checked again with each child written as the check finishes it, on
// one thread and with the functions checked on others, which must give the
// same reports. Any disagreement aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Blocks.h"
#include "CheckThreads.h"
#include "Children.h"
#include "FuzzInput.h"
#include "Output.h"
#include "ParallelCheck.h"
#include "Positions.h"
#include "Sarif.h"
#include "Scanner.h"
#include "Scopes.h"
#include "ScriptText.h"

using namespace torvane;
using nlohmann::json;
using fuzz::Fail;

namespace {

constexpr size_t MaxTexts = 4;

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
      // Characters of a Latin-1 script or of a UTF-8 one, never the C1
      // controls U+0080 to U+009F, which are written as \xNN.
      const size_t Length = Utf8SequenceLength(Out, I);
      if (Length == 0) Fail("a byte in the text report that is not UTF-8");
      if (Byte == 0xC2 && static_cast<unsigned char>(Out[I + 1]) < 0xA0)
        Fail("a control character in the text report");
      I += Length;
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
    if (Errors[I].at("severity") != SeverityNames[E->Severity]) Fail("a JSON severity differs");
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

// "f0.j", "f1.j", ...: built by appending, which GCC 12 does not mistake for
// an overlapping copy as it does "f" + std::to_string(I).
std::string FileName(size_t I) {
  std::string Name = "f";
  Name += std::to_string(I);
  Name += ".j";
  return Name;
}

// Where each line of Text starts: 0, and after every LF and every CR that no
// LF follows.
std::vector<size_t> LineStarts(const std::string& Text) {
  std::vector<size_t> Starts = {0};
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] == '\n' || (Text[I] == '\r' && (I + 1 == Text.size() || Text[I + 1] != '\n')))
      Starts.push_back(I + 1);
  return Starts;
}

// The characters of Text[From, To) as the SARIF report counts them: a
// well-formed UTF-8 sequence is one, any other byte one; a character that
// runs past To is not counted.
size_t Characters(const std::string& Text, size_t From, size_t To) {
  size_t Count = 0;
  for (size_t I = From; I < To; ++Count) {
    I += std::max<size_t>(1, Utf8SequenceLength(Text, I));
    if (I > To) break;
  }
  return Count;
}

// Every SARIF result's region against the text of its file: lines and
// columns where the offsets say.
void CheckSarif(const json& Log, const std::vector<std::string>& Texts) {
  std::vector<std::vector<size_t>> Starts;
  for (const std::string& Text : Texts) Starts.push_back(LineStarts(Text));
  for (const json& Result : Log.at("runs")[0].at("results")) {
    const json& Location = Result.at("locations")[0].at("physicalLocation");
    const std::string Uri = Location.at("artifactLocation").at("uri");
    const size_t File = std::stoul(Uri.substr(1));
    if (File >= Texts.size()) Fail("a SARIF result names no file: " + Uri);
    const json& Region = Location.at("region");
    const int64_t Offset = Region.at("byteOffset"), Length = Region.at("byteLength");
    if (Offset < 0 || Length < 0 || size_t(Offset + Length) > Texts[File].size())
      Fail("a SARIF region lies outside its text: " + Region.dump());
    auto Expect = [&](const char* Line, const char* Column, size_t At) {
      const std::vector<size_t>& S = Starts[File];
      const size_t Index = size_t(std::upper_bound(S.begin(), S.end(), At) - S.begin());
      if (Region.at(Line) != Index || Region.at(Column) != Characters(Texts[File], S[Index - 1], At) + 1)
        Fail("a SARIF region's lines and columns differ from its offsets: " + Region.dump());
    };
    Expect("startLine", "startColumn", size_t(Offset));
    Expect("endLine", "endColumn", size_t(Offset + Length));
  }
}

// The three reports of a run, as torvane-check writes them.
struct TReports {
  cli::TStringSink TextOut, JsonOut, SarifOut;
  cli::TTextWriter Text{TextOut};
  cli::TJsonWriter Json{JsonOut};
  cli::TSarifWriter Sarif{SarifOut, "0", ""};
  std::vector<cli::TReportWriter*> All() { return {&Text, &Json, &Sarif}; }
};

// Checks Texts again in a scope of their own, with every child written as the
// check finishes it, as torvane-check does, on one thread or with Helpers:
// the reports must be the same as those written from whole trees.
void CheckChildrenAsTheyFinish(const std::vector<std::string>& Texts, TReports& FromTrees,
                               THelperThreads* Helpers) {
  auto* Document = new TDocument;
  Document->Init();
  TReports Streamed;
  cli::TChildReports Children;
  Children.Attach();
  for (cli::TReportWriter* W : Streamed.All()) W->BeginReport();
  for (size_t I = 0; I < Texts.size(); ++I) {
    const char* Text = Texts[I].c_str();
    TDocumentInfo* Root = Helpers ? CheckTextOnThreads(Document, Text, Texts[I].size(), *Helpers)
                                  : torvane::CheckText(Document, Text);
    if (Root->Children) Fail("a child was left in the tree");
    for (cli::TReportWriter* W : Streamed.All())
      if (Children.WriteFile(*W, {FileName(I), Root}) != 0)
        Fail("the children's reports could not be read back");
    Children.Clear();
    Root->Free();
  }
  for (cli::TReportWriter* W : Streamed.All()) W->EndReport();
  Children.Detach();
  Document->Free();
  delete Document;
  const std::string How = Helpers ? " of a check on threads" : "";
  if (Streamed.TextOut.Text != FromTrees.TextOut.Text) Fail("the text reports" + How + " differ");
  if (Streamed.JsonOut.Text != FromTrees.JsonOut.Text) Fail("the JSON reports" + How + " differ");
  if (Streamed.SarifOut.Text != FromTrees.SarifOut.Text) Fail("the SARIF reports" + How + " differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Init(), true);
  (void)Ready;
  std::vector<std::string> Texts = fuzz::SplitAtNul(Data, Size, MaxTexts);

  auto* Document = new TDocument;
  Document->Init();
  std::vector<cli::TCheckedFile> Files;
  TReports Reports;
  for (cli::TReportWriter* W : Reports.All()) W->BeginReport();
  size_t Records = 0;
  for (const std::string& T : Texts) {
    TDocumentInfo* Root = torvane::CheckText(Document, T.c_str());
    std::string Problem = positions::CheckPositions(Root);
    if (!Problem.empty()) Fail(Problem);
    Files.push_back({FileName(Files.size()), Root});
    for (cli::TReportWriter* W : Reports.All()) cli::WriteFile(*W, Files.back());
    Records += Root->CountErrors();
  }
  for (cli::TReportWriter* W : Reports.All()) W->EndReport();

  CheckText(Reports.TextOut.Text, Records);
  json Report = json::parse(Reports.JsonOut.Text, nullptr, false);
  if (Report.is_discarded()) Fail("the JSON report is not JSON");
  const json& JsonFiles = Report.at("files");
  if (JsonFiles.size() != Files.size()) Fail("the JSON report has another number of files");
  for (size_t I = 0; I < Files.size(); ++I) {
    if (JsonFiles[I].at("path") != Files[I].Path) Fail("a JSON path differs");
    CheckJson(JsonFiles[I], Files[I].Root);
  }
  json Sarif = json::parse(Reports.SarifOut.Text, nullptr, false);
  if (Sarif.is_discarded()) Fail("the SARIF log is not JSON");
  CheckSarif(Sarif, Texts);

  for (const cli::TCheckedFile& File : Files) File.Root->Free();
  Document->Free();
  delete Document;

  CheckChildrenAsTheyFinish(Texts, Reports, nullptr);
  // And with the functions' headers and bodies checked on other threads,
  // every text however small.
  if (ChecksRunConcurrently) {
    static cli::TCheckThreads Threads(3);
    CheckChildrenAsTheyFinish(Texts, Reports, &Threads);
  }
  return 0;
}
