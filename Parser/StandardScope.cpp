#include "StandardScope.h"

#include "Blocks.h"

namespace torvane {

void TStandardScope::Init() {
  Scope.Init();
  Mark = Scope.Mark();
}

TDocumentInfo* TStandardScope::AddStandard(const char* Text) {
  Forget();
  TDocumentInfo* Root = CheckText(&Scope, Text);
  Mark = Scope.Mark();
  return Root;
}

TDocumentInfo* TStandardScope::Keep(const char* Text) {
  Forget();
  return CheckText(&Scope, Text);
}

void TStandardScope::Forget() { Scope.RollBack(Mark); }

void TStandardScope::CheckAfter(const char* Text,
                                const std::function<void(TDocumentInfo* Root)>& Use) const {
  struct TLater {
    TDocument Scope;
    TDocumentInfo* Root = nullptr;
    ~TLater() {
      if (!Root) Root = Scope.Info;  // a check cut short by an exception
      if (Root) Root->Free();
      Scope.Free();
    }
  } Later;
  Later.Scope.Init();
  Later.Scope.Continue(Scope);
  Later.Root = CheckText(&Later.Scope, Text);
  Use(Later.Root);
}

void TStandardScope::Free() {
  Scope.Free();
  Mark = TScopeMark();
}

}  // namespace torvane
