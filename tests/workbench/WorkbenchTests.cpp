// The workbench window driven through its handlers, on the offscreen
// platform. Message boxes and modal runs go through replaceable hooks.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#include "JassTest.h"
#include "TestUtil.h"
#include "ToolTip.h"

namespace torvane::test {
namespace {

using Sc = QsciScintillaBase;

std::string ReadFixture(const char* Name) {
  std::ifstream In(std::string(TORVANE_FIXTURES) + "/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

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
  return "Error [" + std::to_string(D.Line) + ": " + std::to_string(D.Column) + "] " + D.Message;
}

// What the list of a window that shows Text should hold, from the library alone.
std::vector<std::string> ExpectedItems(const std::string& Text) {
  std::vector<std::string> Items;
  for (const Diag& D : CheckScript(Text)) Items.push_back(ItemText(D));
  return Items;
}

// Items as the list shows them: bytes 0x80..0xFF as the same code points.
std::vector<std::string> AsShown(std::vector<std::string> Items) {
  for (std::string& Item : Items) Item = QString::fromLatin1(Item.c_str()).toStdString();
  return Items;
}

uint32_t OffsetOf(const TErrorInfo* E, const TDocumentInfo* Document) {
  return uint32_t(E->Start - Document->Input);
}

// Fails on any byte whose indicator-9 state differs from "inside one of the
// document's errors".
void ExpectMarksExactly(const TJassForm& Form, const TDocumentInfo* Document) {
  const long Length = Sci(Form, Sc::SCI_GETLENGTH);
  std::vector<bool> Marked(size_t(Length), false);
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next)
    for (uint32_t P = OffsetOf(E, Document); P < OffsetOf(E, Document) + E->Length; ++P) Marked[P] = true;
  for (long P = 0; P < Length; ++P) {
    EXPECT_EQ(Sci(Form, Sc::SCI_INDICATORVALUEAT, 9, P) != 0, Marked[size_t(P)]) << "at byte " << P;
    EXPECT_EQ((Sci(Form, Sc::SCI_INDICATORALLONFOR, P) & (1 << 9)) != 0, Marked[size_t(P)]) << "at byte " << P;
  }
}

class Workbench : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages.clear();
    ShowErrorMessage = [this](const QString& Message) { Messages.push_back(Message.toStdString()); };
    Form = std::make_unique<TJassForm>();
    Form->show();  // initialises the scanner, as the program's main window does
  }
  void TearDown() override {
    Form.reset();
    RunModal = [](TJassForm& F) { F.exec(); };
  }

  // Parses and checks that no message box came up.
  void Parse() {
    Form->Button2Click();
    ASSERT_EQ(Messages, std::vector<std::string>{});
  }

  std::unique_ptr<TJassForm> Form;
  std::vector<std::string> Messages;
};

TEST_F(Workbench, StartsWithTheDemonstrationScriptInAnEightBitEditor) {
  EXPECT_EQ(Form->windowTitle(), "Torvane");
  EXPECT_EQ(EditorText(*Form), ReadFixture("default-text.j"));
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETCODEPAGE), 0);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETEOLMODE), Sc::SC_EOL_CRLF);
  EXPECT_EQ(Sci(*Form, Sc::SCI_GETLEXER), Sc::SCLEX_NULL);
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
  EXPECT_EQ(ListItems(Form->Errors), AsShown(ExpectedItems(Text)));
  EXPECT_EQ(Form->Errors->item(0)->text(), "Error [2: 19] Undeclared identifier 'widget'");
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
  int Row = 0;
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
  Form->activateWindow();
  for (int I = 0; I < 100 && !Form->isActiveWindow(); ++I) QApplication::processEvents();
  ASSERT_TRUE(Form->isActiveWindow());
  Parse();
  const TErrorInfo* E = Form->Document()->Errors;  // "widget" on line 2
  const uint32_t S = OffsetOf(E, Form->Document());
  const int X = int(Sci(*Form, Sc::SCI_POINTXFROMPOSITION, 0, S + 2));
  const int Y = int(Sci(*Form, Sc::SCI_POINTYFROMPOSITION, 0, S)) + 3;

  Form->ScintillaMouseMove(X, Y);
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

  Form->ScintillaMouseMove(R.Right, R.Bottom);
  EXPECT_TRUE(Form->Tip()->Activated()) << "still inside the rectangle";
  Form->ScintillaMouseMove(R.Right + 1, R.Bottom);
  EXPECT_FALSE(Form->Tip()->Activated());

  Form->ScintillaMouseMove(X, Y);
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
  void SetUp() override { App = std::make_unique<QApplication>(Argc, Argv); }
  void TearDown() override { App.reset(); }

 private:
  int Argc = 1;
  char Name[16] = "WorkbenchTests";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QApplication> App;
};

}  // namespace
}  // namespace torvane::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new torvane::test::QtApplication);
  return RUN_ALL_TESTS();
}
