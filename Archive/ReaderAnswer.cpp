#include "ReaderAnswer.h"

namespace torvane {

namespace {

void PutNumber(std::string& Out, uint64_t Value, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out += char((Value >> (8 * I)) & 0xFF);
}

// Takes a text after its length, 8 bytes little-endian, from the front of In.
bool TakeText(std::string_view& In, std::string& Text) {
  if (In.size() < 8) return false;
  uint64_t Size = 0;
  for (int I = 0; I < 8; ++I) Size |= uint64_t(uint8_t(In[I])) << (8 * I);
  In.remove_prefix(8);
  if (Size > In.size()) return false;
  Text.assign(In.substr(0, Size));
  In.remove_prefix(Size);
  return true;
}

}  // namespace

std::string EncodeAnswer(const TReaderAnswer& Answer) {
  std::string Out;
  if (!Answer.Opened) {
    Out += 'A';
    PutNumber(Out, Answer.Reason.size(), 8);
    Out += Answer.Reason;
    return Out;
  }
  Out += 'O';
  for (const TArchiveEntry& Entry : Answer.Entries) {
    Out += char(Entry.Status);
    if (Entry.Status == esFound || Entry.Status == esFailed) {
      PutNumber(Out, Entry.Text.size(), 8);
      Out += Entry.Text;
    }
  }
  return Out;
}

bool DecodeAnswer(std::string_view In, size_t Names, TReaderAnswer& Answer) {
  Answer = {};
  if (In.empty()) return false;
  char Head = In.front();
  In.remove_prefix(1);
  if (Head == 'A') return TakeText(In, Answer.Reason) && In.empty();
  if (Head != 'O') return false;
  Answer.Opened = true;
  for (size_t I = 0; I < Names; ++I) {
    if (In.empty()) return false;
    TArchiveEntry& Entry = Answer.Entries.emplace_back();
    Entry.Status = TEntryStatus(In.front());
    In.remove_prefix(1);
    switch (Entry.Status) {
      case esFound:
      case esFailed:
        if (!TakeText(In, Entry.Text)) return false;
        break;
      case esMissing:
      case esTooLarge:
        break;
      default:
        return false;
    }
  }
  return In.empty();
}

}  // namespace torvane
