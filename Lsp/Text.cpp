#include "Text.h"

#include <algorithm>

namespace torvane::lsp {

namespace {

// The length of the UTF-8 sequence that starts with Lead, 1 for a byte that
// cannot start one.
size_t SequenceLength(unsigned char Lead) {
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 1;
}

// Appends the checker's bytes for Text to Out and, in Latin-1, the offsets
// of its characters above U+00FF, counted from Base, to Wide.
void Encode(std::string_view Text, TScriptEncoding Encoding, std::string& Out, std::vector<size_t>& Wide,
            size_t Base) {
  if (Encoding == TScriptEncoding::Utf8) {
    Out.append(Text);
    return;
  }
  Out.reserve(Out.size() + Text.size());
  for (size_t I = 0; I < Text.size();) {
    size_t Ascii = I;
    while (Ascii < Text.size() && static_cast<unsigned char>(Text[Ascii]) < 0x80) ++Ascii;
    if (Ascii > I) {
      Out.append(Text, I, Ascii - I);
      I = Ascii;
      continue;
    }
    auto Lead = static_cast<unsigned char>(Text[I]);
    size_t Length = SequenceLength(Lead);
    if (Length == 1 || I + Length > Text.size()) {
      Out += Text[I++];
    } else if (Lead <= 0xC3) {
      Out += char(((Lead & 0x1F) << 6) | (static_cast<unsigned char>(Text[I + 1]) & 0x3F));
      I += 2;
    } else {
      Wide.push_back(Base + Out.size());
      Out.append(Text, I, Length);
      I += Length;
    }
  }
}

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
  Encode(Text, FEncoding, FBytes, FWide, 0);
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

void TDocumentText::Replace(size_t From, size_t To, std::string_view Text) {
  To = std::min(To, FBytes.size());
  From = std::min(From, To);
  std::string Inserted;
  std::vector<size_t> InsertedWide;
  Encode(Text, FEncoding, Inserted, InsertedWide, From);
  FBytes.replace(From, To - From, Inserted);
  if (FLinesIndexed) ReindexLines(From, To, Inserted.size());

  auto Low = std::lower_bound(FWide.begin(), FWide.end(), From);
  auto High = std::lower_bound(Low, FWide.end(), To);
  std::vector<size_t> Wide(FWide.begin(), Low);
  Wide.insert(Wide.end(), InsertedWide.begin(), InsertedWide.end());
  for (auto It = High; It != FWide.end(); ++It) Wide.push_back(*It - To + From + Inserted.size());
  FWide.swap(Wide);
  FCursor = {};
}

// The line starts after the bytes [From, To) became Length others: those of
// the lines around the change are found again, the later ones move.
void TDocumentText::ReindexLines(size_t From, size_t To, size_t Length) {
  // From the start of the line before the change (a CR there may now meet an
  // LF) to the first line that starts well after it.
  auto First = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), From ? From - 1 : 0) - 1;
  auto Last = std::upper_bound(First, FLineStarts.end(), To + 1);
  const size_t Start = *First;
  const bool ToEnd = Last == FLineStarts.end();
  const size_t Stop = ToEnd ? FBytes.size() : *Last + Length - (To - From);
  std::vector<size_t> Found;
  const char* Text = FBytes.data();
  for (size_t I = Start; I < Stop; ++I) {
    bool Break = Text[I] == '\n';
    if (Text[I] == '\r' && FLineBreaks == TLineBreaks::Any) {
      if (I + 1 < FBytes.size() && Text[I + 1] == '\n') ++I;
      Break = true;
    }
    if (Break && (I + 1 < Stop || ToEnd)) Found.push_back(I + 1);
  }
  for (auto It = Last; It != FLineStarts.end(); ++It) *It = *It + Length - (To - From);
  auto Erased = FLineStarts.erase(First + 1, Last);
  FLineStarts.insert(Erased, Found.begin(), Found.end());
}

void TDocumentText::SetLineBreaks(TLineBreaks LineBreaks) {
  FLineBreaks = LineBreaks;
  FLinesIndexed = false;
  FCursor = {};
}

void TDocumentText::IndexLines() const {
  if (FLinesIndexed) return;
  FLineStarts.assign(1, 0);
  const char* Text = FBytes.data();
  for (size_t I = 0; I < FBytes.size(); ++I) {
    if (Text[I] == '\n') {
      FLineStarts.push_back(I + 1);
    } else if (Text[I] == '\r' && FLineBreaks == TLineBreaks::Any) {
      if (I + 1 < FBytes.size() && Text[I + 1] == '\n') ++I;
      FLineStarts.push_back(I + 1);
    }
  }
  FLinesIndexed = true;
}

std::pair<size_t, uint64_t> TDocumentText::CharacterAt(size_t Offset, size_t& Wide,
                                                       TPositionEncoding Encoding) const {
  const auto Byte = static_cast<unsigned char>(FBytes[Offset]);
  if (Byte < 0x80) return {1, 1};
  if (FEncoding == TScriptEncoding::Utf8) {
    const size_t Length = std::max<size_t>(1, Utf8SequenceLength(FBytes, Offset));
    return {Length, Units(Length, Encoding)};
  }
  if (Wide < FWide.size() && FWide[Wide] == Offset) {
    ++Wide;
    const size_t Length = SequenceLength(Byte);
    return {Length, Units(Length, Encoding)};
  }
  return {1, Units(2, Encoding)};
}

bool TDocumentText::OffsetOf(TPosition Position, TPositionEncoding Encoding,
                             size_t& Offset) const {
  IndexLines();
  if (Position.Line >= FLineStarts.size()) {
    Offset = FBytes.size();
    return false;
  }
  size_t At = FLineStarts[Position.Line];
  size_t End = Position.Line + 1 < FLineStarts.size() ? FLineStarts[Position.Line + 1]
                                                      : FBytes.size();
  if (End > At && FBytes[End - 1] == '\n') --End;
  if (End > At && FBytes[End - 1] == '\r' && FLineBreaks == TLineBreaks::Any) --End;
  size_t Wide = size_t(std::lower_bound(FWide.begin(), FWide.end(), At) - FWide.begin());
  uint64_t Counted = 0;
  while (At < End && Counted < Position.Character) {
    const auto [Length, Width] = CharacterAt(At, Wide, Encoding);
    // A position inside a character (half of a surrogate pair) means its start.
    if (Counted + Width > Position.Character) break;
    Counted += Width;
    At += Length;
  }
  Offset = At;
  return Counted == Position.Character;
}

TPosition TDocumentText::PositionOf(size_t Offset, TPositionEncoding Encoding) const {
  IndexLines();
  Offset = std::min(Offset, FBytes.size());
  size_t Line = size_t(std::upper_bound(FLineStarts.begin(), FLineStarts.end(), Offset) -
                       FLineStarts.begin()) - 1;
  TCursor& C = FCursor;
  if (C.Line != Line || C.Offset > Offset || C.Encoding != Encoding) {
    C.Line = Line;
    C.Offset = FLineStarts[Line];
    C.Units = 0;
    C.Wide = size_t(std::lower_bound(FWide.begin(), FWide.end(), C.Offset) - FWide.begin());
    C.Encoding = Encoding;
  }
  while (C.Offset < Offset) {
    const auto [Length, Width] = CharacterAt(C.Offset, C.Wide, Encoding);
    C.Offset += Length;
    C.Units += Width;
  }
  return {Line, C.Units};
}

}  // namespace torvane::lsp
