#include "Documents.h"

#include <cstring>

namespace torvane {

TScope BuiltinScope;

TType* HandleType = nullptr;
TType* StringType = nullptr;
TType* IntegerType = nullptr;
TType* RealType = nullptr;
TType* BooleanType = nullptr;
TType* CodeType = nullptr;
TType* NullType = nullptr;
TType* StringConstantType = nullptr;
TType* IntegerConstantType = nullptr;
TType* RealConstantType = nullptr;
TType* BooleanConstantType = nullptr;
TType* CodeConstantType = nullptr;
TType* NothingType = nullptr;

void DeclareType(TType*& Type, const char* Name) {
  Type = new TType;
  Type->IdentifierType = itType;
  Type->Extend(nullptr);
  Type->Name = StrNew(Name, Name + std::strlen(Name));
  BuiltinScope.Add(Type);
}

// Defined here rather than in Scopes.cpp so that it is constructed before the
// start-up object below fills it.
std::vector<TScope*> RootScopes;

namespace {

struct TBuiltinTypes {
  TBuiltinTypes() {
    RootScopes.push_back(&BuiltinScope);
    BuiltinScope.Init();
    DeclareType(HandleType, "handle");
    DeclareType(StringType, "string");
    DeclareType(IntegerType, "integer");
    DeclareType(RealType, "real");
    DeclareType(BooleanType, "boolean");
    DeclareType(CodeType, "code");
    DeclareType(NullType, "null");
    DeclareType(StringConstantType, "string constant");
    DeclareType(IntegerConstantType, "integer constant");
    DeclareType(RealConstantType, "real constant");
    DeclareType(BooleanConstantType, "boolean constant");
    DeclareType(CodeConstantType, "code constant");
    DeclareType(NothingType, "nothing");
  }

  ~TBuiltinTypes() {
    RootScopes.clear();
    RootScopes.shrink_to_fit();
    BuiltinScope.Free();
    BuiltinScope.Init();
  }
};

TBuiltinTypes BuiltinTypes;

}  // namespace

}  // namespace torvane
