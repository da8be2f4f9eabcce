#include "Publication.h"

#include "Protocol.h"

namespace torvane::lsp {

std::string PublicationOf(const TAnalysis& Analysis, TPositionEncoding Encoding) {
  const TDocumentText& Text = *Analysis.Text;
  TDocumentText::TCursor Cursor;
  json Diagnostics = json::array();
  auto Add = [&](size_t Offset, size_t Length, int Severity, json Message) {
    TPosition Start = Text.PositionOf(Offset, Encoding, Cursor);
    TPosition End = Text.PositionOf(Offset + Length, Encoding, Cursor);
    Diagnostics.push_back({{"range", {{"start", ToJson(Start)}, {"end", ToJson(End)}}},
                           {"severity", Severity},
                           {"source", "torvane"},
                           {"message", std::move(Message)}});
  };
  for (const TNotice& Notice : Analysis.Notices)
    Add(Notice.Offset, Notice.Length, Notice.Error ? 1 : 2, Notice.Message);
  for (const TFoundProblem& Problem : Analysis.Problems.Kept) {
    // The protocol's severities: 1 error, 2 warning.
    Add(Problem.Offset, Problem.Length, Problem.Severity == svWarning ? 2 : 1, Text.Characters(Problem.Message));
    Diagnostics.back()["code"] = Problem.Kind;
  }
  const TFoundProblems& Found = Analysis.Problems;
  if (Found.More) Add(Found.MoreOffset, Found.MoreLength, 3, "and " + std::to_string(Found.More) + " more");
  return Serialize(Notification("textDocument/publishDiagnostics", {{"uri", Analysis.Uri},
                                                                    {"version", Analysis.Version},
                                                                    {"diagnostics", std::move(Diagnostics)}}));
}

}  // namespace torvane::lsp
