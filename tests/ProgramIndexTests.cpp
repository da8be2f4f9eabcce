// The index of a vJass program: what its names stand for across files,
// macro expansions and pasted modules, and the answers built on it
// (completion after ".", descriptions, outlines, folds, renames).
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "Completion.h"
#include "Describe.h"
#include "Folding.h"
#include "IndexedProgram.h"
#include "RenameCheck.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// The smallest set of standard declarations the cases need: unit and timer for members and
// parameters, with handle and agent as their parents. The rename case that is refused for 'unit'
// depends on that type being declared here and not in a checked file.
const char* const Standard =
    "type agent extends handle\n"
    "type unit extends agent\n"
    "type timer extends handle\n"
    "native I2S takes integer i returns string\n"
    "native CreateTimer takes nothing returns timer\n";

// The standard texts checked once, for every case.
struct TStandard {
  // Scope and Index are filled by the same AddStandard call and are then handed together to each
  // check, so they have to describe the same standard text.
  TStandardScope Scope;
  TIndex Index;
  // CurrentIndex is a variable outside this struct. It points at Index just while AddStandard
  // runs, so that what is declared is recorded there, and it is set back to null so that later
  // work does not write into the standard index. The object AddStandard returns is freed at once;
  // Scope and Index are what is kept.
  TStandard() {
    Init();
    Scope.Init();
    CurrentIndex = &Index;
    Scope.AddStandard(Standard)->Free();
    CurrentIndex = nullptr;
  }
  ~TStandard() { Scope.Free(); }
};

// A static local is built on the first call, and the language makes that safe when several threads
// call at once. It is handed out as const because the programs under test share it, also those
// checked in parallel by the thread test.
const TStandard& Standards() {
  static TStandard S;
  return S;
}

// A checked program kept together with the texts it came from. The texts stay because needles are
// searched in them, completion cases edit copies of them, and renames check them again.
struct TChecked {
  std::map<std::string, std::string> Files;  // imported ones too
  // The files given to the check directly. A file that is in Files but not here, such as Shared.j,
  // can be reached only by an import.
  std::vector<std::string> Roots;
  std::unique_ptr<TIndexedProgram> Program;

  // Files and Roots are initialised before the body runs, and the body needs both: the sources are
  // copied out of Files, and the import reader looks there while the check runs. A root with no
  // entry in Files makes at() throw std::out_of_range.
  TChecked(std::map<std::string, std::string> Given, std::vector<std::string> Checked)
      : Files(std::move(Given)), Roots(std::move(Checked)) {
    std::vector<TProgramSource> Sources;
    for (const std::string& Name : Roots) Sources.push_back({Name, Files.at(Name)});
    Program = CheckIndexedProgram(Standards().Scope, Standards().Index, Sources, Imports());
  }
  TImportOptions Imports() const {
    TImportOptions Options;
    // Imports are served from the map instead of the disk. An unknown path returns false and
    // leaves Text as it was. The lambda holds this, so the options must not be used after the
    // TChecked is gone.
    Options.ReadFile = [this](const std::string& Path, std::string& Text) {
      auto Found = Files.find(Path);
      if (Found == Files.end()) return false;
      Text = Found->second;
      return true;
    };
    return Options;
  }
  const TIndex& Index() const { return Program->Index; }
  uint32_t Text(const std::string& Name) const { return Program->TextNamed(Name); }
  // The offset of the Nth (from 0) occurrence of Needle in file Name, plus Shift.
  uint32_t At(const std::string& Name, const std::string& Needle, int Nth = 0, int Shift = 0) const {
    const std::string& Bytes = Files.at(Name);
    // Each further search starts one byte after the last hit, so overlapping occurrences count
    // too. Nth 1 is the second occurrence.
    size_t Found = Bytes.find(Needle);
    while (Nth-- > 0 && Found != std::string::npos) Found = Bytes.find(Needle, Found + 1);
    // This expectation does not stop the test. When the needle is missing, the failure names it,
    // and the offset returned is npos plus Shift cut to 32 bits, which is no place in the file.
    EXPECT_NE(Found, std::string::npos) << Needle;
    return uint32_t(Found + Shift);
  }
  // "file:line:column" of a place of a text.
  std::string Where(uint32_t Text, uint32_t Offset) const {
    // Texts numbered below FirstText are the standard ones. For those the raw offset is given,
    // without a line and column.
    if (Text < Index().FirstText()) return "standard:" + std::to_string(Offset);
    std::string_view Bytes = Program->BytesOf(Text);
    uint32_t Line = 1, Column = 1;
    // Lines and columns count from 1, and columns count bytes. In "ab\ncd", offset 4 gives 2:2:
    // the newline at offset 2 sets Column to 0 and the increment after it makes that 1, then "c"
    // makes it 2. An offset past the end gives the place of the end.
    for (uint32_t I = 0; I < Offset && I < Bytes.size(); ++I) {
      if (Bytes[I] == '\n') ++Line, Column = 0;
      ++Column;
    }
    return Index().Text(Text).Name + ":" + std::to_string(Line) + ":" + std::to_string(Column);
  }
  // One line for each problem, in the order the program holds them, and an empty string for a
  // program without problems. That is why cases compare the result with "" before they rely on the
  // index.
  std::string Problems() const {
    std::string Out;
    for (const TProgramProblem& P : Program->Problems) Out += Where(P.Text, P.Span.Start) + " " + P.Message + "\n";
    return Out;
  }
};

// Two libraries, one requiring the other, with structs, a module, a text
// macro and an imported file.
const std::map<std::string, std::string> Workspace = {
    {"Timers.j",
     "library Timers\n"
     "    //! textmacro Counter takes NAME\n"
     "    globals\n"
     "        integer $NAME$Count = 0\n"
     "    endglobals\n"
     "    //! endtextmacro\n"
     "    //! runtextmacro Counter(\"timer\")\n"
     "    module Counted\n"
     "        static integer made = 0\n"
     "        method counted takes nothing returns integer\n"
     "            return made\n"
     "        endmethod\n"
     "    endmodule\n"
     "    struct Clock\n"
     "        implement Counted\n"
     "        timer t\n"
     "        private real elapsed\n"
     "        readonly real rate\n"
     "        // How fast it runs.\n"
     "        static method create takes real rate returns thistype\n"
     "            local thistype this = thistype.allocate()\n"
     "            set this.rate = rate\n"
     "            set this.elapsed = 0.\n"
     "            set timerCount = timerCount + 1\n"
     "            return this\n"
     "        endmethod\n"
     "        method tick takes nothing returns real\n"
     "            set elapsed = elapsed + rate\n"
     "            return .elapsed\n"
     "        endmethod\n"
     "    endstruct\n"
     "endlibrary\n"},
    {"Missiles.j",
     "//! import \"Shared.j\"\n"
     "library Missiles requires Timers, optional WorldBounds, Shared\n"
     "    struct Missile extends Clock\n"
     "        unit caster\n"
     "        static method launch takes unit caster returns thistype\n"
     "            local thistype m = thistype.allocate(1.)\n"
     "            set m.caster = caster\n"
     "            call m.tick()\n"
     "            return m\n"
     "        endmethod\n"
     "    endstruct\n"
     "    function Fire takes unit u returns real\n"
     "        local Missile m = Missile.launch(u)\n"
     "        return m.tick() + m.rate + Shared()\n"
     "    endfunction\n"
     "endlibrary\n"},
    {"Shared.j",
     "library Shared\n"
     "    function Shared takes nothing returns real\n"
     "        return 0.\n"
     "    endfunction\n"
     "endlibrary\n"},
};

// Built once and shared by the cases that only read it. Shared.j is left out of the roots, so its
// declarations get into the index through the import in Missiles.j. The expected positions count
// the lines and columns of Workspace, so an edit to those texts moves them.
const TChecked& Checked() {
  static TChecked C(Workspace, {"Timers.j", "Missiles.j"});
  return C;
}

// The other cases on Checked() build on this one: if the workspace had problems, their failures
// could come from the texts rather than from the index.
TEST(ProgramIndex, TheWorkspaceChecksClean) { EXPECT_EQ(Checked().Problems(), ""); }

// "file:line:column name" of a declaration, or "none".
std::string Named(const TChecked& C, uint32_t Id) {
  // The answer of TargetAt or CalleeAt can be passed in unchecked, since the value for "nothing
  // found" is handled before the declaration is looked up.
  if (Id == NoDeclaration) return "none";
  const TIndexedDeclaration& D = C.Index().Declaration(Id);
  // The place is that of the name, not of the whole declaration: for method tick it is 27:16,
  // where "tick" starts, and not 27:9, where "method" does.
  return C.Where(D.Text, D.NameSpan.Start) + " " + D.Name;
}

// Each case turns a needle into an offset and asks which declaration the name at that byte stands
// for. For "caster = caster", shifts 0 and 5 are the two ends of the member's name, and shift 9
// skips "caster = " to reach the parameter of the same name.
TEST(ProgramIndex, NamesStandForTheirDeclarationsAcrossFiles) {
  const TChecked& C = Checked();
  struct Case {
    const char* File;
    const char* Needle;
    int Nth;
    int Shift;  // into the needle: the name's first or last byte
    const char* Expected;
  };
  // What has no name of its own in the text still gets a place. The compiler's allocate is put at
  // the name of its struct, 14:12. The name timerCount, written $NAME$Count in the macro, is put
  // at the argument that begins it, the "timer" of the run at 7:31.
  const Case Cases[] = {
      {"Missiles.j", "caster = caster", 0, 0, "Missiles.j:4:14 caster"},         // m.caster, first byte
      {"Missiles.j", "caster = caster", 0, 5, "Missiles.j:4:14 caster"},         // its last byte
      {"Missiles.j", "caster = caster", 0, 9, "Missiles.j:5:41 caster"},         // the parameter
      {"Missiles.j", "tick()", 0, 0, "Timers.j:27:16 tick"},                     // inherited method
      {"Missiles.j", "m.rate", 0, 2, "Timers.j:18:23 rate"},                     // readonly member of the parent
      {"Timers.j", "this.rate", 0, 5, "Timers.j:18:23 rate"},
      {"Timers.j", ".elapsed\n", 0, 1, "Timers.j:17:22 elapsed"},                // the implicit this
      {"Timers.j", "return made", 0, 7, "Timers.j:9:24 made"},                   // in a module
      {"Timers.j", "thistype.allocate", 0, 9, "Timers.j:14:12 allocate"},        // the compiler's, at the struct
      {"Timers.j", "thistype this", 0, 0, "Timers.j:14:12 Clock"},
      {"Missiles.j", "extends Clock", 0, 8, "Timers.j:14:12 Clock"},
      {"Missiles.j", "requires Timers", 0, 9, "Timers.j:1:9 Timers"},            // library from requires
      {"Missiles.j", "Shared\n", 0, 0, "Shared.j:1:9 Shared"},
      {"Timers.j", "implement Counted", 0, 16, "Timers.j:8:12 Counted"},         // module, last byte
      {"Timers.j", "runtextmacro Counter", 0, 13, "Timers.j:2:19 Counter"},      // macro from its run
      {"Missiles.j", "Shared.j", 0, 0, "Shared.j:1:1 Shared.j"},                 // the imported file
      {"Timers.j", "set timerCount", 0, 4, "Timers.j:7:31 timerCount"},         // declared by a macro's run
      {"Missiles.j", "optional WorldBounds", 0, 9, "none"},                     // an optional library that is not there
  };
  for (const Case& K : Cases) {
    // The trace adds the file and needle to a failure, because the expectation below is one line
    // shared by the whole table.
    SCOPED_TRACE(std::string(K.File) + " " + K.Needle);
    EXPECT_EQ(Named(C, C.Index().TargetAt(C.Text(K.File), C.At(K.File, K.Needle, K.Nth, K.Shift))), K.Expected);
  }
}

TEST(ProgramIndex, ReferencesOfAMemberInEveryFile) {
  const TChecked& C = Checked();
  const uint32_t Rate = C.Index().TargetAt(C.Text("Missiles.j"), C.At("Missiles.j", "m.rate", 0, 2));
  std::vector<std::string> Found;
  for (const TTextSpan& P : C.Index().References(Rate, true)) Found.push_back(C.Where(P.Text, P.Span.Start));
  // Sorted as strings, so that the case does not depend on the order in which References gives the
  // places.
  std::sort(Found.begin(), Found.end());
  EXPECT_EQ(Found, (std::vector<std::string>{"Missiles.j:14:29", "Timers.j:18:23", "Timers.j:22:22",
                                             "Timers.j:28:37"}));
}

// The names offered at the caret of Current ("|" marks it), written into
// File at the start of the line that holds Needle.
std::vector<std::string> Offered(const TChecked& C, const std::string& File, const std::string& Needle,
                                 const std::string& Typed) {
  // An offset in the text that was checked. The line typed below exists only in Current, so the
  // index knows nothing of it, and CompletionsAt is given both this offset and the caret's offset
  // in the edited text. Needle has to start at the beginning of a line, indentation included, or
  // the insertion would split that line.
  const uint32_t Checked = C.At(File, Needle);
  std::string Current = C.Files.at(File);
  // Typed must hold a "|". For "        call m.|" it is at 15, so the caret lands just after the
  // dot once the mark is taken out.
  const size_t Caret = Typed.find('|');
  // The mark is dropped and a newline added, so the line that holds Needle moves down whole.
  Current.insert(Checked, Typed.substr(0, Caret) + Typed.substr(Caret + 1) + "\n");
  const TCompletions Found = CompletionsAt(C.Index(), C.Text(File), Current, uint32_t(Checked + Caret), Checked);
  std::vector<std::string> Names;
  for (const TCandidate& K : Found.Offered)
    Names.push_back(K.Declaration == NoDeclaration ? std::string(K.Keyword) : C.Index().Declaration(K.Declaration).Name);
  return Names;
}

using Names = std::vector<std::string>;

// The lists are compared in order, so these cases fix the ranking as well as the choice. Two spots
// for the typed line matter: before "return m.tick()" it stands in function Fire, outside both
// structs, where the local m is already declared; before "return m" it stands in a method of
// Missile.
TEST(ProgramIndex, CompletionAfterADotKnowsTheStruct) {
  const TChecked& C = Checked();
  // An instance from outside: its members and methods, its parent's, then
  // the statics and the compiler's; no private one.
  EXPECT_EQ(Offered(C, "Missiles.j", "        return m.tick()", "        call m.|"),
            (Names{"caster", "counted", "t", "rate", "tick", "launch", "create", "destroy", "getType", "typeid",
                   "made"}));
  // The struct itself: its statics only.
  EXPECT_EQ(Offered(C, "Missiles.j", "        return m.tick()", "        call Missile.|"),
            (Names{"launch", "made", "create", "typeid"}));
  // Inside the struct, its private names; a chain through a call.
  EXPECT_EQ(Offered(C, "Timers.j", "            return .elapsed", "            set this.e|"), (Names{"elapsed"}));
  // A leading dot with nothing before it means the implicit this, so the private elapsed is
  // offered here as it is after "this.".
  EXPECT_EQ(Offered(C, "Timers.j", "            return .elapsed", "            set .e|"), (Names{"elapsed"}));
  // Inside the struct allocate is offered, while the list after "Missile." from outside does not
  // hold it.
  EXPECT_EQ(Offered(C, "Timers.j", "            return this", "            call thistype.a|"), (Names{"allocate"}));
  // Inside Missile, super leads to its parent Clock, where tick is declared.
  EXPECT_EQ(Offered(C, "Missiles.j", "            return m", "            call super.tic|"), (Names{"tick"}));
  EXPECT_EQ(Offered(C, "Missiles.j", "        return m.tick()", "        call Missile.launch(u).c|"),
            (Names{"caster", "counted", "create"}));
  // A method's name without a call is not a value of its return type: after the dot come the two
  // ways to run it, not members.
  EXPECT_EQ(Offered(C, "Missiles.j", "        return m.tick()", "        call m.tick.|"), (Names{"execute", "evaluate"}));
  // The private member of another struct is not offered from outside it.
  EXPECT_EQ(Offered(C, "Missiles.j", "            return m", "            set m.el|"), Names{});
}

TEST(ProgramIndex, CompletionOfLibrariesModulesAndMacros) {
  const TChecked& C = Checked();
  EXPECT_EQ(Offered(C, "Missiles.j", "library Missiles", "library X requires T|"), (Names{"Timers"}));
  // With nothing typed after optional, the libraries are all offered, including Timers, which the
  // line already names, and Shared, which comes from the imported file.
  EXPECT_EQ(Offered(C, "Missiles.j", "library Missiles", "library X requires Timers, optional |"),
            (Names{"Missiles", "Shared", "Timers"}));
  EXPECT_EQ(Offered(C, "Missiles.j", "        unit caster", "        implement |"), (Names{"Counted"}));
  EXPECT_EQ(Offered(C, "Missiles.j", "library Missiles", "//! runtextmacro C|"), (Names{"Counter"}));
  // A type: the structs and "thistype" among the types.
  const Names Types = Offered(C, "Missiles.j", "        unit caster", "        static method m takes nothing returns th|");
  EXPECT_EQ(Types, (Names{"thistype"}));
  EXPECT_EQ(Offered(C, "Missiles.j", "        return m.tick()", "        local Mis|"), (Names{"Missile"}));
  // JASS completion in a method body: its locals and parameters first.
  const Names InBody = Offered(C, "Missiles.j", "            return m", "            call Fire(c|");
  // An assertion rather than an expectation: with an empty list, the InBody[0] below would read
  // past the end.
  ASSERT_GE(InBody.size(), 1u);
  EXPECT_EQ(InBody[0], "caster");
}

// The lambda joins the declaration's text and the comment above it with " // ", so one string
// checks both. A declaration without such a comment gives its text alone.
TEST(ProgramIndex, DescriptionsAsWritten) {
  const TChecked& C = Checked();
  auto Describe = [&](const std::string& File, const std::string& Needle, int Shift) {
    const uint32_t Id = C.Index().TargetAt(C.Text(File), C.At(File, Needle, 0, Shift));
    if (Id == NoDeclaration) return std::string("none");
    const TIndexedDeclaration& D = C.Index().Declaration(Id);
    // The comment is looked for in the text that holds the declaration, which may be another file
    // than the one with the name. The search starts from the start of the whole declaration, since
    // its name comes after words such as "static method".
    std::string Doc = DocumentationAbove(C.Program->BytesOf(D.Text), D.Whole.Start);
    return DeclarationText(C.Index(), Id) + (Doc.empty() ? "" : " // " + Doc);
  };
  EXPECT_EQ(Describe("Missiles.j", "Missile.launch", 0), "struct Missile extends Clock");
  EXPECT_EQ(Describe("Missiles.j", "Missile.launch", 8), "static method launch takes unit caster returns thistype");
  EXPECT_EQ(Describe("Timers.j", "create takes", 0),
            "static method create takes real rate returns thistype // How fast it runs.");
  EXPECT_EQ(Describe("Missiles.j", "m.rate", 2), "readonly real rate");
  EXPECT_EQ(Describe("Missiles.j", "library Missiles", 8),
            "library Missiles requires Timers, optional WorldBounds, Shared");
  EXPECT_EQ(Describe("Timers.j", "private real elapsed", 13), "private real elapsed");
  EXPECT_EQ(Describe("Timers.j", "runtextmacro Counter", 13), "textmacro Counter takes NAME");
}

// Each call is typed up to an open parenthesis or a comma and inserted before the return of Fire,
// where u and m are in scope. The caret is at the end of what was typed, so ContextAt sees an
// unfinished call, and CalleeAt names the declaration whose parameters are being filled in.
TEST(ProgramIndex, CalleesOfMethodsCreateAndExecute) {
  const TChecked& C = Checked();
  auto Callee = [&](const std::string& Typed) {
    const std::string File = "Missiles.j";
    const uint32_t Checked = C.At(File, "        return m.tick()");
    std::string Current = C.Files.at(File);
    Current.insert(Checked, Typed + "\n");
    const uint32_t Offset = uint32_t(Checked + Typed.size());
    const TContext Context = ContextAt(Current, Offset);
    return Named(C, CalleeAt(C.Index(), C.Text(File), Current, Context, Checked));
  };
  EXPECT_EQ(Callee("        call Missile.launch("), "Missiles.j:5:23 launch");
  EXPECT_EQ(Callee("        call Clock.create("), "Timers.j:20:23 create");
  // For execute the callee is the method before it, tick, because the arguments are meant for that
  // method.
  EXPECT_EQ(Callee("        call m.tick.execute("), "Timers.j:27:16 tick");
  EXPECT_EQ(Callee("        call Fire(m.caster, "), "Missiles.j:12:14 Fire");
  // An unknown member gives no declaration at all, rather than a near match or the callee of
  // something around it.
  EXPECT_EQ(Callee("        call m.missing("), "none");
}

TEST(ProgramIndex, OutlineOfAFile) {
  const TChecked& C = Checked();
  // The lambda calls itself, so it needs a named type: one declared with auto could not be used in
  // its own initialiser. It captures Print by reference, which is sound because it runs only while
  // Print is alive.
  std::function<void(const std::vector<TSymbol>&, int, std::string&)> Print = [&](const std::vector<TSymbol>& Symbols,
                                                                                   int Depth, std::string& Out) {
    for (const TSymbol& S : Symbols) {
      const TIndexedDeclaration& D = C.Index().Declaration(S.Declaration);
      Out += std::string(Depth * 2, ' ') + DeclarationKindNames[D.Kind] + " " + D.Name + "\n";
      Print(S.Children, Depth + 1, Out);
    }
  };
  std::string Out;
  Print(DocumentSymbols(C.Index(), C.Text("Timers.j")), 0, Out);
  // The indentation shows the nesting, two spaces for each level. The global made by the macro's
  // run is listed like a written one. The members of Counted stand under the module and are not
  // repeated under Clock, which implements it; parameters, locals and the compiler's own methods
  // are left out.
  EXPECT_EQ(Out,
            "library Timers\n"
            "  textmacro Counter\n"
            "  global timerCount\n"
            "  module Counted\n"
            "    member made\n"
            "    method counted\n"
            "  struct Clock\n"
            "    member t\n"
            "    member elapsed\n"
            "    member rate\n"
            "    method create\n"
            "    method tick\n");
}

TEST(ProgramIndex, FoldsOfVJassBlocks) {
  // Folds takes the bare text, so nothing is checked here and the case needs no TChecked.
  const std::string Text =
      "library A\n"
      "    //! textmacro M\n"
      "    //! endtextmacro\n"
      "    struct S\n"
      "        private static method m takes nothing returns nothing\n"
      "            static if true then\n"
      "            endif\n"
      "        endmethod\n"
      "    endstruct\n"
      "endlibrary\n";
  // Offsets are turned into line numbers by counting the newlines before them and adding 1. The
  // folds are not sorted, so the expected list also fixes their order, by first line with the
  // outer block before the inner ones.
  std::vector<std::string> Found;
  for (const TFold& F : Folds(Text, true))
    Found.push_back(std::to_string(std::count(Text.begin(), Text.begin() + F.Start, '\n') + 1) + "-" +
                    std::to_string(std::count(Text.begin(), Text.begin() + F.Stop, '\n') + 1));
  EXPECT_EQ(Found, (std::vector<std::string>{"1-10", "2-3", "4-9", "5-8", "6-7"}));
  // Plain JASS folds none of them.
  EXPECT_TRUE(Folds(Text).empty());
}

// Renames the name at Needle (plus Shift) of File to NewName; the places
// renamed, "file:line:column" each, or the refusal.
std::string Rename(const TChecked& C, const std::string& File, const std::string& Needle, int Shift,
                   const std::string& NewName) {
  // The roots are listed in the same order as in the constructor of TChecked. The text number
  // passed in, and those that come back in Places, are read against C's program, so both checks
  // have to number their texts alike.
  std::vector<TProgramSource> Sources;
  for (const std::string& Name : C.Roots) Sources.push_back({Name, C.Files.at(Name)});
  const TProgramRename R = CheckProgramRename(Standards().Scope, Standards().Index, Sources, C.Imports(),
                                              C.Text(File), C.At(File, Needle, 0, Shift), NewName);
  // A refusal comes back in the same string as the places would, so one comparison tells a wrong
  // refusal from a wrong place.
  if (R.Problem) return R.Message;
  std::string Out;
  for (const auto& [Text, Spans] : R.Places)
    for (const TSpan& S : Spans) {
      if (!Out.empty()) Out += ' ';
      Out += C.Where(Text, S.Start);
    }
  return Out;
}

// Places are given in the texts as they were before the rename. The function Shared has the same
// name as its library, and renaming the function must leave the library and the requires clause
// alone. For tick, Places has 2 entries although three places are renamed, since it is grouped by
// text.
TEST(ProgramIndex, RenamesAcrossFilesAndRefusesClashesAndMacros) {
  const TChecked& C = Checked();
  EXPECT_EQ(Rename(C, "Missiles.j", "m.rate", 2, "speed"),
            "Timers.j:18:23 Timers.j:22:22 Timers.j:28:37 Missiles.j:14:29");
  EXPECT_EQ(Rename(C, "Timers.j", "method tick", 7, "step"),
            "Timers.j:27:16 Missiles.j:8:20 Missiles.j:14:18");
  // Started from the requires clause, the rename reaches the library's own declaration as well as
  // the clause.
  EXPECT_EQ(Rename(C, "Missiles.j", "requires Timers", 9, "Clocks"), "Timers.j:1:9 Missiles.j:2:27");
  // A function of an imported file: the import is read renamed for the proof.
  EXPECT_EQ(Rename(C, "Missiles.j", "Shared()", 0, "Common"), "Missiles.j:14:36 Shared.j:2:14");
  // The clash is not in Clock, where rate is declared, but in its child Missile, which has a
  // member caster: after the rename, m.caster could mean either one.
  EXPECT_EQ(Rename(C, "Missiles.j", "m.rate", 2, "caster"),
            "'caster' is already declared (Missiles.j:4) where 'rate' is declared or used");
  EXPECT_EQ(Rename(C, "Timers.j", "set timerCount", 4, "ticks"),
            "'timerCount' comes from a text macro's expansion (Timers.j:7): renaming it would change the macro");
  // There is no written name to change for a method that the compiler adds.
  EXPECT_EQ(Rename(C, "Timers.j", "thistype.allocate", 9, "make"), "'allocate' is declared by the compiler");
  EXPECT_EQ(Rename(C, "Missiles.j", "unit caster", 0, "hero"), "'unit' is declared in a standard file");
  // Before a new name is chosen: the places, or why none.
  EXPECT_EQ(PrepareProgramRename(*C.Program, C.Text("Timers.j"), C.At("Timers.j", "method tick", 0, 7)).Places.size(), 2u);
  EXPECT_EQ(PrepareProgramRename(*C.Program, C.Text("Timers.j"), C.At("Timers.j", "set timerCount", 0, 4)).Message,
            "'timerCount' comes from a text macro's expansion (Timers.j:7): renaming it would change the macro");
  EXPECT_EQ(Rename(C, "Missiles.j", "takes unit caster", 11, "m"),
            "'m' is already declared (Missiles.j:6) where 'caster' is declared or used");
}

// Members a text macro declares in a struct, a delegate, a private member
// used from outside its struct, a keyword.
const std::map<std::string, std::string> Macros = {
    {"Extra.j",
     "library Extra\n"
     "    keyword Later\n"
     "    //! textmacro Field takes NAME\n"
     "        integer $NAME$ = 0\n"
     "        method get$NAME$ takes nothing returns integer\n"
     "            return this.$NAME$\n"
     "        endmethod\n"
     "    //! endtextmacro\n"
     "    struct Inner\n"
     "        real speed\n"
     "    endstruct\n"
     "    struct Outer\n"
     "        delegate Inner inner\n"
     "        //! runtextmacro Field(\"count\")\n"
     "        //! runtextmacro Field(\"size\")\n"
     "        private integer secret\n"
     "    endstruct\n"
     "    function Later takes nothing returns nothing\n"
     "    endfunction\n"
     "    function Test takes Outer o returns real\n"
     "        call Later()\n"
     "        return o.inner.speed + o.getsize() + o.secret\n"
     "    endfunction\n"
     "endlibrary\n"},
};

TEST(ProgramIndex, NamesFromTextMacrosDelegatesAndPrivateMembers) {
  // A program of its own, separate from the shared workspace, because it holds a problem on
  // purpose.
  const TChecked C(Macros, {"Extra.j"});
  // The one expected problem shows that a forbidden access is reported while the index still
  // resolves it, as the "o.secret" case below checks.
  EXPECT_EQ(C.Problems(), "Extra.j:22:48 'secret' is private to struct 'Outer'\n");
  struct Case {
    const char* Needle;
    int Shift;
    const char* Expected;
  };
  const Case Cases[] = {
      {"o.inner.speed", 8, "Extra.j:10:14 speed"},
      {"o.getsize", 2, "Extra.j:5:16 getsize"},        // declared in the macro's body, for the second run
      {"\"size\"", 1, "Extra.j:15:33 size"},           // a member named by a run's argument
      {"\"count\"", 5, "Extra.j:14:33 count"},         // its last byte
      {"o.secret", 2, "Extra.j:16:25 secret"},         // private, used outside: still its declaration
      {"keyword Later", 8, "Extra.j:18:14 Later"},     // a keyword of a name of the library
      {"call Later", 5, "Extra.j:18:14 Later"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Needle);
    EXPECT_EQ(Named(C, C.Index().TargetAt(C.Text("Extra.j"), C.At("Extra.j", K.Needle, 0, K.Shift))), K.Expected);
  }
  // Completion after "." on an Outer from outside: its own, the macros', the delegate's; no secret.
  EXPECT_EQ(Offered(C, "Extra.j", "        call Later()", "        call o.|"),
            (Names{"inner", "count", "getcount", "size", "getsize", "speed", "create", "destroy", "getType", "typeid"}));
  EXPECT_EQ(Rename(C, "Extra.j", "\"size\"", 1, "length"),
            "'size' comes from a text macro's expansion (Extra.j:15): renaming it would change the macro");
  EXPECT_EQ(Rename(C, "Extra.j", "o.getsize", 2, "fetch"),
            "'getsize' comes from a text macro's expansion (Extra.j:5): renaming it would change the macro");
  // What each is, for colouring.
  auto KindAt = [&](const char* Needle, int Shift) {
    // There is no check for NoDeclaration here, so each needle has to hit a name that resolves.
    return SemanticKindOf(C.Index().Declaration(C.Index().TargetAt(C.Text("Extra.j"), C.At("Extra.j", Needle, 0, Shift))));
  };
  EXPECT_EQ(KindAt("o.inner.speed", 8), skMemberName);
  EXPECT_EQ(KindAt("o.getsize", 2), skMethodName);
  EXPECT_EQ(KindAt("Outer o", 0), skStructName);
  EXPECT_EQ(KindAt("library Extra", 8), skLibraryName);
  EXPECT_EQ(KindAt("Field takes", 0), skMacroName);
}

TEST(ProgramIndex, RenamesAPublicNameWithItsPrefixAndAPrivateOneInItsScope) {
  const TChecked C({{"Scopes.j",
                     "scope Shop\n"
                     "    public function buy takes nothing returns nothing\n"
                     "    endfunction\n"
                     "    private function sell takes nothing returns nothing\n"
                     "        call buy()\n"
                     "    endfunction\n"
                     "endscope\n"
                     "function sale takes nothing returns nothing\n"
                     "endfunction\n"
                     "function Main takes nothing returns nothing\n"
                     "    call Shop_buy()\n"
                     "endfunction\n"}},
                   {"Scopes.j"});
  // An assertion, because the refusals below should come from the new name and not from problems
  // the program already had.
  ASSERT_EQ(C.Problems(), "");
  // The public name where it is used with its scope's prefix: only the name after it.
  EXPECT_EQ(Rename(C, "Scopes.j", "Shop_buy", 5, "purchase"), "Scopes.j:2:21 Scopes.j:5:14 Scopes.j:11:15");
  // A private name would hide the global of the new name inside its scope: refused.
  EXPECT_EQ(Rename(C, "Scopes.j", "function sell", 9, "sale"),
            "'sale' is already declared (Scopes.j:8) where 'sell' is declared or used");
  // Here the clash is with a function of the same scope, which sell itself calls, not with a
  // global outside it.
  EXPECT_EQ(Rename(C, "Scopes.j", "function sell", 9, "buy"),
            "'buy' is already declared (Scopes.j:2) where 'sell' is declared or used");
}

// Everything the index holds of a checked program, as text.
std::string Fingerprint(const TChecked& C) {
  // Two programs give equal strings only if their declarations, uses and problems agree in content
  // and in order. The index is compared through this text rather than field by field, and a use
  // that resolves to nothing shows as "none".
  std::ostringstream Out;
  const TIndex& I = C.Index();
  for (uint32_t Id = I.FirstDeclaration(); Id < I.EndDeclaration(); ++Id)
    Out << Named(C, Id) << " " << I.Declaration(Id).Written << "\n";
  // Both loops start at the first entry after the standard ones, which come from the one shared
  // index and would say nothing about the check.
  for (uint32_t T = I.FirstText(); T < I.EndText(); ++T)
    for (const TIndexedUse& U : I.Text(T).Uses) Out << C.Where(T, U.Span.Start) << " " << Named(C, I.Resolve(U)) << "\n";
  return Out.str() + C.Problems();
}

TEST(ProgramIndex, ProgramsCheckedOnSeveralThreadsAtOnceIndexAsAlone) {
  if (!ChecksRunConcurrently) GTEST_SKIP() << "checks run one at a time on this platform";
  // Taken before a thread starts, so the shared standard scope and the reference result are both
  // complete by then.
  const std::string Alone = Fingerprint(Checked());
  // One string for each of the six threads. The vector does not grow after this, so the references
  // the threads hold stay valid, and no two threads write the same string, which is why there is
  // no lock.
  std::vector<std::string> Found(6);
  std::vector<std::thread> Threads;
  for (std::string& F : Found)
    Threads.emplace_back([&F] {
      // Three rounds in each of six threads make 18 checks, so that they overlap well. Each round
      // overwrites the last one, so only the third fingerprint is compared; the earlier rounds are
      // there for the load.
      for (int Round = 0; Round < 3; ++Round) F = Fingerprint(TChecked(Workspace, {"Timers.j", "Missiles.j"}));
    });
  // The strings may be read only after the joins, which make sure that the threads have finished
  // writing them.
  for (std::thread& T : Threads) T.join();
  for (const std::string& F : Found) EXPECT_EQ(F, Alone);
}

TEST(ProgramIndex, StaticMembersThroughTheirStructAndAnOverridingMethod) {
  const TChecked C({{"Super.j",
                     "struct Base\n"
                     "    static integer count = 0\n"
                     "    stub method run takes nothing returns nothing\n"
                     "    endmethod\n"
                     "endstruct\n"
                     "struct Child extends Base\n"
                     "    method run takes nothing returns nothing\n"
                     "        set Base.count = Base.count + 1\n"
                     "        set thistype.count = 2\n"
                     "    endmethod\n"
                     "endstruct\n"}},
                   {"Super.j"});
  ASSERT_EQ(C.Problems(), "");
  // The static is reached by its struct's name here and through thistype of the child below; both
  // have to lead to the single declaration in Base, 2:20.
  EXPECT_EQ(Named(C, C.Index().TargetAt(C.Text("Super.j"), C.At("Super.j", "Base.count", 0, 5))), "Super.j:2:20 count");
  EXPECT_EQ(Named(C, C.Index().TargetAt(C.Text("Super.j"), C.At("Super.j", "thistype.count", 0, 13))),
            "Super.j:2:20 count");
  EXPECT_EQ(SemanticKindOf(C.Index().Declaration(C.Index().TargetAt(C.Text("Super.j"), C.At("Super.j", "Base.count", 0, 5)))),
            skStaticMemberName);
  // The overriding method and the one it overrides are two declarations.
  EXPECT_EQ(Named(C, C.Index().TargetAt(C.Text("Super.j"), C.At("Super.j", "method run", 1, 7))), "Super.j:7:12 run");
}

// Structs that extend each other, as an author may write while editing:
// the answers still end.
TEST(ProgramIndex, StructsExtendingEachOther) {
  const TChecked C({{"Cycle.j",
                     "struct A extends B\n"
                     "    integer a\n"
                     "    method m takes nothing returns nothing\n"
                     "        set this.a = 1\n"
                     "    endmethod\n"
                     "endstruct\n"
                     "struct B extends A\n"
                     "    integer b\n"
                     "endstruct\n"}},
                   {"Cycle.j"});
  // What the problem says is left open; the case only needs the check to finish and to report
  // something.
  EXPECT_NE(C.Problems(), "");
  // After "this." the parents are followed from A to B and back to A, so a walk that does not
  // remember where it has been would hang the test instead of failing it. The next line asks the
  // same of completion without a dot.
  EXPECT_FALSE(Offered(C, "Cycle.j", "        set this.a", "        call this.|").empty());
  EXPECT_FALSE(Offered(C, "Cycle.j", "        set this.a", "        call |").empty());
}

TEST(ProgramIndex, InterfacesAndFunctionInterfaces) {
  const TChecked C({{"Faces.j",
                     "function interface Filter takes integer n returns boolean\n"
                     "interface Shape\n"
                     "    method area takes nothing returns real\n"
                     "endinterface\n"
                     "struct Square extends Shape\n"
                     "    method area takes nothing returns real\n"
                     "        return 1.\n"
                     "    endmethod\n"
                     "endstruct\n"
                     "function Odd takes integer n returns boolean\n"
                     "    return n > 1\n"
                     "endfunction\n"
                     "function Test takes Shape s returns boolean\n"
                     "    local Filter f = Filter.Odd\n"
                     "    call s.area()\n"
                     "    return f.evaluate(3)\n"
                     "endfunction\n"}},
                   {"Faces.j"});
  ASSERT_EQ(C.Problems(), "");
  // The result is the kind's name, a space, then the declaration as written. That is why words
  // appear twice below, as in "interface interface Shape", where the first word is the kind.
  auto Target = [&](const char* Needle, int Shift) {
    const uint32_t Id = C.Index().TargetAt(C.Text("Faces.j"), C.At("Faces.j", Needle, 0, Shift));
    return Id == NoDeclaration ? std::string("none")
                               : std::string(DeclarationKindNames[C.Index().Declaration(Id).Kind]) + " " +
                                     DeclarationText(C.Index(), Id);
  };
  EXPECT_EQ(Target("Shape s", 0), "interface interface Shape");
  EXPECT_EQ(Target("Filter f", 0), "function interface function interface Filter takes integer n returns boolean");
  EXPECT_EQ(Target("s.area", 2), "method method area takes nothing returns real");
  // The signature of a function interface's evaluate.
  const std::string Typed = "    call f.evaluate(";
  const uint32_t Checked = C.At("Faces.j", "    return f.evaluate");
  std::string Current = C.Files.at("Faces.j");
  Current.insert(Checked, Typed + "\n");
  const TContext Context = ContextAt(Current, uint32_t(Checked + Typed.size()));
  // The kind "function interface" and its space take 19 characters, so substr(19) leaves the
  // declaration alone. It has to equal the text of the callee of f.evaluate, which means that the
  // parameters shown for evaluate are those of the function interface Filter.
  EXPECT_EQ(Target("Filter f", 0).substr(19),
            DeclarationText(C.Index(), CalleeAt(C.Index(), C.Text("Faces.j"), Current, Context, Checked)));
}

}  // namespace
}  // namespace torvane::test
