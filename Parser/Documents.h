// The thirteen built-in types, created at program start in BuiltinScope and
// released at shutdown.
#pragma once

#include "Scopes.h"

namespace torvane {

extern TScope BuiltinScope;

extern TType* HandleType;
extern TType* StringType;
extern TType* IntegerType;
extern TType* RealType;
extern TType* BooleanType;
extern TType* CodeType;
extern TType* NullType;
extern TType* StringConstantType;
extern TType* IntegerConstantType;
extern TType* RealConstantType;
extern TType* BooleanConstantType;
extern TType* CodeConstantType;
extern TType* NothingType;

// Creates a built-in type named Name, stores it in Type and adds it to BuiltinScope.
void DeclareType(TType*& Type, const char* Name);

}  // namespace torvane
