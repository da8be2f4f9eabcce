// One script checked on several threads. JASS sees only what is declared
// above, so once the declarations before a function are known its header
// and body can be checked apart from the rest: the calling thread checks
// the declarations in text order and hands each function on as it comes to
// it, and other threads check the functions and put the diagnostics back in
// their place.
#pragma once

#include <cstddef>
#include <functional>

#include "Scopes.h"

namespace torvane {

// Threads that a check may hand work to, besides the one it runs on.
class THelperThreads {
 public:
  // How many tasks Start runs at once.
  virtual unsigned Count() const = 0;
  // Has Task(I) run for every I in [0, Tasks) on these threads, and returns
  // without waiting for them. Task lives until Wait.
  virtual void Start(size_t Tasks, const std::function<void(size_t)>& Task) = 0;
  // Returns once every task of the last Start has run.
  virtual void Wait() = 0;

 protected:
  ~THelperThreads() = default;
};

// What CheckTextOnThreads did with the text's functions.
struct TThreadsReport {
  size_t Handed = 0;  // functions checked apart
  size_t Kept = 0;    // functions checked in order on the calling thread
  bool Repeated = false;  // the text was checked again on the calling thread alone
};

// CheckTextOnThreads does what CheckText(Scope, Text) does, with the same
// tree, diagnostics in the same order, the same names in Scope and the
// calling thread's scanner at the same end (CheckedEnd), and uses Helpers
// for the headers and bodies of functions. The text's mapped pages stay
// (ReadPassed is not called). A function is checked in order on the
// calling thread where where its check ends cannot be told from its lines
// (FindFunctionEnd), or its header's first token is not "takes" in the
// text itself. The text is checked again on the calling thread alone when
// a function's check ended before the "endfunction" that starts a line, in
// the middle of one; or when a check on another thread fails and the
// text's first child would go to ChildFinished (children are handed on as
// they come, so from the first one on the text is checked in order). An
// index (CurrentIndex) or no helper: CheckText.
TDocumentInfo* CheckTextOnThreads(TDocument* Scope, const char* Text, size_t Size,
                                  THelperThreads& Helpers, TThreadsReport* Report = nullptr);

}  // namespace torvane
