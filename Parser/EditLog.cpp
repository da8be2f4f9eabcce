#include "EditLog.h"

#include <algorithm>

namespace torvane {

void TEditLog::Replace(uint64_t Generation, size_t From, size_t Removed, size_t Inserted) {
  FEdits.push_back({Generation, From, Removed, Inserted});
  Seal();
}

void TEditLog::Insert(uint64_t Generation, size_t At, size_t Length) {
  if (FEdits.size() > FSealed) {
    TEdit& Last = FEdits.back();
    if (At == Last.From + Last.Inserted) {
      Last.Inserted += Length;
      Last.Generation = Generation;
      return;
    }
  }
  FEdits.push_back({Generation, At, 0, Length});
}

void TEditLog::Remove(uint64_t Generation, size_t At, size_t Length) {
  if (FEdits.size() > FSealed) {
    TEdit& Last = FEdits.back();
    if (At >= Last.From && At + Length == Last.From + Last.Inserted) {
      Last.Inserted -= Length;
      Last.Generation = Generation;
      return;
    }
  }
  FEdits.push_back({Generation, At, Length, 0});
}

void TEditLog::Forget(uint64_t Generation) {
  const auto Seen = std::find_if(FEdits.begin(), FEdits.end(),
                                 [&](const TEdit& E) { return E.Generation > Generation; });
  const size_t Count = size_t(Seen - FEdits.begin());
  FEdits.erase(FEdits.begin(), Seen);
  FSealed = FSealed > Count ? FSealed - Count : 0;
}

size_t TEditLog::NearestChecked(size_t Current, bool* Exact) const {
  size_t Offset = Current;
  bool Inside = false;
  for (auto E = FEdits.rbegin(); E != FEdits.rend(); ++E) {
    if (Offset >= E->From + E->Inserted) {
      Offset = Offset - E->Inserted + E->Removed;
    } else if (Offset > E->From) {
      Offset = E->From;
      Inside = true;
    }
  }
  if (Exact) *Exact = !Inside;
  return Offset;
}

std::optional<size_t> TEditLog::ToChecked(size_t Current) const {
  bool Exact = false;
  const size_t Offset = NearestChecked(Current, &Exact);
  if (!Exact) return std::nullopt;
  return Offset;
}

std::optional<size_t> TEditLog::ToCurrent(size_t Checked) const {
  size_t Offset = Checked;
  for (const TEdit& E : FEdits) {
    if (Offset >= E.From + E.Removed)
      Offset = Offset + E.Inserted - E.Removed;
    else if (Offset > E.From)
      return std::nullopt;
  }
  return Offset;
}

std::optional<TSpan> TEditLog::ToCurrent(TSpan Span) const {
  size_t Start = Span.Start, Stop = Span.Stop;
  for (const TEdit& E : FEdits) {
    if (E.From + E.Removed > Start && E.From < Stop) return std::nullopt;  // overlaps
    if (E.From > Start && E.From < Stop) return std::nullopt;              // inserted inside
    if (E.From + E.Removed <= Start) {
      Start = Start + E.Inserted - E.Removed;
      Stop = Stop + E.Inserted - E.Removed;
    }
  }
  return TSpan{uint32_t(Start), uint32_t(Stop)};
}

}  // namespace torvane
