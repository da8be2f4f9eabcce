#include "ReaderAnswer.h"

#include <algorithm>

namespace torvane {

namespace {

std::string_view Length(char (&Bytes)[8], uint64_t Value) {
  for (int I = 0; I < 8; ++I) Bytes[I] = char((Value >> (8 * I)) & 0xFF);
  return {Bytes, 8};
}

// A text after its length, 8 bytes little-endian.
bool ReadText(const std::function<bool(char*, size_t)>& Read, uint64_t MaxText, std::string& Text) {
  unsigned char Bytes[8];
  if (!Read(reinterpret_cast<char*>(Bytes), 8)) return false;
  uint64_t Size = 0;
  for (int I = 0; I < 8; ++I) Size |= uint64_t(Bytes[I]) << (8 * I);
  if (Size > MaxText) return false;
  // Room for what a real map holds at once; a larger text grows as its
  // bytes arrive, so that a length alone takes no memory.
  constexpr uint64_t Step = uint64_t(64) << 20;
  Text.reserve(size_t(std::min(Size, Step)));
  while (Text.size() < Size) {
    const size_t Done = Text.size();
    Text.resize(Done + size_t(std::min(Size - Done, Step)));
    if (!Read(Text.data() + Done, Text.size() - Done)) return false;
  }
  return true;
}

}  // namespace

void EncodeAnswer(const TReaderAnswer& Answer, const std::function<bool(std::string_view)>& Write) {
  char Bytes[8];
  if (!Answer.Opened) {
    Write("A") && Write(Length(Bytes, Answer.Reason.size())) && Write(Answer.Reason);
    return;
  }
  if (!Write("O")) return;
  for (const TArchiveEntry& Entry : Answer.Entries) {
    const char Status = char(Entry.Status);
    if (!Write({&Status, 1})) return;
    if ((Entry.Status == esFound || Entry.Status == esFailed) &&
        !(Write(Length(Bytes, Entry.Text.size())) && Write(Entry.Text)))
      return;
  }
}

std::string EncodeAnswer(const TReaderAnswer& Answer) {
  std::string Out;
  EncodeAnswer(Answer, [&](std::string_view Piece) {
    Out += Piece;
    return true;
  });
  return Out;
}

bool DecodeAnswer(const std::function<bool(char*, size_t)>& Read, size_t Names, uint64_t MaxText,
                  TReaderAnswer& Answer) {
  Answer = {};
  char Head;
  if (!Read(&Head, 1)) return false;
  if (Head == 'A') return ReadText(Read, MaxText, Answer.Reason);
  if (Head != 'O') return false;
  Answer.Opened = true;
  for (size_t I = 0; I < Names; ++I) {
    TArchiveEntry& Entry = Answer.Entries.emplace_back();
    char Status;
    if (!Read(&Status, 1)) return false;
    Entry.Status = TEntryStatus(Status);
    switch (Entry.Status) {
      case esFound:
      case esFailed:
        if (!ReadText(Read, MaxText, Entry.Text)) return false;
        break;
      case esMissing:
      case esTooLarge:
        break;
      default:
        return false;
    }
  }
  return true;
}

bool DecodeAnswer(std::string_view Bytes, size_t Names, TReaderAnswer& Answer) {
  auto Read = [&](char* Into, size_t Size) {
    if (Size > Bytes.size()) return false;
    Bytes.copy(Into, Size);
    Bytes.remove_prefix(Size);
    return true;
  };
  return DecodeAnswer(Read, Names, Bytes.size(), Answer) && Bytes.empty();
}

}  // namespace torvane
