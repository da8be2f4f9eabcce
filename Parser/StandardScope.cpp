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
                                const std::function<void(TDocumentInfo* Root)>& Use) {
  TDocumentInfo* Root = Keep(Text);
  struct TForget {
    TStandardScope& Standard;
    TDocumentInfo* Root;
    ~TForget() {
      Root->Free();
      Standard.Forget();
    }
  } Forget{*this, Root};
  Use(Root);
}

void TStandardScope::Free() {
  Scope.Free();
  Mark = TScopeMark();
}

}  // namespace torvane
