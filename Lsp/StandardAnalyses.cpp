#include "StandardAnalyses.h"

#include <algorithm>

namespace torvane::lsp {

namespace {

// Whether a document checked after A may be checked after B too, now that
// B was made: A is the standard files before an open standard file, or all
// of them, and B the same files or some before them. A list of other files,
// or of a file since changed, is no longer asked for.
bool StillAsked(const std::vector<TStandardSource>& A, const std::vector<TStandardSource>& B) {
  const size_t Shorter = std::min(A.size(), B.size());
  return std::equal(A.begin(), A.begin() + ptrdiff_t(Shorter), B.begin());
}

}  // namespace

std::shared_ptr<const TStandardAnalysis> TStandardAnalyses::Get(const std::vector<TStandardSource>& Given,
                                                                TLineBreaks LineBreaks) {
  std::unique_lock<std::mutex> Lock(FLock);
  auto Same = [&](const TEntry& E) { return E.Given == Given && E.LineBreaks == LineBreaks; };
  for (;;) {
    auto Found = std::find_if(FEntries.begin(), FEntries.end(), Same);
    if (Found == FEntries.end()) break;
    if (Found->Analysis) return Found->Analysis;
    FMade.wait(Lock);
  }
  auto Entry = FEntries.insert(FEntries.end(), {Given, LineBreaks, nullptr});
  Lock.unlock();
  std::shared_ptr<const TStandardAnalysis> Made;
  try {
    Made = AnalyseStandard(Given, LineBreaks);
  } catch (...) {
    Lock.lock();
    FEntries.erase(Entry);
    FMade.notify_all();
    throw;
  }
  Lock.lock();
  Entry->Analysis = Made;
  // The documents checked after an analysis that goes keep it while they need it.
  FEntries.remove_if([&](const TEntry& E) {
    return E.Analysis && (E.LineBreaks != LineBreaks || !StillAsked(E.Given, Given));
  });
  FMade.notify_all();
  return Made;
}

}  // namespace torvane::lsp
