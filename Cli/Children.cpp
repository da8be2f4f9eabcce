#include "Children.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace torvane::cli {

namespace {

TChildReports* Receiver = nullptr;

void Receive(TDocumentInfo* Child) { Receiver->Take(Child); }

// The spool holds a tag per record, then its fields as they lie in memory.
enum TTag : char { BeginChildTag = 'C', ErrorTag = 'E', EndChildTag = 'X' };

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

void TChildReports::TRecorder::Error(const TReportedError& E) {
  Put(FSink, ErrorTag);
  Put(FSink, E.Kind);
  Put(FSink, E.Severity);
  Put(FSink, TPlace{E.Line, E.Column, E.Offset, E.Length});
  PutString(FSink, E.Message);
  PutString(FSink, E.Path);
  ++Records;
}

void TChildReports::TRecorder::BeginChild(const TReportedChild& Child) {
  Put(FSink, BeginChildTag);
  Put(FSink, TPlace{Child.Line, Child.Column, Child.Offset, Child.Length});
  PutString(FSink, Child.Name);
}

void TChildReports::TRecorder::EndChild() { Put(FSink, EndChildTag); }

void TChildReports::Attach() {
  Receiver = this;
  ChildFinished = Receive;
}

void TChildReports::Detach() {
  if (Receiver != this) return;
  Receiver = nullptr;
  ChildFinished = nullptr;
}

void TChildReports::Take(TDocumentInfo* Child) {
  auto Free = [](TDocumentInfo* Document) { Document->Free(); };
  std::unique_ptr<TDocumentInfo, decltype(Free)> Owned(Child, Free);
  if (Child->Errors) {
    // The library's own marker, for its message.
    TErrorInfo Marker{};
    Marker.ErrorType = eiChildErrors;
    Marker.Child = Child;
    std::string Message = Marker.ToString();
    if (FMessages.empty() || FMessages.back() != Message) FMessages.push_back(std::move(Message));
    TReportedChild At = Reported(Child);
    FMarkers.push_back({uint32_t(At.Line), uint32_t(At.Column), uint32_t(At.Offset),
                        uint32_t(At.Length), uint32_t(FMessages.size() - 1), Child->MarkerSeverity()});
  }
  // The markers of its own children, which the library makes at the end.
  Child->GenerateChildErrors();
  FRecorder.BeginChild(Reported(Child));
  WriteErrors(FRecorder, Child);
  WriteChildren(FRecorder, Child);
  FRecorder.EndChild();
}

bool TChildReports::Replay(TReportWriter& Writer) {
  FSpool.Rewind();
  TReportedError E;
  TReportedChild Child;
  TPlace At;
  size_t Open = 0;
  bool Whole = true;
  for (char Tag; Whole && Get(FSpool, Tag);) {
    if (Tag == BeginChildTag) {
      Whole = Get(FSpool, At) && GetString(FSpool, Child.Name);
      if (Whole) {
        Child.Line = At.Line;
        Child.Column = At.Column;
        Child.Offset = At.Offset;
        Child.Length = At.Length;
        Writer.BeginChild(Child);
        ++Open;
      }
    } else if (Tag == ErrorTag) {
      Whole = Get(FSpool, E.Kind) && Get(FSpool, E.Severity) && Get(FSpool, At) &&
              GetString(FSpool, E.Message) && GetString(FSpool, E.Path);
      if (Whole) {
        E.Line = At.Line;
        E.Column = At.Column;
        E.Offset = At.Offset;
        E.Length = uint32_t(At.Length);
        Writer.Error(E);
      }
    } else {
      Whole = Tag == EndChildTag && Open > 0;
      if (Whole) {
        Writer.EndChild();
        --Open;
      }
    }
  }
  const bool Complete = Whole && Open == 0 && !FSpool.Error();
  // What could not be read back is left out; the report stays well-formed.
  for (; Open > 0; --Open) Writer.EndChild();
  return Complete;
}

int TChildReports::WriteFile(TReportWriter& Writer, const TCheckedFile& File) {
  Writer.BeginFile(File.Path, File.Root->Input);
  WriteErrors(Writer, File.Root);
  TReportedError Marker;
  Marker.Kind = eiChildErrors;
  for (auto M = FMarkers.rbegin(); M != FMarkers.rend(); ++M) {
    Marker.Line = M->Line;
    Marker.Column = M->Column;
    Marker.Offset = M->Offset;
    Marker.Length = M->Length;
    Marker.Message = FMessages[M->Message];
    Marker.Severity = M->Severity;
    Writer.Error(Marker);
  }
  int Failed = 0;
  if (!Replay(Writer)) Failed = FSpool.Error() ? FSpool.Error() : EIO;
  WriteChildren(Writer, File.Root);
  Writer.EndFile();
  return Failed;
}

void TChildReports::Clear() {
  FMarkers.clear();
  FMessages.clear();
  FSpool.Clear();
  FRecorder.Records = 0;
}

}  // namespace torvane::cli
