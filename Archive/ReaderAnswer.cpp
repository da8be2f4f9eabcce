#include "ReaderAnswer.h"

#include <algorithm>

namespace torvane {

namespace {

constexpr uint64_t MaxReason = 1 << 16;

bool ReadNumber(const std::function<bool(char*, size_t)>& Read, uint64_t& Value) {
  unsigned char Bytes[8];
  if (!Read(reinterpret_cast<char*>(Bytes), 8)) return false;
  Value = 0;
  for (int I = 0; I < 8; ++I) Value |= uint64_t(Bytes[I]) << (8 * I);
  return true;
}

// A text of at most Max bytes after its length, appended to Text.
bool ReadText(const std::function<bool(char*, size_t)>& Read, uint64_t Max, std::string& Text) {
  uint64_t Size;
  if (!ReadNumber(Read, Size) || Size > Max) return false;
  const size_t Done = Text.size();
  Text.resize(Done + size_t(Size));
  return Size == 0 || Read(Text.data() + Done, size_t(Size));
}

// A file's pieces up to its end ('D') or a failure ('E'), Size bytes in all.
bool ReadFile(const std::function<bool(char*, size_t)>& Read, uint64_t Size, TArchiveEntry& Entry) {
  // Room for what a real map holds at once; a larger file grows as its
  // pieces arrive, so that an announced size alone takes no memory.
  Entry.Text.reserve(size_t(std::min<uint64_t>(Size, uint64_t(64) << 20)));
  for (;;) {
    char Kind;
    if (!Read(&Kind, 1)) return false;
    if (Kind == 'P') {
      if (!ReadText(Read, Size - Entry.Text.size(), Entry.Text)) return false;
    } else if (Kind == 'D') {
      return Entry.Text.size() == Size;
    } else if (Kind == 'E') {
      Entry.Status = esFailed;
      Entry.Text.clear();
      return ReadText(Read, MaxReason, Entry.Text);
    } else {
      return false;
    }
  }
}

// The triggers' sources up to their end ('D'), names and texts within
// Budget bytes in all, each source charged for its bookkeeping too.
bool ReadTriggers(const std::function<bool(char*, size_t)>& Read, uint64_t Budget,
                  TTriggerSources& Sources) {
  constexpr uint64_t SourceCost = 64;
  if (!ReadText(Read, MaxReason, Sources.Note)) return false;
  for (;;) {
    char Kind;
    if (!Read(&Kind, 1)) return false;
    if (Kind == 'D') return true;
    if (Kind != 'R' || Budget < SourceCost) return false;
    Budget -= SourceCost;
    TTriggerSource& Source = Sources.Sources.emplace_back();
    if (!ReadText(Read, Budget, Source.Name)) return false;
    Budget -= Source.Name.size();
    if (!ReadText(Read, Budget, Source.Text)) return false;
    Budget -= Source.Text.size();
  }
}

}  // namespace

std::string UnreadableEntry(const std::string& Name, const TArchiveEntry& Entry, uint64_t MaxSize) {
  if (Entry.Status == esTooLarge) return Name + ": larger than " + std::to_string(MaxSize) + " bytes";
  return Name + " cannot be read: " + Entry.Text;
}

void TAnswerWriter::Triggers(const TTriggerSources& Sources) {
  if (!Put("T") || !PutText(Sources.Note)) return;
  for (const TTriggerSource& Source : Sources.Sources)
    if (!Put("R") || !PutText(Source.Name) || !PutText(Source.Text)) return;
  Put("D");
}

bool TAnswerWriter::PutNumber(uint64_t Value) {
  char Bytes[8];
  for (int I = 0; I < 8; ++I) Bytes[I] = char((Value >> (8 * I)) & 0xFF);
  return Put({Bytes, 8});
}

void EncodeAnswer(const TReaderAnswer& Answer, TAnswerWriter& Writer) {
  if (!Answer.Opened) {
    Writer.NotOpened(Answer.Reason);
    return;
  }
  Writer.Opened();
  for (const TArchiveEntry& Entry : Answer.Entries) {
    switch (Entry.Status) {
      case esFound:
        Writer.BeginFile(Entry.Text.size());
        if (!Entry.Text.empty()) Writer.Piece(Entry.Text);
        Writer.EndFile();
        break;
      case esFailed: Writer.Failed(Entry.Text); break;
      case esTooLarge: Writer.TooLarge(); break;
      case esMissing: Writer.Missing(); break;
    }
  }
  if (Answer.Triggers) Writer.Triggers(*Answer.Triggers);
}

std::string EncodeAnswer(const TReaderAnswer& Answer) {
  std::string Out;
  TAnswerWriter Writer([&](std::string_view Piece) {
    Out += Piece;
    return true;
  });
  EncodeAnswer(Answer, Writer);
  return Out;
}

bool DecodeAnswer(const std::function<bool(char*, size_t)>& Read, const TReaderQuestion& Question,
                  uint64_t MaxText, TReaderAnswer& Answer) {
  Answer = {};
  char Head;
  if (!Read(&Head, 1)) return false;
  if (Head == 'A') return ReadText(Read, MaxReason, Answer.Reason);
  if (Head != 'O') return false;
  Answer.Opened = true;
  for (size_t I = 0; I < Question.Names.size(); ++I) {
    TArchiveEntry& Entry = Answer.Entries.emplace_back();
    char Status;
    uint64_t Size;
    if (!Read(&Status, 1)) return false;
    switch (Status) {
      case 'F':
        Entry.Status = esFound;
        if (!ReadNumber(Read, Size) || Size > MaxText || !ReadFile(Read, Size, Entry)) return false;
        break;
      case 'E':
        Entry.Status = esFailed;
        if (!ReadText(Read, MaxReason, Entry.Text)) return false;
        break;
      case 'M': Entry.Status = esMissing; break;
      case 'L': Entry.Status = esTooLarge; break;
      default: return false;
    }
  }
  if (!Question.Triggers) return true;
  char Kind;
  return Read(&Kind, 1) && Kind == 'T' && ReadTriggers(Read, MaxText, Answer.Triggers.emplace());
}

bool DecodeAnswer(std::string_view Bytes, const TReaderQuestion& Question, TReaderAnswer& Answer,
                  uint64_t MaxText) {
  auto Read = [&](char* Into, size_t Size) {
    if (Size > Bytes.size()) return false;
    Bytes.copy(Into, Size);
    Bytes.remove_prefix(Size);
    return true;
  };
  return DecodeAnswer(Read, Question, MaxText, Answer) && Bytes.empty();
}

}  // namespace torvane
