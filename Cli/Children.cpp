#include "Children.h"

#include <cstring>
#include <memory>

namespace torvane::cli {

namespace {

void Receive(void* Reports, TDocumentInfo* Child) { static_cast<TChildReports*>(Reports)->Take(Child); }

}  // namespace

void TChildReports::Attach() {
  ChildFinished = Receive;
  ChildFinishedUser = this;
}

void TChildReports::Detach() {
  if (ChildFinishedUser != this) return;
  ChildFinished = nullptr;
  ChildFinishedUser = nullptr;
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
  const int Failed = FRecorder.Replay(Writer);
  WriteChildren(Writer, File.Root);
  Writer.EndFile();
  return Failed;
}

void TChildReports::Clear() {
  FMarkers.clear();
  FMessages.clear();
  FRecorder.Clear();
}

}  // namespace torvane::cli
