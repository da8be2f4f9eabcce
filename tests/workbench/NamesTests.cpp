// The workbench's names, from the index of its own check: the colours of
// natives and standard names, hover, go to declaration (F12, Ctrl+click)
// and completion (Ctrl+Space).
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "CompletionList.h"
#include "JassLexer.h"
#include "JassTest.h"
#include "ToolTip.h"

namespace torvane::test {
namespace {

using Sc = QsciScintillaBase;

// A standard file with a documented native; its lines end in CR LF.
const char StandardText[] =
    "type agent extends handle\r\n"
    "type unit extends agent\r\n"
    "// Makes a unit.\r\n"
    "// For a player.\r\n"
    "native CreateUnit takes integer id, real x returns unit\r\n"
    "native GetTriggerUnit takes nothing returns unit\r\n"
    "globals\r\n"
    "    constant integer bj_MAX = 12\r\n"
    "    integer bj_count = 0\r\n"
    "endglobals\r\n"
    "function StdHelper takes integer n returns integer\r\n"
    "    return n\r\n"
    "endfunction\r\n";

const char ScriptText[] =
    "function Own takes nothing returns nothing\n"
    "endfunction\n"
    "\n"
    "function Main takes nothing returns nothing\n"
    "    local unit u = CreateUnit(bj_MAX, 0.0)\n"
    "    call Own()\n"
    "    call StdHelper(bj_count)\n"
    "    set u = GetTriggerUnit()\n"
    "endfunction\n";

// Window shortcuts need an active window.
void Activate(QWidget& Window) {
  // Activation comes from the window system through the event loop, so the loop hands it up to 100
  // rounds of events. A failing ASSERT_TRUE in a helper ends the helper alone: the test is marked
  // failed, but its caller runs on.
  Window.activateWindow();
  for (int I = 0; I < 100 && !Window.isActiveWindow(); ++I) QApplication::processEvents();
  ASSERT_TRUE(Window.isActiveWindow());
}

// Each test gets a shown, active form that holds ScriptText and has std.j as its standard file,
// but on which no check has run. A test calls Button2Click to check, edits or moves the caret
// through Sci and Type, then reads styles, tips, the status bar or the selection. Error messages
// are gathered in Messages, and one left there fails the test in TearDown.
class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the form is built, so that settings stored by an earlier test or run cannot
    // reach it.
    QSettings().clear();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process use the same path again, which works because TearDown removes it.
    Folder = std::filesystem::temp_directory_path() / ("torvane-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    Standard = (Folder / "std.j").string();
    // Binary mode keeps the CR LF pairs as written; offsets in the opened file are later used as
    // offsets into StandardText.
    std::ofstream(Standard, std::ios::binary) << StandardText;
    // Set before the form exists, so that an error during its construction or the loading of the
    // standard file is recorded too.
    ShowErrorMessage = [this](const QString& Message) { Messages.push_back(Message.toStdString()); };
    Form = std::make_unique<TJassForm>();
    Form->show();
    Activate(*Form);
    Form->SetStandardFiles({QString::fromStdString(Standard)}, false);
    SetText(ScriptText);
  }
  void TearDown() override {
    // The form goes first, while the recording ShowErrorMessage still stands, so a message given
    // during its destruction is still counted below.
    Form.reset();
    // The lambdas that tests put in RunModal refer to locals of the test body, which are gone by
    // now; the saved value must be back before another test runs.
    RunModal = SavedRunModal;
    ShowErrorMessage = SavedShowErrorMessage;
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
    EXPECT_EQ(Messages, std::vector<std::string>{});
  }

  long Sci(unsigned Message, unsigned long WParam = 0, long LParam = 0) const {
    return Form->Scintilla->SendScintilla(Message, WParam, LParam);
  }
  // The text goes in as one replacement, not as typed keys, and no check is asked for. Written as
  // 0UL, the argument cannot also match the SendScintilla overload that takes two strings, which a
  // plain 0 would.
  void SetText(const std::string& Text) { Form->Scintilla->SendScintilla(Sc::SCI_SETTEXT, 0UL, Text.c_str()); }
  std::string Text() const {
    // SCI_GETTEXT ends the text with a NUL, so the buffer has one byte more than the text, and
    // that byte is dropped again before the return.
    std::string Bytes(size_t(Sci(Sc::SCI_GETLENGTH)) + 1, '\0');
    Form->Scintilla->SendScintilla(Sc::SCI_GETTEXT, Bytes.size(), static_cast<void*>(Bytes.data()));
    Bytes.pop_back();
    return Bytes;
  }
  // The offset of the N-th (from 0) occurrence of Word in the editor.
  long At(const std::string& Word, int N = 0) const {
    // Scintilla's positions are byte offsets, so an index into this copy serves as a position. The
    // text is read anew on each call, so results stay right after an edit, but an offset kept from
    // before one does not. Matches are plain, case-sensitive substrings: "unit" does not match in
    // CreateUnit. A word not found fails the test and gives -1.
    const std::string T = Text();
    size_t P = T.find(Word);
    while (N-- > 0 && P != std::string::npos) P = T.find(Word, P + 1);
    EXPECT_NE(P, std::string::npos) << Word;
    return long(P);
  }
  // Styles what is in view, as painting does.
  void Paint() {
    // Repaints at once instead of queueing it, then runs the events this gave rise to, so that
    // StyleOf reads finished styles.
    Form->Scintilla->viewport()->repaint();
    QApplication::processEvents();
  }
  int StyleOf(const std::string& Word, int N = 0) const { return int(Sci(Sc::SCI_GETSTYLEAT, At(Word, N))); }
  std::string Status() const { return Form->StatusBar->currentMessage().toStdString(); }
  // The tooltip shown with the mouse resting on the left half of the
  // character at P, or with Before on the right half of the one before it.
  std::string HoverAt(long P, bool Before = false) {
    // Two pixels right of the position lie on the left half of its character; two pixels left of
    // it lie on the right half of the character before.
    const int X = int(Sci(Sc::SCI_POINTXFROMPOSITION, 0, P)) + (Before ? -2 : 2);
    const int Y = int(Sci(Sc::SCI_POINTYFROMPOSITION, 0, P)) + 3;
    // The real pointer is moved as well, so that code asking for the cursor's position agrees with
    // the move reported on the next line.
    QCursor::setPos(Form->Scintilla->viewport()->mapToGlobal(QPoint(X, Y)));
    Form->ScintillaMouseMove(X, Y);
    // A tip from an earlier hover is hidden first, so it cannot be taken for the answer to this
    // one. The timer's handler is then called directly, which spares the test the wait.
    Form->Tip()->Hide();
    Form->HintTimerTimer();
    return Form->Tip()->Activated() ? Form->Tip()->Text() : std::string();
  }
  void Type(const std::string& Keys) {
    // Sends real key presses at the caret, so that whatever the editor does on typing, such as
    // narrowing an open completion list, happens as it would for a user.
    for (char C : Keys) {
      if (C == '\n') QTest::keyClick(Form->Scintilla, Qt::Key_Return);
      else QTest::keyClick(Form->Scintilla, C);
    }
  }

  std::filesystem::path Folder;
  std::string Standard;
  std::unique_ptr<TJassForm> Form;
  std::vector<std::string> Messages;

 private:
  // Both are initialised when the fixture is constructed, before SetUp and the test body replace
  // the globals, so they hold the values to put back.
  const decltype(RunModal) SavedRunModal = RunModal;
  const decltype(ShowErrorMessage) SavedShowErrorMessage = ShowErrorMessage;
};

TEST_F(Names, NativesAndStandardNamesAreColouredApartFromTheScriptsOwn) {
  Paint();
  // The text is painted before the check to show that the colours come from the check's index and
  // not from the lexer knowing the names.
  EXPECT_EQ(StyleOf("CreateUnit"), jsIdentifier) << "no check has run";

  Form->Button2Click();
  Paint();
  struct Case {
    const char* Word;
    int N;
    int Style;
  };
  // Own is looked at twice, at its declaration (0) and its call (1): a function of the script
  // stays a plain identifier in both places. "u =" finds the local's declaration, not a u inside
  // some other word.
  for (const Case& C : {Case{"CreateUnit", 0, jsNative}, Case{"GetTriggerUnit", 0, jsNative},
                        Case{"StdHelper", 0, jsStandardFunction}, Case{"bj_MAX", 0, jsStandardConstant},
                        Case{"bj_count", 0, jsStandardGlobal}, Case{"unit", 0, jsType},
                        Case{"Own", 0, jsIdentifier}, Case{"Own", 1, jsIdentifier}, Case{"Main", 0, jsIdentifier},
                        Case{"u =", 0, jsIdentifier}})
    EXPECT_EQ(StyleOf(C.Word, C.N), C.Style) << C.Word << " #" << C.N;

  // A native typed since the check is a plain name until the next one.
  Sci(Sc::SCI_GOTOPOS, 0);
  // Typed at the very start, this moves every later name down, so CreateUnit keeping its colour
  // below also shows that the index follows the edit.
  Type("native Fresh takes nothing returns nothing\n");
  Paint();
  EXPECT_EQ(StyleOf("Fresh"), jsIdentifier);
  EXPECT_EQ(StyleOf("CreateUnit"), jsNative);
  Form->Button2Click();
  Paint();
  EXPECT_EQ(StyleOf("Fresh"), jsNative);

  // Without the standard file its names are plain again, all over the text.
  Form->SetStandardFiles({}, false);
  // The check runs again with no standard file. Fresh is declared in the text itself, so it stays
  // a native while CreateUnit and bj_count lose their colours.
  Form->Button2Click();
  Paint();
  EXPECT_EQ(StyleOf("CreateUnit"), jsIdentifier);
  EXPECT_EQ(StyleOf("bj_count"), jsIdentifier);
  EXPECT_EQ(StyleOf("Fresh"), jsNative);
}

TEST_F(Names, HoverShowsTheDeclarationItsCommentAndWhereItIs) {
  Form->ScintillaMouseEnter();
  const auto Hover = [&](long P, bool Before = false) { return HoverAt(P, Before); };

  EXPECT_EQ(Hover(At("CreateUnit")), "");
  EXPECT_EQ(Status(), "No check has run yet: Parse (F5) checks the text");

  Form->Button2Click();
  struct Case {
    const char* Word;
    int N;
    const char* Tip;
  };
  // The number after std.j is the line in StandardText, counted from 1: CreateUnit stands on the
  // fifth line, below its two comment lines. Keep "unit u" last, as the rectangle tested after the
  // loop is that of the last tip shown.
  for (const Case& C : {
           Case{"CreateUnit", 0,
                "native CreateUnit takes integer id, real x returns unit\n\nMakes a unit.\nFor a player.\n\nstd.j:5"},
           Case{"bj_MAX", 0, "constant integer bj_MAX = 12\n\nstd.j:8"},
           Case{"StdHelper", 0, "function StdHelper takes integer n returns integer\n\nstd.j:11"},
           Case{"Own", 1, "function Own takes nothing returns nothing\n\nline 1"},
           Case{"u =", 0, "local unit u\n\nline 5"},
           Case{"unit u", 0, "type unit extends agent\n\nstd.j:2"},
       })
    EXPECT_EQ(Hover(At(C.Word, C.N)), C.Tip) << C.Word;
  const TRect R = Form->Tip()->Rect();
  EXPECT_EQ(R.Left, Sci(Sc::SCI_POINTXFROMPOSITION, 0, At("unit u")) - 2) << "the rectangle is the name's";
  EXPECT_EQ(Hover(At("nothing")), "") << "a keyword";
  // bj_MAX has six letters, so +6 is the position just after the X, and the mouse rests on the
  // right half of the X. The caret position nearest to it is already past the name, yet the tip
  // must still appear.
  EXPECT_EQ(Hover(At("bj_MAX") + 6, true), "constant integer bj_MAX = 12\n\nstd.j:8") << "its last letter";

  // Text typed after the check is not known; the names after it still are.
  Sci(Sc::SCI_GOTOPOS, At("call Own"));
  // The new call goes in before the old one, so occurrence 1 of Own is now the unchecked text and
  // occurrence 2 the call that was checked.
  Type("call Own()\n    ");
  EXPECT_EQ(Hover(At("Own", 1)), "");
  EXPECT_EQ(Status(), "Not checked yet: the text here changed after the last check");
  EXPECT_EQ(Hover(At("Own", 2)), "function Own takes nothing returns nothing\n\nline 1");
  EXPECT_EQ(Hover(At("bj_count")), "integer bj_count = 0\n\nstd.j:9");
}

TEST_F(Names, GoToDeclarationSelectsItHereOrOpensTheStandardFileReadOnly) {
  Sci(Sc::SCI_GOTOPOS, At("CreateUnit"));
  Form->GoToDeclarationAction->trigger();
  EXPECT_EQ(Status(), "No check has run yet: Parse (F5) checks the text");

  Form->Button2Click();
  // In the text: the declaration, carried over an edit above it.
  Sci(Sc::SCI_GOTOPOS, 0);
  // The declaration moves down by two lines without a new check; F12 must select it where it
  // stands now, which At finds in the edited text.
  Type("\n\n");
  Sci(Sc::SCI_GOTOPOS, At("Own", 1) + 2);
  QTest::keyClick(Form->Scintilla, Qt::Key_F12);
  EXPECT_EQ(Sci(Sc::SCI_GETSELECTIONSTART), At("Own"));
  EXPECT_EQ(Sci(Sc::SCI_GETSELECTIONEND), At("Own") + 3);

  // In the standard file: a read-only window at the name, closed by Escape;
  // F12 goes on inside it.
  std::vector<std::string> Shown;
  // Stands in for the modal loop: it drives the window itself and returns, after which the
  // triggering call goes on. It runs twice, first for CreateUnit and then for StdHelper, and the
  // size of Shown tells which run it is.
  RunModal = [&](TJassForm& Window) {
    Window.show();
    Activate(Window);
    const long Start = Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONSTART);
    const long Stop = Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONEND);
    Shown.push_back(Window.windowTitle().toStdString() + " " + std::string(StandardText + Start, StandardText + Stop));
    EXPECT_TRUE(Window.Scintilla->isReadOnly());
    EXPECT_EQ(Window.Scintilla->SendScintilla(Sc::SCI_GETSTYLEAT, Start),
              Shown.size() == 1 ? jsNative : jsStandardFunction);
    if (Shown.size() == 1) {
      const std::string Std = StandardText;
      // The first lowercase "unit" after CreateUnit is the native's return type, and F12 on it
      // must lead to "type unit extends agent" in the same window. A further window would add an
      // entry to Shown and fail the comparison below.
      Window.Scintilla->SendScintilla(Sc::SCI_GOTOPOS, Std.find("unit", Std.find("CreateUnit")));
      QTest::keyClick(Window.Scintilla, Qt::Key_F12);
      EXPECT_EQ(Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONSTART), long(Std.find("unit extends")));
    }
    QTest::keyClick(Window.Scintilla, Qt::Key_Escape);
    EXPECT_FALSE(Window.isVisible());
  };
  Sci(Sc::SCI_GOTOPOS, At("CreateUnit") + 3);
  Form->GoToDeclarationAction->trigger();
  // Ctrl+click on a name goes the same way.
  const long P = At("StdHelper") + 2;
  const QPoint Point(int(Sci(Sc::SCI_POINTXFROMPOSITION, 0, P)), int(Sci(Sc::SCI_POINTYFROMPOSITION, 0, P)) + 3);
  // The click goes to the viewport, the child widget that receives a scroll area's mouse events,
  // at a point three pixels below the top of the line.
  QTest::mouseClick(Form->Scintilla->viewport(), Qt::LeftButton, Qt::ControlModifier, Point);
  EXPECT_EQ(Shown, (std::vector<std::string>{"std.j (read-only) CreateUnit", "std.j (read-only) StdHelper"}));

  // Nothing to go to: a keyword, an undeclared name.
  Sci(Sc::SCI_GOTOPOS, At("call") + 1);
  Form->GoToDeclarationAction->trigger();
  EXPECT_EQ(Status(), "No declared name at the caret");
  EXPECT_EQ(Shown.size(), 2u);
}

// Fault: the standard file's window opened scrolled sideways, with the
// declaration on its bottom edge, and called an LF file "CR LF".
TEST_F(Names, TheStandardFileOpensAtTheDeclarationInItsOwnLineEnds) {
  std::string Long = "type agent extends handle\n";
  // The 300 lines above put the declaration far below the first screen, and the 100 below leave
  // room to scroll it to the middle.
  for (int I = 0; I < 300; ++I) Long += "// line " + std::to_string(I) + "\n";
  Long += "native FarDown takes nothing returns agent\n";
  for (int I = 0; I < 100; ++I) Long += "// more " + std::to_string(I) + "\n";
  // Replaces the std.j that SetUp wrote, under the same path; the check that follows has to read
  // the new contents.
  std::ofstream(Standard, std::ios::binary | std::ios::trunc) << Long;
  SetText("function Main takes nothing returns nothing\n    local agent a = FarDown()\nendfunction\n");
  Form->Button2Click();
  // Without this flag the test would pass with none of the lambda's expectations run, should the
  // window not open at all.
  bool Ran = false;
  RunModal = [&](TJassForm& Window) {
    Ran = true;
    Window.show();
    const long Start = Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONSTART);
    EXPECT_EQ(Start, long(Long.find("FarDown")));
    EXPECT_EQ(Window.Scintilla->SendScintilla(Sc::SCI_GETXOFFSET), 0) << "no sideways scroll";
    const long Line = Window.Scintilla->SendScintilla(Sc::SCI_LINEFROMPOSITION, Start);
    const long Rows = Window.Scintilla->SendScintilla(Sc::SCI_LINESONSCREEN);
    const long Row = Line - Window.Scintilla->SendScintilla(Sc::SCI_GETFIRSTVISIBLELINE);
    // In a window of very few rows an edge would also count as the middle. With 31 rows, for
    // example, Rows / 2 is 15, and rows 14 to 16 pass.
    EXPECT_GT(Rows, 10);
    EXPECT_LE(std::abs(Row - Rows / 2), 1) << "row " << Row << " of " << Rows;
    EXPECT_EQ(Window.LineEndLabel->text().toStdString(), "LF");
    EXPECT_EQ(Window.EncodingLabel->text().toStdString(), "Latin-1");
  };
  Sci(Sc::SCI_GOTOPOS, At("FarDown") + 2);
  Form->GoToDeclarationAction->trigger();
  EXPECT_TRUE(Ran);
}

TEST_F(Names, CtrlSpaceCompletesByTheCaretsContext) {
  // Types Typed at the end of the first Before, then Ctrl+Space.
  const auto Complete = [&](const std::string& Before, const std::string& Typed) {
    // Goes to the position just after Before. An empty result means that no list is shown, which
    // is how the case without a check is told apart.
    Sci(Sc::SCI_GOTOPOS, At(Before) + long(Before.size()));
    Type(Typed);
    QTest::keyClick(Form->Scintilla, Qt::Key_Space, Qt::ControlModifier);
    return Form->CompletionList->isVisible() ? Form->CompletionList->Names() : QStringList();
  };
  EXPECT_EQ(Complete("call Own()", "\n    call Std"), QStringList());
  EXPECT_EQ(Status(), "No check has run yet: Parse (F5) checks the text");
  // Puts back the text that the failed attempt typed into, so that "call Own()" is again followed
  // by the StdHelper call.
  SetText(ScriptText);

  Form->Button2Click();
  EXPECT_EQ(Complete("call Own()", "\n    call Std"), QStringList{"StdHelper"});
  const QTreeWidgetItem* Item = Form->CompletionList->topLevelItem(0);
  EXPECT_EQ(Item->text(1).toStdString(), "function StdHelper takes integer n returns integer");
  QTest::keyClick(Form->Scintilla, Qt::Key_Return);
  EXPECT_FALSE(Form->CompletionList->isVisible());
  // Return took the entry: Std became StdHelper with no parentheses added, and the next line
  // follows directly, so the key put no line break in the text.
  EXPECT_NE(Text().find("    call StdHelper\n    call StdHelper(bj_count)"), std::string::npos);

  // An expression wants a unit here: the unit values first, the locals before them.
  Form->Button2Click();
  // The text checked just above contains the bare "call StdHelper" completed before, and the
  // values must be offered all the same.
  const QStringList Values = Complete("set u = GetTriggerUnit()", "\n    set u = ");
  ASSERT_GE(Values.size(), 4);
  EXPECT_EQ(Values.mid(0, 3), (QStringList{"u", "CreateUnit", "GetTriggerUnit"}));

  // Typing narrows the list, Up and Down move in it, Escape closes it.
  Type("G");
  EXPECT_EQ(Form->CompletionList->Names(), QStringList{"GetTriggerUnit"});
  Type("et");
  EXPECT_TRUE(Form->CompletionList->isVisible());
  // Escape closes the list and leaves the form open, whereas in the read-only window of a standard
  // file the same key closes the window.
  QTest::keyClick(Form->Scintilla, Qt::Key_Escape);
  EXPECT_FALSE(Form->CompletionList->isVisible());
  EXPECT_TRUE(Form->isVisible());
}

// A vJass file opened by its name: one library importing another file.
const char VJassText[] =
    "//! import \"Other.j\"\n"
    "library Missiles requires Other\n"
    "    struct Missile\n"
    "        unit caster\n"
    "        // Launches one.\n"
    "        static method launch takes unit caster returns thistype\n"
    "            local thistype m = thistype.allocate()\n"
    "            set m.caster = caster\n"
    "            return m\n"
    "        endmethod\n"
    "    endstruct\n"
    "    function Fire takes unit u returns nothing\n"
    "        local Missile m = Missile.launch(u)\n"
    "        call Helper(m.caster)\n"
    "    endfunction\n"
    "endlibrary\n";
// The file name this is saved under must match the import in VJassText. Offsets of the selection
// in the opened window are used as offsets into this text.
const char OtherText[] =
    "library Other\n"
    "    function Helper takes unit u returns nothing\n"
    "    endfunction\n"
    "endlibrary\n";

TEST_F(Names, VJassFilesGetTheirKeywordsHoverDeclarationsAndMemberCompletion) {
  const std::filesystem::path File = Folder / "Missiles.vj";
  std::ofstream(File, std::ios::binary) << VJassText;
  // The imported file lies beside Missiles.vj and must be there before that is opened. The type
  // unit comes from the std.j of SetUp.
  std::ofstream(Folder / "Other.j", std::ios::binary) << OtherText;
  ASSERT_TRUE(Form->OpenFile(QString::fromStdString(File.string())));
  Paint();
  // This test does not call Button2Click, so the names used below must be known from opening the
  // file. The message after << is evaluated on failure alone, so item(0) is not touched when the
  // list is empty.
  ASSERT_EQ(Form->Errors->count(), 0) << Form->Errors->item(0)->text().toStdString();
  for (const char* Word : {"library", "struct", "method", "thistype", "endstruct"})
    EXPECT_EQ(StyleOf(Word), jsKeyword) << Word;
  // The line break in the search word passes over "Missiles" in the library line and finds the
  // struct's heading.
  EXPECT_EQ(StyleOf("Missile\n"), jsIdentifier);

  // Hover: the heading as written, its comment, where it is.
  Form->ScintillaMouseEnter();
  const auto Hover = [&](long P) { return HoverAt(P); };
  EXPECT_EQ(Hover(At("launch(u)")),
            "static method launch takes unit caster returns thistype\n\nLaunches one.\n\nMissiles.vj:6");
  EXPECT_EQ(Hover(At("caster)")), "unit caster\n\nMissiles.vj:4");

  // F12 on a member goes to it here; on a function of the imported file, to that file.
  Sci(Sc::SCI_GOTOPOS, At("caster)") + 2);
  QTest::keyClick(Form->Scintilla, Qt::Key_F12);
  EXPECT_EQ(Sci(Sc::SCI_GETSELECTIONSTART), At("caster"));
  std::vector<std::string> Shown;
  // The window is not shown here, so the declaration must already be selected when RunModal is
  // called.
  RunModal = [&](TJassForm& Window) {
    const long Start = Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONSTART);
    const long Stop = Window.Scintilla->SendScintilla(Sc::SCI_GETSELECTIONEND);
    Shown.push_back(Window.windowTitle().toStdString() + " " + std::string(OtherText + Start, OtherText + Stop));
  };
  Sci(Sc::SCI_GOTOPOS, At("Helper("));
  QTest::keyClick(Form->Scintilla, Qt::Key_F12);
  EXPECT_EQ(Shown, std::vector<std::string>{"Other.j (read-only) Helper"});

  // Ctrl+Space after "." offers the struct's members, by the variable's type.
  Sci(Sc::SCI_GOTOPOS, At("call Helper"));
  // Typed in front of "call Helper", this leaves a line that does not parse, and no new check is
  // run: the type of m has to come from the check made before.
  Type("call m.");
  QTest::keyClick(Form->Scintilla, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(Form->CompletionList->isVisible());
  EXPECT_EQ(Form->CompletionList->Names().mid(0, 1), QStringList{"caster"});
  // The method launch calls allocate inside the struct, but the caret here is in Fire, outside it.
  EXPECT_FALSE(Form->CompletionList->Names().contains(QStringLiteral("allocate"))) << "private to the struct";
  QTest::keyClick(Form->Scintilla, Qt::Key_Escape);
}

}  // namespace
}  // namespace torvane::test
