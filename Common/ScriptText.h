// What the bytes of a script stand for, the same in every front end. A
// script is checked as bytes; to be shown, its bytes are read as UTF-8 when
// they are valid UTF-8 with at least one byte of 0x80 or more, and as
// Latin-1 (one character a byte) otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

enum class TScriptEncoding : uint8_t { Latin1, Utf8 };

// The length of the well-formed UTF-8 sequence of a character above U+007F
// at Text[I] (shortest form, no surrogate, at most U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view Text, size_t I);

// Whether Bytes are valid UTF-8 with at least one byte of 0x80 or more.
bool IsUtf8WithNonAscii(std::string_view Bytes);

// How a script of these bytes is read: Utf8 when IsUtf8WithNonAscii, else
// Latin1 (which reads a text of ASCII alone as UTF-8 would).
TScriptEncoding EncodingOf(std::string_view Bytes);

// Appends the UTF-8 bytes of the character Code (at most U+10FFFF); a byte of
// Latin-1 text is the character of its value.
void AppendUtf8(std::string& Out, uint32_t Code);

// Bytes of a script in Encoding as UTF-8 text, to be shown. In a UTF-8
// script a byte outside any well-formed sequence (a message may quote a
// piece of a character) stands for its Latin-1 character, so the result is
// always valid UTF-8.
std::string ScriptToUtf8(std::string_view Bytes, TScriptEncoding Encoding);

// Bytes 0x80 to 0xFF as the characters U+0080 to U+00FF, in UTF-8.
inline std::string Latin1ToUtf8(std::string_view Bytes) { return ScriptToUtf8(Bytes, TScriptEncoding::Latin1); }

// Appends the bytes of a script in Encoding that the UTF-8 text Text stands
// for. In UTF-8 they are Text's bytes. In Latin-1 each character U+0000 to
// U+00FF becomes the one byte of its value; a character above, which
// Latin-1 lacks, keeps its UTF-8 bytes, and where they start in Out, plus
// Base, is appended to Wide. A byte of Text outside well-formed UTF-8 is
// kept as it is.
void AppendScriptBytes(std::string& Out, std::string_view Text, TScriptEncoding Encoding,
                       std::vector<size_t>& Wide, size_t Base = 0);

}  // namespace torvane
