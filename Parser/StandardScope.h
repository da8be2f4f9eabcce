// Standard texts (common.j, Blizzard.j) checked once, and later texts each
// checked after them as if it were the only one: a later text gets exactly
// the diagnostics of a check of the standard texts and it in one scope, and
// what it declared is forgotten before the next one.
#pragma once

#include <functional>
#include <vector>

#include "Scopes.h"

namespace torvane {

// Standard texts checked once, and the later texts checked after them.
struct TStandardScope {
  TDocument Scope;  // the global scope the standard texts declare into
  TScopeMark Mark;  // where a later text's declarations begin

  void Init();
  // Checks a standard text after those added before, in the same scope
  // (forgetting a kept text first), and returns its tree, which the caller
  // frees. Text is NUL-terminated; the scope keeps no pointer into it, only
  // the tree does.
  TDocumentInfo* AddStandard(const char* Text);
  // Checks Text after the standard texts, in a scope of its own that goes on
  // from theirs (TScope::Continue), and gives its tree to Use while that
  // scope holds what Text declared (messages name declared names: render
  // them there). Then frees the tree and that scope. The standard texts'
  // scope is only read: any number of threads may check after it at once,
  // as long as none adds a text to it or keeps one (Keep) meanwhile. Forget
  // a kept text first.
  void CheckAfter(const char* Text, const std::function<void(TDocumentInfo* Root)>& Use) const;
  // Checks Text after the standard texts and keeps what it declared, until
  // Forget (or the next Keep) forgets it; returns its tree, which the
  // caller frees. CheckFunctionBody may then check the body of one of its
  // functions again in an edited version of Text.
  TDocumentInfo* Keep(const char* Text);
  void Forget();
  // Frees every declaration; Init before reuse.
  void Free();
};

}  // namespace torvane
