// vJass programs: the preprocessor, libraries and scopes, scoped names and
// the JASS checks over them. Each case is a few small files with the
// expected diagnostics marked in the file where the author wrote the
// offending text ("«" and "»", as in the JASS tables), the positions inside
// macro bodies and imported files included.
#include <map>

#include "Program.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Declarations the cases use, checked first as plain JASS.
const char* const Standard =
    "type agent extends handle\n"
    "type unit extends agent\n"
    "native I2S takes integer i returns string\n"
    "native BJDebugMsg takes string s returns nothing\n"
    "native Filter takes code func returns boolean\n";

struct File {
  std::string Name;
  std::string Text;  // with marks
  std::vector<MarkedDiag> Expected;
  bool Imported = false;  // read through an import only, not a file of the program
};

struct Case {
  const char* Name;
  std::vector<File> Files;
};

// Every diagnostic of the tree under Document but the children's markers,
// by the file its place is in.
void Collect(const TDocumentInfo* Document, std::map<std::string, std::vector<Diag>>& Found) {
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    if (E->ErrorType == eiChildErrors) continue;
    const TSourcePlace Place = SourcePlaceOf(Document, E->Start, E->Length, E->Line, E->LineStart);
    Found[Place.Document->Name].push_back(
        {E->ErrorType, Place.Line + 1, Place.Column, Place.Length, E->ToString(), E->Severity});
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) Collect(Child, Found);
}

// Checks the case's program after Standard; the diagnostics of each file.
std::map<std::string, std::vector<Diag>> CheckCase(const std::map<std::string, std::string>& Texts,
                                                   const std::vector<std::string>& Roots) {
  Init();
  TDocument Scope;
  Scope.Init();
  TDocumentInfo* Prelude = CheckText(&Scope, Standard);
  EXPECT_EQ(Prelude->CountErrors(), 0u);
  Prelude->Free();
  std::vector<TProgramFile> Files;
  for (const std::string& Name : Roots) Files.push_back({Name, Texts.at(Name).c_str()});
  TProgramOptions Options;
  Options.Imports.ImportPaths = {"lib"};
  Options.Imports.ReadFile = [&Texts](const std::string& Path, std::string& Text) {
    auto Found = Texts.find(Path);
    if (Found == Texts.end()) return false;
    Text = Found->second;
    return true;
  };
  std::map<std::string, std::vector<Diag>> Found;
  {
    std::unique_ptr<TProgram> Program = CheckProgram(&Scope, Files, Options);
    for (const TDocumentInfo* Root : Program->Roots) Collect(Root, Found);
  }
  Scope.Free();
  for (auto& [Name, Diags] : Found)
    std::stable_sort(Diags.begin(), Diags.end(), [](const Diag& A, const Diag& B) {
      return A.Line != B.Line ? A.Line < B.Line : A.Column < B.Column;
    });
  return Found;
}

void CheckCases(const std::vector<Case>& Cases) {
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::map<std::string, std::string> Texts;
    std::map<std::string, std::vector<Diag>> Expected;
    std::vector<std::string> Roots;
    for (const File& F : C.Files) {
      ScriptCase Clean = Marked(F.Text, F.Expected);
      Texts[F.Name] = Clean.Script;
      if (!Clean.Expected.empty()) Expected[F.Name] = Clean.Expected;
      if (!F.Imported) Roots.push_back(F.Name);
    }
    EXPECT_EQ(CheckCase(Texts, Roots), Expected);
  }
}

std::string Undeclared(const std::string& Name) { return "Undeclared identifier '" + Name + "'"; }

const char* const SuperOutside =
    "'super' is only known inside a method that is not static, of a struct that extends another";

std::string Mixed(const std::string& From, const std::string& To) {
  return "Struct '" + From + "' taken for struct '" + To + "': the compiler converts any struct to any other";
}

TEST(VJass, TextMacros) {
  CheckCases({
      {"a run expands the body with its arguments; a fault is in the body's line, or in the argument",
       {{"main.vj",
         "//! textmacro Getter takes NAME, TYPE\n"
         "function Get$NAME$ takes nothing returns $TYPE$\n"
         "    return «udg_$NAME$»\n"
         "endfunction\n"
         "//! endtextmacro\n"
         "globals\n"
         "    integer udg_Count = 0\n"
         "    integer udg_Other = 0\n"
         "endglobals\n"
         "//! runtextmacro Getter(\"Count\", \"integer\")\n"
         "//! runtextmacro Getter(\"Missing\", \"integer\")\n"
         "//! runtextmacro Getter(\"Other\", \"«untype»\")\n"
         "function Test takes nothing returns integer\n"
         "    return GetCount() + «GetNone»()\n"
         "endfunction\n",
         {{eiUndeclaredIdentifier, Undeclared("udg_Missing")},
          {eiUndeclaredIdentifier, Undeclared("untype")},
          {eiUndeclaredIdentifier, Undeclared("GetNone")}}}}},
      {"a run may come before the definition, in another file; runs nest",
       {{"a.vj",
         "//! runtextmacro Outer(\"x\")\n"
         "function Use takes nothing returns nothing\n"
         "    call Make_x()\n"
         "endfunction\n",
         {}},
        {"b.vj",
         "//! textmacro Outer takes N\n"
         "//! runtextmacro Inner(\"$N$\")\n"
         "//! endtextmacro\n"
         "//! textmacro Inner takes N\n"
         "function Make_$N$ takes nothing returns nothing\n"
         "    call «Broken»()\n"
         "endfunction\n"
         "//! endtextmacro\n",
         {{eiUndeclaredIdentifier, Undeclared("Broken")}}}}},
      {"undefined macros, optional runs, the wrong number of arguments, a macro without its end",
       {{"main.vj",
         "//! textmacro Two takes A, B\n"
         "//! endtextmacro\n"
         "//! runtextmacro «Nope»()\n"
         "//! runtextmacro optional Nope()\n"
         "//! runtextmacro «Two»(\"a\")\n"
         "//! runtextmacro Two(\"a\", \"b\")\n"
         "//! textmacro «Two» takes A\n"
         "//! endtextmacro\n"
         "«//! textmacro Open»\n"
         "function Lost takes nothing returns nothing\n"
         "endfunction\n",
         {{eiUndefinedMacro, "Undefined text macro 'Nope'"},
          {eiMacroArguments, "Text macro 'Two' takes 2 arguments, but found 1"},
          {eiRedeclared, "'Two' has already been declared as a textmacro"},
          {eiUnterminatedBlock, "Expected '//! endtextmacro' to close 'textmacro Open'"}}}}},
      {"a run inside an expansion is reported in the body that holds it",
       {{"main.vj",
         "//! textmacro Outer\n"
         "//! runtextmacro «Missing»()\n"
         "//! endtextmacro\n"
         "//! runtextmacro Outer()\n",
         {{eiUndefinedMacro, "Undefined text macro 'Missing'"}}}}},
  });
}

TEST(VJass, ImportsAndSkippedBlocks) {
  CheckCases({
      {"an import is looked up next to the importing file, then in the import paths; each file once",
       {{"main.vj",
         "//! import \"sub/a.j\"\n"
         "//! import \"sub\\\\a.j\"\n"
         "//! import \"b.j\"\n"
         "«//! import \"nowhere.j\"»\n"
         "function Main takes nothing returns integer\n"
         "    return FromA() + FromB()\n"
         "endfunction\n",
         {{eiImportNotFound, "Cannot find the imported file 'nowhere.j'"}}},
        {"sub/a.j",
         "//! import \"c.j\"\n"
         "function FromA takes nothing returns integer\n"
         "    return «missingA»\n"
         "endfunction\n",
         {{eiUndeclaredIdentifier, Undeclared("missingA")}},
         true},
        {"sub/c.j", "globals\n    integer FromC = 1\nendglobals\n", {}, true},
        {"lib/b.j",
         "function FromB takes nothing returns integer\n"
         "    return FromC\n"
         "endfunction\n",
         {},
         true}}},
      {"novjass, inject and external blocks are passed over; zinc with one warning",
       {{"main.vj",
         "//! novjass\n"
         "this is not vJass\n"
         "//! endnovjass\n"
         "«//! zinc»\n"
         "library Z { function f() {} }\n"
         "//! endzinc\n"
         "«//! import zinc \"z.zn\"»\n"
         "//! inject main\n"
         "    call Anything()\n"
         "//! endinject\n"
         "//! loaddata \"data.slk\"\n"
         "//! external ObjectMerger w3a Amls AZ01\n"
         "function F takes nothing returns nothing\n"
         "    call «Undefined»()\n"
         "endfunction\n",
         {{eiZincSkipped, "Zinc code is not checked: the block is skipped", svWarning},
          {eiZincSkipped, "Zinc code is not checked: 'z.zn' is skipped", svWarning},
          {eiUndeclaredIdentifier, Undeclared("Undefined")}}}}},
      {"malformed directives, and block ends without a block",
       {{"main.vj",
         "«//! runtextmacro Broken»\n"
         "«//! import nofile»\n"
         "«//! endnovjass»\n"
         "«//! novjass»\n"
         "never closed\n",
         {{eiDirective, "Expected '//! runtextmacro [optional] NAME(\"argument\", ...)'"},
          {eiDirective, "Expected a file name in quotes after '//! import'"},
          {eiDirective, "'//! endnovjass' does not end a block"},
          {eiUnterminatedBlock, "Expected '//! endnovjass' to close 'novjass'"}}}}},
      {"delimited comments nest and span lines, a library header among them; one left open",
       {{"main.vj",
         "library L /* the header\n"
         " goes on */ requires /* still */ M /* /* nested */ */\n"
         "endlibrary\n"
         "library M\n"
         "endlibrary\n"
         "function F takes nothing returns integer\n"
         "    return /* 1 */ 2 «/*» never closed\n«»",
         {{eiUnterminatedComment, "The comment was not terminated"},
          {eiExpectedToken, "Expected 'endfunction', but found 'end'"}}}}},
  });
}

TEST(VJass, Libraries) {
  CheckCases({
      {"libraries come first, each after what it requires; free code sees them all",
       {{"main.vj",
         "function Free takes nothing returns nothing\n"
         "    call Afun()\n"
         "endfunction\n"
         "library A requires B\n"
         "    function Afun takes nothing returns nothing\n"
         "        call Bfun()\n"
         "        call «Cfun»()\n"
         "        call «Free»()\n"
         "    endfunction\n"
         "endlibrary\n"
         "library B\n"
         "    function Bfun takes nothing returns nothing\n"
         "    endfunction\n"
         "endlibrary\n"
         "library C\n"
         "    function Cfun takes nothing returns nothing\n"
         "    endfunction\n"
         "endlibrary\n",
         {{eiDeclaredLater, "Function 'Cfun' is in library 'C', which library 'A' does not require"},
          {eiDeclaredLater, "Function 'Free' is not in a library: it comes after library 'A'"}}}}},
      {"missing, optional, cyclic and duplicate requirements; library_once; nesting",
       {{"main.vj",
         "library A requires «Gone», optional Maybe, B\n"
         "endlibrary\n"
         "library B needs C\n"
         "endlibrary\n"
         "library C uses «A»\n"
         "endlibrary\n"
         "library «A»\n"
         "endlibrary\n"
         "library_once D\n"
         "endlibrary\n"
         "library_once D\n"
         "    this is left out\n"
         "endlibrary\n"
         "scope S\n"
         "    library «Inside»\n"
         "    endlibrary\n"
         "endscope\n",
         {{eiMissingLibrary, "Required library 'Gone' does not exist"},
          {eiLibraryCycle, "Libraries require each other in a cycle: A -> B -> C -> A"},
          {eiRedeclared, "'A' has already been declared as a library"},
          {eiNestedLibrary, "Library 'Inside' is inside scope 'S': libraries cannot be nested"}}}}},
      {"initializers: a function of the library that takes nothing; LIBRARY_ constants",
       {{"main.vj",
         "library A initializer Init\n"
         "    private function Init takes nothing returns nothing\n"
         "    endfunction\n"
         "endlibrary\n"
         "library B initializer «Setup»\n"
         "    function Setup takes integer x returns nothing\n"
         "    endfunction\n"
         "endlibrary\n"
         "scope S initializer «Nothing»\n"
         "endscope\n"
         "function F takes nothing returns boolean\n"
         "    return LIBRARY_A and LIBRARY_B and «LIBRARY_S»\n"
         "endfunction\n",
         {{eiInitializer, "Initializer 'Setup' of library 'B' must be a function that takes nothing"},
          {eiUndeclaredIdentifier, Undeclared("Nothing")},
          {eiUndeclaredIdentifier, Undeclared("LIBRARY_S")}}}}},
      {"blocks without their end, ends without their block (one report for the line)",
       {{"main.vj",
         "library L\n"
         "    scope «S»\n"
         "endlibrary\n"
         "«endscope» and the rest of its line\n"
         "scope «T»\n",
         {{eiUnterminatedBlock, "Expected 'endscope' to close 'scope S'"},
          {eiUnexpectedToken, "Unexpected 'endscope' (identifier)"},
          {eiUnterminatedBlock, "Expected 'endscope' to close 'scope T'"}}}}},
  });
}

TEST(VJass, ScopedNames) {
  CheckCases({
      {"private members are the scope's own; outside, a prefixed name is refused and a plain one unknown",
       {{"main.vj",
         "globals\n"
         "    integer N = 1\n"
         "endglobals\n"
         "library privatetest\n"
         "    globals\n"
         "        private string N = \"\"\n"
         "    endglobals\n"
         "    private function x takes nothing returns nothing\n"
         "        set N = N + \"a\"\n"
         "    endfunction\n"
         "    function privatetest takes nothing returns nothing\n"
         "        call x()\n"
         "    endfunction\n"
         "endlibrary\n"
         "function outside takes nothing returns nothing\n"
         "    set N = N + 1\n"
         "    call «privatetest_x»()\n"
         "    call «x»()\n"
         "endfunction\n",
         {{eiPrivateName, "'x' is private to library 'privatetest'"},
          {eiUndeclaredIdentifier, Undeclared("x")}}}}},
      {"public members by their own name inside, prefixed outside; nested scopes add their prefix",
       {{"main.vj",
         "library nestedtest\n"
         "    scope A\n"
         "        globals\n"
         "            private integer N = 4\n"
         "        endglobals\n"
         "        public function display takes nothing returns nothing\n"
         "            call BJDebugMsg(I2S(N) + SCOPE_PREFIX + SCOPE_PRIVATE)\n"
         "        endfunction\n"
         "    endscope\n"
         "    scope B\n"
         "        globals\n"
         "            public integer N = 5\n"
         "        endglobals\n"
         "        public function display takes nothing returns nothing\n"
         "            call BJDebugMsg(I2S(N))\n"
         "        endfunction\n"
         "    endscope\n"
         "    function nestedDoTest takes nothing returns nothing\n"
         "        call B_display()\n"
         "        call A_display()\n"
         "        call nestedtest_A_display()\n"
         "        set B_N = «A_N»\n"
         "    endfunction\n"
         "endlibrary\n"
         "function outside takes nothing returns nothing\n"
         "    set nestedtest_B_N = -4\n"
         "    call nestedtest_A_display()\n"
         "    call «B_display»()\n"
         "    call BJDebugMsg(«SCOPE_PREFIX»)\n"
         "endfunction\n",
         {{eiPrivateName, "'N' is private to scope 'A'"},
          {eiUndeclaredIdentifier, Undeclared("B_display")},
          {eiUndeclaredIdentifier, Undeclared("SCOPE_PREFIX")}}}}},
      {"a scoped global is its scope's from its place on; a prefixed global and a keyword reach ahead",
       {{"main.vj",
         "scope S\n"
         "    private keyword Helper\n"
         "    function Early takes nothing returns integer\n"
         "        return «Count» + S_Count\n"
         "    endfunction\n"
         "    globals\n"
         "        public integer Count = 0\n"
         "    endglobals\n"
         "    function Helper takes nothing returns nothing\n"
         "    endfunction\n"
         "endscope\n"
         "function F takes nothing returns nothing\n"
         "    call «S_Helper»()\n"
         "endfunction\n",
         {{eiUndeclaredIdentifier, Undeclared("Count")},
          {eiPrivateName, "'Helper' is private to scope 'S'"}}}}},
      {"modifiers outside scopes; scopes of one name",
       {{"main.vj",
         "«private» function F takes nothing returns nothing\n"
         "endfunction\n"
         "globals\n"
         "    «public» integer G\n"
         "endglobals\n"
         "scope X\n"
         "    scope Y\n"
         "    endscope\n"
         "    scope «Y»\n"
         "    endscope\n"
         "endscope\n"
         "scope Z\n"
         "    scope Y\n"
         "    endscope\n"
         "endscope\n",
         {{eiMisplacedModifier, "'private' is only allowed inside a library or a scope"},
          {eiMisplacedModifier, "'public' is only allowed inside a library or a scope"},
          {eiRedeclared, "'Y' has already been declared as a scope"}}}}},
  });
}

TEST(VJass, DeclarationsAndBodies) {
  CheckCases({
      {"globals and natives anywhere; functions only below their declaration",
       {{"main.vj",
         "function Uses takes nothing returns integer\n"
         "    call Native()\n"
         "    call «Later»()\n"
         "    return Count\n"
         "endfunction\n"
         "globals\n"
         "    integer Count = «Other»\n"
         "    constant integer Other = 1\n"
         "endglobals\n"
         "native Native takes nothing returns nothing\n"
         "native I2S takes integer i returns string\n"
         "function Later takes nothing returns nothing\n"
         "    call Later()\n"
         "endfunction\n",
         {{eiDeclaredLater, "Function 'Later' is declared below its use"},
          {eiUndeclaredIdentifier, Undeclared("Other")}}}}},
      {"debug lines are checked as the debug build keeps them; locals shadow any global",
       {{"main.vj",
         "globals\n"
         "    integer array Values\n"
         "endglobals\n"
         "function F takes integer Values returns nothing\n"
         "    debug local integer I2S = 0\n"
         "    local integer F = Values\n"
         "    debug set I2S = «\"text\"»\n"
         "    debug if F > 0 then\n"
         "        debug return\n"
         "    debug endif\n"
         "    debug call BJDebugMsg(«1»)\n"
         "endfunction\n",
         {{eiConvertType, Convert("string constant", "integer")},
          {eiConvertType, Convert("integer constant", "string")}}}}},
      {"keys and sized arrays",
       {{"main.vj",
         "globals\n"
         "    key First\n"
         "    constant key Second\n"
         "    integer array Sized [100]\n"
         "    integer array Badly [«\"x\"»]\n"
         "endglobals\n"
         "function F takes nothing returns integer\n"
         "    return First + Second + Sized[0]\n"
         "endfunction\n",
         {{eiConvertType, Convert("string constant", "integer")}}}}},
      {"the JASS checks inside bodies, over scoped names",
       {{"main.vj",
         "library L\n"
         "    private function Pair takes integer a, string b returns integer\n"
         "        return a\n"
         "    endfunction\n"
         "    public function Use takes nothing returns string\n"
         "        local integer i = «Pair»(1)\n"
         "        return «Pair(i, \"b\")»\n"
         "    endfunction\n"
         "endlibrary\n",
         {{eiParameterCount, "Function 'Pair' needs 2 parameters, but found 1"},
          {eiConvertType, Convert("integer", "string")}}}}},
      {"a local's value sees the global it hides; keyword shows a name from its line; a function as a boolexpr; the editor's missing trigger initializers",
       {{"main.vj",
         "scope Early\n"
         "    keyword helper\n"
         "    function UseEarly takes nothing returns nothing\n"
         "        call helper()\n"
         "    endfunction\n"
         "    private function helper takes nothing returns nothing\n"
         "    endfunction\n"
         "endscope\n"
         "globals\n"
         "    integer n = 1\n"
         "endglobals\n"
         "type boolexpr extends handle\n"
         "native TakesFilter takes boolexpr b returns nothing\n"
         "function Keep takes nothing returns boolean\n"
         "    return true\n"
         "endfunction\n"
         "function Use takes nothing returns integer\n"
         "    local integer n = n + 1\n"
         "    local string s = «n»\n"
         "    call TakesFilter(function Keep)\n"
         "    return n\n"
         "endfunction\n"
         "function InitTrig_Here takes nothing returns nothing\n"
         "endfunction\n"
         "function InitCustomTriggers takes nothing returns nothing\n"
         "    call InitTrig_Here()\n"
         "    call «InitTrig_Gone»()\n"
         "    call «Gone»()\n"
         "endfunction\n",
         {{eiConvertType, Convert("integer", "string")},
          {eiMissingTriggerInit, "'InitTrig_Gone' is not declared: the compiler leaves its call out", svWarning},
          {eiUndeclaredIdentifier, Undeclared("Gone")}}}}},
  });
}

TEST(VJass, Structs) {
  CheckCases({
      {"members and methods through the dot, this, the implicit member and thistype",
       {{"main.vj",
         "struct point\n"
         "    real x = 0.0\n"
         "    static integer count = 0\n"
         "    readonly integer id\n"
         "    private integer secret\n"
         "    method move takes real tx returns nothing\n"
         "        set this.x = tx\n"
         "        set .x = .x + tx\n"
         "        set id = count\n"
         "        set thistype.count = count + 1\n"
         "        call this.hide()\n"
         "    endmethod\n"
         "    private method hide takes nothing returns nothing\n"
         "        set secret = 1\n"
         "    endmethod\n"
         "    static method make takes real x returns thistype\n"
         "        local thistype p = thistype.create()\n"
         "        call p.move(x)\n"
         "        return p\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes nothing returns nothing\n"
         "    local point p = point.make(1.0)\n"
         "    call p.move(«\"far\"»)\n"
         "    set p.«id» = 3\n"
         "    call p.«hide»()\n"
         "    call p.«missing»()\n"
         "    set p.«count» = 2\n"
         "    call point.«move»(1)\n"
         "    call p.destroy()\n"
         "endfunction\n",
         {{eiConvertType, Convert("string constant", "real")},
          {eiReadonlyMember, "'id' is readonly: only struct 'point' may set it"},
          {eiPrivateName, "'hide' is private to struct 'point'"},
          {eiUndeclaredMember, "'missing' is not a member of struct 'point'"},
          {eiStaticAccess, "'count' is a static member of 'point': the instance it is reached through is not used",
           svWarning},
          {eiMemberAccess, "'move' is an instance member of 'point': it needs an instance, not the type"}}}}},
      {"a struct converts to and from integer and to the structs it extends, takes arithmetic, and is taken "
       "for another struct with a warning",
       {{"main.vj",
         "struct A\n"
         "    integer a\n"
         "endstruct\n"
         "struct B extends A\n"
         "    integer b\n"
         "endstruct\n"
         "struct C\n"
         "endstruct\n"
         "function Use takes integer i returns nothing\n"
         "    local B b = i\n"
         "    local A a = b\n"
         "    local integer n = a + 1\n"
         "    local real r = «b»\n"
         "    local string s = «a»\n"
         "    local C c = «a»\n"
         "    set b = «a»\n"
         "    set n = b.a + b.b + B(i).a\n"
         "    if a == 0 or b != null then\n"
         "        set n = a.«b»\n"
         "    endif\n"
         "    set n = n.«a»\n"
         "endfunction\n",
         {{eiStructConversion, "Struct 'B' taken for type 'real': the compiler converts it as the integer it is",
           svWarning},
          {eiConvertType, Convert("A", "string")},
          {eiStructConversion, Mixed("A", "C"), svWarning},
          {eiStructConversion, Mixed("A", "B"), svWarning},
          {eiUndeclaredMember, "'b' is not a member of struct 'A'"},
          {eiNoMembers, "Type 'integer' has no members"}}}}},
      {"allocate is the struct's own; this and thistype need a struct; structs without their end",
       {{"main.vj",
         "struct S\n"
         "    static method create takes nothing returns thistype\n"
         "        return thistype.allocate()\n"
         "    endmethod\n"
         "    static method count takes nothing returns integer\n"
         "        return «this»\n"
         "    endmethod\n"
         "    integer «create»\n"
         "endstruct\n"
         "function F takes nothing returns S\n"
         "    local «thistype» t\n"
         "    return S.«allocate»()\n"
         "endfunction\n"
         "struct T\n"
         "    method m takes nothing returns nothing\n"
         "«endstruct»\n"
         "struct «S»\n"
         "endstruct\n"
         "struct «Open»\n"
         "    integer i\n",
         {{eiOutsideStruct, "'this' is only known inside a method that is not static"},
          {eiRedeclared, "'create' has already been declared as a function"},
          {eiOutsideStruct, "'thistype' is only known inside a struct"},
          {eiPrivateName, "'allocate' is private to struct 'S'"},
          {eiUnterminatedBlock, "Expected 'endmethod' to close 'method m'"},
          {eiRedeclared, "'S' has already been declared as a type"},
          {eiUnterminatedBlock, "Expected 'endstruct' to close 'struct Open'"}}}}},
  });
}

TEST(VJass, Delegates) {
  CheckCases({
      {"what a struct lacks its delegates give, the first first; a static method with a this of its own",
       {{"main.vj",
         "struct Pos extends array\n"
         "    real x\n"
         "    method move takes real dx returns nothing\n"
         "        set x = x + dx\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Named\n"
         "    string name\n"
         "    real x\n"
         "endstruct\n"
         "struct Unit\n"
         "    delegate Pos pos\n"
         "    delegate Named named\n"
         "    private static delegate Named shared\n"
         "    integer id\n"
         "    static method make takes nothing returns thistype\n"
         "        local thistype this = thistype.create()\n"
         "        set id = 1\n"
         "        call move(2.0)\n"
         "        return this\n"
         "    endmethod\n"
         "    static method nameless takes nothing returns nothing\n"
         "        set .«id» = 1\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes Unit u returns real\n"
         "    call u.move(1.0)\n"
         "    set u.name = \"u\"\n"
         "    set u.x = «\"far\"»\n"
         "    return u.x + u.id / 2.0 + Unit.«missing»\n"
         "endfunction\n",
         {{eiMemberAccess, "'id' is an instance member of 'Unit': it needs an instance, not the type"},
          {eiConvertType, Convert("string constant", "real")},
          {eiUndeclaredMember, "'missing' is not a member of struct 'Unit'"}}}}},
  });
}

TEST(VJass, Operators) {
  CheckCases({
      {"[] and []=, static and not, members read and set through operators, by name inside the struct",
       {{"main.vj",
         "struct Table extends array\n"
         "    method operator [] takes integer key returns integer\n"
         "        return key\n"
         "    endmethod\n"
         "    method operator []= takes integer key, integer value returns nothing\n"
         "    endmethod\n"
         "    static method operator [] takes string name returns thistype\n"
         "        return 1\n"
         "    endmethod\n"
         "    method operator size takes nothing returns integer\n"
         "        return this[0]\n"
         "    endmethod\n"
         "    method operator size= takes integer n returns nothing\n"
         "        set this[0] = n\n"
         "    endmethod\n"
         "    method operator first takes nothing returns thistype\n"
         "        return this\n"
         "    endmethod\n"
         "    method grow takes nothing returns nothing\n"
         "        set size = size + first.size\n"
         "        set .size = first[1]\n"
         "        set first.first[2] = «\"x\"»\n"
         "    endmethod\n"
         "    static method make takes nothing returns thistype\n"
         "        return .«first»\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Plain\n"
         "    Table t\n"
         "    static Table array all\n"
         "endstruct\n"
         "function Use takes Table t, Plain p returns nothing\n"
         "    local integer i = t[1] + Table[\"a\"][2] + p.t[3] + Plain.all[4][5]\n"
         "    set t[1] = 2\n"
         "    set p.t[1] = 2\n"
         "    set Plain.all[1][2] = 3\n"
         "    set t.size = t.size + 1\n"
         "    set t.«first» = t\n"
         "    set i = t[«\"a\"»] + «p»[1]\n"
         "    set i = Table[«1»].size\n"
         "endfunction\n",
         {{eiConvertType, Convert("string constant", "integer")},
          {eiMemberAccess, "'first' is an instance member of 'Table': it needs an instance, not the type"},
          {eiReadonlyMember, "'first' of struct 'Table' has no operator 'first=': it cannot be set"},
          {eiConvertType, Convert("string constant", "integer")},
          {eiNoOperator, "Struct 'Plain' has no operator '[]'"},
          {eiConvertType, Convert("integer constant", "string")}}}}},
      {"an array struct's type indexed, typecasts and calls with members after them",
       {{"main.vj",
         "struct Data extends array\n"
         "    integer value\n"
         "    method get takes nothing returns thistype\n"
         "        return this\n"
         "    endmethod\n"
         "endstruct\n"
         "function Make takes nothing returns Data\n"
         "    return Data[1]\n"
         "endfunction\n"
         "function Use takes nothing returns nothing\n"
         "    local integer i = Make().value + Data(2).get().value\n"
         "    set Data[3].value = i\n"
         "    set Make().value = i\n"
         "    call Data(4).get()\n"
         "    call Make().get().«none»()\n"
         "endfunction\n",
         {{eiUndeclaredMember, "'none' is not a member of struct 'Data'"}}}}},
      {"operators and methods named by words of JASS; the typecast of a type an operator's name hides; a member with only its setter",
       {{"main.vj",
         "struct T\n"
         "    integer v\n"
         "    method operator type takes nothing returns integer\n"
         "        return v\n"
         "    endmethod\n"
         "    method operator integer takes nothing returns integer\n"
         "        return v\n"
         "    endmethod\n"
         "    method operator count= takes integer n returns nothing\n"
         "        set v = n\n"
         "    endmethod\n"
         "    method extends takes T other returns boolean\n"
         "        return integer(other) == v and «integer»(other, v) == 0\n"
         "    endmethod\n"
         "    method reset takes nothing returns nothing\n"
         "        set count = 0\n"
         "        set count = «\"x\"»\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes T t returns integer\n"
         "    if t.extends(t) then\n"
         "    endif\n"
         "    return t.type + t.integer + t.«kind»\n"
         "endfunction\n",
         {{eiParameterCount, "Function 'integer' needs 0 parameters, but found 2"},
          {eiConvertType, Convert("string constant", "integer")},
          {eiUndeclaredMember, "'kind' is not a member of struct 'T'"}}}}},
      {"without an instance, a name that is an operator and a type is the type; blanks before the dot",
       {{"main.vj",
         "struct Inner extends array\n"
         "    static method clear takes thistype a returns nothing\n"
         "    endmethod\n"
         "    method touch takes nothing returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Outer extends array\n"
         "    method operator Inner takes nothing returns Inner\n"
         "        return «this»\n"
         "    endmethod\n"
         "    static method clearAll takes nothing returns nothing\n"
         "        call Inner.clear(1)\n"
         "        call Inner.«touch»()\n"
         "    endmethod\n"
         "    method touchAll takes nothing returns nothing\n"
         "        call Inner.touch()\n"
         "        call Inner .touch()\n"
         "    endmethod\n"
         "endstruct\n",
         {{eiStructConversion, Mixed("Outer", "Inner"), svWarning},
          {eiMemberAccess, "'touch' is an instance member of 'Inner': it needs an instance, not the type"}}}}},
      {"members named by words of JASS, alone, through this and through a value",
       {{"main.vj",
         "struct Pos extends array\n"
         "    readonly integer type\n"
         "    static integer array extends\n"
         "    method isUnit takes nothing returns boolean\n"
         "        return type == 1 and .type != 2 and this.type < «nothing»\n"
         "    endmethod\n"
         "    method reset takes nothing returns nothing\n"
         "        set type = 0\n"
         "        set this.type = «\"x\"»\n"
         "        set extends[1] = type\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes Pos p returns integer\n"
         "    return p.type + p.«kind»\n"
         "endfunction\n",
         {{eiExpectedToken, "Expected 'expression', but found 'nothing'"},
          {eiConvertType, Convert("string constant", "integer")},
          {eiUndeclaredMember, "'kind' is not a member of struct 'Pos'"}}}}},
  });
}

TEST(VJass, FunctionsAsValues) {
  CheckCases({
      {".evaluate, .execute and .name of functions and methods; static methods as code",
       {{"main.vj",
         "function Later takes integer i returns integer\n"
         "    return Earlier.evaluate(i)\n"
         "endfunction\n"
         "function Earlier takes integer i returns integer\n"
         "    call Later.execute(«\"x\"»)\n"
         "    return Later.«run»(i)\n"
         "endfunction\n"
         "struct S\n"
         "    static method tick takes nothing returns nothing\n"
         "        call thistype.tick.execute()\n"
         "        call ExecuteFunc(thistype.tick.name)\n"
         "        call TimerStart(null, 1, false, function thistype.tick)\n"
         "        call TimerStart(null, 1, false, function S.«step»)\n"
         "        call TimerStart(null, 1, false, function S.«Take»)\n"
         "    endmethod\n"
         "    static method Take takes integer i returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "native ExecuteFunc takes string name returns nothing\n"
         "native TimerStart takes handle t, real r, boolean b, code c returns nothing\n",
         {{eiConvertType, Convert("string constant", "integer")},
          {eiUndeclaredMember, "'run' is not a member of function 'Later': it has evaluate, execute, name and exists"},
          {eiUndeclaredMember, "'step' is not a method of struct 'S'"},
          {eiCodeParams, "Function 'Take' passed as code can't have parameters"}}}}},
  });
}

TEST(VJass, Interfaces) {
  CheckCases({
      {"a struct that extends an interface, used through it",
       {{"main.vj",
         "interface Shape\n"
         "    method area takes nothing returns real\n"
         "    method name takes nothing returns string defaults nothing\n"
         "    method sides takes nothing returns integer defaults 4\n"
         "    real x\n"
         "endinterface\n"
         "struct Square extends Shape\n"
         "    real side = 1.0\n"
         "    method area takes nothing returns real\n"
         "        return side * side + x\n"
         "    endmethod\n"
         "endstruct\n"
         "function Area takes Shape s returns real\n"
         "    return s.area()\n"
         "endfunction\n"
         "function Use takes nothing returns nothing\n"
         "    local Shape s = Square.create()\n"
         "    local real r = Area(Square.create()) + s.area()\n"
         "    local Shape t = Shape.create(Square.typeid)\n"
         "    set s.x = 2.0\n"
         "    if s.getType() == Square.typeid and s.sides() == 4 then\n"
         "        set r = Square(s).side\n"
         "    endif\n"
         "    call BJDebugMsg(s.name())\n"
         "    if s.name.exists and s.area.exists then\n"
         "    endif\n"
         "    call s.destroy()\n"
         "    call s.«missing»()\n"
         "endfunction\n",
         {{eiUndeclaredMember, "'missing' is not a member of struct 'Shape'"}}}}},
      {"a method missing, another heading, a static one, a default of the wrong type",
       {{"main.vj",
         "interface Shape\n"
         "    method area takes nothing returns real\n"
         "    method grow takes real by returns nothing\n"
         "    method size takes nothing returns real defaults «\"big\"»\n"
         "endinterface\n"
         "struct «Circle» extends Shape\n"
         "    method grow takes real by returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Square extends Shape\n"
         "    method «area» takes integer k returns real\n"
         "        return 1.0\n"
         "    endmethod\n"
         "    static method «grow» takes real by returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Cube extends Square\n"
         "endstruct\n",
         {{eiConvertType, Convert("string constant", "real")},
          {eiInterfaceMethod, "Struct 'Circle' does not declare method 'area' of interface 'Shape'"},
          {eiInterfaceMethod,
           "'area' of struct 'Square' does not match interface 'Shape': it must be a method that takes nothing "
           "returns real"},
          {eiInterfaceMethod,
           "'grow' of struct 'Square' does not match interface 'Shape': it must be a method that takes real "
           "returns nothing"}}}}},
      {"an interface whose children's create methods take nothing; onDestroy is the interface's already",
       {{"main.vj",
         "interface Shape\n"
         "    static method create takes nothing\n"
         "    method «onDestroy» takes nothing returns nothing\n"
         "endinterface\n"
         "struct Square extends Shape\n"
         "    static method create takes nothing returns Square\n"
         "        return Square.allocate()\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Circle extends Shape\n"
         "    static method «create» takes real r returns Circle\n"
         "        return Circle.allocate()\n"
         "    endmethod\n"
         "endstruct\n",
         {{eiInterfaceMethod, "Interface 'Shape' cannot declare 'onDestroy': destroy runs the one of the instance's struct"},
          {eiInterfaceMethod,
           "'create' of struct 'Circle' does not match interface 'Shape': it must be a static method that takes "
           "nothing"}}}}},
      {"an interface without its end",
       {{"main.vj",
         "interface «Shape»\n"
         "    method area takes nothing returns real\n"
         "function F takes nothing returns nothing\n"
         "endfunction\n",
         {{eiUnterminatedBlock, "Expected 'endinterface' to close 'interface Shape'"}}}}},
  });
}

TEST(VJass, ExtendingStructs) {
  CheckCases({
      {"inherited members and methods, a stub method overridden, super, onInit",
       {{"main.vj",
         "struct Square\n"
         "    real side = 1.0\n"
         "    stub method grow takes nothing returns nothing\n"
         "        set side = side + 1.0\n"
         "    endmethod\n"
         "    private static method onInit takes nothing returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct BigSquare extends Square\n"
         "    method grow takes nothing returns nothing\n"
         "        call super.grow()\n"
         "        set this.side = this.side * 2.0\n"
         "        set side = super.side\n"
         "    endmethod\n"
         "    static method make takes nothing returns thistype\n"
         "        call «super».grow()\n"
         "        return thistype.create()\n"
         "    endmethod\n"
         "    method «onInit» takes nothing returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct Alone\n"
         "    method m takes nothing returns nothing\n"
         "        call «super».m()\n"
         "    endmethod\n"
         "    static method «onInit» takes integer i returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes nothing returns nothing\n"
         "    local Square s = BigSquare.create()\n"
         "    call BigSquare.create().grow()\n"
         "    call s.grow()\n"
         "    call «super».grow()\n"
         "endfunction\n",
         {{eiOutsideStruct, SuperOutside},
          {eiInitializer, "Method 'onInit' of struct 'BigSquare' must be a static method that takes nothing"},
          {eiOutsideStruct, SuperOutside},
          {eiInitializer, "Method 'onInit' of struct 'Alone' must be a static method that takes nothing"},
          {eiOutsideStruct, SuperOutside}}}}},
  });
}

TEST(VJass, AllocateOfChildStructs) {
  CheckCases({
      {"a child's allocate takes what its parent's create takes",
       {{"main.vj",
         "struct A\n"
         "    integer x\n"
         "    static method create takes integer k returns A\n"
         "        local A s = A.allocate()\n"
         "        set s.x = k\n"
         "        return s\n"
         "    endmethod\n"
         "endstruct\n"
         "struct B extends A\n"
         "    static method create takes nothing returns B\n"
         "        return B.allocate(445)\n"
         "    endmethod\n"
         "endstruct\n"
         "struct C extends B\n"
         "    static method create takes nothing returns C\n"
         "        local C s = C.allocate()\n"
         "        set s.x = s.x * s.x\n"
         "        return s\n"
         "    endmethod\n"
         "endstruct\n"
         "struct D extends A\n"
         "    static method make takes nothing returns D\n"
         "        return D.«allocate»()\n"
         "    endmethod\n"
         "endstruct\n"
         "struct E extends D\n"
         "endstruct\n"
         "function Use takes nothing returns nothing\n"
         "    local E e = E.create(1)\n"
         "endfunction\n",
         {{eiParameterCount, "Function 'allocate' needs 1 parameters, but found 0"}}}}},
  });
}

TEST(VJass, FunctionInterfaces) {
  CheckCases({
      {"values of a function interface: its functions, static methods and functions named alone",
       {{"main.vj",
         "function interface Pred takes integer x returns boolean\n"
         "function interface Action takes integer a, integer b returns nothing\n"
         "function IsEven takes integer x returns boolean\n"
         "    return x == 2 * (x / 2)\n"
         "endfunction\n"
         "function IsBig takes real x returns boolean\n"
         "    return x > 10.0\n"
         "endfunction\n"
         "function Count takes Pred p returns integer\n"
         "    if p.evaluate(3) then\n"
         "        return 1\n"
         "    endif\n"
         "    return 0\n"
         "endfunction\n"
         "struct S\n"
         "    static method act takes integer a, integer b returns nothing\n"
         "    endmethod\n"
         "    method m takes nothing returns nothing\n"
         "        local Action f = S.act\n"
         "        local Pred p = S.m\n"
         "        call f.execute(1, 2)\n"
         "        call S.«m»()\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes nothing returns nothing\n"
         "    local Pred f = Pred.IsEven\n"
         "    local boolean b = f.evaluate(3) or Count(IsEven) == 1 or Count(Pred.IsEven) == 1\n"
         "    local integer i = f\n"
         "    local Pred g = Pred.«IsBig»\n"
         "    local Pred h = Pred.«Nothing»\n"
         "    set b = «f.execute(4)»\n"
         "    set b = f.evaluate(«\"x\"»)\n"
         "    set f = i\n"
         "endfunction\n",
         {{eiMemberAccess, "'m' is an instance member of 'S': it needs an instance, not the type"},
          {eiSignatureMismatch,
           "Function 'IsBig' takes real returns boolean does not fit function interface 'Pred', which takes "
           "integer returns boolean"},
          {eiUndeclaredMember,
           "'Nothing' is not a function: function interface 'Pred' takes a function of its heading"},
          {eiConvertType, Convert("nothing", "boolean")},
          {eiConvertType, Convert("string constant", "integer")}}}}},
  });
}

TEST(VJass, DynamicArrays) {
  CheckCases({
      {"create, destroy, size, elements read and set, arrays of arrays, an array as a member",
       {{"main.vj",
         "globals\n"
         "    constant integer N = 8\n"
         "endglobals\n"
         "type IntList extends integer array [10]\n"
         "type Grid extends IntList array [N, 8000]\n"
         "type Names extends string array [4]\n"
         "struct Stack\n"
         "    private IntList V\n"
         "    private integer top = 0\n"
         "    method push takes integer i returns nothing\n"
         "        set .V[.top] = i\n"
         "        set top = top + 1\n"
         "    endmethod\n"
         "    method peek takes nothing returns integer\n"
         "        return .V[.top - 1]\n"
         "    endmethod\n"
         "endstruct\n"
         "function Use takes nothing returns nothing\n"
         "    local IntList l = IntList.create()\n"
         "    local Grid g = Grid.create()\n"
         "    local Names n = Names.create()\n"
         "    local integer i = l[0] + IntList.size + Grid.size\n"
         "    set l[i] = 5\n"
         "    set g[0] = l\n"
         "    set g[0][1] = g[0][2] + 1\n"
         "    set n[1] = \"x\"\n"
         "    set l[0] = «5.5»\n"
         "    set i = «n[1]»\n"
         "    call l.destroy()\n"
         "    call l.«clear»()\n"
         "endfunction\n",
         {{eiConvertType, Convert("real constant", "integer")},
          {eiConvertType, Convert("string", "integer")},
          {eiUndeclaredMember, "'clear' is not a member of struct 'IntList'"}}}}},
      {"a size that is not an integer",
       {{"main.vj", "type Bad extends integer array [«\"ten\"»]\n", {{eiConvertType, Convert("string constant", "integer")}}}}},
  });
}

TEST(VJass, Hooks) {
  CheckCases({
      {"a function or a static method that takes the native's parameters; an unknown native",
       {{"main.vj",
         "function OnMsg takes string s returns nothing\n"
         "endfunction\n"
         "function OnNumber takes integer i returns nothing\n"
         "endfunction\n"
         "struct Log\n"
         "    static method msg takes string s returns nothing\n"
         "    endmethod\n"
         "    method own takes string s returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "hook BJDebugMsg OnMsg\n"
         "hook BJDebugMsg Log.msg\n"
         "hook BJDebugMsg «OnNumber»\n"
         "hook BJDebugMsg Log.«own»\n"
         "hook «NoSuchNative» OnMsg\n",
         {{eiSignatureMismatch,
           "'OnNumber' takes integer returns nothing, so it cannot hook 'BJDebugMsg', which takes string returns "
           "nothing"},
          {eiUndeclaredMember, "'own' is not a static method of struct 'Log'"},
          {eiUndeclaredIdentifier, Undeclared("NoSuchNative")}}}}},
  });
}

TEST(VJass, ConstructsTogether) {
  CheckCases({
      {"an interface, a struct extending a struct, a function interface, a dynamic array and a hook",
       {{"main.vj",
         "native ModuloInteger takes integer a, integer b returns integer\n"
         "native KillUnit takes unit u returns nothing\n"
         "interface Shape\n"
         "    method area takes nothing returns real\n"
         "    method name takes nothing returns string defaults nothing\n"
         "endinterface\n"
         "\n"
         "struct Square extends Shape\n"
         "    real side = 1.0\n"
         "    method area takes nothing returns real\n"
         "        return side * side\n"
         "    endmethod\n"
         "    stub method grow takes nothing returns nothing\n"
         "        set side = side + 1.0\n"
         "    endmethod\n"
         "endstruct\n"
         "\n"
         "struct BigSquare extends Square\n"
         "    method grow takes nothing returns nothing\n"
         "        call super.grow()\n"
         "        set this.side = this.side * 2.0\n"
         "    endmethod\n"
         "endstruct\n"
         "\n"
         "function interface Predicate takes integer x returns boolean\n"
         "\n"
         "function IsEven takes integer x returns boolean\n"
         "    return ModuloInteger(x, 2) == 0\n"
         "endfunction\n"
         "\n"
         "type IntList extends integer array [10]\n"
         "\n"
         "function OnKill takes unit u returns nothing\n"
         "endfunction\n"
         "hook KillUnit OnKill\n"
         "\n"
         "function Test takes nothing returns nothing\n"
         "    local Predicate f = Predicate.IsEven\n"
         "    local Shape s = Square.create()\n"
         "    local IntList l = IntList.create()\n"
         "    local boolean b = f.evaluate(3)\n"
         "    local real r = s.area()\n"
         "    set l[0] = 5\n"
         "    call BigSquare.create().grow()\n"
         "    call f.execute(4)\n"
         "    call s.destroy()\n"
         "    call l.destroy()\n"
         "    if s.getType() == Square.typeid then\n"
         "    endif\n"
         "endfunction\n",
         {}}}},
      {"a function interface named as a native of the standard files, or not named; a struct extends no "
       "function interface or dynamic array",
       {{"main.vj",
         "function interface «Filter» takes integer x returns boolean\n"
         "function interface«»\n"
         "type List extends integer array [2]\n"
         "struct Items extends «List»\n"
         "endstruct\n",
         {{eiRedeclared, "'Filter' has already been declared as a function"},
          {eiExpectedToken, "Expected 'identifier', but found 'newline'"},
          {eiUndeclaredIdentifier, Undeclared("List")}}}}},
  });
}

TEST(VJass, Modules) {
  CheckCases({
      {"implement copies a module into each struct, checked with that struct as thistype; a fault of its own once",
       {{"main.vj",
         "module Repeat\n"
         "    method twice takes nothing returns nothing\n"
         "        call this.«sub»()\n"
         "        call «Nowhere»()\n"
         "    endmethod\n"
         "    private static method onInit takes nothing returns nothing\n"
         "    endmethod\n"
         "endmodule\n"
         "module Swap\n"
         "    implement optional Nowhere\n"
         "    implement Repeat\n"
         "    static method make takes nothing returns thistype\n"
         "        return thistype.allocate()\n"
         "    endmethod\n"
         "endmodule\n"
         "struct Both\n"
         "    method sub takes nothing returns nothing\n"
         "    endmethod\n"
         "    private static method onInit takes nothing returns nothing\n"
         "    endmethod\n"
         "    implement Repeat\n"
         "    implement Swap\n"
         "    implement «Gone»\n"
         "endstruct\n"
         "struct NoSub\n"
         "    implement Repeat\n"
         "endstruct\n"
         "function Use takes Both b returns nothing\n"
         "    local Both c = Both.make()\n"
         "    call b.twice()\n"
         "    set Both(0).«count» = 1\n"
         "endfunction\n",
         {{eiUndeclaredMember, "'sub' is not a member of struct 'NoSub'"},
          {eiUndeclaredIdentifier, Undeclared("Nowhere")},
          {eiUndefinedModule, "Undefined module 'Gone'"},
          {eiUndeclaredMember, "'count' is not a member of struct 'Both'"}}}}},
      {"a public module is its library's by its name and everyone's by the prefixed name, declared later too",
       {{"main.vj",
         "struct User extends array\n"
         "    implement A_Data\n"
         "    implement optional B_Data\n"
         "    implement «Data»\n"
         "    method m takes nothing returns integer\n"
         "        return fromA + fromB\n"
         "    endmethod\n"
         "endstruct\n"
         "library A\n"
         "    public module Data\n"
         "        static integer fromA = 1\n"
         "    endmodule\n"
         "    struct Inside extends array\n"
         "        implement Data\n"
         "    endstruct\n"
         "endlibrary\n"
         "library B\n"
         "    public module Data\n"
         "        static integer fromB = 2\n"
         "    endmodule\n"
         "endlibrary\n",
         {{eiUndefinedModule, "Undefined module 'Data'"}}}}},
  });
}

// Modules are pasted as text: one may open a method that the struct's text
// and another module go on with.
TEST(VJass, ModulesAsText) {
  CheckCases({
      {"a method begun in one module and ended in another; a module's private members are its own",
       {{"main.vj",
         "module Opens\n"
         "    static method tick takes nothing returns nothing\n"
         "        local integer i = 0\n"
         "        loop\n"
         "            exitwhen i == 3\n"
         "endmodule\n"
         "module Closes\n"
         "            set i = i + 1\n"
         "        endloop\n"
         "    endmethod\n"
         "endmodule\n"
         "module Counter\n"
         "    private static integer count = 0\n"
         "    static method next takes nothing returns integer\n"
         "        set count = count + «true»\n"
         "        return count\n"
         "    endmethod\n"
         "endmodule\n"
         "struct Timer\n"
         "    private static integer count = 5\n"
         "    implement Opens\n"
         "            call BJDebugMsg(I2S(i))\n"
         "            set «missing» = 1\n"
         "    implement Closes\n"
         "    implement Counter\n"
         "    implement Opens\n"
         "endstruct\n"
         "function Use takes nothing returns integer\n"
         "    call Timer.tick()\n"
         "    return Timer.next() + Timer.«count»\n"
         "endfunction\n",
         {{eiArithmetic, "Cannot perform arithmetic operations on type 'boolean constant'"},
          {eiUndeclaredIdentifier, Undeclared("missing")},
          {eiPrivateName, "'count' is private to struct 'Timer'"}}}}},
      {"a module whose text goes on with a struct that implements the module again is pasted there no more",
       {{"main.vj",
         "module Again\n"
         "    integer x\n"
         "endstruct\n"
         "struct Inner\n"
         "    implement Again\n"
         "endstruct\n"
         "endmodule\n"
         "struct Outer\n"
         "    implement Again\n"
         "«endstruct»\n",
         {{eiUnexpectedToken, "Unexpected 'endstruct' (identifier)"}}}}},
  });
}

TEST(VJass, StaticIfs) {
  CheckCases({
      {"in a body, the branch the constants choose is checked and the others passed over",
       {{"main.vj",
         "library L requires optional Gone\n"
         "    globals\n"
         "        constant boolean ON = true\n"
         "        private constant boolean OFF = false\n"
         "    endglobals\n"
         "    function F takes nothing returns nothing\n"
         "        static if LIBRARY_Gone and ON then\n"
         "            call Gone()\n"
         "        elseif not OFF and (ON or OFF) then\n"
         "            call «Checked»()\n"
         "            if true then\n"
         "                static if OFF then\n"
         "                    call Skipped()\n"
         "                endif\n"
         "            endif\n"
         "        else\n"
         "            if x then\n"
         "                call Skipped()\n"
         "            endif\n"
         "        endif\n"
         "        static if «UNKNOWN» then\n"
         "        endif\n"
         "    endfunction\n"
         "endlibrary\n",
         {{eiUndeclaredIdentifier, Undeclared("Checked")},
          {eiUndeclaredIdentifier, Undeclared("UNKNOWN")}}}}},
      {"around declarations, only the taken branch declares",
       {{"main.vj",
         "globals\n"
         "    constant boolean USE_X = false\n"
         "endglobals\n"
         "static if LIBRARY_Extra then\n"
         "    function WithExtra takes nothing returns nothing\n"
         "        call Missing()\n"
         "    endfunction\n"
         "else\n"
         "    function WithoutExtra takes nothing returns nothing\n"
         "    endfunction\n"
         "endif\n"
         "struct S\n"
         "    static if USE_X then\n"
         "        integer x\n"
         "    else\n"
         "        integer y\n"
         "    endif\n"
         "    method m takes nothing returns integer\n"
         "        call WithoutExtra()\n"
         "        call «WithExtra»()\n"
         "        return y + «x»\n"
         "    endmethod\n"
         "endstruct\n"
         "static «if» true then\n",
         {{eiUndeclaredIdentifier, Undeclared("WithExtra")},
          {eiUndeclaredIdentifier, Undeclared("x")},
          {eiUnterminatedBlock, "Expected 'endif' to close 'static if'"}}}}},
      {".exists asks whether a struct, its parent or a module it implements has a member, in a branch taken",
       {{"main.vj",
         "module M\n"
         "    static method fromModule takes nothing returns nothing\n"
         "    endmethod\n"
         "endmodule\n"
         "struct Base\n"
         "    method onDestroy takes nothing returns nothing\n"
         "    endmethod\n"
         "endstruct\n"
         "struct S extends Base\n"
         "    implement M\n"
         "    static if thistype.fromModule.exists and thistype.onDestroy.exists and thistype.create.exists then\n"
         "        integer a\n"
         "    endif\n"
         "    static if thistype.missing.exists then\n"
         "        integer b\n"
         "    endif\n"
         "    method m takes nothing returns integer\n"
         "        return a + «b»\n"
         "    endmethod\n"
         "endstruct\n"
         "struct A extends array\n"
         "    static if thistype.create.exists then\n"
         "        integer x\n"
         "    endif\n"
         "    static if «integer».x.exists then\n"
         "        integer y\n"
         "    endif\n"
         "    method m takes nothing returns integer\n"
         "        return «x»\n"
         "    endmethod\n"
         "endstruct\n",
         {{eiUndeclaredIdentifier, Undeclared("b")},
          {eiNoMembers, "Type 'integer' has no members"},
          {eiUndeclaredIdentifier, Undeclared("x")}}}}},
      {"a struct declared in several branches goes by the one whose branch is taken",
       {{"main.vj",
         "globals\n"
         "    constant boolean SHARED = false\n"
         "endglobals\n"
         "static if SHARED then\n"
         "    struct Node extends array\n"
         "        integer shared\n"
         "    endstruct\n"
         "else\n"
         "    struct Node extends array\n"
         "        integer own\n"
         "    endstruct\n"
         "endif\n"
         "static if true then\n"
         "    struct Twice extends array\n"
         "    endstruct\n"
         "endif\n"
         "struct «Twice» extends array\n"
         "endstruct\n"
         "function UseNode takes Node n returns integer\n"
         "    return n.own + n.«shared»\n"
         "endfunction\n",
         {{eiRedeclared, "'Twice' has already been declared as a type"},
          {eiUndeclaredMember, "'shared' is not a member of struct 'Node'"}}}}},
  });
}

// Text macro runs that each run others, and imports that never end (a
// folder that is a link to itself), stop at one diagnostic.
TEST(VJass, RunsAndImportsThatMultiplyStop) {
  std::string Macros;
  for (int I = 0; I < 20; ++I)
    Macros += "//! textmacro M" + std::to_string(I) + "\n//! runtextmacro M" + std::to_string(I + 1) +
              "()\n//! runtextmacro M" + std::to_string(I + 1) + "()\n//! endtextmacro\n";
  Macros += "//! textmacro M20\nglobals\nendglobals\n//! endtextmacro\n//! runtextmacro M0()\n";
  auto Count = [](const std::map<std::string, std::vector<Diag>>& Found, TErrorType Kind) {
    size_t N = 0;
    for (const auto& [Name, Diags] : Found)
      for (const Diag& D : Diags) N += D.Kind == Kind;
    return N;
  };
  EXPECT_EQ(Count(CheckCase({{"m.j", Macros}}, {"m.j"}), eiNestingTooDeep), 1u);

  Init();
  TDocument Scope;
  Scope.Init();
  CheckText(&Scope, Standard)->Free();
  const std::string Loop = "//! import \"d/loop.j\"\n";
  std::vector<TProgramFile> Files{{"loop.j", Loop.c_str()}};
  TProgramOptions Options;
  Options.Imports.ReadFile = [&Loop](const std::string& Path, std::string& Text) {
    Text = Loop;
    return Path.size() >= 6 && Path.compare(Path.size() - 6, 6, "loop.j") == 0;
  };
  std::map<std::string, std::vector<Diag>> Found;
  {
    std::unique_ptr<TProgram> Program = CheckProgram(&Scope, Files, Options);
    for (const TDocumentInfo* Root : Program->Roots) Collect(Root, Found);
  }
  Scope.Free();
  EXPECT_EQ(Count(Found, eiNestingTooDeep), 1u);
}

}  // namespace
}  // namespace torvane::test
