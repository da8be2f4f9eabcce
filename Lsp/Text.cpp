#include "Text.h"

#include <algorithm>

namespace torvane::lsp {

namespace {

uint64_t Units(size_t Utf8Length, TPositionEncoding Encoding) {
  switch (Encoding) {
    case TPositionEncoding::Utf8:
      return Utf8Length;
    case TPositionEncoding::Utf16:
      return Utf8Length == 4 ? 2 : 1;
    case TPositionEncoding::Utf32:
      return 1;
  }
  return 1;
}

}  // namespace

const char* EncodingName(TPositionEncoding Encoding) {
  switch (Encoding) {
    case TPositionEncoding::Utf8:
      return "utf-8";
    case TPositionEncoding::Utf16:
      return "utf-16";
    case TPositionEncoding::Utf32:
      return "utf-32";
  }
  return "utf-16";
}

void TDocumentText::Assign(std::string_view Text) {
  FBytes.clear();
  FWide.clear();
  AppendScriptBytes(FBytes, Text, FEncoding, FWide);
  FLinesIndexed = false;
  FCursor = {};
}

void TDocumentText::AssignBytes(std::string_view Bytes, TScriptEncoding Encoding) {
  FEncoding = Encoding;
  FBytes.assign(Bytes);
  FWide.clear();
  FLinesIndexed = false;
  FCursor = {};
}

void TDocumentText::TakeBytes(std::string Bytes, TScriptEncoding Encoding) {
  FEncoding = Encoding;
  FBytes = std::move(Bytes);
  FWide.clear();
  FLinesIndexed = false;
  FCursor = {};
}

void TDocumentText::Replace(size_t From, size_t To, std::string_view Text) {
  To = std::min(To, FBytes.size());
  From = std::min(From, To);
  std::string Inserted;
  std::vector<size_t> InsertedWide;
  AppendScriptBytes(Inserted, Text, FEncoding, InsertedWide, From);
  FBytes.replace(From, To - From, Inserted);
  if (FLinesIndexed) FLines.Replace(FBytes, From, To, Inserted.size());

  auto Low = std::lower_bound(FWide.begin(), FWide.end(), From);
  auto High = std::lower_bound(Low, FWide.end(), To);
  std::vector<size_t> Wide(FWide.begin(), Low);
  Wide.insert(Wide.end(), InsertedWide.begin(), InsertedWide.end());
  for (auto It = High; It != FWide.end(); ++It) Wide.push_back(*It - To + From + Inserted.size());
  FWide.swap(Wide);
  FCursor = {};
}

void TDocumentText::SetLineBreaks(TLineBreaks LineBreaks) {
  FLineBreaks = LineBreaks;
  FLinesIndexed = false;
  FCursor = {};
}

void TDocumentText::IndexLines() const {
  if (FLinesIndexed) return;
  FLines.Build(FBytes, FLineBreaks);
  FLinesIndexed = true;
}

uint64_t TDocumentText::LineOf(size_t Offset) const { return Lines().LineOf(FBytes, Offset); }

TCharacterSize TDocumentText::CharacterAt(size_t Offset, TPositionEncoding Encoding) const {
  const auto Byte = static_cast<unsigned char>(FBytes[Offset]);
  if (Byte < 0x80) return {1, 1};
  const bool Wide = !FWide.empty() && std::binary_search(FWide.begin(), FWide.end(), Offset);
  if (FEncoding == TScriptEncoding::Utf8 || Wide) {
    const size_t Length = std::max<size_t>(1, Utf8SequenceLength(FBytes, Offset));
    return {Length, Units(Length, Encoding)};
  }
  return {1, Units(2, Encoding)};  // a Latin-1 character
}

bool TDocumentText::OffsetOf(TPosition Position, TPositionEncoding Encoding, size_t& Offset) const {
  return Lines().OffsetOf(FBytes, {Position.Line, Position.Character},
                          [&](size_t At) { return CharacterAt(At, Encoding); }, Offset);
}

TPosition TDocumentText::PositionOf(size_t Offset, TPositionEncoding Encoding, TCursor& Cursor) const {
  if (Cursor.Encoding != Encoding) Cursor = {{}, Encoding};
  const TLineColumn At = Lines().At(FBytes, Offset, [&](size_t I) { return CharacterAt(I, Encoding); },
                                    TInsideCharacter::End, Cursor.Columns);
  return {At.Line, At.Column};
}

}  // namespace torvane::lsp
