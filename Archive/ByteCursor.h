// Reading the editor's binary files: little-endian 32-bit numbers and
// strings ended by a NUL, each read checked against the bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace torvane {

class TByteCursor {
 public:
  explicit TByteCursor(std::string_view Bytes, size_t At = 0) : FBytes(Bytes), FAt(At) {}

  bool Int(int32_t& Value) {
    if (Left() < 4) return false;
    uint32_t Bits = 0;
    for (int I = 0; I < 4; ++I) Bits |= uint32_t(uint8_t(FBytes[FAt + I])) << (8 * I);
    Value = int32_t(Bits);
    FAt += 4;
    return true;
  }
  // A string up to its NUL, which is passed.
  bool String(std::string_view& Value) {
    if (Left() == 0) return false;
    const void* End = std::memchr(FBytes.data() + FAt, 0, Left());
    if (!End) return false;
    const size_t Size = size_t(static_cast<const char*>(End) - (FBytes.data() + FAt));
    Value = FBytes.substr(FAt, Size);
    FAt += Size + 1;
    return true;
  }
  bool Bytes(size_t Size, std::string_view& Value) {
    if (Size > Left()) return false;
    Value = FBytes.substr(FAt, Size);
    FAt += Size;
    return true;
  }
  size_t Left() const { return FBytes.size() - FAt; }
  size_t At() const { return FAt; }

 private:
  std::string_view FBytes;
  size_t FAt;
};

}  // namespace torvane
