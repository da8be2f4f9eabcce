// Declared names and scopes: the operations called directly with the current
// token placed on a name, and the redeclaration rules through whole scripts.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Documents.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// A scanner run over Text with its first token current; Text must outlive it.
struct TRun {
  TDocumentInfo* Root;
  explicit TRun(const char* Text) {
    Init();
    Root = Parse(Text);
  }
  ~TRun() { Root->Free(); }
  std::vector<Diag> Diags() const { return Diagnostics(Root); }
};

// A top scope, released with everything declared in it.
struct TOwnedScope : TScope {
  TOwnedScope() { Init(); }
  ~TOwnedScope() { Free(); }
};

TEST(Scopes, DeclareEntersTheNameAndConsumesIt) {
  TRun Run("abc\n");
  TOwnedScope Scope;
  TVariable* V = Scope.DeclareVariable();
  ASSERT_NE(V->Name, nullptr);
  EXPECT_STREQ(V->Name, "abc");
  EXPECT_EQ(V->IdentifierType, itVariable);
  EXPECT_EQ(FindName(Scope, "abc"), V);
  EXPECT_EQ(CurrentToken.Token, ttLine);
  EXPECT_TRUE(Run.Diags().empty());
}

TEST(Scopes, FindComparesWholeNamesCaseSensitively) {
  // "ab" and "ba" have one byte sum (195); "abc" begins with "ab".
  TRun Run("ab ba abc Ab ab");
  TOwnedScope Scope;
  TIdentifier* Ab = Scope.DeclareVariable();
  TIdentifier* Ba = Scope.DeclareType();
  EXPECT_EQ(FindName(Scope, "ab"), Ab);
  EXPECT_EQ(FindName(Scope, "ba"), Ba);
  EXPECT_EQ(Scope.Find(false), nullptr);  // abc
  Next();
  EXPECT_EQ(Scope.Find(false), nullptr);  // Ab
  Next();
  EXPECT_EQ(Scope.Find(false), Ab);
  EXPECT_EQ(Scope.Find(itVariable), Ab);
}

// A slot whose hash and length match still needs the same bytes: names of
// every length, looked up under their own hash with one byte changed, at the
// start, in the middle or at the end.
TEST(Scopes, TableLookupComparesEveryByteOfTheName) {
  std::string Script = "globals\n";
  std::vector<std::string> Names;
  for (size_t Length = 1; Length <= 20; ++Length) {
    Names.push_back(std::string(Length, 'q'));
    Script += "integer " + Names.back() + "\n";
  }
  Script += "endglobals\n";
  WithCheckedScript(Script, [&](TDocumentInfo*, TDocument* Document) {
    for (const std::string& Name : Names) {
      TIdentifier* Found = FindName(*Document, Name);
      ASSERT_NE(Found, nullptr) << Name;
      for (size_t At : {size_t(0), Name.size() / 2, Name.size() - 1}) {
        std::string Other = Name;
        Other[At] = 'p';
        EXPECT_EQ(Document->Lookup(Found->NameHash, Other.data(), uint32_t(Other.size())), nullptr)
            << Other;
      }
    }
  });
}

TEST(Scopes, SameNameTwiceInOneScopeKeepsTheFirst) {
  TRun Run("x x\nx");
  TOwnedScope Scope;
  TVariable* First = Scope.DeclareVariable();
  TType* Second = Scope.DeclareType();
  EXPECT_EQ(Second->Name, nullptr);
  EXPECT_EQ(Scope.FIncomplete, Second);
  EXPECT_EQ(CurrentToken.Token, ttLine);  // the taken name was consumed
  Next();
  EXPECT_EQ(Scope.Find(true), First);
  EXPECT_EQ(Run.Diags(), (std::vector<Diag>{
                             {eiRedeclared, 1, 3, 1, "'x' has already been declared as a variable"},
                         }));
}

TEST(Scopes, MissingNameIsReportedAndParkedWithoutConsuming) {
  TRun Run("endfunction");
  TOwnedScope Scope;
  TFunction* F = Scope.DeclareFunction();
  EXPECT_EQ(F->Name, nullptr);
  EXPECT_EQ(Scope.FIncomplete, F);
  EXPECT_EQ(CurrentToken.Token, ttEndFunction);
  EXPECT_EQ(Run.Diags(),
            (std::vector<Diag>{
                {eiExpectedToken, 1, 1, 11, "Expected 'identifier', but found 'endfunction'"},
            }));
}

TEST(Scopes, DeclareFunctionGivesAScopeUnderTheCurrentOne) {
  TRun Run("f g");
  TOwnedScope Global;
  CurrentScope = &Global;
  TFunction* F = Global.DeclareFunction();
  CurrentScope = nullptr;
  ASSERT_NE(F->Scope, nullptr);
  EXPECT_EQ(F->Scope->Parent, &Global);
  EXPECT_TRUE(F->Header.Parameters.empty());
  EXPECT_EQ(F->Header.Returns, nullptr);
  EXPECT_FALSE(F->Native);
  EXPECT_FALSE(F->Constant);
  // Lookups from the function's scope: its own names, then the global
  // scope, then the built-in types.
  TVariable* G = F->Scope->DeclareVariable();
  TRun Names("g f integer");
  EXPECT_EQ(F->Scope->Find(true), G);
  Next();
  EXPECT_EQ(F->Scope->Find(true), F);
  EXPECT_EQ(F->Scope->Find(false), nullptr);
  Next();
  EXPECT_EQ(F->Scope->Find(true), IntegerType);
}

TEST(Scopes, OuterNamesMayBeHiddenWithAWordUnlessPlainVariables) {
  // Global scope: a plain variable v, an array a, a function f; above it the
  // built-in types. Each name is then declared again in a function's scope.
  TRun Run("v a f v a f integer");
  TOwnedScope Global;
  Global.DeclareVariable();
  Global.DeclareVariable()->Include(vfArray);
  CurrentScope = &Global;
  TFunction* F = Global.DeclareFunction();
  CurrentScope = nullptr;
  TVariable* V = F->Scope->DeclareVariable();
  TVariable* A = F->Scope->DeclareVariable();
  TVariable* G = F->Scope->DeclareVariable();
  TVariable* I = F->Scope->DeclareVariable();
  // All four are declared and hide the outer names: a type or an array
  // with a warning, a function with an error.
  EXPECT_STREQ(V->Name, "v");
  EXPECT_STREQ(A->Name, "a");
  EXPECT_STREQ(G->Name, "f");
  EXPECT_STREQ(I->Name, "integer");
  EXPECT_EQ(Run.Diags(),
            (std::vector<Diag>{
                {eiShadowing, 1, 9, 1, "'a' hides the variable of the same name", svWarning},
                {eiRedeclared, 1, 11, 1, "'f' has already been declared as a function"},
                {eiShadowing, 1, 13, 7, "'integer' hides the type of the same name", svWarning},
            }));
}

TEST(Scopes, FindByKindReportsUndeclaredAndWrongKinds) {
  TRun Run("x y x 5 integer");
  TOwnedScope Scope;
  Scope.DeclareVariable();
  EXPECT_EQ(Scope.FindFunction(false), nullptr);  // y
  EXPECT_EQ(CurrentToken.Token, ttIdentifier);
  Next();
  EXPECT_EQ(Scope.FindFunction(true), nullptr);  // x
  EXPECT_EQ(CurrentToken.Token, ttNumber);       // moved past the name anyway
  EXPECT_EQ(Scope.FindType(true), nullptr);      // 5: not a name, not consumed
  EXPECT_EQ(CurrentToken.Token, ttNumber);
  Next();
  EXPECT_EQ(Scope.FindType(true), IntegerType);
  EXPECT_EQ(CurrentToken.Token, ttEnd);
  EXPECT_EQ(Run.Diags(),
            (std::vector<Diag>{
                {eiUndeclaredIdentifier, 1, 3, 1, "Undeclared identifier 'y'"},
                {eiExpectedIdentifier, 1, 5, 1, "Expected 'function', but found 'x' (variable)"},
                {eiExpectedToken, 1, 7, 1, "Expected 'identifier', but found '5' (number)"},
            }));
}

TEST(Scopes, AddRefusesTheSameIdentifierTwice) {
  TOwnedScope Scope;
  auto* T = new TType;
  T->IdentifierType = itType;
  T->Name = StrNew("unit", "unit" + 4);
  auto* Twin = new TType;
  Twin->IdentifierType = itType;
  Twin->Name = StrNew("unit", "unit" + 4);
  Scope.Add(T);
  Scope.Add(Twin);  // same spelling, other storage: accepted
  try {
    Scope.Add(T);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "unit is already declared");
  }
  EXPECT_EQ(FindName(Scope, "unit"), T);  // the first of the two spellings
  EXPECT_EQ(T->Next, Twin);
  EXPECT_EQ(Twin->Next, nullptr);
}

// Names whose hashes all fall on the first four of 1024 slots (or of any
// smaller table): in a table they form one long run.
std::vector<std::string> ClusteredNames(size_t Count) {
  std::vector<std::string> Names;
  for (int I = 0; Names.size() < Count; ++I) {
    std::string Name(1, 'c');
    Name += std::to_string(I);
    if ((HashName(Name.data(), Name.data() + Name.size()) & 1023) < 4) Names.push_back(Name);
  }
  return Names;
}

// Detach takes names out of a table one by one when few go, or rebuilds it
// when many do; either way every name declared before stays findable as its
// first declaration, and Attach puts the names back as they were. In the
// clustered case the table grows while the later names are declared, and
// places the earlier names anew among them in one run.
TEST(Scopes, DetachAndAttachKeepEveryLookup) {
  struct TCase {
    bool Clustered;
    int Kept, Taken;
  };
  const std::vector<std::string> Clustered = ClusteredNames(400);
  for (const TCase Case : std::vector<TCase>{{false, 12, 1}, {false, 12, 5}, {false, 300, 1},
                                             {false, 300, 70}, {false, 300, 900}, {true, 155, 51},
                                             {true, 190, 2}}) {
    TOwnedScope Scope;
    auto Declare = [&Scope](const std::string& Name) {
      auto* Variable = new TVariable;
      Variable->IdentifierType = itVariable;
      Variable->Name = StrNew(Name.data(), Name.data() + Name.size());
      Scope.Add(Variable);
      return Variable;
    };
    auto Spelled = [&](int Number) {
      if (Case.Clustered) return Clustered[Number];
      std::string Name(1, 'v');
      return Name += std::to_string(Number);
    };
    std::map<std::string, TIdentifier*> First;
    for (int I = 0; I < Case.Kept; ++I) First[Spelled(I)] = Declare(Spelled(I));
    for (int I = 0; I < Case.Kept; I += 3) Declare(Spelled(I));  // second spellings
    TIdentifier* Last = Scope.FLast;
    std::vector<std::string> Later;
    for (int I = 0; I < Case.Taken; ++I) {
      Later.push_back(Spelled(I % 2 ? I % Case.Kept : Case.Kept + I));
      Declare(Later.back());
    }
    auto Expect = [&](bool WithLater) {
      for (const auto& [Name, Identifier] : First)
        EXPECT_EQ(FindName(Scope, Name), Identifier) << Name << " " << Case.Kept << "/" << Case.Taken;
      for (const std::string& Name : Later) {
        if (!First.count(Name)) {
          EXPECT_EQ(FindName(Scope, Name) != nullptr, WithLater) << Name;
        }
      }
    };
    TIdentifier* Chain = Scope.Detach(Last);
    Expect(false);
    Scope.Attach(Chain);
    Expect(true);
  }
}

TEST(Scopes, BaseTypeEndsOnEveryChain) {
  TType Widget, Unit, Self, A, B, C;
  Widget.Extends = HandleType;
  Unit.Extends = &Widget;
  Self.Extends = &Self;
  A.Extends = &B;  // a -> b -> c -> b
  B.Extends = &C;
  C.Extends = &B;
  EXPECT_EQ(TType::BaseType(&Unit), HandleType);
  EXPECT_EQ(TType::BaseType(IntegerType), IntegerType);
  EXPECT_EQ(TType::BaseType(nullptr), nullptr);
  EXPECT_EQ(TType::BaseType(&Self), &Self);
  EXPECT_EQ(TType::BaseType(&A), &C);
  EXPECT_EQ(TType::BaseType(&C), &B);
}

TEST(Scopes, FreeReleasesFunctionsWithTheirScopes) {
  // Checked by the leak detector: a function with a parameter and a local,
  // an unnamed identifier, and a parameter array.
  WithCheckedScript(
      "function f takes integer a returns nothing\n"
      "local integer b\n"
      "local integer a\n"
      "endfunction\n"
      "type extends handle\n",
      [](TDocumentInfo* Root, TDocument* Document) {
        EXPECT_NE(Document->FIncomplete, nullptr);
        EXPECT_EQ(Diagnostics(Root).size(), 2u);
      });
}

TEST(Scopes, BuiltinTypesAreTheOnlyRootScope) {
  ASSERT_EQ(RootScopes.size(), 1u);
  EXPECT_EQ(RootScopes[0], &BuiltinScope);
  EXPECT_STREQ(IdentifierTypeNames[itUnknown], "unknown");
  EXPECT_STREQ(IdentifierTypeNames[itUndeclared], "undeclared");
  EXPECT_STREQ(IdentifierTypeNames[itType], "type");
  EXPECT_STREQ(IdentifierTypeNames[itVariable], "variable");
  EXPECT_STREQ(IdentifierTypeNames[itFunction], "function");
}

// The redeclaration rules as scripts meet them.
TEST(Scopes, RedeclarationInScripts) {
  CheckNamedCases({
      {"a global named like a built-in type hides it",
       "globals\ninteger integer = 1\nendglobals\n"
       "function f takes nothing returns integer\nreturn integer\nendfunction\n",
       {{eiRedeclared, 2, 9, 7, "'integer' has already been declared as a type"},
        {eiExpectedIdentifier, 4, 34, 7, "Expected 'type', but found 'integer' (variable)"}}},
      {"parameter and local hide a plain global",
       "globals\ninteger x\nreal y\nendglobals\n"
       "function f takes real x returns nothing\nlocal boolean y = x > 1\nendfunction\n",
       {}},
      {"local named like a global array, a function, a type",
       "globals\ninteger array a\nendglobals\n"
       "function f takes nothing returns nothing\n"
       "local integer a\nlocal integer f\nlocal integer code\nendfunction\n",
       {{eiShadowing, 5, 15, 1, "'a' hides the variable of the same name", svWarning},
        {eiRedeclared, 6, 15, 1, "'f' has already been declared as a function"},
        {eiShadowing, 7, 15, 4, "'code' hides the type of the same name", svWarning}}},
      {"parameters named like an array and a type, then used as the variables they are",
       "globals\ninteger array a\nendglobals\n"
       "function f takes integer a, string handle returns string\nif a > 0 then\nendif\n"
       "return handle\nendfunction\n",
       {{eiShadowing, 4, 26, 1, "'a' hides the variable of the same name", svWarning},
        {eiShadowing, 4, 36, 6, "'handle' hides the type of the same name", svWarning}}},
      {"a warning leaves its token to an error: the local is declared twice",
       "globals\ninteger array a\nendglobals\n"
       "function f takes integer a returns nothing\nlocal integer a\nendfunction\n",
       {{eiShadowing, 4, 26, 1, "'a' hides the variable of the same name", svWarning},
        {eiShadowing, 5, 15, 1, "'a' hides the variable of the same name", svWarning},
        {eiRedeclared, 5, 15, 1, "'a' has already been declared as a variable"}}},
      {"local named like a parameter",
       "function f takes integer p returns nothing\nlocal integer p\nendfunction\n",
       {{eiRedeclared, 2, 15, 1, "'p' has already been declared as a variable"}}},
      {"a redeclared local stays the first declaration",
       "function f takes nothing returns nothing\n"
       "local integer x\nlocal boolean x = true\nset x = 1\nendfunction\n",
       {{eiRedeclared, 3, 15, 1, "'x' has already been declared as a variable"}}},
      {"hidden global: the local is checked, not the global",
       "globals\nboolean g\nendglobals\n"
       "function f takes nothing returns nothing\nlocal integer g\nset g = true\nendfunction\n",
       {{eiConvertType, 6, 9, 4, "Unable to convert type 'boolean constant' to type 'integer'"}}},
      {"lookups are case-sensitive",
       "globals\ninteger Count\nendglobals\n"
       "function f takes nothing returns nothing\nset count = 1\nendfunction\n",
       {{eiUndeclaredIdentifier, 5, 5, 5, "Undeclared identifier 'count'"}}},
  });
}

}  // namespace
}  // namespace torvane::test
