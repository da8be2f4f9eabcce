// The edits made to the editor's text since a check took it, to carry the
// check's offsets over to the text as it is now and back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Index.h"

namespace torvane {

class TEditLog {
 public:
  // Length bytes are about to be inserted at At, or removed from At on, as
  // the change that makes the text's generation Generation.
  void Insert(uint64_t Generation, uint32_t At, uint32_t Length);
  void Remove(uint64_t Generation, uint32_t At, uint32_t Length);
  // A check takes the text as it is now: later edits are never merged into
  // the edits before.
  void Seal() { FSealed = FEdits.size(); }
  // Forgets the edits of generations up to Generation, which a check saw.
  void Forget(uint64_t Generation);

  // The checked text's offset of an offset of the current text; nullopt
  // inside text inserted since.
  std::optional<uint32_t> ToChecked(uint32_t Current) const;
  // The same, but inside text inserted since, the offset where it went in.
  uint32_t NearestChecked(uint32_t Current) const;
  // The current span of a span of the checked text; nullopt when bytes of
  // it were replaced or text was inserted inside it since.
  std::optional<TSpan> ToCurrent(TSpan Checked) const;

  size_t Size() const { return FEdits.size(); }

 private:
  struct TEdit {
    uint64_t Generation;
    uint32_t From;
    uint32_t Removed;
    uint32_t Inserted;
  };
  std::vector<TEdit> FEdits;  // oldest first

  uint32_t Walk(uint32_t Current, bool& Inside) const;
  size_t FSealed = 0;         // the edits before this one may not grow
};

}  // namespace torvane
