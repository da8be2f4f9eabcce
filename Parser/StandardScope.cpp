#include "StandardScope.h"

#include "Blocks.h"

namespace torvane {

void TStandardScope::Init() {
  Scope.Init();
  Mark = Scope.Mark();
}

TDocumentInfo* TStandardScope::AddStandard(const char* Text) {
  TDocumentInfo* Root = CheckText(&Scope, Text);
  Mark = Scope.Mark();
  return Root;
}

void TStandardScope::CheckAfter(const char* Text,
                                const std::function<void(TDocumentInfo* Root)>& Use) {
  TDocumentInfo* Root = CheckText(&Scope, Text);
  struct TForget {
    TStandardScope& Standard;
    TDocumentInfo* Root;
    ~TForget() {
      Root->Free();
      Standard.Scope.RollBack(Standard.Mark);
    }
  } Forget{*this, Root};
  Use(Root);
}

void TStandardScope::Free() {
  Scope.Free();
  Mark = TScopeMark();
}

}  // namespace torvane
