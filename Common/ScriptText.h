// What the bytes of a script stand for, the same in every front end. A
// script is checked as bytes; to be shown, its bytes are read as UTF-8 when
// they are valid UTF-8 with at least one byte of 0x80 or more, and as
// Latin-1 (one character a byte) otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Bytes of a script in Encoding as UTF-8 text, to be shown. In a UTF-8
// script a byte outside any well-formed sequence (a message may quote a
// piece of a character) stands for its Latin-1 character, so the result is
// always valid UTF-8.
std::string ScriptToUtf8(std::string_view Bytes, TScriptEncoding Encoding);

}  // namespace torvane
