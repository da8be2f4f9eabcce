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
// tree, records in the same order, children, names in Scope, and the
// calling thread's scanner at the same end (CheckedEnd); Size is the length
// of Text before its NUL. The calling thread checks the declarations in
// order and hands on each function's header and body to Helpers; mapped
// pages stay (ReadPassed is not called). It keeps to the calling thread a
// function whose body may end otherwise than at the next line that starts
// with "endfunction" (see MarkLines), or whose name is not in Text itself;
// the rest of the text from the first child handed to ChildFinished on;
// and it checks the whole text again there when a function's check ended
// elsewhere than where its marks said. An index (CurrentIndex) or no
// helper: CheckText.
TDocumentInfo* CheckTextOnThreads(TDocument* Scope, const char* Text, size_t Size,
                                  THelperThreads& Helpers, TThreadsReport* Report = nullptr);

}  // namespace torvane
