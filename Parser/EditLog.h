// The edits made to a text since a check took it, to carry the check's
// offsets over to the text as it is now, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Index.h"

namespace torvane {

class TEditLog {
 public:
  // The Removed bytes from From on were replaced by Inserted others, as the
  // change that makes the text's generation Generation: an edit of its own.
  void Replace(uint64_t Generation, size_t From, size_t Removed, size_t Inserted);
  // Length bytes are about to be inserted at At, or removed from At on.
  // Typing and erasing at the end of the last insertion grow or shrink it,
  // so that a run of keys stays one edit.
  void Insert(uint64_t Generation, size_t At, size_t Length);
  void Remove(uint64_t Generation, size_t At, size_t Length);
  // A check takes the text as it is now: later edits are never merged into
  // the edits before.
  void Seal() { FSealed = FEdits.size(); }
  // Forgets the edits of generations up to Generation, which a check saw.
  void Forget(uint64_t Generation);

  size_t Size() const { return FEdits.size(); }
  bool Empty() const { return FEdits.empty(); }

  // The checked text's offset of an offset of the current text; nullopt
  // inside text inserted since.
  std::optional<size_t> ToChecked(size_t Current) const;
  // The same, but inside text inserted since, the offset where it went in;
  // Exact, when given, tells which.
  size_t NearestChecked(size_t Current, bool* Exact = nullptr) const;
  // The current offset of an offset of the checked text; nullopt when the
  // bytes right around it were replaced since.
  std::optional<size_t> ToCurrent(size_t Checked) const;
  // The current span of a span of the checked text; nullopt when bytes of
  // it were replaced or text was inserted inside it since.
  std::optional<TSpan> ToCurrent(TSpan Checked) const;

 private:
  struct TEdit {
    uint64_t Generation;
    size_t From;
    size_t Removed;
    size_t Inserted;
  };
  std::vector<TEdit> FEdits;  // oldest first
  size_t FSealed = 0;         // the edits before this one may not grow
};

}  // namespace torvane
