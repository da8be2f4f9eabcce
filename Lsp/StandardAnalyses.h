// The analyses of the standard files that the open documents are checked
// after, each made once, by the first check that needs it, and shared.
#pragma once

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "Check.h"

namespace torvane::lsp {

class TStandardAnalyses {
 public:
  // The analysis of Given, made now unless it is made or being made (then
  // waited for). An exception while it is made goes on to the caller, and
  // the next caller makes it again. Safe from any thread.
  std::shared_ptr<const TStandardAnalysis> Get(const std::vector<TStandardSource>& Given,
                                               TLineBreaks LineBreaks);

 private:
  struct TEntry {
    std::vector<TStandardSource> Given;
    TLineBreaks LineBreaks;
    std::shared_ptr<const TStandardAnalysis> Analysis;  // nullptr while it is made
  };

  std::mutex FLock;
  std::condition_variable FMade;
  std::list<TEntry> FEntries;
};

}  // namespace torvane::lsp
