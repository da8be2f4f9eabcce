// The text of an open document: the bytes the checker reads, and the way
// back to the positions a client counts in.
//
// A client sends Unicode text, which becomes the bytes of the document's
// encoding. In UTF-8, they are the text's UTF-8 bytes. In Latin-1, each
// character U+0000 to U+00FF becomes the one byte of the same value, so a
// script whose bytes a client shows as Latin-1 characters is checked byte
// for byte as it is on disk; a character above U+00FF, which Latin-1 lacks,
// becomes its UTF-8 bytes (invalid characters outside strings and comments),
// and the positions of those bytes are remembered so that columns can be
// counted back in the client's units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LineTable.h"
#include "ScriptText.h"

namespace torvane::lsp {

enum class TPositionEncoding { Utf8, Utf16, Utf32 };

const char* EncodingName(TPositionEncoding Encoding);

struct TPosition {
  uint64_t Line = 0;
  uint64_t Character = 0;

  bool operator==(const TPosition&) const = default;
};

class TDocumentText {
 public:
  // Where a PositionOf stopped, for the next one to go on from there.
  struct TCursor {
    TColumnCursor Columns;
    TPositionEncoding Encoding = TPositionEncoding::Utf16;
  };

  // Text is UTF-8, as a JSON string decodes.
  void Assign(std::string_view Text);
  // The bytes of a file as they are, in Encoding.
  void AssignBytes(std::string_view Bytes, TScriptEncoding Encoding);
  // The same, taking the string rather than a copy of it.
  void TakeBytes(std::string Bytes, TScriptEncoding Encoding);
  // Replaces the bytes [From, To) by Text.
  void Replace(size_t From, size_t To, std::string_view Text);
  void SetLineBreaks(TLineBreaks LineBreaks);
  TLineBreaks LineBreaks() const { return FLineBreaks; }
  // How Assign and Replace turn characters into bytes; set before Assign.
  void SetEncoding(TScriptEncoding Encoding) { FEncoding = Encoding; }
  TScriptEncoding Encoding() const { return FEncoding; }
  // Bytes of this text (a message quoting them, say) as UTF-8 text.
  std::string Characters(std::string_view Bytes) const { return ScriptToUtf8(Bytes, FEncoding); }

  // NUL-terminated through c_str().
  const std::string& Bytes() const { return FBytes; }

  // The byte offset of a client position. A position past the end of its
  // line or of the text is clamped to that end, and false is returned.
  bool OffsetOf(TPosition Position, TPositionEncoding Encoding, size_t& Offset) const;
  // The client position of a byte offset (at most the size of the text).
  // Fastest when called with increasing offsets.
  TPosition PositionOf(size_t Offset, TPositionEncoding Encoding) const {
    return PositionOf(Offset, Encoding, FCursor);
  }
  // The same, going on from where Cursor stopped: with a cursor of its own
  // and the lines indexed, a thread only reads the text.
  TPosition PositionOf(size_t Offset, TPositionEncoding Encoding, TCursor& Cursor) const;
  // Finds where the lines start, which the first OffsetOf, PositionOf or
  // LineOf does otherwise. Once they are found, LineOf, like Bytes, only
  // reads, and threads may call it at once.
  void IndexLines() const;
  // The line of a byte offset (at most the size of the text).
  uint64_t LineOf(size_t Offset) const;

 private:
  // The lines, found when first asked for and kept up to date after.
  const TLineTable& Lines() const {
    IndexLines();
    return FLines;
  }
  // The length in bytes and the width in Encoding's units of the character at Offset.
  TCharacterSize CharacterAt(size_t Offset, TPositionEncoding Encoding) const;

  std::string FBytes;
  TLineBreaks FLineBreaks = TLineBreaks::Any;
  TScriptEncoding FEncoding = TScriptEncoding::Latin1;
  std::vector<size_t> FWide;  // Latin-1: sorted offsets of characters above U+00FF
  mutable TLineTable FLines;
  mutable bool FLinesIndexed = false;
  mutable TCursor FCursor;  // of the last PositionOf without one
};

}  // namespace torvane::lsp
