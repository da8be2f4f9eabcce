#include "Recording.h"

#include <cerrno>
#include <cstdint>

namespace torvane::cli {

namespace {

// The spool holds a tag per call, then its arguments as they lie in memory.
enum TTag : char {
  InsideTag = 'I',
  BeginFileTag = 'F',
  UnreadableTag = 'U',
  NoticeTag = 'N',
  ProgramEntryTag = 'P',
  ErrorTag = 'E',
  BeginChildTag = 'C',
  EndChildTag = 'X',
  EndFileTag = 'Z',
};

// Where an error or a child's directive is.
struct TPlace {
  uint64_t Line;
  int64_t Column, Offset, Length;
};

template <typename T>
void Put(TSink& Sink, const T& Value) {
  Sink.Write(std::string_view(reinterpret_cast<const char*>(&Value), sizeof Value));
}

void PutString(TSink& Sink, const std::string& Text) {
  Put(Sink, uint64_t(Text.size()));
  Sink.Write(Text);
}

template <typename T>
bool Get(TSpool& Spool, T& Value) {
  return Spool.Read(&Value, sizeof Value);
}

bool GetString(TSpool& Spool, std::string& Text) {
  uint64_t Size;
  if (!Get(Spool, Size)) return false;
  Text.resize(Size);
  return Spool.Read(Text.data(), Size);
}

}  // namespace

void TRecordedReport::Inside(const std::string& Archive, const std::string& Entry) {
  Put(FSink, InsideTag);
  PutString(FSink, Archive);
  PutString(FSink, Entry);
}

void TRecordedReport::BeginFile(const std::string& Path, const char* Text) {
  Put(FSink, BeginFileTag);
  PutString(FSink, Path);
  Put(FSink, Text);
}

void TRecordedReport::Unreadable(const std::string& Path, const std::string& Reason) {
  Put(FSink, UnreadableTag);
  PutString(FSink, Path);
  PutString(FSink, Reason);
}

void TRecordedReport::Notice(const std::string& Path, const std::string& Message) {
  Put(FSink, NoticeTag);
  PutString(FSink, Path);
  PutString(FSink, Message);
}

void TRecordedReport::ProgramEntry(const std::string& Archive, const std::string& Entry) {
  Put(FSink, ProgramEntryTag);
  PutString(FSink, Archive);
  PutString(FSink, Entry);
}

void TRecordedReport::Error(const TReportedError& E) {
  Put(FSink, ErrorTag);
  Put(FSink, E.Kind);
  Put(FSink, E.Severity);
  Put(FSink, TPlace{E.Line, E.Column, E.Offset, E.Length});
  PutString(FSink, E.Message);
  PutString(FSink, E.Path);
  if (!E.Path.empty()) {
    Put(FSink, E.Characters);
    Put(FSink, E.Utf8Text);
  }
  ++FRecords;
}

void TRecordedReport::BeginChild(const TReportedChild& Child) {
  Put(FSink, BeginChildTag);
  Put(FSink, TPlace{Child.Line, Child.Column, Child.Offset, Child.Length});
  PutString(FSink, Child.Name);
}

void TRecordedReport::EndChild() { Put(FSink, EndChildTag); }

void TRecordedReport::EndFile() { Put(FSink, EndFileTag); }

int TRecordedReport::Replay(TReportWriter& Writer) {
  FSpool.Rewind();
  TReportedError E;
  TReportedChild Child;
  TPlace At;
  std::string Archive, Path, Reason;
  const char* Text;
  size_t Open = 0;  // children
  bool InFile = false;
  bool Whole = true;
  for (char Tag; Whole && Get(FSpool, Tag);) {
    switch (Tag) {
      case InsideTag:
        Whole = GetString(FSpool, Archive) && GetString(FSpool, Path);
        if (Whole) Writer.Inside(Archive, Path);
        break;
      case BeginFileTag:
        Whole = !InFile && GetString(FSpool, Path) && Get(FSpool, Text);
        if (Whole) Writer.BeginFile(Path, Text);
        InFile = Whole;
        break;
      case UnreadableTag:
        Whole = !InFile && GetString(FSpool, Path) && GetString(FSpool, Reason);
        if (Whole) Writer.Unreadable(Path, Reason);
        break;
      case NoticeTag:
        Whole = !InFile && GetString(FSpool, Path) && GetString(FSpool, Reason);
        if (Whole) Writer.Notice(Path, Reason);
        break;
      case ProgramEntryTag:
        Whole = !InFile && GetString(FSpool, Archive) && GetString(FSpool, Path);
        if (Whole) Writer.ProgramEntry(Archive, Path);
        break;
      case ErrorTag:
        Whole = Get(FSpool, E.Kind) && Get(FSpool, E.Severity) && Get(FSpool, At) &&
                GetString(FSpool, E.Message) && GetString(FSpool, E.Path);
        E.Characters = {};
        E.Utf8Text = false;
        if (Whole && !E.Path.empty()) Whole = Get(FSpool, E.Characters) && Get(FSpool, E.Utf8Text);
        if (Whole) {
          E.Line = At.Line;
          E.Column = At.Column;
          E.Offset = At.Offset;
          E.Length = uint32_t(At.Length);
          Writer.Error(E);
        }
        break;
      case BeginChildTag:
        Whole = Get(FSpool, At) && GetString(FSpool, Child.Name);
        if (Whole) {
          Child.Line = At.Line;
          Child.Column = At.Column;
          Child.Offset = At.Offset;
          Child.Length = At.Length;
          Writer.BeginChild(Child);
          ++Open;
        }
        break;
      case EndChildTag:
        Whole = Open > 0;
        if (Whole) {
          Writer.EndChild();
          --Open;
        }
        break;
      case EndFileTag:
        Whole = InFile && Open == 0;
        if (Whole) Writer.EndFile();
        InFile = false;
        break;
      default:
        Whole = false;
    }
  }
  const bool Complete = Whole && Open == 0 && !InFile && !FSpool.Error();
  // What could not be read back is left out; the report stays well-formed.
  for (; Open > 0; --Open) Writer.EndChild();
  if (InFile) Writer.EndFile();
  if (Complete) return 0;
  return FSpool.Error() ? FSpool.Error() : EIO;
}

void TRecordedReport::Clear() {
  FSpool.Clear();
  FRecords = 0;
}

}  // namespace torvane::cli
