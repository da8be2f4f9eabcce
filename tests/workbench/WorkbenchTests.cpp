// The workbench window driven through its handlers, on the offscreen
// platform. Message boxes and modal runs go through replaceable hooks.
#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSplitter>
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <map>
#include <set>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "FileQuestions.h"
#include "FindBar.h"
#include "JassLexer.h"
#include "JassTest.h"
#ifdef TORVANE_MAP_READER
#include "MakeArchive.h"
#endif
#include "MapArchive.h"
#include "OneLine.h"
#include "StandardFiles.h"
#include "TestUtil.h"
#include "Scanner.h"
#include "ToolTip.h"

namespace torvane::test {
namespace {

using Sc = QsciScintillaBase;

long Sci(const TJassForm& Form, unsigned Message, unsigned long WParam = 0, long LParam = 0) {
  return Form.Scintilla->SendScintilla(Message, WParam, LParam);
}

std::string EditorText(const TJassForm& Form) {
  std::string Text(size_t(Sci(Form, Sc::SCI_GETLENGTH)) + 1, '\0');
  Form.Scintilla->SendScintilla(Sc::SCI_GETTEXT, Text.size(), static_cast<void*>(Text.data()));
  Text.pop_back();
  return Text;
}

void SetEditorText(TJassForm& Form, const std::string& Text) {
  Form.Scintilla->SendScintilla(Sc::SCI_SETTEXT, 0UL, Text.c_str());
}

std::vector<std::string> ListItems(const QListWidget* List) {
  std::vector<std::string> Items;
  for (int I = 0; I < List->count(); ++I) Items.push_back(List->item(I)->text().toStdString());
  return Items;
}

std::string ItemText(const Diag& D) {
  return (D.Severity == svWarning ? "Warning [" : "Error [") + std::to_string(D.Line) + ": " +
         std::to_string(D.Column) + "] " + D.Message;
}

// The item at the top of the list where no standard files are chosen and
// the text uses undeclared names.
const std::string NoStandardFiles =
    "No standard files are chosen, so what common.j and Blizzard.j declare is undeclared here. "
    "Choose them with Check > Standard files (Ctrl+Shift+O).";

std::vector<std::string> After(const std::string& First, std::vector<std::string> Items) {
  Items.insert(Items.begin(), First);
  return Items;
}

// What the list of a window that shows Text should hold, from the library alone.
std::vector<std::string> ExpectedItems(const std::string& Text) {
  std::vector<std::string> Items;
  for (const Diag& D : CheckScript(Text)) Items.push_back(ItemText(D));
  return Items;
}

// Items as the list shows them: control bytes as "\xNN", bytes 0xA0..0xFF as
// the same code points.
std::vector<std::string> AsShown(std::vector<std::string> Items) {
  for (std::string& Item : Items) Item = OneLine(Item).toStdString();
  return Items;
}

// The mouse pointer goes to (X, Y) of the editor and the editor hears of it.
void MoveMouse(TJassForm& Form, int X, int Y) {
  QCursor::setPos(Form.Scintilla->viewport()->mapToGlobal(QPoint(X, Y)));
  Form.ScintillaMouseMove(X, Y);
}

void ActivateWindow(TJassForm& Form) {
  Form.activateWindow();
  for (int I = 0; I < 100 && !Form.isActiveWindow(); ++I) QApplication::processEvents();
  ASSERT_TRUE(Form.isActiveWindow());
}

uint32_t OffsetOf(const TErrorInfo* E, const TDocumentInfo* Document) {
  return uint32_t(E->Start - Document->Input);
}

// Fails on any byte whose indicator-9 state differs from "inside one of the
// document's errors", or whose indicator-10 state from "inside one of its
// warnings".
void ExpectMarksExactly(const TJassForm& Form, const TDocumentInfo* Document) {
  const long Length = Sci(Form, Sc::SCI_GETLENGTH);
  for (const TSeverity Severity : {svError, svWarning}) {
    const long Indicator = Severity == svError ? 9 : 10;
    std::vector<bool> Marked(size_t(Length), false);
    for (const TErrorInfo* E = Document->Errors; E; E = E->Next)
      if (E->Severity == Severity)
        for (uint32_t P = OffsetOf(E, Document); P < OffsetOf(E, Document) + E->Length; ++P) Marked[P] = true;
    for (long P = 0; P < Length; ++P) {
      EXPECT_EQ(Sci(Form, Sc::SCI_INDICATORVALUEAT, Indicator, P) != 0, Marked[size_t(P)]) << "at byte " << P;
      EXPECT_EQ((Sci(Form, Sc::SCI_INDICATORALLONFOR, P) & (1 << Indicator)) != 0, Marked[size_t(P)])
          << "at byte " << P;
    }
  }
}

class Workbench : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages.clear();
    QSettings().clear();
    ShowErrorMessage = [this](const QString& Message) { Messages.push_back(Message.toStdString()); };
    AskSaveChanges = [this](QWidget*, const QString& Name) {
      Asked.push_back(Name.toStdString());
      return Answer;
    };
    AskAboutFile = [this](QWidget*, TFileQuestion Question, const QString& Name) {
      FileQuestions.push_back({Question, Name.toStdString()});
      return FileAnswer;
    };
    Form = std::make_unique<TJassForm>();
    Form->show();  // initialises the scanner, as the program's main window does
  }
  void TearDown() override {
    Form.reset();
    RunModal = SavedRunModal;
    AskSaveChanges = SavedAskSaveChanges;
    AskOpenFileName = SavedAskOpenFileName;
    AskSaveFileName = SavedAskSaveFileName;
    EditStandardFiles = SavedEditStandardFiles;
    AskUseMapStandard = SavedAskUseMapStandard;
    AskAboutFile = SavedAskAboutFile;
  }

  // Parses and checks that no message box came up.
  void Parse() {
    Form->Button2Click();
    ASSERT_EQ(Messages, std::vector<std::string>{});
  }

  std::unique_ptr<TJassForm> Form;
  std::vector<std::string> Messages;
  std::vector<std::string> Asked;  // names the unsaved-changes question was asked about
  int Answer = QMessageBox::Cancel;
  std::vector<std::pair<TFileQuestion, std::string>> FileQuestions;  // asked about the open file
  bool FileAnswer = false;

 private:
  const decltype(RunModal) SavedRunModal = RunModal;
  const decltype(AskSaveChanges) SavedAskSaveChanges = AskSaveChanges;
  const decltype(AskOpenFileName) SavedAskOpenFileName = AskOpenFileName;
  const decltype(AskSaveFileName) SavedAskSaveFileName = AskSaveFileName;
  const decltype(EditStandardFiles) SavedEditStandardFiles = EditStandardFiles;
  const decltype(AskUseMapStandard) SavedAskUseMapStandard = AskUseMapStandard;
  const decltype(AskAboutFile) SavedAskAboutFile = AskAboutFile;
};

TEST_F(Workbench, StartsWithTheDemonstrationScriptInAnEightBitEditor) {
  EXPECT_EQ(Form->windowTitle(), "Torvane");
  EXPECT_EQ(EditorText(*Form), ReadFixture("default-text.j"));
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETCODEPAGE), 0);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETEOLMODE), Sc::SC_EOL_CRLF);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETLEXER), Sc::SCLEX_CONTAINER);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETMARGINWIDTHN, 0), 50);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETMARGINTYPEN, 0), Sc::SC_MARGIN_NUMBER);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETMARGINWIDTHN, 1), 5);
  EXPECT_EQ(Form->Errors->count(), 0);
  EXPECT_EQ(Form->Document(), nullptr);
}

// The editor's key map beyond QScintilla's defaults: Ctrl+Alt with the arrows
// for word parts and paragraphs, Ctrl with the keypad's divide key for zoom reset.
TEST_F(Workbench, EditorKeysForWordPartsParagraphsAndZoomReset) {
  SetEditorText(*Form, "abcDef ghi\r\n\r\nnext\r\n");
  const auto CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
  const auto Extend = CtrlAlt | Qt::ShiftModifier;
  struct Case { Qt::Key Key; Qt::KeyboardModifiers Modifiers; long From, Anchor, Caret; };
  for (const Case& C : {Case{Qt::Key_Right, CtrlAlt, 0, 3, 3}, Case{Qt::Key_Right, Extend, 0, 0, 3},
                        Case{Qt::Key_Left, CtrlAlt, 5, 3, 3}, Case{Qt::Key_Left, Extend, 5, 5, 3},
                        Case{Qt::Key_Down, CtrlAlt, 1, 14, 14}, Case{Qt::Key_Down, Extend, 1, 1, 14},
                        Case{Qt::Key_Up, CtrlAlt, 16, 0, 0}, Case{Qt::Key_Up, Extend, 16, 16, 0}}) {
    Sci(*Form, Sc::SCI_GOTOPOS, C.From);
    QKeyEvent Press(QEvent::KeyPress, C.Key, C.Modifiers);
    QApplication::sendEvent(Form->Scintilla, &Press);
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETANCHOR), C.Anchor) << C.Key << " " << C.Modifiers << " from " << C.From;
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETCURRENTPOS), C.Caret) << C.Key << " " << C.Modifiers << " from " << C.From;
  }
  Sci(*Form, Sc::SCI_SETZOOM, 3);
  QKeyEvent Reset(QEvent::KeyPress, Qt::Key_Slash, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("/"));
  QApplication::sendEvent(Form->Scintilla, &Reset);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETZOOM), 0);
  EXPECT_EQ(EditorText(*Form), "abcDef ghi\r\n\r\nnext\r\n");
}

TEST_F(Workbench, ParseListsAndMarksTheRootErrors) {
  const std::string Text = ReadFixture("default-text.j");
  Parse();
  ASSERT_NE(Form->Document(), nullptr);
  EXPECT_EQ(ListItems(Form->Errors), After(NoStandardFiles, AsShown(ExpectedItems(Text))));
  EXPECT_EQ(Form->Errors->item(1)->text(), "Error [2: 19] Undeclared identifier 'widget'");
  ExpectMarksExactly(*Form, Form->Document());
  EXPECT_TRUE(Form->Label1->text().startsWith("Time: ") && Form->Label1->text().endsWith(" ms"));
  EXPECT_TRUE(Form->Label2->text().startsWith("GUI: ") && Form->Label2->text().endsWith(" ms"));
}

TEST_F(Workbench, SecondParseReplacesTheFirstRunsListAndMarks) {
  Parse();
  // A mark the second run must clear: "type" on line 1 holds no error.
  Sci(*Form, Sc::SCI_SETINDICATORCURRENT, 9);
  Sci(*Form, Sc::SCI_INDICATORFILLRANGE, 0, 4);
  const std::string Text = "type event extends handle\r\nglobals\r\n    integer x = \"s\"\r\nendglobals";
  SetEditorText(*Form, Text);
  Sci(*Form, Sc::SCI_SETINDICATORCURRENT, 9);
  Sci(*Form, Sc::SCI_INDICATORFILLRANGE, 0, 4);
  Parse();
  EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(Text));
  EXPECT_EQ(Form->Errors->count(), 1);
  ExpectMarksExactly(*Form, Form->Document());
}

// Warnings are listed and marked apart from errors, and counted apart.
TEST_F(Workbench, WarningsAreListedAndMarkedApart) {
  const std::string Text =
      "globals\r\ninteger array a\r\nendglobals\r\nfunction f takes boolean b returns boolean\r\n"
      "local integer a = 1\r\nreturn b == null and x\r\nendfunction";
  SetEditorText(*Form, Text);
  Parse();
  const std::vector<std::string> Items = {"Warning [5: 15] 'a' hides the variable of the same name",
                                          "Warning [6: 13] Unable to convert type 'null' to type 'boolean'",
                                          "Error [6: 22] Undeclared identifier 'x'"};
  EXPECT_EQ(ListItems(Form->Errors), After(NoStandardFiles, Items));
  EXPECT_EQ(Items, ExpectedItems(Text));
  EXPECT_NE(Form->Errors->item(1)->foreground(), Form->Errors->item(3)->foreground());
  ExpectMarksExactly(*Form, Form->Document());
  EXPECT_EQ(Form->ErrorCountLabel->text(), "1 error, 2 warnings");
}

TEST_F(Workbench, EmptyEditorParsesAsAnEmptyText) {
  Sci(*Form, Sc::SCI_CLEARALL);
  Parse();
  ASSERT_NE(Form->Document(), nullptr);
  EXPECT_STREQ(Form->Document()->Input, "");
  EXPECT_EQ(Form->Errors->count(), 0);
}

TEST_F(Workbench, DoubleClickSelectsTheErrorsText) {
  Parse();
  const TDocumentInfo* Root = Form->Document();
  int Row = 1;  // after the item about the standard files
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next, ++Row) {
    Form->Errors->setCurrentRow(Row);
    Form->ErrorsDblClick();
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), OffsetOf(E, Root)) << "row " << Row;
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), OffsetOf(E, Root) + E->Length) << "row " << Row;
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETCURRENTPOS), OffsetOf(E, Root) + E->Length) << "row " << Row;
  }

  // Without a selected item nothing moves.
  Sci(*Form, Sc::SCI_SETSEL, 3, 7);
  Form->Errors->setCurrentRow(-1);
  Form->ErrorsDblClick();
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), 3);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), 7);
}

TEST_F(Workbench, OpenChildIsOfferedOnlyForAnEmptySelectionInADirective) {
  Form->ActionUpdate();
  EXPECT_FALSE(Form->Action->isEnabled()) << "before the first parse";

  Parse();
  const TDocumentInfo* Child = Form->Document()->Children;
  ASSERT_NE(Child, nullptr);
  const long Start = long(Child->Start - Form->Document()->Input);
  const long Stop = long(Child->Stop - Form->Document()->Input);
  struct Case { long Anchor, Caret; bool Enabled; };
  for (const Case& C : {Case{Start - 1, Start - 1, false}, Case{Start, Start, true},
                        Case{Start + 3, Start + 3, true}, Case{Stop, Stop, true},
                        Case{Stop + 1, Stop + 1, false}, Case{Start, Start + 1, false},
                        Case{Start + 2, Start + 1, false}}) {
    Sci(*Form, Sc::SCI_SETSEL, C.Anchor, C.Caret);
    Form->ActionUpdate();
    EXPECT_EQ(Form->Action->isEnabled(), C.Enabled) << "selection " << C.Anchor << ".." << C.Caret;
  }
}

TEST_F(Workbench, OpenChildShowsTheChildInAModalWindowOfTheSameKind) {
  Parse();
  TDocumentInfo* Root = Form->Document();
  TDocumentInfo* Child = Root->Children;
  const auto MainItems = ListItems(Form->Errors);
  Sci(*Form, Sc::SCI_GOTOPOS, uint32_t(Child->Start - Root->Input));

  int Runs = 0;
  RunModal = [&](TJassForm& Shown) {
    ++Runs;
    EXPECT_EQ(Shown.windowTitle(), "Showing Some command");
    EXPECT_EQ(Shown.Document(), Child);
    EXPECT_EQ(EditorText(Shown), Child->Input);
    std::vector<std::string> Items;
    for (const Diag& D : Diagnostics(Child)) Items.push_back(ItemText(D));
    EXPECT_EQ(ListItems(Shown.Errors), Items);
    EXPECT_EQ(Items.front(), "Error [1: 1] Undeclared identifier 'Hello'");
    ExpectMarksExactly(Shown, Child);
    EXPECT_TRUE(Shown.Button2->isHidden());
    EXPECT_TRUE(Shown.Button3->isHidden());
    EXPECT_TRUE(Shown.Label1->isHidden());
    EXPECT_TRUE(Shown.Label2->isHidden());
    EXPECT_FALSE(Shown.Button1->isHidden());
    EXPECT_FALSE(Shown.CheckMenu->menuAction()->isVisible());
    EXPECT_FALSE(Shown.OpenAction->isVisible());
  };
  Form->Action->trigger();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Messages, std::vector<std::string>{});

  // The main window's run is untouched by the child window's life.
  EXPECT_EQ(Form->Document(), Root);
  EXPECT_EQ(ListItems(Form->Errors), MainItems);
  ExpectMarksExactly(*Form, Root);

  // With text selected the command does not run.
  Sci(*Form, Sc::SCI_SETSEL, uint32_t(Child->Start - Root->Input), uint32_t(Child->Start - Root->Input) + 2);
  Form->Action->trigger();
  EXPECT_EQ(Runs, 1);
}

// A hand-made document over a small text, shown in a child-document window:
// overlapping errors, an error of length 0, a child's directive and an error
// that lies before the text.
TEST_F(Workbench, PositionsMapToErrorsAndChildren) {
  static const char Text[] = "0123456789abcdef";
  TErrorInfo E1{}, E2{}, E3{};
  for (TErrorInfo* E : {&E1, &E2, &E3}) {
    E->ErrorType = eiInvalidHex;
    E->LineStart = Text;
  }
  E1.Start = Text + 2, E1.Length = 4;  // 2..5
  E2.Start = Text + 4, E2.Length = 4;  // 4..7
  E3.Start = Text + 9, E3.Length = 0;
  E1.Next = &E2, E2.Next = &E3;
  TDocumentInfo Grandchild;
  Grandchild.Name = "Inner";
  Grandchild.Input = "inner";
  Grandchild.Start = Text + 10, Grandchild.Stop = Text + 12;
  TDocumentInfo Document;
  Document.Name = "Outer";
  Document.Input = Text;
  Document.Errors = &E1;
  Document.Children = &Grandchild;

  bool Ran = false;
  RunModal = [&](TJassForm& Shown) {
    Ran = true;
    EXPECT_EQ(ListItems(Shown.Errors),
              (std::vector<std::string>{"Error [1: 3] Invalid hex number", "Error [1: 5] Invalid hex number",
                                        "Error [1: 10] Invalid hex number"}));
    const std::vector<std::pair<uint32_t, const TErrorInfo*>> Errors = {
        {1, nullptr}, {2, &E1}, {4, &E1}, {5, &E1}, {6, &E2}, {7, &E2}, {8, nullptr}, {9, nullptr}};
    for (auto [P, E] : Errors) EXPECT_EQ(Shown.ErrorFromPosition(P), E) << "position " << P;
    const std::vector<std::pair<uint32_t, const TDocumentInfo*>> Children = {
        {9, nullptr}, {10, &Grandchild}, {12, &Grandchild}, {13, nullptr}};
    for (auto [P, C] : Children) EXPECT_EQ(Shown.DocumentFromPosition(P), C) << "position " << P;

    // Children open windows of their own.
    bool Nested = false;
    RunModal = [&](TJassForm& Inner) {
      Nested = true;
      EXPECT_EQ(Inner.windowTitle(), "Showing Inner");
    };
    Sci(Shown, Sc::SCI_GOTOPOS, 11);
    Shown.Action->trigger();
    EXPECT_TRUE(Nested);
  };
  ShowDocument(&Document);
  EXPECT_TRUE(Ran);

  // Marking an error that lies before its document's text fails for that
  // error alone.
  Document.Input = Text + 3;
  ApplyErrors(&Document, Form->Scintilla);
  EXPECT_EQ(Messages, std::vector<std::string>{"Integer overflow"});
  EXPECT_EQ(Sci(*Form, Sc::SCI_INDICATORVALUEAT, 9, 1), 1) << "E2, at 4 - 3";
  EXPECT_EQ(Sci(*Form, Sc::SCI_INDICATORVALUEAT, 9, 0), 0);
}

TEST_F(Workbench, HoverShowsTheMessageOfTheErrorUnderTheMouse) {
  ActivateWindow(*Form);
  Parse();
  const TErrorInfo* E = Form->Document()->Errors;  // "widget" on line 2
  const uint32_t S = OffsetOf(E, Form->Document());
  const int X = int(Sci(*Form, Sc::SCI_POINTXFROMPOSITION, 0, S + 2));
  const int Y = int(Sci(*Form, Sc::SCI_POINTYFROMPOSITION, 0, S)) + 3;

  MoveMouse(*Form, X, Y);
  EXPECT_TRUE(Form->HintTimer->isActive());
  Form->HintTimerTimer();
  EXPECT_FALSE(Form->Tip()->Activated()) << "the mouse has not entered the editor";

  Form->ScintillaMouseEnter();
  Form->HintTimerTimer();
  ASSERT_TRUE(Form->Tip()->Activated());
  EXPECT_EQ(Form->Tip()->Text(), "Undeclared identifier 'widget'");
  EXPECT_TRUE(Form->Tip()->Handle()->isVisible());
  const TRect R = Form->Tip()->Rect();
  EXPECT_EQ(R.Left, Sci(*Form, Sc::SCI_POINTXFROMPOSITION, 0, S) - 2);
  EXPECT_EQ(R.Right, Sci(*Form, Sc::SCI_POINTXFROMPOSITION, 0, S + E->Length) + 2);
  EXPECT_EQ(Form->Tip()->Handle()->pos(),
            Form->Scintilla->viewport()->mapToGlobal(QPoint(R.Left, R.Bottom + 5)));

  MoveMouse(*Form, R.Right, R.Bottom);
  EXPECT_TRUE(Form->Tip()->Activated()) << "still inside the rectangle";
  MoveMouse(*Form, R.Right + 1, R.Bottom);
  EXPECT_FALSE(Form->Tip()->Activated());

  MoveMouse(*Form, X, Y);
  Form->HintTimerTimer();
  EXPECT_TRUE(Form->Tip()->Activated());
  Form->ScintillaMouseLeave();
  EXPECT_FALSE(Form->Tip()->Activated());
  Form->HintTimerTimer();
  EXPECT_FALSE(Form->Tip()->Activated()) << "the mouse is no longer over the editor";
}

class DemoFile : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    Saved = std::filesystem::current_path();
    Dir = std::filesystem::temp_directory_path() /
          ("torvane-workbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    std::filesystem::current_path(Dir);
  }
  void TearDown() override {
    std::filesystem::current_path(Saved);
    std::filesystem::remove_all(Dir);
    Workbench::TearDown();
  }
  std::filesystem::path Saved, Dir;
};

TEST_F(DemoFile, IsReadFromTheCurrentDirectoryAndParsed) {
  const std::string Text = "globals\r\n    integer x = 1.5\r\nendglobals\r\n\xA8";
  std::ofstream(Dir / "Demo.j", std::ios::binary) << Text;
  Form->Button3Click();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(EditorText(*Form), Text);
  EXPECT_EQ(ListItems(Form->Errors), AsShown(ExpectedItems(Text)));
  EXPECT_EQ(Form->Errors->count(), 2);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETCURRENTPOS), 0);
  EXPECT_EQ(Sci(*Form, Sc::SCI_CANUNDO), 0);
}

TEST_F(DemoFile, MissingLeavesTheEditorAndListAlone) {
  Parse();
  const auto Items = ListItems(Form->Errors);
  const std::string Text = EditorText(*Form);
  Form->Button3Click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Cannot open file \"" + (Dir / "Demo.j").string() + "\".", 0), 0u) << Messages[0];
  EXPECT_EQ(EditorText(*Form), Text);
  EXPECT_EQ(ListItems(Form->Errors), Items);
}


// Resting on a directive's mark, then "&Open child" and its window closed:
// no leave event reaches the editor, and the mouse goes far off the window.
TEST_F(Workbench, TooltipHidesOnceTheMouseIsOffTheEditorAfterAChildWindow) {
  ActivateWindow(*Form);
  Parse();
  TDocumentInfo* Root = Form->Document();
  const TDocumentInfo* Child = Root->Children;
  const TErrorInfo* Summary = Root->Errors;
  while (Summary && Summary->Start != Child->Start) Summary = Summary->Next;
  ASSERT_NE(Summary, nullptr);
  const uint32_t S = OffsetOf(Summary, Root);
  Sci(*Form, Sc::SCI_GOTOPOS, S);  // the right click's caret, for "&Open child"
  const int X = int(Sci(*Form, Sc::SCI_POINTXFROMPOSITION, 0, S + 2));
  const int Y = int(Sci(*Form, Sc::SCI_POINTYFROMPOSITION, 0, S)) + 3;
  Form->ScintillaMouseEnter();
  MoveMouse(*Form, X, Y);
  Form->HintTimerTimer();
  ASSERT_TRUE(Form->Tip()->Activated());
  EXPECT_EQ(Form->Tip()->Text(), "Some command has errors");

  RunModal = [](TJassForm& Shown) { Shown.Button1Click(); };
  Form->Action->trigger();
  QCursor::setPos(Form->frameGeometry().bottomRight() + QPoint(400, 400));
  for (int Tick = 0; Tick < 2; ++Tick) {
    Form->HintTimerTimer();
    EXPECT_FALSE(Form->Tip()->Activated()) << "tick " << Tick;
    EXPECT_FALSE(Form->Tip()->Handle()->isVisible()) << "tick " << Tick;
  }

  // Back over the error, the hint comes again.
  Form->ScintillaMouseEnter();
  MoveMouse(*Form, X, Y);
  Form->HintTimerTimer();
  EXPECT_TRUE(Form->Tip()->Activated());
}

// Messages quote script bytes raw; the list and the tooltip keep each on one
// line.
TEST_F(Workbench, MessagesShowOnOneLine) {
  struct Case {
    std::string Raw;
    const char* Shown;
  };
  const Case Cases[] = {
      {"a\nb\rc", "a\\x0Ab\\x0Dc"},
      {std::string("\x00\x1b[2K\x7f", 6), "\\x00\\x1B[2K\\x7F"},
      {"\x80\x9b\x9c\x9d\x9f", "\\x80\\x9B\\x9C\\x9D\\x9F"},
      {"\xa0\xa8\xe9\xff ok", "\u00a0\u00a8\u00e9\u00ff ok"},
  };
  for (const Case& C : Cases) EXPECT_EQ(OneLine(C.Raw).toStdString(), C.Shown) << C.Shown;

  // Invalid characters and a string with a line break and an escape byte.
  const std::string Text = "globals\r\n    string s = \"a\\\x1b\"\r\n \x1b\x9b\r\nendglobals\r\n";
  SetEditorText(*Form, Text);
  Parse();
  const auto Items = ListItems(Form->Errors);
  ASSERT_FALSE(Items.empty());
  std::vector<std::string> Expected;
  for (const Diag& D : CheckScript(Text)) Expected.push_back(OneLine(ItemText(D)).toStdString());
  EXPECT_EQ(Items, Expected);
  bool Quoted = false;
  for (const std::string& Item : Items) {
    EXPECT_EQ(Item.find_first_of(std::string("\r\n\x1b", 3)), std::string::npos) << Item;
    Quoted = Quoted || Item.find("\\x1B") != std::string::npos;
  }
  EXPECT_TRUE(Quoted);

  const TRect R{0, 0, 10, 10};
  Form->Tip()->Show(0, 0, &R, "a\nb\x9b\xe9");
  EXPECT_EQ(Form->Tip()->Handle()->text().toStdString(), "a\\x0Ab\\x9B\u00e9");
  EXPECT_EQ(Form->Tip()->Text(), "a\nb\x9b\xe9");
  Form->Tip()->Hide();
}

TEST_F(Workbench, KeysOfTheCommands) {
  struct Case {
    QAction* Action;
    QKeySequence Key;
  };
  for (const Case& C : {Case{Form->OpenAction, QKeySequence(QStringLiteral("Ctrl+O"))},
                        Case{Form->SaveAction, QKeySequence(QStringLiteral("Ctrl+S"))},
                        Case{Form->SaveAsAction, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
                        Case{Form->StandardFilesAction, QKeySequence(QStringLiteral("Ctrl+Shift+O"))},
                        Case{Form->ParseAction, QKeySequence(QStringLiteral("F5"))}})
    EXPECT_EQ(C.Action->shortcut(), C.Key) << C.Action->text().toStdString();
  EXPECT_EQ(Form->StandardFilesAction->text(), "Standard files...");
  const auto MenuItems = Form->PopupMenu->actions();
  EXPECT_EQ(MenuItems.front(), Form->Action);
  for (QAction* A : {Form->OpenAction, Form->SaveAction, Form->SaveAsAction, Form->StandardFilesAction,
                     Form->CheckAsYouTypeAction})
    EXPECT_TRUE(MenuItems.contains(A)) << A->text().toStdString();

  // The keys reach their commands past the editor, which has the focus.
  ActivateWindow(*Form);
  Form->Scintilla->setFocus();
  QTest::keyClick(Form->Scintilla, Qt::Key_F5);
  ASSERT_NE(Form->Document(), nullptr);
  EXPECT_EQ(ListItems(Form->Errors), After(NoStandardFiles, AsShown(ExpectedItems(ReadFixture("default-text.j")))));
  AskOpenFileName = [](QWidget*, const QString&) { return QString(); };
  AskSaveFileName = [](QWidget*, const QString&) { return QString(); };
  EditStandardFiles = [](QWidget*, QStringList&) { return false; };
  struct KeyCase {
    QAction* Action;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  };
  for (const KeyCase& C : {KeyCase{Form->OpenAction, Qt::Key_O, Qt::ControlModifier},
                           KeyCase{Form->SaveAction, Qt::Key_S, Qt::ControlModifier},
                           KeyCase{Form->SaveAsAction, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                           KeyCase{Form->StandardFilesAction, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier},
                           KeyCase{Form->ParseAction, Qt::Key_F5, Qt::NoModifier}}) {
    int Runs = 0;
    const auto Connection = QObject::connect(C.Action, &QAction::triggered, [&] { ++Runs; });
    QTest::keyClick(Form->Scintilla, C.Key, C.Modifiers);
    QObject::disconnect(Connection);
    EXPECT_EQ(Runs, 1) << C.Action->text().toStdString();
  }
  EXPECT_EQ(EditorText(*Form), ReadFixture("default-text.j"));

  // Escape leaves the main window open and closes a child-document window.
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_TRUE(Form->isVisible());
  bool Closed = false;
  RunModal = [&](TJassForm& Shown) {
    Shown.show();
    EXPECT_EQ(Shown.OpenAction->isEnabled(), false);
    EXPECT_FALSE(Shown.PopupMenu->actions().contains(Shown.SaveAction));
    QTest::keyClick(&Shown, Qt::Key_Escape);
    Closed = !Shown.isVisible();
  };
  Sci(*Form, Sc::SCI_GOTOPOS, uint32_t(Form->Document()->Children->Start - Form->Document()->Input));
  Form->Action->trigger();
  EXPECT_TRUE(Closed);
}

// Fault: Return in the find or replace field, or on an error in the list,
// pressed the window's default button, "Close": with unsaved changes, a
// second Return saved and quit.
TEST_F(Workbench, ReturnMeansWhatTheFocusedWidgetMakesOfIt) {
  ActivateWindow(*Form);
  Parse();
  Sci(*Form, Sc::SCI_APPENDTEXT, 8, reinterpret_cast<long>("\r\n// end"));  // unsaved, the errors' places kept
  Answer = QMessageBox::Save;
  AskSaveFileName = [](QWidget*, const QString&) { return QString(); };
  for (QPushButton* Button : Form->findChildren<QPushButton*>()) EXPECT_FALSE(Button->isDefault()) << Button->text().toStdString();

  TFindBar& Bar = *Form->FindBar;
  Form->ReplaceAction->trigger();
  Bar.FindText->setText(QStringLiteral("Testing_B"));
  Bar.ReplaceText->setText(QStringLiteral("Testing_C"));
  const size_t Call = EditorText(*Form).find("Testing_B()");
  Sci(*Form, Sc::SCI_GOTOPOS, 0);
  QTest::keyClick(Bar.FindText, Qt::Key_Return);
  EXPECT_EQ(Form->Scintilla->selectedText(), "Testing_B") << "Return finds the next match";
  QTest::keyClick(Bar.ReplaceText, Qt::Key_Return);
  EXPECT_EQ(EditorText(*Form).find("Testing_C()"), Call) << "Return replaces the match";

  const TErrorInfo* Second = Form->Document()->Errors->Next;
  Form->Errors->setFocus();
  Form->Errors->setCurrentRow(2);  // after the item about the standard files
  QTest::keyClick(Form->Errors, Qt::Key_Return);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), OffsetOf(Second, Form->Document())) << "Return goes to the error";
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), OffsetOf(Second, Form->Document()) + Second->Length);
  EXPECT_TRUE(Form->Scintilla->hasFocus());

  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Asked, std::vector<std::string>{}) << "nothing closed the window";

  // A button with the focus takes Return.
  int Parses = 0;
  QObject::connect(Form->Button2, &QPushButton::clicked, [&] { ++Parses; });
  Form->Button2->setFocus();
  QTest::keyClick(Form->Button2, Qt::Key_Return);
  EXPECT_EQ(Parses, 1);
}

// The letter after "&" in Text, lower case; none for "&&" or no "&".
QChar AccessKey(const QString& Text) {
  for (qsizetype I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != '&') continue;
    if (Text[I + 1] != '&') return Text[I + 1].toLower();
    ++I;
  }
  return QChar();
}

// Fault: Alt+C was both the "Check" menu's and the "Close" button's, and
// the unsaved-changes question's "Discard" had no access key.
TEST_F(Workbench, EachAccessKeyIsOneControlsOwn) {
  Form->ReplaceAction->trigger();  // the find bar, with its replace row
  std::map<QChar, std::vector<std::string>> Owners;
  for (QAction* Menu : Form->MenuBar->actions())
    if (Menu->isVisible()) Owners[AccessKey(Menu->text())].push_back(Menu->text().toStdString());
  for (QAbstractButton* Button : Form->findChildren<QAbstractButton*>())
    if (Button->isVisibleTo(Form.get())) Owners[AccessKey(Button->text())].push_back(Button->text().toStdString());
  Owners.erase(QChar());
  for (const auto& [Key, Texts] : Owners) EXPECT_EQ(Texts.size(), 1u) << "Alt+" << QString(Key).toStdString();

  // The questions: every answer but Cancel has a key of its own.
  std::vector<std::unique_ptr<QMessageBox>> Boxes;
  Boxes.push_back(NewSaveChangesQuestion(nullptr, QStringLiteral("map.j")));
  for (TFileQuestion Q : {fqChangedOnDisk, fqChangedOnDiskUnsaved, fqDeletedOnDisk, fqChangedBeforeSave,
                          fqDeletedBeforeSave, fqReadOnly}) {
    QAbstractButton* Agree = nullptr;
    Boxes.push_back(NewFileQuestion(nullptr, Q, QStringLiteral("map.j"), Agree));
    EXPECT_TRUE(Boxes.back()->buttons().contains(Agree));
  }
  for (const auto& Box : Boxes) {
    SCOPED_TRACE(Box->text().toStdString());
    std::set<QChar> Keys;
    for (QAbstractButton* Button : Box->buttons()) {
      if (Box->buttons().size() == 1 || Button->text() == "Cancel") continue;
      const QChar Key = AccessKey(Button->text());
      EXPECT_FALSE(Key.isNull()) << Button->text().toStdString();
      EXPECT_TRUE(Keys.insert(Key).second) << Button->text().toStdString();
    }
  }
}

TEST_F(Workbench, CheckAsYouTypeIsOffUntilChosenAndRemembered) {
  EXPECT_FALSE(Form->CheckAsYouTypeAction->isChecked());
  Sci(*Form, Sc::SCI_INSERTTEXT, 0, reinterpret_cast<long>("x"));
  EXPECT_FALSE(Form->TypingTimer->isActive());

  Form->CheckAsYouTypeAction->trigger();
  EXPECT_TRUE(QSettings().value(QStringLiteral("CheckAsYouType")).toBool());
  EXPECT_TRUE(Form->TypingTimer->isActive()) << "the text changed before it was chosen";
  const std::string Text = "globals\r\n    integer x = 1.5\r\nendglobals\r\n";
  SetEditorText(*Form, Text);
  EXPECT_TRUE(Form->TypingTimer->isActive());
  EXPECT_EQ(Form->TypingTimer->interval(), 300);
  EXPECT_TRUE(Form->TypingTimer->isSingleShot());
  for (int I = 0; I < 500 && (Form->TypingTimer->isActive() || Form->CheckRunning()); ++I) QTest::qWait(10);
  ASSERT_NE(Form->Document(), nullptr);
  EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(Text));

  TJassForm Another;
  EXPECT_TRUE(Another.CheckAsYouTypeAction->isChecked());
}

// Files in a folder of their own; the file dialogs answer from the test.
class Files : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    Dir = std::filesystem::temp_directory_path() / ("torvane-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    AskOpenFileName = [this](QWidget*, const QString&) { return Next(); };
    AskSaveFileName = [this](QWidget*, const QString&) { return Next(); };
  }
  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, Ignored);
    std::filesystem::remove_all(Dir, Ignored);
    Workbench::TearDown();
  }
  QString Next() {
    if (Names.empty()) return {};
    QString Name = QString::fromStdString(Names.front().string());
    Names.erase(Names.begin());
    return Name;
  }
  std::filesystem::path Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
    return Dir / Name;
  }
  static std::string Read(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  }
  void Edit() { Sci(*Form, Sc::SCI_INSERTTEXT, 0, reinterpret_cast<long>("// edited\r\n")); }
  QString Q(const std::filesystem::path& Path) { return QString::fromStdString(Path.string()); }

  std::filesystem::path Dir;
  std::vector<std::filesystem::path> Names;  // the file dialogs' answers, in turn
};

TEST_F(Files, OpenEditSaveAndReopenKeepEveryByte) {
  std::string High;
  for (int B = 0x80; B <= 0xFF; ++B) High += char(B);
  const std::pair<const char*, std::string> Cases[] = {
      {"cr.j", "globals\r    integer a = 1\rendglobals\r"},
      {"crlf.j", "globals\r\n    integer a = 1\r\nendglobals\r\n"},
      {"lf.ai", "globals\n    integer a = 1\nendglobals"},
      {"mixed.j", "// \r\n\n\r\r\n" + High + "\r\nglobals\rendglobals\n"},
  };
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    const auto Path = Write(Name, Bytes);
    Names = {Path};
    Form->OpenAction->trigger();
    EXPECT_EQ(EditorText(*Form), Bytes);
    EXPECT_EQ(Form->windowTitle().toStdString(), std::string(Name) + " - Torvane");
    ASSERT_NE(Form->Document(), nullptr) << "opening checks the text";
    EXPECT_EQ(ListItems(Form->Errors), AsShown(ExpectedItems(Bytes)));
    EXPECT_EQ(Sci(*Form, Sc::SCI_CANUNDO), 0);

    Edit();
    EXPECT_EQ(Form->windowTitle().toStdString(), std::string(Name) + "* - Torvane");
    Form->SaveAction->trigger();
    EXPECT_EQ(Read(Path), "// edited\r\n" + Bytes);
    EXPECT_EQ(Form->windowTitle().toStdString(), std::string(Name) + " - Torvane");

    // Save as: a new file, and the window now shows it.
    Names = {Dir / ("copy-" + std::string(Name))};
    Form->SaveAsAction->trigger();
    EXPECT_EQ(Read(Dir / ("copy-" + std::string(Name))), "// edited\r\n" + Bytes);
    EXPECT_EQ(Form->windowTitle().toStdString(), "copy-" + std::string(Name) + " - Torvane");

    ASSERT_TRUE(Form->OpenFile(Q(Path)));
    EXPECT_EQ(EditorText(*Form), "// edited\r\n" + Bytes);
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(Asked, std::vector<std::string>{});
  EXPECT_EQ(QSettings().value(QStringLiteral("LastFolder")).toString(), Q(Dir));
}

// A save that fails leaves the old file as it was and says which file and why.
// A name a byte short of the longest leaves no room for the temporary file's,
// which stops even root; a read-only file in a read-only folder, saved
// anyway, stops everyone else.
TEST_F(Files, FailedSaveKeepsTheOldFileAndSaysWhy) {
  struct Case {
    std::string Name;
    bool Locked;
    const char* Reason;
  };
  const Case Cases[] = {{std::string(254, 'n'), false, "File name too long"},
                        {"locked.j", true, "Permission denied"}};
  for (const Case& C : Cases) {
    if (C.Locked && ::geteuid() == 0) continue;  // root writes anyway
    SCOPED_TRACE(C.Reason);
    Messages.clear();
    const std::string Old = "globals\r\nendglobals\r\n";
    const auto Path = Write(C.Name, Old);
    ASSERT_TRUE(Form->OpenFile(Q(Path)));
    Edit();
    if (C.Locked) {
      std::filesystem::permissions(Path, std::filesystem::perms::owner_read);
      std::filesystem::permissions(Dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      FileAnswer = true;
    }
    EXPECT_FALSE(Form->Save());
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Cannot save file \"" + Path.string() + "\". " + C.Reason);
    EXPECT_EQ(Read(Path), Old);
    EXPECT_TRUE(Form->windowTitle().endsWith("* - Torvane")) << "the changes are still unsaved";
    size_t Entries = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir)) ++Entries;
    EXPECT_EQ(Entries, 1u) << "no temporary file is left";
    std::filesystem::remove(Path);
    Sci(*Form, Sc::SCI_SETSAVEPOINT);
  }
}

// Fault: saving wrote over a read-only file, and over a file that another
// program had changed or deleted since it was read, without a word.
TEST_F(Files, SavingAsksAboutAReadOnlyFileAndOneChangedOrDeletedOnDisk) {
  namespace fs = std::filesystem;
  const std::string Old = "globals\r\nendglobals\r\n";
  struct Case {
    const char* Meddling;
    std::function<void(const fs::path&)> Meddle;
    std::vector<TFileQuestion> Asked;
  };
  const Case Cases[] = {
      {"none", [](const fs::path&) {}, {}},
      {"read-only", [](const fs::path& P) { fs::permissions(P, fs::perms::owner_read | fs::perms::group_read); },
       {fqReadOnly}},
      {"changed", [](const fs::path& P) { std::ofstream(P, std::ios::binary) << "// theirs\n"; }, {fqChangedBeforeSave}},
      {"deleted", [](const fs::path& P) { fs::remove(P); }, {fqDeletedBeforeSave}},
  };
  for (const Case& C : Cases) {
    for (const bool Agree : {false, true}) {
      SCOPED_TRACE(std::string(C.Meddling) + (Agree ? ", agreed" : ", refused"));
      fs::remove(Dir / "asked.j");
      const auto Path = Write("asked.j", Old);
      ASSERT_TRUE(Form->OpenFile(Q(Path)));
      Edit();
      C.Meddle(Path);
      const bool Existed = fs::exists(Path);
      const std::string Before = Existed ? Read(Path) : std::string();
      const auto Mode = fs::status(Path).permissions();
      FileQuestions.clear();
      FileAnswer = Agree;
      const bool Saved = Form->Save();
      std::vector<TFileQuestion> Asked;
      for (const auto& [Question, Name] : FileQuestions) {
        Asked.push_back(Question);
        EXPECT_EQ(Name, "asked.j");
      }
      EXPECT_EQ(Asked, C.Asked);
      const bool Written = Agree || C.Asked.empty();
      EXPECT_EQ(Saved, Written);
      EXPECT_EQ(fs::exists(Path), Written || Existed);
      EXPECT_EQ(Read(Path), Written ? "// edited\r\n" + Old : Before);
      if (Existed) {
        EXPECT_EQ(fs::status(Path).permissions(), Mode) << "a read-only file stays read-only";
      }
      EXPECT_EQ(Form->windowTitle().endsWith("* - Torvane"), !Written);
      if (Written && C.Asked != std::vector<TFileQuestion>{fqReadOnly}) {
        Edit();
        FileQuestions.clear();
        EXPECT_TRUE(Form->Save());
        EXPECT_TRUE(FileQuestions.empty()) << "once saved, the file is as the window knows it";
      }
      if (fs::exists(Path)) fs::permissions(Path, fs::perms::owner_all);
      Sci(*Form, Sc::SCI_SETSAVEPOINT);
    }
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// Fault: a file changed or deleted by another program went unnoticed until
// it was overwritten. Coming back to the window tells of it, once.
TEST_F(Files, ComingBackToTheWindowTellsOfChangesOnDisk) {
  namespace fs = std::filesystem;
  QWidget Elsewhere;
  Elsewhere.show();
  const auto ComeBack = [&] {
    Elsewhere.activateWindow();
    for (int I = 0; I < 100 && !Elsewhere.isActiveWindow(); ++I) QApplication::processEvents();
    ActivateWindow(*Form);
    QApplication::processEvents();
  };
  const auto Path = Write("watched.j", "// one\n");
  ASSERT_TRUE(Form->OpenFile(Q(Path)));
  ComeBack();
  EXPECT_TRUE(FileQuestions.empty());

  struct Step {
    const char* What;
    std::function<void()> Do;
    std::vector<TFileQuestion> Asked;
    bool Answer;
    std::string Text;  // the editor's afterwards
  };
  const Step Steps[] = {
      {"changed", [&] { Write("watched.j", "// two!\n"); }, {fqChangedOnDisk}, true, "// two!\n"},
      {"nothing more", [] {}, {}, false, "// two!\n"},
      {"changed under an edit", [&] { Edit(); Write("watched.j", "// three\n"); }, {fqChangedOnDiskUnsaved}, false,
       "// edited\r\n// two!\n"},
      {"the same change again", [] {}, {}, false, "// edited\r\n// two!\n"},
      {"deleted", [&] { fs::remove(Path); }, {fqDeletedOnDisk}, false, "// edited\r\n// two!\n"},
      {"still deleted", [] {}, {}, false, "// edited\r\n// two!\n"},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.What);
    FileQuestions.clear();
    FileAnswer = S.Answer;
    S.Do();
    ComeBack();
    std::vector<TFileQuestion> Asked;
    for (const auto& Q : FileQuestions) Asked.push_back(Q.first);
    EXPECT_EQ(Asked, S.Asked);
    EXPECT_EQ(EditorText(*Form), S.Text);
  }
  EXPECT_TRUE(Form->windowTitle().endsWith("* - Torvane"));
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(Files, OpenFailureSaysWhyAndKeepsTheText) {
  Edit();
  const std::string Text = EditorText(*Form);
  const auto Missing = Dir / "missing.j";
  EXPECT_FALSE(Form->OpenFile(Q(Missing)));
  EXPECT_EQ(Messages, std::vector<std::string>{"Cannot open file \"" + Missing.string() + "\". No such file or directory"});
  EXPECT_EQ(EditorText(*Form), Text);
  EXPECT_EQ(Form->windowTitle(), "Torvane");
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETMODIFY), 1);
}

// Closing the window, opening another file and "Parse Demo" ask first when
// the text has unsaved changes.
TEST_F(Files, UnsavedChangesAskSaveDiscardOrCancel) {
  const auto Path = Write("map.j", "globals\r\nendglobals\r\n");
  const auto Other = Write("other.j", "// other\r\n");
  Write("Demo.j", "// demo\r\n");
  const auto Saved = std::filesystem::current_path();
  std::filesystem::current_path(Dir);
  ASSERT_TRUE(Form->OpenFile(Q(Path)));

  // Without changes nothing is asked.
  Names = {Other};
  Form->OpenAction->trigger();
  EXPECT_EQ(Asked, std::vector<std::string>{});
  ASSERT_TRUE(Form->OpenFile(Q(Path)));

  struct Case {
    int Answer;
    std::function<void()> Act;
    bool Replaced;  // the text was replaced or the window closed
    const char* After;  // the file's bytes afterwards
  };
  const auto Close = [&] { Form->Button1Click(); };
  const auto Open = [&] {
    Names = {Other};
    Form->OpenAction->trigger();
  };
  const auto Demo = [&] { Form->Button3Click(); };
  const Case Cases[] = {
      {QMessageBox::Cancel, Close, false, "globals\r\nendglobals\r\n"},
      {QMessageBox::Cancel, Open, false, "globals\r\nendglobals\r\n"},
      {QMessageBox::Cancel, Demo, false, "globals\r\nendglobals\r\n"},
      {QMessageBox::Discard, Open, true, "globals\r\nendglobals\r\n"},
      {QMessageBox::Discard, Demo, true, "globals\r\nendglobals\r\n"},
      {QMessageBox::Save, Open, true, "// edited\r\nglobals\r\nendglobals\r\n"},
      {QMessageBox::Discard, Close, true, "globals\r\nendglobals\r\n"},
      {QMessageBox::Save, Close, true, "// edited\r\nglobals\r\nendglobals\r\n"},
  };
  int Row = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE("case " + std::to_string(Row++));
    std::ofstream(Path, std::ios::binary) << "globals\r\nendglobals\r\n";
    Form->show();
    ASSERT_TRUE(Form->OpenFile(Q(Path)));
    Edit();
    const std::string Edited = EditorText(*Form);
    Asked.clear();
    Answer = C.Answer;
    C.Act();
    EXPECT_EQ(Asked, std::vector<std::string>{"map.j"});
    EXPECT_EQ(Read(Path), C.After);
    if (C.Replaced) {
      EXPECT_TRUE(!Form->isVisible() || EditorText(*Form) != Edited);
    } else {
      EXPECT_EQ(EditorText(*Form), Edited);
      EXPECT_TRUE(Form->isVisible());
    }
  }
  std::filesystem::current_path(Saved);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(Files, DroppedFileIsOpened) {
  const std::string Bytes = "globals\r\n    integer x = 1.5\r\nendglobals\r\n";
  const auto Path = Write("dropped.j", Bytes);
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(Q(Path))});
  QWidget* View = Form->Scintilla->viewport();
  QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View, &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  QApplication::processEvents();
  EXPECT_EQ(EditorText(*Form), Bytes);
  EXPECT_EQ(Form->windowTitle(), "dropped.j - Torvane");
  EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(Bytes));
}

#ifdef TORVANE_MAP_READER
// A map archive opens read-only with its script; Save as writes a script.
TEST_F(Files, AMapArchiveShowsItsScriptReadOnlyAndSavesAsAScript) {
  SetMapReaderPath(TORVANE_MAP_READER);
  const std::string Script = "globals\r\n    integer a = \"text\"\r\nendglobals\r\n";
  const auto Map = Dir / "Some Map.w3x";
  ASSERT_FALSE(MakeArchive(Map.string(), {{"war3map.j", "//\n"}, {"scripts\\war3map.j", Script}}, false, true).empty());
  Names = {Map};
  Form->OpenAction->trigger();
  ASSERT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(EditorText(*Form), Script);
  EXPECT_EQ(Form->windowTitle().toStdString(), "Some Map.w3x:scripts\\war3map.j (read-only) - Torvane");
  EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(Script));
  Edit();
  EXPECT_EQ(EditorText(*Form), Script) << "read-only";

  QString Proposed;
  AskSaveFileName = [&](QWidget*, const QString& Name) {
    Proposed = Name;
    return Next();
  };
  Names = {Map};
  Form->SaveAction->trigger();
  EXPECT_EQ(Messages, std::vector<std::string>{"Cannot save file \"" + Map.string() +
                                               "\". A script is saved as a script file, never into a map archive."});
  EXPECT_EQ(Proposed, Q(Dir / "Some Map.j"));
  Names = {Dir / "Some Map.j"};
  Form->SaveAction->trigger();
  EXPECT_EQ(Read(Dir / "Some Map.j"), Script);
  EXPECT_EQ(Form->windowTitle(), "Some Map.j - Torvane");
  Edit();
  EXPECT_EQ(EditorText(*Form), "// edited\r\n" + Script) << "a script file is writable again";
}

// Fault: the read-only editor of a map's script kept that script when a
// script or another map was opened after it, and saving wrote it over the
// script's file.
TEST_F(Files, WhatOpensAfterAMapReplacesItsScript) {
  SetMapReaderPath(TORVANE_MAP_READER);
  const std::string First = "globals\r\n    integer first = 1\r\nendglobals\r\n";
  const std::string Second = "globals\n    integer second = 2\nendglobals\n";
  const std::string Script = "// a script of its own\n";
  const auto FirstMap = Dir / "first.w3x", SecondMap = Dir / "second.w3x";
  MakeArchive(FirstMap.string(), {{"war3map.j", First}});
  MakeArchive(SecondMap.string(), {{"war3map.j", Second}});
  const auto Path = Write("own.j", Script);
  Write("Demo.j", "// demo\n");
  const auto Saved = std::filesystem::current_path();
  std::filesystem::current_path(Dir);
  struct Case {
    std::function<void()> Open;
    std::string Text, Title;
  };
  const Case Cases[] = {
      {[&] { Form->OpenFile(Q(Path)); }, Script, "own.j - Torvane"},
      {[&] { Form->OpenFile(Q(SecondMap)); }, Second, "second.w3x:war3map.j (read-only) - Torvane"},
      {[&] { Form->Button3Click(); }, "// demo\n", "Torvane"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    ASSERT_TRUE(Form->OpenFile(Q(FirstMap)));
    C.Open();
    EXPECT_EQ(EditorText(*Form), C.Text);
    EXPECT_EQ(Form->windowTitle().toStdString(), C.Title);
    EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(C.Text)) << "the check is of the text shown";
  }
  std::filesystem::current_path(Saved);
  // Saved after the map, the script's file keeps its own text.
  ASSERT_TRUE(Form->OpenFile(Q(FirstMap)));
  ASSERT_TRUE(Form->OpenFile(Q(Path)));
  Edit();
  Form->SaveAction->trigger();
  EXPECT_EQ(Read(Path), "// edited\r\n" + Script);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(Files, AMapsOwnStandardFilesAreOfferedAndUsedWhenChosen) {
  SetMapReaderPath(TORVANE_MAP_READER);
  const std::string Script = "globals\n    unit Hero = null\nendglobals\n";
  const auto Map = Dir / "map.w3m";
  MakeArchive(Map.string(), {{"war3map.j", Script}, {"scripts\\common.j", "type unit extends handle\n"}});
  std::vector<std::string> Offered;
  bool Use = true;
  AskUseMapStandard = [&](QWidget*, const QString& Name, const QStringList& Files) {
    Offered.push_back(Name.toStdString() + ": " + Files.join(',').toStdString());
    return Use;
  };
  ASSERT_TRUE(Form->OpenFile(Q(Map)));
  EXPECT_EQ(Offered, std::vector<std::string>{"map.w3m: scripts\\common.j"});
  EXPECT_EQ(ListItems(Form->Errors), std::vector<std::string>{}) << "unit is declared by the map's common.j";
  Use = false;
  ASSERT_TRUE(Form->OpenFile(Q(Map)));
  EXPECT_EQ(ListItems(Form->Errors), After(NoStandardFiles, ExpectedItems(Script)));

  // A map without standard files of its own asks nothing.
  Offered.clear();
  MakeArchive(Map.string(), {{"war3map.j", Script}});
  ASSERT_TRUE(Form->OpenFile(Q(Map)));
  EXPECT_EQ(Offered, std::vector<std::string>{});
}

TEST_F(Files, ABadArchiveIsRefusedAndTheTextKept) {
  SetMapReaderPath(TORVANE_MAP_READER);
  const std::string Text = EditorText(*Form);
  const auto Fake = Write("fake.w3x", "function f takes nothing returns nothing\nendfunction\n");
  EXPECT_FALSE(Form->OpenFile(Q(Fake)));
  EXPECT_EQ(Messages, std::vector<std::string>{"Cannot open map \"" + Fake.string() + "\". not a map archive"});
  EXPECT_EQ(EditorText(*Form), Text);
  EXPECT_EQ(Form->windowTitle(), "Torvane");
}
#endif

// torvane-check's JSON report: each file's own diagnostics as list items,
// and the count of all its diagnostics.
struct CheckerFile {
  std::vector<std::string> Items;
  size_t Count = 0;
};

size_t CountJson(const QJsonObject& Document) {
  size_t Count = size_t(Document[QStringLiteral("errors")].toArray().size());
  for (const QJsonValue& Child : Document[QStringLiteral("children")].toArray()) Count += CountJson(Child.toObject());
  return Count;
}

std::vector<CheckerFile> RunChecker(const std::vector<std::string>& Paths) {
  std::string Command = std::string(TORVANE_CHECK) + " --format=json";
  for (const std::string& Path : Paths) Command += " '" + Path + "'";
  Command += " 2>/dev/null";
  std::string Out;
  if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
    char Buffer[65536];
    for (size_t Count; (Count = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Out.append(Buffer, Count);
    ::pclose(Pipe);
  }
  std::vector<CheckerFile> Files;
  const QJsonDocument Json = QJsonDocument::fromJson(QByteArray::fromStdString(Out));
  for (const QJsonValue& File : Json.object()[QStringLiteral("files")].toArray()) {
    CheckerFile Result;
    for (const QJsonValue& Error : File.toObject()[QStringLiteral("errors")].toArray()) {
      const QJsonObject E = Error.toObject();
      const std::string Message = E[QStringLiteral("message")].toString().toLatin1().toStdString();
      const bool Warning = E[QStringLiteral("severity")].toString() == QStringLiteral("warning");
      Result.Items.push_back(OneLine((Warning ? "Warning [" : "Error [") +
                                     std::to_string(E[QStringLiteral("line")].toInt()) + ": " +
                                     std::to_string(E[QStringLiteral("column")].toInt()) + "] " + Message)
                                 .toStdString());
    }
    Result.Count = CountJson(File.toObject());
    Files.push_back(Result);
  }
  return Files;
}

TEST_F(Workbench, StandardFilesScopeTheTextAndListOnlyItsOwnDiagnostics) {
  const std::string Std = std::string(TORVANE_FIXTURES) + "/std-natives.j";
  const std::string Map = std::string(TORVANE_FIXTURES) + "/std-map.j";
  const auto Checker = RunChecker({Std, Map});
  ASSERT_EQ(Checker.size(), 2u);
  ASSERT_EQ(Checker[0].Count, 1u);

  OpenCommandLine(*Form, {QString::fromStdString(Std), QString::fromStdString(Map)});
  EXPECT_EQ(Form->StandardFiles(), QStringList{QString::fromStdString(Std)});
  EXPECT_EQ(Form->windowTitle(), "std-map.j - Torvane");
  std::vector<std::string> Expected = {"Standard file std-natives.j has 1 error"};
  Expected.insert(Expected.end(), Checker[1].Items.begin(), Checker[1].Items.end());
  EXPECT_EQ(ListItems(Form->Errors), Expected);
  ExpectMarksExactly(*Form, Form->Document());
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_FALSE(QSettings().contains(QStringLiteral("StandardFiles"))) << "the command line's are not remembered";

  // The summary item goes nowhere on a double-click.
  Sci(*Form, Sc::SCI_GOTOPOS, 5);
  Form->Errors->setCurrentRow(0);
  Form->ErrorsDblClick();
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETCURRENTPOS), 5);

  // Without standard files the text is checked alone, as before.
  Form->SetStandardFiles({}, false);
  Parse();
  EXPECT_EQ(ListItems(Form->Errors), After(NoStandardFiles, RunChecker({Map})[0].Items));

  // Chosen in the dialog, they are remembered; one that cannot be read is listed.
  const QString Missing = QStringLiteral("/nonexistent/common.j");
  EditStandardFiles = [&](QWidget*, QStringList& Files) {
    EXPECT_TRUE(Files.isEmpty());
    Files = {Missing, QString::fromStdString(Std)};
    return true;
  };
  Form->StandardFilesAction->trigger();
  EXPECT_EQ(QSettings().value(QStringLiteral("StandardFiles")).toStringList(), (QStringList{Missing, QString::fromStdString(Std)}));
  Expected.insert(Expected.begin(), "Cannot read standard file \"/nonexistent/common.j\". No such file or directory");
  EXPECT_EQ(ListItems(Form->Errors), Expected);
  EXPECT_EQ(TJassForm().StandardFiles(), (QStringList{Missing, QString::fromStdString(Std)}));
}

// Fault: without standard files a map's script got an "Undeclared
// identifier" for each use of a standard name, and no word of why. One item
// says so, and opens the standard files' dialog.
TEST_F(Workbench, WithoutStandardFilesOneItemSaysSoAndOpensTheirDialog) {
  const std::string Std = std::string(TORVANE_FIXTURES) + "/std-natives.j";
  std::string Uses = "function f takes nothing returns nothing\r\n";
  for (int I = 0; I < 50; ++I) Uses += "    call Native" + std::to_string(I) + "()\r\n";
  Uses += "endfunction\r\n";
  const std::string Own = "globals\r\n    integer a = 1.5\r\nendglobals\r\n";
  struct Case {
    const std::string& Text;
    QStringList Standard;
    bool Hint;
  };
  for (const Case& C : {Case{Uses, {}, true}, Case{Own, {}, false}, Case{Uses, {QString::fromStdString(Std)}, false}}) {
    SCOPED_TRACE(C.Text.substr(0, 8) + (C.Standard.isEmpty() ? "" : " with a standard file"));
    Form->SetStandardFiles(C.Standard, false);
    SetEditorText(*Form, C.Text);
    Parse();
    const auto Items = ListItems(Form->Errors);
    EXPECT_EQ(std::count(Items.begin(), Items.end(), NoStandardFiles), C.Hint ? 1 : 0);
    EXPECT_EQ(Items.front() == NoStandardFiles, C.Hint);
  }

  // A double-click or Return on it, or on a standard file that cannot be
  // read, opens the dialog.
  int Dialogs = 0;
  EditStandardFiles = [&](QWidget*, QStringList&) {
    ++Dialogs;
    return false;
  };
  const auto Choose = [&](bool Return) {
    Form->Errors->setCurrentRow(0);
    if (Return) QTest::keyClick(Form->Errors, Qt::Key_Return);
    else Form->ErrorsDblClick();
    QApplication::processEvents();
  };
  Form->SetStandardFiles({}, false);
  Parse();
  Choose(false);
  Choose(true);
  Form->SetStandardFiles({QStringLiteral("/nonexistent/common.j")}, false);
  Parse();
  Choose(false);
  EXPECT_EQ(Dialogs, 3);
}

// A real map after the real standard files: the same list as torvane-check's.
TEST_F(Workbench, RealMapAfterTheStandardFilesListsWhatTheCheckerReports) {
  const std::string Corpus = TORVANE_CORPUS;
  if (!std::filesystem::exists(Corpus + "/maps/warcraftmaul.j")) GTEST_SKIP() << "no corpus at " << Corpus;
  const std::vector<std::string> Paths = {Corpus + "/std/common.j", Corpus + "/std/Blizzard.j",
                                          Corpus + "/maps/warcraftmaul.j"};
  const auto Checker = RunChecker(Paths);
  ASSERT_EQ(Checker.size(), 3u);
  QStringList Arguments;
  for (const std::string& Path : Paths) Arguments << QString::fromStdString(Path);
  OpenCommandLine(*Form, Arguments);
  std::vector<std::string> Expected;
  for (size_t I = 0; I < 2; ++I)
    if (Checker[I].Count)
      Expected.push_back("Standard file " + std::filesystem::path(Paths[I]).filename().string() + " has " +
                         std::to_string(Checker[I].Count) + (Checker[I].Count == 1 ? " error" : " errors"));
  Expected.insert(Expected.end(), Checker[2].Items.begin(), Checker[2].Items.end());
  ASSERT_FALSE(Checker[2].Items.empty());
  EXPECT_EQ(ListItems(Form->Errors), Expected);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The colours follow the scanner's tokens byte for byte over a real map.
TEST_F(Workbench, ColouringFollowsTheScannersTokens) {
  const std::string Path = std::string(TORVANE_CORPUS) + "/maps/warcraftmaul.j";
  if (!std::filesystem::exists(Path)) GTEST_SKIP() << "no corpus at " << TORVANE_CORPUS;
  std::ifstream In(Path, std::ios::binary);
  const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  SetEditorText(*Form, Text);
  Sci(*Form, Sc::SCI_COLOURISE, 0, -1);
  std::vector<int> Expected(Text.size(), -1);  // -1: between tokens
  TDocumentInfo* Root = torvane::Parse(Text.c_str());
  for (; CurrentToken.Token != ttEnd; Next()) {
    if (CurrentToken.Document != Root || CurrentToken.Token == ttLine) continue;
    const TTokenType T = CurrentToken.Token;
    const std::string Word(CurrentToken.Start, CurrentToken.Stop);
    const int Style = T == ttIdentifier ? (Word == "integer" || Word == "real" || Word == "boolean" ||
                                                   Word == "string" || Word == "handle" || Word == "code"
                                               ? jsType
                                               : jsIdentifier)
                      : T == ttNumber || T == ttOctal || T == ttHex || T == ttReal ? jsNumber
                      : T == ttRawId                                               ? jsRawId
                      : T == ttString                                              ? jsString
                      : T >= FirstKeyword                                          ? jsKeyword
                                                                                   : jsDefault;
    for (const char* P = CurrentToken.Start; P < CurrentToken.Stop; ++P) Expected[size_t(P - Text.c_str())] = Style;
  }
  Root->Free();
  for (size_t P = 0; P < Text.size(); ++P) {
    const int Style = int(Sci(*Form, Sc::SCI_GETSTYLEAT, P));
    const bool Fits = Expected[P] == jsString ? Style == jsString || Style == jsEscape || Style == jsBadEscape
                      : Expected[P] >= 0      ? Style == Expected[P]
                                              : Style == jsDefault || Style == jsComment || Style == jsDirective;
    if (!Fits) {
      ADD_FAILURE() << "byte " << P << " has style " << Style << ", its token wants " << Expected[P] << ": \""
                    << Text.substr(P < 20 ? 0 : P - 20, 40) << "\"";
      break;
    }
  }
}

TEST_F(Workbench, ColouringMarksEscapesDirectivesInvalidCharactersAndTheUncheckedRest) {
  const std::string Text = std::string("//! dir\n\"a\\nb\\q\" $~ 'A'\n\0 x\ny", 29);
  Form->Scintilla->SendScintilla(Sc::SCI_CLEARALL);
  Form->Scintilla->SendScintilla(Sc::SCI_ADDTEXT, Text.size(), Text.data());
  Sci(*Form, Sc::SCI_COLOURISE, 0, -1);
  struct Case { size_t At; int Style; };
  for (const Case& C : {Case{0, jsDirective}, Case{8, jsString}, Case{10, jsEscape}, Case{13, jsBadEscape},
                        Case{17, jsNumber}, Case{18, jsInvalid}, Case{20, jsRawId}, Case{24, jsInvalid},
                        Case{26, jsUnchecked}, Case{28, jsUnchecked}})
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETSTYLEAT, C.At), C.Style) << "byte " << C.At;

  // A quote typed at the top makes the lines below it a string, and taking
  // it away makes them code again.
  Sci(*Form, Sc::SCI_INSERTTEXT, 0, reinterpret_cast<long>("\""));
  Sci(*Form, Sc::SCI_COLOURISE, 0, -1);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSTYLEAT, 21), jsString);
  Sci(*Form, Sc::SCI_DELETERANGE, 0, 1);
  Sci(*Form, Sc::SCI_COLOURISE, 0, -1);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSTYLEAT, 20), jsRawId);
}

// Fault: Escape did not close a child-document window while its editor had
// the focus, where the focus starts.
TEST_F(Workbench, EscapeInTheEditorClosesAChildWindowAndFirstTheFindBar) {
  ActivateWindow(*Form);
  Parse();
  bool Closed = false, BarFirst = false;
  RunModal = [&](TJassForm& Shown) {
    Shown.show();
    Shown.FindAction->trigger();
    Shown.Scintilla->setFocus();
    QTest::keyClick(Shown.Scintilla, Qt::Key_Escape);
    BarFirst = Shown.FindBar->isHidden() && Shown.isVisible();
    QTest::keyClick(Shown.Scintilla, Qt::Key_Escape);
    Closed = !Shown.isVisible();
  };
  Sci(*Form, Sc::SCI_GOTOPOS, uint32_t(Form->Document()->Children->Start - Form->Document()->Input));
  Form->Action->trigger();
  EXPECT_TRUE(BarFirst);
  EXPECT_TRUE(Closed);
  QTest::keyClick(Form->Scintilla, Qt::Key_Escape);
  EXPECT_TRUE(Form->isVisible()) << "the main window stays";
}

// Fault: the text after a NUL byte went unchecked without a word.
TEST_F(Workbench, TextAfterANulIsReportedNotChecked) {
  static const char Raw[] =
      "globals\n    integer a = 1.5\nendglobals\n\n// \0 here\nfunction f takes nothing returns integer\nendfunction\n";
  const std::string Text(Raw, sizeof Raw - 1);
  Form->Scintilla->SendScintilla(Sc::SCI_CLEARALL);
  Form->Scintilla->SendScintilla(Sc::SCI_ADDTEXT, Text.size(), Text.data());
  Parse();
  const auto Items = ListItems(Form->Errors);
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0], "[5: 4] contains a NUL byte; the text after it was not checked");
  EXPECT_EQ(Items[1], "Error [2: 17] Unable to convert type 'real constant' to type 'integer'");
  EXPECT_EQ(Form->ErrorCountLabel->text(), "1 error");
  Form->Errors->setCurrentRow(0);
  Form->ErrorsDblClick();
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), 43);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), 44);
}

// Fault: each key cost time in proportion to the caret's position, spent by
// the editor's accessibility support counting the characters before the
// caret. With no assistive technology running the editor offers none.
TEST_F(Workbench, KeysDoNotPayForAccessibilityNobodyUses) {
  ASSERT_FALSE(QAccessible::isActive());
  QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Form->Scintilla);
  ASSERT_NE(Interface, nullptr);
  EXPECT_EQ(Interface->textInterface(), nullptr);
  // The change signal still comes for every kind of change.
  int Changes = 0;
  QObject::connect(Form->Scintilla, &QsciScintillaBase::SCEN_CHANGE, [&] { ++Changes; });
  QTest::keyClick(Form->Scintilla, Qt::Key_X);
  QTest::keyClick(Form->Scintilla, Qt::Key_Backspace);
  Sci(*Form, Sc::SCI_UNDO);
  EXPECT_EQ(Changes, 3);
}

// Fault: a check as you type ran on the window's thread, so keys waited for it.
TEST_F(Workbench, ChecksAsYouTypeRunBesideTheKeysAndStaleResultsAreDropped) {
  std::string Big = "globals\r\n    integer x = 1.5\r\nendglobals\r\n";
  for (int I = 0; I < 40000; ++I)
    Big += "function f" + std::to_string(I) + " takes integer a returns integer\r\n    return a + " +
           std::to_string(I) + "\r\nendfunction\r\n";
  SetEditorText(*Form, Big);
  Form->CheckAsYouTypeAction->setChecked(true);
  Form->CheckInBackground();
  ASSERT_TRUE(Form->CheckRunning());
  // A key while the check runs goes in at once, and the check's result, of
  // the text before the key, is never shown.
  Sci(*Form, Sc::SCI_GOTOPOS, 0);
  QTest::keyClick(Form->Scintilla, Qt::Key_Backslash);
  EXPECT_TRUE(Form->CheckRunning()) << "the key waited for the check";
  EXPECT_EQ(EditorText(*Form).substr(0, 2), "\\g");
  // The next check, of the text as it is now, is shown; it may start and end
  // between two looks, so every result seen on the way must be of that text.
  for (int I = 0; I < 6000 && (Form->Document() == nullptr || Form->CheckRunning()); ++I) {
    if (Form->Document()) {
      ASSERT_EQ(Form->Document()->Input[0], '\\') << "a result for an older text was shown";
    }
    QTest::qWait(10);
  }
  ASSERT_NE(Form->Document(), nullptr);
  EXPECT_EQ(Form->Document()->Input[0], '\\');
  EXPECT_EQ(ListItems(Form->Errors), ExpectedItems(EditorText(*Form)));
}

TEST_F(Workbench, FindAndReplace) {
  SetEditorText(*Form, "call Foo()\ncall foo()\ncall foobar()\nset Fooo = 1\n");
  TFindBar& Bar = *Form->FindBar;
  struct Case {
    const char* Text;
    bool MatchCase, WholeWord, Regex, Forward;
    long From, Start, End;  // the caret before; the selection found (-1: none)
  };
  const Case Cases[] = {
      {"foo", false, false, false, true, 0, 5, 8},
      {"foo", true, false, false, true, 0, 16, 19},
      {"foo", false, true, false, true, 6, 16, 19},    // not "foobar"
      {"foo", false, true, false, true, 20, 5, 8},     // around the end
      {"foo", false, false, false, false, 20, 16, 19},
      {"foo", false, false, false, false, 3, 40, 43},  // around the start
      {"fo+\\b", false, false, true, true, 9, 16, 19},
      {"fo+\\b", false, false, true, true, 28, 40, 44},
      {"f[a-z]+", true, true, true, true, 0, 16, 19},
      {"nothing", false, false, false, true, 0, -1, -1},
      {"(", false, false, true, true, 0, -1, -1},
  };
  for (const Case& C : Cases) {
    Bar.FindText->setText(QString::fromLatin1(C.Text));
    Bar.MatchCase->setChecked(C.MatchCase);
    Bar.WholeWord->setChecked(C.WholeWord);
    Bar.RegularExpression->setChecked(C.Regex);
    Sci(*Form, Sc::SCI_GOTOPOS, C.From);
    const bool Found = Bar.Find(C.Forward);
    EXPECT_EQ(Found, C.Start >= 0) << C.Text << " from " << C.From;
    if (C.Start >= 0) {
      EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), C.Start) << C.Text << " from " << C.From;
      EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), C.End) << C.Text << " from " << C.From;
    }
  }
  EXPECT_EQ(Bar.Result->text(), "Invalid regular expression");

  // F3 goes on from the match; Replace changes the selected match.
  ActivateWindow(*Form);
  Form->Scintilla->setFocus();
  Bar.MatchCase->setChecked(false);
  Bar.WholeWord->setChecked(false);
  Bar.RegularExpression->setChecked(false);
  Bar.FindText->setText(QStringLiteral("foo"));
  Bar.ReplaceText->setText(QStringLiteral("Bar"));
  Sci(*Form, Sc::SCI_GOTOPOS, 0);
  QTest::keyClick(Form->Scintilla, Qt::Key_F3);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), 5);
  QTest::keyClick(Form->Scintilla, Qt::Key_F3);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), 16);
  QTest::keyClick(Form->Scintilla, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), 5);
  Bar.Replace();
  EXPECT_EQ(EditorText(*Form), "call Bar()\ncall foo()\ncall foobar()\nset Fooo = 1\n");

  // Replace all, with groups, as one step of undo.
  Bar.FindText->setText(QStringLiteral("f(o+)"));
  Bar.ReplaceText->setText(QStringLiteral("g\\1"));
  Bar.RegularExpression->setChecked(true);
  Bar.MatchCase->setChecked(true);
  EXPECT_EQ(Bar.ReplaceAll(), 2);
  EXPECT_EQ(EditorText(*Form), "call Bar()\ncall goo()\ncall goobar()\nset Fooo = 1\n");
  EXPECT_EQ(Bar.Result->text(), "2 replaced");
  Sci(*Form, Sc::SCI_UNDO);
  EXPECT_EQ(EditorText(*Form), "call Bar()\ncall foo()\ncall foobar()\nset Fooo = 1\n");

  // The keys open the bar, with or without the replace row.
  Form->Scintilla->setFocus();
  QTest::keyClick(Form->Scintilla, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Bar.isVisible());
  EXPECT_FALSE(Bar.ReplaceText->isVisible());
  QTest::keyClick(Form->Scintilla, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(Bar.ReplaceText->isVisible());
}

// Fault: a search without a match said nothing where it was seen: F3 with
// the find bar closed, or Return that went on to close the window.
TEST_F(Workbench, FindSaysSoWhenNothingMatches) {
  ActivateWindow(*Form);
  Form->FindAction->trigger();
  Form->FindBar->FindText->setText(QStringLiteral("nowhere"));
  QTest::keyClick(Form->FindBar->FindText, Qt::Key_Return);
  EXPECT_EQ(Form->FindBar->Result->text().toStdString(), "\"nowhere\" not found");
  EXPECT_EQ(Form->StatusBar->currentMessage().toStdString(), "\"nowhere\" not found");
  QTest::keyClick(Form->FindBar->FindText, Qt::Key_Escape);
  ASSERT_TRUE(Form->FindBar->isHidden());
  Form->StatusBar->clearMessage();
  Form->Scintilla->setFocus();
  QTest::keyClick(Form->Scintilla, Qt::Key_F3);
  EXPECT_EQ(Form->StatusBar->currentMessage().toStdString(), "\"nowhere\" not found") << "with the bar closed";
}

TEST_F(Workbench, GoToLineNextErrorAndTheStatusBar) {
  SetEditorText(*Form, "globals\r\n    integer a = 1.5\r\n    integer b = \"s\"\r\nendglobals\r\n");
  Parse();
  EXPECT_EQ(Form->ErrorCountLabel->text(), "2 errors");
  int Asked = 0;
  const auto Saved = AskLineNumber;
  AskLineNumber = [&](QWidget*, int Current, int Last) {
    ++Asked;
    EXPECT_EQ(Current, 1);
    EXPECT_EQ(Last, 5);
    return 3;
  };
  ActivateWindow(*Form);
  Form->Scintilla->setFocus();
  Sci(*Form, Sc::SCI_GOTOPOS, 0);
  QTest::keyClick(Form->Scintilla, Qt::Key_G, Qt::ControlModifier);
  AskLineNumber = Saved;
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETCURRENTPOS), 30);
  QApplication::processEvents();
  EXPECT_EQ(Form->PositionLabel->text(), "3:1");
  Sci(*Form, Sc::SCI_GOTOPOS, 36);
  QApplication::processEvents();
  EXPECT_EQ(Form->PositionLabel->text(), "3:7") << "columns in bytes, from 1";

  // F8 and Shift+F8 go from error to error, around the ends.
  struct Case { long From; Qt::KeyboardModifiers Modifiers; long Start, End; };
  for (const Case& C : {Case{0, Qt::NoModifier, 25, 28}, Case{25, Qt::NoModifier, 46, 49},
                        Case{46, Qt::NoModifier, 25, 28}, Case{46, Qt::ShiftModifier, 25, 28},
                        Case{25, Qt::ShiftModifier, 46, 49}}) {
    Sci(*Form, Sc::SCI_GOTOPOS, C.From);
    QTest::keyClick(Form->Scintilla, Qt::Key_F8, C.Modifiers);
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONSTART), C.Start) << "from " << C.From;
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETSELECTIONEND), C.End) << "from " << C.From;
  }
  EXPECT_EQ(Form->Errors->currentRow(), 1);

  // The list sits in a splitter, and a message cut short shows whole in its tooltip.
  EXPECT_EQ(Form->Splitter->indexOf(Form->Errors->parentWidget()), 1);
  EXPECT_EQ(Form->Errors->item(0)->toolTip(), Form->Errors->item(0)->text());
}

// Fault: Go to line and F8 scrolled only as far as showed the target, on
// the view's bottom edge. It comes to the middle; one already well in view
// stays where it is.
TEST_F(Workbench, GoToLineAndNextErrorBringTheTargetToTheMiddle) {
  std::string Text;
  for (int Line = 1; Line <= 400; ++Line)
    Text += Line == 200 ? "globals\r\n    integer a = 1.5\r\nendglobals\r\n" : "// " + std::to_string(Line) + "\r\n";
  SetEditorText(*Form, Text);
  Parse();
  const auto Row = [&](long Line) { return Line - Sci(*Form, Sc::SCI_GETFIRSTVISIBLELINE); };
  const long Rows = Sci(*Form, Sc::SCI_LINESONSCREEN);
  ASSERT_GT(Rows, 10);
  Form->GoToLine(150);
  EXPECT_LE(std::abs(Row(149) - Rows / 2), 1) << "row " << Row(149) << " of " << Rows;
  const long First = Sci(*Form, Sc::SCI_GETFIRSTVISIBLELINE);
  Form->GoToLine(152);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETFIRSTVISIBLELINE), First) << "in view already";
  Sci(*Form, Sc::SCI_GOTOPOS, 0);
  Form->NextErrorAction->trigger();
  EXPECT_EQ(Sci(*Form, Sc::SCI_LINEFROMPOSITION, Sci(*Form, Sc::SCI_GETSELECTIONSTART)), 200);
  EXPECT_LE(std::abs(Row(200) - Rows / 2), 1) << "row " << Row(200) << " of " << Rows;
}

TEST_F(Files, Utf8AndLatin1FilesKeepTheirBytesAndPositions) {
  // "//" comments and strings with Chinese, and a Latin-1 file with 0xE9.
  const std::string Utf8 = "// \xe4\xb8\xad\xe6\x96\x87\nglobals\n    string s = \"\xe4\xb8\xad\"\n    integer i = 1.5\nendglobals\n";
  const std::string Latin1 = "// caf\xe9\r\nglobals\r\n    integer i = 1.5\r\nendglobals\r\n";
  struct Case { const char* Name; const std::string& Bytes; const char* Encoding; const char* LineEnd; };
  for (const Case& C : {Case{"utf8.j", Utf8, "UTF-8", "LF"}, Case{"latin1.j", Latin1, "Latin-1", "CR LF"}}) {
    SCOPED_TRACE(C.Name);
    const auto Path = Write(C.Name, C.Bytes);
    ASSERT_TRUE(Form->OpenFile(Q(Path)));
    EXPECT_EQ(Form->EncodingLabel->text(), C.Encoding);
    EXPECT_EQ(Form->LineEndLabel->text(), C.LineEnd);
    EXPECT_EQ(EditorText(*Form), C.Bytes);
    EXPECT_EQ(ListItems(Form->Errors), RunChecker({Path.string()})[0].Items) << "columns in bytes, as torvane-check";
    // A new line takes the file's line end.
    Sci(*Form, Sc::SCI_GOTOPOS, 0);
    QTest::keyClick(Form->Scintilla, Qt::Key_Return);
    Form->SaveAction->trigger();
    EXPECT_EQ(Read(Path), std::string(std::string(C.LineEnd) == "LF" ? "\n" : "\r\n") + C.Bytes);
    EXPECT_EQ(Form->RecentFiles().front().toStdString(), Path.string());
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(Files, LineEndsOfNewLinesFollowTheFile) {
  const std::pair<const char*, const char*> Cases[] = {
      {"a\rb\rc\r\n", "\r"}, {"a\nb\r\nc\n", "\n"}, {"a\r\nb\nc\r\n", "\r\n"}, {"abc", "\r\n"}};
  for (const auto& [Bytes, End] : Cases) {
    const auto Path = Write("ends.j", Bytes);
    ASSERT_TRUE(Form->OpenFile(Q(Path)));
    Sci(*Form, Sc::SCI_GOTOPOS, 1);
    QTest::keyClick(Form->Scintilla, Qt::Key_Return);
    EXPECT_EQ(EditorText(*Form), std::string("a") + End + (Bytes + 1)) << Bytes;
    Sci(*Form, Sc::SCI_SETSAVEPOINT);
  }
}

// A character that Latin-1 cannot hold is never turned into "?": the text
// becomes UTF-8 when the user agrees, and the character is refused otherwise.
TEST_F(Files, ACharacterLatin1CannotHoldConvertsTheTextOrIsRefused) {
  const std::string Bytes = "// caf\xe9\r\n";
  const auto Path = Write("chars.j", Bytes);
  ASSERT_TRUE(Form->OpenFile(Q(Path)));
  std::vector<std::string> Questions;
  bool Agree = false;
  const auto Saved = AskConvertToUtf8;
  AskConvertToUtf8 = [&](QWidget*, const QString& Text) {
    Questions.push_back(Text.toStdString());
    return Agree;
  };
  // A key that brings a character QTest has no key for.
  const auto Type = [&](const QString& Text) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Text);
    QApplication::sendEvent(Form->Scintilla, &Press);
  };
  Sci(*Form, Sc::SCI_GOTOPOS, 3);
  Type(QStringLiteral("\u00e4"));  // Latin-1 holds it
  Type(QStringLiteral("\u4e2d"));
  EXPECT_EQ(Questions, std::vector<std::string>{"\u4e2d"});
  EXPECT_EQ(EditorText(*Form), "// \xe4" "caf\xe9\r\n") << "refused";
  EXPECT_EQ(Form->EncodingLabel->text(), "Latin-1");

  Agree = true;
  Type(QStringLiteral("\u4e2d"));
  EXPECT_EQ(Form->EncodingLabel->text(), "UTF-8");
  EXPECT_EQ(EditorText(*Form), "// \xc3\xa4\xe4\xb8\xad" "caf\xc3\xa9\r\n");
  Form->SaveAction->trigger();
  EXPECT_EQ(Read(Path), "// \xc3\xa4\xe4\xb8\xad" "caf\xc3\xa9\r\n");

  // Pasted text is asked about the same way.
  const std::string Latin1 = "// caf\xe9\r\n";
  const auto Other = Write("paste.j", Latin1);
  ASSERT_TRUE(Form->OpenFile(Q(Other)));
  QGuiApplication::clipboard()->setText(QStringLiteral("\u6587"));
  Agree = false;
  AskConvertToUtf8 = [&](QWidget*, const QString&) { return Agree; };
  Sci(*Form, Sc::SCI_GOTOPOS, 3);
  Form->Scintilla->paste();
  EXPECT_EQ(EditorText(*Form), Latin1);
  Agree = true;
  Form->Scintilla->paste();
  AskConvertToUtf8 = Saved;
  EXPECT_EQ(EditorText(*Form), "// \xe6\x96\x87" "caf\xc3\xa9\r\n");
  ASSERT_TRUE(Form->OpenFile(Q(Path)));
  EXPECT_EQ(Form->EncodingLabel->text(), "UTF-8");
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// Fault: undoing the conversion brought the Latin-1 bytes back into an
// editor that still read them as UTF-8 ("\xE9" shown as "xE9"), and what was
// typed next went in as UTF-8 beside them.
TEST_F(Files, UndoingTheConversionToUtf8BringsLatin1Back) {
  const std::string Latin1 = "// caf\xe9\r\n";
  const auto Path = Write("undo.j", Latin1);
  ASSERT_TRUE(Form->OpenFile(Q(Path)));
  const auto Saved = AskConvertToUtf8;
  AskConvertToUtf8 = [](QWidget*, const QString&) { return true; };
  const auto Type = [&](const QString& Text) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Text);
    QApplication::sendEvent(Form->Scintilla, &Press);
  };
  Sci(*Form, Sc::SCI_GOTOPOS, 3);
  Type(QStringLiteral("\u4e2d"));
  AskConvertToUtf8 = Saved;
  ASSERT_EQ(EditorText(*Form), "// \xe4\xb8\xad" "caf\xc3\xa9\r\n");
  struct Step {
    unsigned Message;
    std::string Text;
    int CodePage;
    const char* Label;
  };
  for (const Step& S : {Step{Sc::SCI_UNDO, "// caf\xc3\xa9\r\n", Sc::SC_CP_UTF8, "UTF-8"},
                        Step{Sc::SCI_UNDO, Latin1, 0, "Latin-1"}, Step{Sc::SCI_REDO, "// caf\xc3\xa9\r\n", Sc::SC_CP_UTF8, "UTF-8"},
                        Step{Sc::SCI_UNDO, Latin1, 0, "Latin-1"}}) {
    Sci(*Form, S.Message);
    EXPECT_EQ(EditorText(*Form), S.Text);
    EXPECT_EQ(Sci(*Form, Sc::SCI_GETCODEPAGE), S.CodePage);
    EXPECT_EQ(Form->EncodingLabel->text(), S.Label);
  }
  Sci(*Form, Sc::SCI_GOTOPOS, 3);
  Type(QStringLiteral("\u00e4"));
  EXPECT_EQ(EditorText(*Form), "// \xe4" "caf\xe9\r\n") << "typed as Latin-1, as the rest";
  Form->SaveAction->trigger();
  EXPECT_EQ(Read(Path), "// \xe4" "caf\xe9\r\n");
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// Fault: --help opened a window that said "Cannot open file --help", and
// without a display the program aborted.
TEST(Program, AnswersHelpAndVersionAndWantsADisplayWithoutAborting) {
  const auto Folder = std::filesystem::temp_directory_path() / ("torvane-program-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  struct Case {
    const char* Environment;  // what the program runs with
    const char* Arguments;
    int Status;
    const char* Out;  // what its standard output and error hold, besides Qt's notes
    const char* Error;
  };
  const char* const NoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  const Case Cases[] = {
      {NoDisplay, "--help", 0, "Usage: torvane-workbench [STANDARD-FILE...] [FILE]\n", ""},
      {NoDisplay, "map.j -h", 0, "Usage: torvane-workbench", ""},
      {NoDisplay, "--version", 0, "torvane-workbench 0.", ""},
      {NoDisplay, "map.j", 2, "", "torvane-workbench: no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
      {"env QT_QPA_PLATFORM=offscreen", "--bogus map.j", 2, "", "torvane-workbench: unknown option '--bogus'"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Arguments);
    const auto Out = Folder / "out", Error = Folder / "error";
    const std::string Command = std::string(C.Environment) + " " + TORVANE_WORKBENCH + " " + C.Arguments + " >" +
                                Out.string() + " 2>" + Error.string();
    const int Result = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Result)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(Result), C.Status);
    const auto Holds = [](const std::filesystem::path& Path, const std::string& Part) {
      std::ifstream In(Path, std::ios::binary);
      const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
      return Part.empty() ? Text.find("torvane") == std::string::npos : Text.find(Part) != std::string::npos;
    };
    EXPECT_TRUE(Holds(Out, C.Out));
    EXPECT_TRUE(Holds(Error, C.Error));
  }
  std::filesystem::remove_all(Folder);
}

TEST(StandardFilesForm, ReordersAndRemovesFiles) {
  TStandardFilesForm Form({QStringLiteral("a.j"), QStringLiteral("b.j"), QStringLiteral("c.j")});
  EXPECT_EQ(Form.windowTitle(), "Standard files");
  EXPECT_FALSE(Form.RemoveButton->isEnabled()) << "nothing chosen";
  Form.List->setCurrentRow(2);
  EXPECT_FALSE(Form.DownButton->isEnabled());
  Form.UpButton->click();
  EXPECT_EQ(Form.Files(), (QStringList{"a.j", "c.j", "b.j"}));
  EXPECT_EQ(Form.List->currentRow(), 1);
  Form.UpButton->click();
  EXPECT_FALSE(Form.UpButton->isEnabled());
  Form.DownButton->click();
  Form.DownButton->click();
  EXPECT_EQ(Form.Files(), (QStringList{"a.j", "b.j", "c.j"}));
  Form.List->setCurrentRow(0);
  Form.RemoveButton->click();
  EXPECT_EQ(Form.Files(), (QStringList{"b.j", "c.j"}));
}

TEST(ToolTip, ShowHideAndTheHoverRectangle) {
  QWidget Owner;
  Owner.setGeometry(100, 100, 300, 200);
  Owner.show();
  TToolTip Tip(&Owner);

  EXPECT_FALSE(Tip.Activated());
  EXPECT_FALSE(Tip.Outside(0, 0)) << "the empty rectangle holds (0, 0)";
  EXPECT_TRUE(Tip.Outside(1, 0));

  const TRect R{10, 20, 30, 40};
  Tip.Show(5, 50, &R, "Tom & Jerry");
  EXPECT_TRUE(Tip.Activated());
  EXPECT_TRUE(Tip.Handle()->isVisible());
  EXPECT_EQ(Tip.Handle()->text(), "Tom & Jerry");
  EXPECT_EQ(Tip.Handle()->textFormat(), Qt::PlainText);
  EXPECT_EQ(Tip.Handle()->pos(), Owner.mapToGlobal(QPoint(5, 50)));
  EXPECT_TRUE(Tip.Handle()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(Tip.Handle()->parentWidget(), &Owner);

  struct Case { int X, Y; bool Outside; };
  for (const Case& C : {Case{10, 20, false}, Case{30, 40, false}, Case{20, 30, false}, Case{9, 30, true},
                        Case{31, 30, true}, Case{20, 19, true}, Case{20, 41, true}})
    EXPECT_EQ(Tip.Outside(C.X, C.Y), C.Outside) << C.X << ", " << C.Y;

  // A second Show replaces text, place and rectangle.
  const TRect R2{100, 100, 120, 110};
  Tip.Show(7, 8, &R2, "second");
  EXPECT_EQ(Tip.Handle()->text(), "second");
  EXPECT_EQ(Tip.Handle()->pos(), Owner.mapToGlobal(QPoint(7, 8)));
  EXPECT_TRUE(Tip.Outside(20, 30));
  EXPECT_FALSE(Tip.Outside(110, 105));

  Tip.Hide();
  EXPECT_FALSE(Tip.Activated());
  EXPECT_FALSE(Tip.Handle()->isVisible());
  EXPECT_FALSE(Tip.Outside(110, 105)) << "the last rectangle stays";

  // Hiding a hidden tip does nothing at all: a popup shown behind its back stays.
  Tip.Handle()->show();
  Tip.Hide();
  EXPECT_TRUE(Tip.Handle()->isVisible());
}

// The application object lives while the tests run; listing the tests
// needs none.
class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    App = std::make_unique<QApplication>(Argc, Argv);
    // Settings go to a folder of their own, never the user's.
    QCoreApplication::setOrganizationName(QStringLiteral("TorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("WorkbenchTests"));
    SettingsDir = std::filesystem::temp_directory_path() / ("torvane-settings-" + std::to_string(::getpid()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(SettingsDir.string()));
  }
  void TearDown() override {
    App.reset();
    std::error_code Ignored;
    std::filesystem::remove_all(SettingsDir, Ignored);
  }

 private:
  int Argc = 1;
  char Name[16] = "WorkbenchTests";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QApplication> App;
  std::filesystem::path SettingsDir;
};

}  // namespace
}  // namespace torvane::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new torvane::test::QtApplication);
  return RUN_ALL_TESTS();
}
