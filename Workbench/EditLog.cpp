#include "EditLog.h"

#include <algorithm>

namespace torvane {

// Typing and erasing at the end of the last insertion grow or shrink it,
// so that a run of keys stays one edit.
void TEditLog::Insert(uint64_t Generation, uint32_t At, uint32_t Length) {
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

void TEditLog::Remove(uint64_t Generation, uint32_t At, uint32_t Length) {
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

uint32_t TEditLog::Walk(uint32_t Current, bool& Inside) const {
  uint32_t Offset = Current;
  Inside = false;
  for (auto E = FEdits.rbegin(); E != FEdits.rend(); ++E) {
    if (Offset >= E->From + E->Inserted) {
      Offset = Offset - E->Inserted + E->Removed;
    } else if (Offset > E->From) {
      Offset = E->From;
      Inside = true;
    }
  }
  return Offset;
}

std::optional<uint32_t> TEditLog::ToChecked(uint32_t Current) const {
  bool Inside = false;
  const uint32_t Offset = Walk(Current, Inside);
  if (Inside) return std::nullopt;
  return Offset;
}

uint32_t TEditLog::NearestChecked(uint32_t Current) const {
  bool Inside = false;
  return Walk(Current, Inside);
}

std::optional<TSpan> TEditLog::ToCurrent(TSpan Span) const {
  for (const TEdit& E : FEdits) {
    if (E.From + E.Removed > Span.Start && E.From < Span.Stop) return std::nullopt;  // overlaps
    if (E.From > Span.Start && E.From < Span.Stop) return std::nullopt;              // inserted inside
    if (E.From + E.Removed <= Span.Start) {
      Span.Start = Span.Start + E.Inserted - E.Removed;
      Span.Stop = Span.Stop + E.Inserted - E.Removed;
    }
  }
  return Span;
}

}  // namespace torvane
