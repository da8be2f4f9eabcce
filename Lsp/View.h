// What a request about an open document is answered from: the document's
// current text, and its last completed check, whose offsets are carried
// over the changes made since.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Check.h"
#include "Protocol.h"
#include "Workspace.h"

namespace torvane::lsp {

class TView {
 public:
  // Document must have an Analysis.
  TView(const TOpenDocument& Document, TPositionEncoding Encoding);

  const TOpenDocument& Document() const { return FDocument; }
  const TAnalysis& Analysis() const { return *FDocument.Analysis; }
  const TIndex& Index() const { return *Analysis().Index; }
  uint32_t OwnText() const { return Analysis().OwnText; }
  TPositionEncoding Encoding() const { return FEncoding; }
  // Whether the document changed since its last check.
  bool Stale() const { return !FDocument.EditLog.Empty(); }

  // The current text's offset of a client position; nullopt outside the text.
  std::optional<size_t> CurrentOffset(const json& Position) const;
  // The checked text's offset of a client position. A position inside text
  // typed since the check stands for the start of that text, and Exact is
  // then false.
  std::optional<uint32_t> CheckedOffset(const json& Position, bool* Exact = nullptr) const;
  // The indexed name at the request's "position", in the document; nullopt
  // where there is none, or where the text was typed since the check.
  std::optional<TIndexedName> NameAt(const json& Params) const;
  // The current offset of an offset of the checked text, nullopt when the
  // bytes right around it were replaced since.
  std::optional<size_t> ToCurrent(uint32_t Checked) const { return FDocument.EditLog.ToCurrent(Checked); }
  // The current span of a span of the checked document, nullopt when it
  // was changed since the check.
  std::optional<TSpan> CurrentSpan(TSpan Span) const { return FDocument.EditLog.ToCurrent(Span); }
  // The client position of an offset of the current text.
  TPosition CurrentPosition(size_t Offset) const {
    return FDocument.Text.PositionOf(Offset, FEncoding);
  }
  // The client range of a span of an indexed text, or nullopt when the
  // document's span was changed since the check.
  std::optional<json> Range(uint32_t Text, TSpan Span) const;
  // The same with the text's URI.
  std::optional<json> Location(uint32_t Text, TSpan Span) const;

  // The file of an indexed text: the document, one of the standard files,
  // or in a vJass document's program any of its files, open or not.
  std::string Uri(uint32_t Text) const;
  // The checked bytes of an indexed text.
  std::string_view Bytes(uint32_t Text) const;
  // Bytes of an indexed text (words about a declaration in it) as UTF-8 text.
  std::string Characters(uint32_t Text, std::string_view Bytes) const { return Lines(Text).Characters(Bytes); }
  // "common.j:1234": the file name and the line (from 1) of Offset.
  std::string Place(uint32_t Text, uint32_t Offset) const;
  // The line, from 1, of an offset of an indexed text: in the document's
  // current text where that offset still is, else in the checked one.
  uint64_t Line(uint32_t Text, uint32_t Offset) const;
  // Whether the span of an indexed text was changed since the check: words
  // about a declaration there would be those of the old text.
  bool Changed(uint32_t Text, TSpan Span) const { return Text == OwnText() && !CurrentSpan(Span); }
  // A vJass document's program, the files its index numbers; nullptr for JASS.
  const TProgramTexts* Program() const { return Analysis().Program.get(); }

 private:
  const TDocumentText& Lines(uint32_t Text) const;
  const TProgramText* ProgramFile(uint32_t Text) const;

  const TOpenDocument& FDocument;
  TPositionEncoding FEncoding;
};

}  // namespace torvane::lsp
