#include "JassTest.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "Blocks.h"
#include "CheckRun.h"
#include "CheckThread.h"
#include "CompletionList.h"
#include "Editor.h"
#include "Encoding.h"
#include "Files.h"
#include "FindBar.h"
#include "JassLexer.h"
#include "MapArchive.h"
#include "OneLine.h"
#include "Scanner.h"
#include "Scopes.h"
#include "StandardFiles.h"
#include "ToolTip.h"
#include "uTimer.h"

namespace torvane {

using Sc = QsciScintillaBase;

// Points into the run the main window has installed: Install sets it and ReleaseRun nulls it, so a
// copy must not be kept across a check.
TDocument* DocScope = nullptr;

// The default box is modal and runs the event loop, so timers can fire while it is open;
// ParseEditorText and CheckInBackground guard against that with FParsing.
std::function<void(const QString&)> ShowErrorMessage = [](const QString& Message) {
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Torvane"), Message);
};

// The caller keeps ownership of the form and destroys it after this returns, so a replacement must
// not hold on to the reference.
std::function<void(TJassForm&)> RunModal = [](TJassForm& Form) { Form.exec(); };

namespace {

const QString OpenFilter =
    QStringLiteral("JASS scripts and maps (*.j *.vj *.vjass *.ai *.w3x *.w3m);;JASS scripts (*.j *.vj *.vjass *.ai);;Map archives (*.w3x *.w3m);;"
                   "All files (*)");
const QString ScriptFilter = QStringLiteral("JASS scripts (*.j *.vj *.vjass *.ai);;All files (*)");

}  // namespace

// An empty result means the user cancelled; OpenFileExecute then leaves the editor as it is.
std::function<QString(QWidget*, const QString&)> AskOpenFileName = [](QWidget* Parent, const QString& Folder) {
  return QFileDialog::getOpenFileName(Parent, QStringLiteral("Open"), Folder, OpenFilter);
};

std::function<QString(QWidget*, const QString&)> AskSaveFileName = [](QWidget* Parent, const QString& Proposed) {
  return QFileDialog::getSaveFileName(Parent, QStringLiteral("Save as"), Proposed, ScriptFilter);
};

std::function<int(QWidget*, const QString&)> AskSaveChanges = [](QWidget* Parent, const QString& Name) {
  return NewSaveChangesQuestion(Parent, Name)->exec();
};

std::function<bool(QWidget*, TFileQuestion, const QString&)> AskAboutFile =
    [](QWidget* Parent, TFileQuestion Question, const QString& Name) {
      QAbstractButton* Agree = nullptr;
      const std::unique_ptr<QMessageBox> Box = NewFileQuestion(Parent, Question, Name, Agree);
      Box->exec();
      return Box->clickedButton() == Agree;
    };

// The new list is assigned only after the form is accepted; the caller stores it and checks again
// only on true.
std::function<bool(QWidget*, QStringList&)> EditStandardFiles = [](QWidget* Parent, QStringList& Files) {
  TStandardFilesForm Form(Files, Parent);
  if (Form.exec() != QDialog::Accepted) return false;
  Files = Form.Files();
  return true;
};

// Lines are counted from 1 here, so 0 is free to mean that the user cancelled.
std::function<int(QWidget*, int, int)> AskLineNumber = [](QWidget* Parent, int Current, int Last) {
  bool Chosen = false;
  const int Line = QInputDialog::getInt(Parent, QStringLiteral("Go to line"),
                                        QStringLiteral("Line (1 to %1):").arg(Last), Current, 1, Last, 1, &Chosen);
  return Chosen ? Line : 0;
};

// True only when the first button was clicked. Closing the box counts as keeping the chosen files,
// so FMapStandard then stays empty.
std::function<bool(QWidget*, const QString&, const QStringList&)> AskUseMapStandard =
    [](QWidget* Parent, const QString& Map, const QStringList& Names) {
      QMessageBox Box(QMessageBox::Question, QStringLiteral("Torvane"),
                      Map + QStringLiteral(" carries its own standard files (") + Names.join(QStringLiteral(", ")) +
                          QStringLiteral("). Check its script after them instead of the chosen standard files?"),
                      QMessageBox::NoButton, Parent);
      QPushButton* Use = Box.addButton(QStringLiteral("Use the map's"), QMessageBox::AcceptRole);
      Box.addButton(QStringLiteral("Keep the chosen"), QMessageBox::RejectRole);
      Box.setDefaultButton(Use);
      Box.exec();
      return Box.clickedButton() == Use;
    };

std::function<bool(QWidget*, const QString&)> AskConvertToUtf8 = [](QWidget* Parent, const QString& Text) {
  QMessageBox Box(QMessageBox::Question, QStringLiteral("Torvane"),
                  QStringLiteral("The text is held as Latin-1, which cannot hold \"") + Text +
                      QStringLiteral("\". Convert the text to UTF-8?"),
                  QMessageBox::NoButton, Parent);
  QPushButton* Convert = Box.addButton(QStringLiteral("Convert to UTF-8"), QMessageBox::AcceptRole);
  Box.addButton(QMessageBox::Cancel);
  Box.setDefaultButton(Convert);
  Box.exec();
  return Box.clickedButton() == Convert;
};

namespace {

// Child-document windows borrow the main window's tree: no check may run
// while one is open.
int OpenChildWindows = 0;

constexpr int TypingDelay = 300;
constexpr uint64_t MaxTextSize = 0x7FFFFFFF;  // the checker's limit for one text  // ms from the last change to the check as you type

// These keys name values already stored on users' machines: after a rename the old value would no
// longer be found and the default would apply.
const char SettingStandardFiles[] = "StandardFiles";
const char SettingCheckAsYouType[] = "CheckAsYouType";
const char SettingFolder[] = "LastFolder";

// Gives the path as bytes in the encoding the platform uses for file names, for the functions here
// that take a std::string path.
std::string LocalPath(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

QString Shown(const QString& Name) { return QDir::toNativeSeparators(Name); }

constexpr int WindowWidth = 900;
constexpr int WindowHeight = 640;
constexpr int ErrorIndicator = 9;
constexpr int WarningIndicator = 10;
constexpr long Red = 0x0000FF;  // Scintilla colours are 0xBBGGRR
constexpr long Amber = 0x0090E0;

// The lone byte 0xA8 is not valid UTF-8, so the sample needs the single-byte code page that
// SetupEditor sets before loading it. The space after the escape also matters: a hex digit there
// would be read as part of it.
const char DefaultText[] =
    "type event extends handle\r\n"
    "type unit extends widget\r\n"
    "\r\n"
    "function Testing_A takes handle hm, widget boo returns nothing\r\n"
    "   call Testing_B()\r\n"
    "endfunction\r\n"
    "\r\n"
    "##\r\n"
    "\r\n"
    "function Testing_B takes handle hm, widget boo returns nothing\r\n"
    "endfunction\r\n"
    "\r\n"
    "globals    $~\xA8 // Invalid characters\r\n"
    "\r\n"
    "    constant boolean Test\r\n"
    "    unit array Folks\r\n"
    "\r\n"
    "    //! some command\r\n"
    "\r\n"
    "    event Test\r\n"
    "\r\n"
    "    widget WtfIsWidget\r\n"
    "\r\n"
    " endglobals";

// Defines what Scintilla counts as a word, and so where the word start and end queries in
// HintTimerTimer stop.
const char WordChars[] = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Each byte becomes exactly one character, so the conversion cannot fail, and passing the size
// keeps any NUL inside the text.
QString Latin1(const std::string& Text) {
  return QString::fromLatin1(Text.data(), qsizetype(Text.size()));
}

// Pointer - Base as an editor offset; a pointer before Base is an overflow.
uint32_t OffsetOf(const char* Pointer, const char* Base) {
  // Thrown so that one bad record can be reported by itself: the ApplyErrors for the editor
  // catches it per error and goes on with the next.
  if (Pointer < Base) throw std::overflow_error("Integer overflow");
  return uint32_t(Pointer - Base);
}

// Pointer - Base as an editor offset, never failing: for looking up what
// lies at a position, where a record pointing into another text must only
// not match.
uint32_t OffsetFrom(const char* Base, const char* Pointer) {
  return uint32_t(Distance(Base, Pointer));
}

// The order of the list is the order of preference. Names are compared without regard to case, and
// the system font is used when none of them is installed.
QString FirstFamily(std::initializer_list<const char*> Families, QFontDatabase::SystemFont Fallback) {
  const QStringList Installed = QFontDatabase::families();
  for (const char* Family : Families)
    if (Installed.contains(QLatin1String(Family), Qt::CaseInsensitive)) return QLatin1String(Family);
  return QFontDatabase::systemFont(Fallback).family();
}

// Forces every row of the error list to 13 pixels and keeps the width the base class works out,
// which also makes the list's uniform item sizes true.
class TItemHeight : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
    Size.setHeight(13);
    return Size;
  }
};

// The error a list item stands for; nullptr for an item about a standard file.
TErrorInfo* ErrorOf(const QListWidgetItem* Item) {
  // ApplyErrors stores the pointer as an integer. An item without that data yields 0 and so
  // nullptr. The pointer is good only while the installed tree lives, which is why ReleaseRun
  // clears the list first.
  return reinterpret_cast<TErrorInfo*>(Item->data(Qt::UserRole).value<quintptr>());
}

// The editor offset an item without an error points at (the NUL that ended
// the check), or -1.
constexpr int OffsetRole = Qt::UserRole + 1;
// Set on an item that a double-click answers with the standard files' dialog.
constexpr int StandardFilesRole = Qt::UserRole + 2;

bool HasUndeclared(const TDocumentInfo* Document) {
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next)
    if (E->ErrorType == eiUndeclaredIdentifier) return true;
  return false;
}

}  // namespace


TJassForm::TJassForm(QWidget* Parent)
    : QDialog(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Torvane"));
  QFont WindowFont(FirstFamily({"Tahoma", "DejaVu Sans", "Liberation Sans"},
                               QFontDatabase::GeneralFont));
  WindowFont.setPixelSize(11);
  setFont(WindowFont);
  resize(WindowWidth, WindowHeight);

  auto* Editor = new TEditor(this);
  Scintilla = Editor;
  Button1 = new QPushButton(QStringLiteral("&Close"), this);
  Errors = new QListWidget(this);
  Button2 = new QPushButton(QStringLiteral("Parse"), this);
  Label1 = new QLabel(QStringLiteral("Time:"), this);
  PopupMenu = new QMenu(this);
  Action = new QAction(QStringLiteral("&Open child"), this);
  Label2 = new QLabel(QStringLiteral("GUI:"), this);
  Button3 = new QPushButton(QStringLiteral("Parse Demo"), this);
  HintTimer = new QTimer(this);
  HintTimer->setInterval(500);

  const auto Command = [this](const char* Text, QKeySequence Key) {
    auto* A = new QAction(QString::fromLatin1(Text), this);
    A->setShortcut(Key);
    addAction(A);  // the keys work wherever the focus is in the window
    return A;
  };
  OpenAction = Command("Open &file...", QKeySequence(Qt::CTRL | Qt::Key_O));
  SaveAction = Command("&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
  SaveAsAction = Command("Save &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  StandardFilesAction = Command("Standard files...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  CheckAsYouTypeAction = Command("Check as you &type", QKeySequence());
  CheckAsYouTypeAction->setCheckable(true);
  CheckAsYouTypeAction->setChecked(QSettings().value(SettingCheckAsYouType, false).toBool());
  ParseAction = Command("Parse", QKeySequence(Qt::Key_F5));
  TypingTimer = new QTimer(this);
  TypingTimer->setSingleShot(true);
  TypingTimer->setInterval(TypingDelay);
  FStandardFiles = QSettings().value(SettingStandardFiles).toStringList();

  PopupMenu->addAction(Action);
  PopupMenu->addSeparator();
  PopupMenu->addAction(OpenAction);
  PopupMenu->addAction(SaveAction);
  PopupMenu->addAction(SaveAsAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(StandardFilesAction);
  PopupMenu->addAction(CheckAsYouTypeAction);
  Errors->setItemDelegate(new TItemHeight(Errors));
  Errors->setUniformItemSizes(true);
  // No button is the window's default: Return means what the widget with
  // the focus makes of it (find next, go to the error), and presses a button
  // only when that button has the focus.
  for (QPushButton* Button : {Button1, Button2, Button3}) Button->setAutoDefault(false);

  // The editor above, the list with the timings and the buttons below it,
  // the two parts sized by the splitter between them.
  FindBar = new TFindBar(Editor, this);
  auto* Top = new QWidget(this);
  auto* TopLayout = new QVBoxLayout(Top);
  TopLayout->setContentsMargins(0, 0, 0, 0);
  TopLayout->setSpacing(2);
  TopLayout->addWidget(Scintilla, 1);
  TopLayout->addWidget(FindBar);
  auto* Bottom = new QWidget(this);
  auto* BottomLayout = new QHBoxLayout(Bottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addWidget(Errors, 1);
  auto* Side = new QVBoxLayout;
  Side->addWidget(Label1);
  Side->addWidget(Label2);
  Side->addStretch(1);
  for (QPushButton* Button : {Button2, Button3, Button1}) {
    Button->setFixedSize(159, 25);
    Side->addWidget(Button);
  }
  BottomLayout->addLayout(Side);
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->addWidget(Top);
  Splitter->addWidget(Bottom);
  Splitter->setStretchFactor(0, 1);
  Splitter->setChildrenCollapsible(false);
  Splitter->setSizes({WindowHeight - 200, 132});
  StatusBar = new QStatusBar(this);
  PositionLabel = new QLabel(StatusBar);
  ErrorCountLabel = new QLabel(StatusBar);
  EncodingLabel = new QLabel(StatusBar);
  LineEndLabel = new QLabel(StatusBar);
  for (QLabel* Label : {ErrorCountLabel, PositionLabel, EncodingLabel, LineEndLabel})
    StatusBar->addPermanentWidget(Label);
  FindBar->Said = [this](const QString& Text) { StatusBar->showMessage(Text, 5000); };
  MenuBar = new QMenuBar(this);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(8, 4, 8, 0);
  Layout->setSpacing(4);
  Layout->setMenuBar(MenuBar);
  Layout->addWidget(Splitter, 1);
  Layout->addWidget(StatusBar);
  SetupMenus();

  setTabOrder(Scintilla, Button1);
  setTabOrder(Button1, Errors);
  setTabOrder(Errors, Button2);
  setTabOrder(Button2, Button3);

  SetupEditor();
  ConnectNames();

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(HintTimer, &QTimer::timeout, this, [this] { Guarded([this] { HintTimerTimer(); }); });
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { ActionUpdate(); }); });
  connect(Action, &QAction::triggered, this, [this] {
    Guarded([this] {
      ActionUpdate();
      if (Action->isEnabled()) ActionExecute();
    });
  });
  connect(Scintilla, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { ScintillaCharAdded(); });
  connect(OpenAction, &QAction::triggered, this, [this] { Guarded([this] { OpenFileExecute(); }); });
  connect(SaveAction, &QAction::triggered, this, [this] { Guarded([this] { Save(); }); });
  connect(SaveAsAction, &QAction::triggered, this, [this] { Guarded([this] { SaveAs(); }); });
  connect(StandardFilesAction, &QAction::triggered, this, [this] { Guarded([this] { StandardFilesExecute(); }); });
  connect(CheckAsYouTypeAction, &QAction::toggled, this, [this](bool On) { SetCheckAsYouType(On); });
  connect(ParseAction, &QAction::triggered, this, [this] { Button2Click(); });
  connect(Scintilla, &QsciScintillaBase::SCEN_CHANGE, this, [this] {
    ++FGeneration;
    if (FShowHandler && CheckAsYouTypeAction->isChecked()) TypingTimer->start();
  });
  connect(TypingTimer, &QTimer::timeout, this, [this] { CheckInBackground(); });
  connect(Scintilla, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { UpdatePosition(); });
  Editor->CannotHold = [this](const QString& Text) { return ConvertForCharacters(Text); };
  Editor->EncodingChanged = [this] { UpdateTextForm(); };
  connect(Scintilla, &QsciScintilla::modificationChanged, this, [this](bool) { UpdateCaption(); });
  connect(Scintilla->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int) { ScintillaVScroll(); });

  Scintilla->installEventFilter(this);
  Scintilla->viewport()->installEventFilter(this);
  Scintilla->viewport()->setMouseTracking(true);
  Errors->viewport()->installEventFilter(this);
  Errors->installEventFilter(this);

  // FormCreate
  ToolTip = new TToolTip(Scintilla->viewport());
  UpdatePosition();
  UpdateTextForm();
}

TJassForm::~TJassForm() {
  // The editor outlives the members its signals' handlers use.
  disconnect(Scintilla, nullptr, this, nullptr);
  Scintilla->removeEventFilter(this);
  Scintilla->viewport()->removeEventFilter(this);
  Errors->viewport()->removeEventFilter(this);
  Errors->removeEventFilter(this);
  // FormDestroy: a child-document window only borrows its document.
  delete ToolTip;
  ToolTip = nullptr;
  Errors->clear();
  // The check thread finishes its jobs first; a result it delivered that
  // was never taken is freed with the rest.
  FChecker.reset();
  delete FPending;
  FPending = nullptr;
  if (FShowHandler) ReleaseRun();
}

TEditor* TJassForm::Editor() const { return static_cast<TEditor*>(Scintilla); }

long TJassForm::Sci(unsigned Message, unsigned long WParam, long LParam) const {
  return Scintilla->SendScintilla(Message, WParam, LParam);
}

// Configures the control first and loads the sample last. The undo history is then emptied and the
// save point set, so a new window counts as unmodified and Undo cannot remove the sample.
void TJassForm::SetupEditor() {
  const QString Family = FirstFamily({"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
                                     QFontDatabase::FixedFont);
  // 12 pixels high at the screen's resolution; Scintilla sizes fonts in points.
  const double Points = 12.0 * 72.0 / std::max(1, Scintilla->logicalDpiY());

  // Code page 0 makes each byte one character. LoadText switches to UTF-8 later if the loaded
  // bytes call for it.
  Sci(Sc::SCI_SETCODEPAGE, 0);
  QFont EditorFont(Family);
  // At 96 dots per inch, 12 pixels come to 12 * 72 / 96 = 9 points. Other resolutions can give
  // fractions, hence the floating-point setter.
  EditorFont.setPointSizeF(Points);
  Lexer = new TJassLexer(this);
  Lexer->SetEditorFont(EditorFont);
  Scintilla->setLexer(Lexer);
  // QScintilla's own call tips and completion are turned off because this window brings its own
  // tool tip and completion list.
  Scintilla->setCallTipsStyle(QsciScintilla::CallTipsNone);
  Scintilla->setAutoCompletionSource(QsciScintilla::AcsNone);
  Sci(Sc::SCI_SETEOLMODE, Sc::SC_EOL_CRLF);

  Sci(Sc::SCI_SETMARGINTYPEN, 0, Sc::SC_MARGIN_NUMBER);
  Sci(Sc::SCI_SETMARGINWIDTHN, 0, 50);
  Sci(Sc::SCI_SETMARGINTYPEN, 1, Sc::SC_MARGIN_SYMBOL);
  Sci(Sc::SCI_SETMARGINWIDTHN, 1, 5);
  for (unsigned long Margin = 2; Margin <= 4; ++Margin) Sci(Sc::SCI_SETMARGINWIDTHN, Margin, 0);
  Sci(Sc::SCI_SETMARGINLEFT, 0, 1);
  Sci(Sc::SCI_SETMARGINRIGHT, 0, 1);

  Sci(Sc::SCI_SETWRAPMODE, Sc::SC_WRAP_NONE);
  Sci(Sc::SCI_SETHSCROLLBAR, 1);
  Sci(Sc::SCI_SETVSCROLLBAR, 1);
  Sci(Sc::SCI_SETENDATLASTLINE, 1);
  // Pasted text gets the line ends of the current end-of-line mode, which LoadText sets to the
  // kind the loaded text uses most.
  Sci(Sc::SCI_SETPASTECONVERTENDINGS, 1);

  Sci(Sc::SCI_SETCARETWIDTH, 1);
  Sci(Sc::SCI_SETCARETPERIOD, 500);
  Sci(Sc::SCI_SETCARETLINEVISIBLE, 0);
  const QPalette Palette = QApplication::palette();
  Scintilla->SendScintilla(Sc::SCI_SETSELFORE, 1, Palette.color(QPalette::Active, QPalette::HighlightedText));
  Scintilla->SendScintilla(Sc::SCI_SETSELBACK, 1, Palette.color(QPalette::Active, QPalette::Highlight));
  Sci(Sc::SCI_HIDESELECTION, 0);
  Scintilla->SendScintilla(Sc::SCI_SETWORDCHARS, 0UL, WordChars);

  // QScintilla puts word parts and paragraphs on Ctrl with / \ [ ] and has no
  // zoom reset. Here they go on Ctrl+Alt with the arrows, and Ctrl with the
  // keypad's divide key (it reaches the editor as "/") resets the zoom.
  QsciCommandSet* Keys = Scintilla->standardCommands();
  // Pairs each command with its new key, packed with its modifiers into the single integer that
  // setKey takes. A command the set does not know is skipped by the loop below.
  const struct {
    QsciCommand::Command Command;
    int Key;
  } Moved[] = {
      {QsciCommand::WordPartLeft, (Qt::CTRL | Qt::ALT | Qt::Key_Left).toCombined()},
      {QsciCommand::WordPartLeftExtend, (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Left).toCombined()},
      {QsciCommand::WordPartRight, (Qt::CTRL | Qt::ALT | Qt::Key_Right).toCombined()},
      {QsciCommand::WordPartRightExtend, (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Right).toCombined()},
      {QsciCommand::ParaUp, (Qt::CTRL | Qt::ALT | Qt::Key_Up).toCombined()},
      {QsciCommand::ParaUpExtend, (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Up).toCombined()},
      {QsciCommand::ParaDown, (Qt::CTRL | Qt::ALT | Qt::Key_Down).toCombined()},
      {QsciCommand::ParaDownExtend, (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Down).toCombined()},
  };
  for (const auto& M : Moved)
    if (QsciCommand* Command = Keys->find(M.Command)) Command->setKey(M.Key);
  // The key code sits in the low 16 bits and the modifiers above them. Scintilla runs a bound
  // message with zero arguments, so SCI_SETZOOM sets the zoom to 0, the normal size. This must
  // follow the loop, which takes the word-part command off this key.
  Sci(Sc::SCI_ASSIGNCMDKEY, '/' + (Sc::SCMOD_CTRL << 16), Sc::SCI_SETZOOM);

  Scintilla->SendScintilla(Sc::SCI_SETTEXT, 0UL, DefaultText);
  Sci(Sc::SCI_EMPTYUNDOBUFFER);
  Sci(Sc::SCI_SETSAVEPOINT);
}

// Escape closes a child-document window; the main window has no cancel
// button and ignores it. Return that no widget took presses the focused
// button, and nothing else.
void TJassForm::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
    if (FShowHandler) E->ignore();
    else close();
    return;
  }
  if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
    if (auto* Button = qobject_cast<QPushButton*>(focusWidget()); Button && Button->isEnabled()) Button->click();
    E->accept();
    return;
  }
  QDialog::keyPressEvent(E);
}

void TJassForm::closeEvent(QCloseEvent* E) {
  if (FShowHandler) {
    // Starts as false so that the window stays open if MaybeSave fails before giving an answer.
    bool Go = false;
    Guarded([&] { Go = MaybeSave(); });
    if (!Go) {
      E->ignore();
      return;
    }
  }
  QDialog::closeEvent(E);
}

// FormShow: the scanner is initialised on the thread that checks.
void TJassForm::showEvent(QShowEvent* E) {
  QDialog::showEvent(E);
  if (FShowHandler && !E->spontaneous()) Checker().Run([] { Init(); });
  // The editor has its size now, which scrolling into view goes by.
  if (FReveal) Reveal(FReveal->first, FReveal->second);
}

bool TJassForm::event(QEvent* E) {
  if (E->type() == QEvent::WindowDeactivate) FormDeactivate();
  // After the activation: a question asked now would take the focus back.
  if (E->type() == QEvent::WindowActivate) QTimer::singleShot(0, this, [this] { Guarded([this] { CheckDisk(); }); });
  return QDialog::event(E);
}

bool TJassForm::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == Scintilla) {
    switch (E->type()) {
      case QEvent::KeyPress: {
        // The editor takes Escape for itself: it closes the list of
        // completions, the find bar, then a child-document window.
        const auto* Key = static_cast<QKeyEvent*>(E);
        if (CompletionList->isVisible()) {
          if (CompletionList->Key(Key)) return true;
          if (Key->key() == Qt::Key_Backspace || Key->key() == Qt::Key_Delete) CompletionList->hide();
        }
        if (Key->key() != Qt::Key_Escape || Key->modifiers() != Qt::NoModifier) break;
        if (FindBar->isVisible()) {
          FindBar->hide();
          return true;
        }
        if (!FShowHandler) {
          close();
          return true;
        }
        break;
      }
      case QEvent::Enter: ScintillaMouseEnter(); break;
      case QEvent::Leave: ScintillaMouseLeave(); break;
      case QEvent::FocusOut:
        ScintillaExit();
        CompletionList->hide();
        break;
      case QEvent::ContextMenu: OpenContextMenu(static_cast<QContextMenuEvent*>(E)); return true;
      default: break;
    }
  } else if (Watched == Scintilla->viewport()) {
    switch (E->type()) {
      case QEvent::MouseMove: {
        const QPoint P = static_cast<QMouseEvent*>(E)->position().toPoint();
        ScintillaMouseMove(P.x(), P.y());
        break;
      }
      case QEvent::ContextMenu: OpenContextMenu(static_cast<QContextMenuEvent*>(E)); return true;
      case QEvent::MouseButtonPress:
        CompletionList->hide();
        if (CtrlClick(static_cast<QMouseEvent*>(E))) return true;
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (DropFile(E)) return true;
        break;
      default: break;
    }
  } else if (Watched == Errors->viewport() && E->type() == QEvent::MouseButtonDblClick) {
    Guarded([this] { ErrorsDblClick(); });
  } else if (Watched == Errors && E->type() == QEvent::KeyPress) {
    // Return on an error goes to it, as a double-click does, and the
    // editor takes the keys from there.
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      Guarded([this] { ErrorsDblClick(); });
      if (Errors->currentItem() && Errors->currentItem()->isSelected()) Scintilla->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, E);
}

// A right click outside the selection first puts the caret there, so that
// the menu acts on the clicked line.
void TJassForm::OpenContextMenu(QContextMenuEvent* E) {
  QPoint Global = E->globalPos();
  if (E->reason() == QContextMenuEvent::Mouse) {
    const QPoint P = Scintilla->viewport()->mapFromGlobal(Global);
    const long Position = Sci(Sc::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(P.x()), P.y());
    const long Start = Sci(Sc::SCI_GETSELECTIONSTART), End = Sci(Sc::SCI_GETSELECTIONEND);
    // The selection's end is exclusive. With 10 to 20 selected, a click at 10 to 19 keeps the
    // selection and a click at 20 moves the caret there. An empty selection fails the first test,
    // so the caret moves.
    if (!(Start < End && Start <= Position && Position < End)) Sci(Sc::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(Position));
  }
  // aboutToShow runs ActionUpdate from inside this call, so the caret has to be in its new place
  // before it.
  PopupMenu->exec(Global);
}

void TJassForm::FormDeactivate() { ToolTip->Hide(); }

void TJassForm::Button1Click() { close(); }

// Created on first use, so a window that does not check starts no thread.
TCheckThread& TJassForm::Checker() {
  if (!FChecker) FChecker = std::make_unique<TCheckThread>();
  return *FChecker;
}

// Frees Run on the check thread, after the jobs before it.
void TJassForm::Discard(TCheckRun* Run) {
  // Takes ownership of Run. Null is accepted because ReleaseRun also calls this when no check has
  // been installed yet.
  if (!Run) return;
  if (FChecker) FChecker->Start([Run] { delete Run; });
  else delete Run;
}

// Drops the pointers into the tree before giving the run to Discard, which may free it at once or
// later on another thread. Until the next Install, ErrorFromPosition and DocumentFromPosition
// answer null.
void TJassForm::ReleaseRun() {
  Errors->clear();  // the items point into the tree
  DocInfo = nullptr;
  DocScope = nullptr;
  Discard(FRun.release());
}

// A check of the editor's text as it is now.
std::unique_ptr<TCheckRun> TJassForm::NewRun() {
  auto Run = std::make_unique<TCheckRun>();
  const auto Length = static_cast<unsigned long>(Sci(Sc::SCI_GETLENGTH));
  Run->Text.assign(Length + 1, '\0');
  Scintilla->SendScintilla(Sc::SCI_GETTEXT, Length + 1, static_cast<void*>(Run->Text.data()));
  Run->Generation = FGeneration;
  FEdits.Seal();
  Run->Ticket = ++FTicket;
  Run->StandardFiles = FStandardFiles;
  Run->GivenStandard = FMapStandard;
  Run->FileName = FFileName;
  Run->VJass = IsVJassText(FFileName, std::string_view(Run->Text.data(), Length));
  return Run;
}

void TJassForm::Install(std::unique_ptr<TCheckRun> Run) {
  ReleaseRun();
  FRun = std::move(Run);
  DocInfo = FRun->Root;
  DocScope = FRun->Scope;
  FEdits.Forget(FRun->Generation);
  Lexer->SetVJass(FRun->VJass);
  if (FRun->Indexes()) Lexer->SetNames(*FRun->Index, FRun->OwnText);
}

void TJassForm::Button2Click() {
  Guarded([this] { ParseEditorText(); });
}

void TJassForm::ParseEditorText() {
  // A message box shown during a check runs the event loop: no check may
  // start inside another.
  if (FParsing) return;
  // Cleared by the destructor of Done, so a check that throws does not block later ones.
  FParsing = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } Done{FParsing};
  // The check about to start covers the changes the timer was waiting for.
  TypingTimer->stop();

  // Taking a new ticket also outdates a background check still under way, whose result
  // BackgroundDone will then drop.
  std::unique_ptr<TCheckRun> Run = NewRun();
  ReleaseRun();
  TCheckRun* Checked = Run.get();
  // This call has to return only when the check is over: the lambda holds a raw pointer to Run,
  // and the next statement installs its result.
  Checker().Run([Checked] { Checked->Check(); });
  Install(std::move(Run));
  ShowRun();
}

// Lists and marks the errors of the installed check, with its timings.
void TJassForm::ShowRun() {
  // A failure on the check thread travels as text in the run and becomes an exception here, for
  // the caller's Guarded to handle. The run is already installed by then and the list is empty.
  if (!FRun->Failure.empty()) throw std::runtime_error(FRun->Failure);
  Label1->setText(Latin1("Time: " + FRun->Time + " ms"));
  Label1->adjustSize();
  StoreTime();
  // Must come before the two calls below, since it clears the list. They then insert above the
  // errors, the standard files first and the NUL item after them.
  ApplyErrors(DocInfo, Errors);
  ListStandardFiles();
  ListUncheckedRest();
  ApplyErrors(DocInfo, Scintilla);
  Label2->setText(Latin1("GUI: " + GetTime() + " ms"));
  Label2->adjustSize();
  UpdateErrorCount();
}

void TJassForm::CheckInBackground() {
  if (OpenChildWindows > 0 || FParsing) {
    // The tree is borrowed or being replaced just now, so the request is put off by another typing
    // delay instead of being lost.
    TypingTimer->start();  // later
    return;
  }
  if (FBackground) {
    // One background check runs at a time. Requests that arrive meanwhile merge into this one
    // flag, so ten of them still lead to a single later check.
    FRecheck = true;
    return;
  }
  FBackground = true;
  // Ownership leaves the smart pointer here and travels through the job and FPending until
  // BackgroundDone takes it back.
  TCheckRun* Run = NewRun().release();
  Checker().Start(
      [this, Run] {
        Run->Check();
        // Written on the check thread and read in BackgroundDone, which follows the job.
        // FBackground keeps a second run from overwriting it before then.
        FPending = Run;
      },
      this, [this] { Guarded([this] { BackgroundDone(); }); });
}

// A background check came back: shown when it is of the text as it is, the
// last check started and nothing borrows the tree it replaces; dropped
// otherwise.
void TJassForm::BackgroundDone() {
  std::unique_ptr<TCheckRun> Run(FPending);
  FPending = nullptr;
  // The flags are reset before anything that can throw, so a failing ShowRun does not stop later
  // background checks.
  FBackground = false;
  const bool Again = FRecheck;
  FRecheck = false;
  if (!Run) return;
  if (Run->Ticket != FTicket || Run->Generation != FGeneration || OpenChildWindows > 0 || FParsing) {
    // A newer ticket alone asks for no repeat: if the generation is unchanged, the check that took
    // the ticket covers the same text. Changed text, an open child window or a remembered request
    // does ask for one.
    const bool Later = Again || Run->Generation != FGeneration || OpenChildWindows > 0;
    Discard(Run.release());
    // The text that changed meanwhile, or that waits for a child window to
    // close, is checked in its turn.
    if (CheckAsYouTypeAction->isChecked() && Later && !TypingTimer->isActive()) TypingTimer->start();
    return;
  }
  // A request remembered meanwhile needs no second run on this path, because the generation is
  // unchanged and this result is of the current text.
  Install(std::move(Run));
  ShowRun();
}

// One item at the top of the list per standard file that could not be read
// or has diagnostics of its own; such items carry no error. Without any
// standard file, where the text uses undeclared names, one item says that
// the names of common.j and Blizzard.j are missing. A double-click on one
// about a file not read opens the standard files' dialog.
void TJassForm::ListStandardFiles() {
  auto Add = [this, Row = 0](const QString& Text, bool Choose) mutable {
    auto* Item = new QListWidgetItem(Text);
    Item->setToolTip(Choose ? Text + QStringLiteral("\nDouble-click to choose the standard files.") : Text);
    if (Choose) Item->setData(StandardFilesRole, true);
    Errors->insertItem(Row++, Item);
  };
  if (FRun->Standard.empty() && HasUndeclared(DocInfo))
    Add(QStringLiteral("No standard files are chosen, so what common.j and Blizzard.j declare is undeclared here. "
                       "Choose them with Check > Standard files (Ctrl+Shift+O)."),
        true);
  for (const TStandardRun& Run : FRun->Standard) {
    if (!Run.Root) {
      Add(QStringLiteral("Cannot read standard file \"") + Shown(Run.Name) + QStringLiteral("\". ") +
              QString::fromLocal8Bit(Run.Reason),
          true);
    } else if (const size_t Count = Run.Root->CountErrors()) {
      Add(QStringLiteral("Standard file ") + QFileInfo(Run.Name).fileName() + QStringLiteral(" has ") +
              QString::number(Count) + (Count == 1 ? QStringLiteral(" error") : QStringLiteral(" errors")),
          false);
    }
  }
}

// A NUL inside the text ends the check there: an item after the standard
// files' says so, and a double-click on it selects the NUL.
void TJassForm::ListUncheckedRest() {
  if (!FRun->StoppedEarly()) return;
  // The run's text is a byte-for-byte copy of the editor's, so an offset into it is also an editor
  // position.
  const long Offset = long(FRun->End - FRun->Text.data());
  const long Line = Sci(Sc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Offset));
  // Columns are counted from 1 in bytes: offset 25 on a line that starts at 20 is column 6.
  const long Column = Offset - Sci(Sc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line)) + 1;
  const QString Text = QStringLiteral("[%1: %2] contains a NUL byte; the text after it was not checked")
                           .arg(Line + 1)
                           .arg(Column);
  auto* Item = new QListWidgetItem(Text);
  Item->setData(OffsetRole, QVariant::fromValue(qlonglong(Offset)));
  Item->setToolTip(Text);
  // Only the standard files' items carry no error so far and they are at the top, so the loop
  // stops right after them.
  int Row = 0;
  while (Row < Errors->count() && !ErrorOf(Errors->item(Row))) ++Row;
  Errors->insertItem(Row, Item);
}

void TJassForm::Button3Click() {
  Guarded([this] {
    if (MaybeSave()) LoadDemo();
  });
}

// Loads Demo.j from the current directory as the editor's whole text, then
// parses it; when the file cannot be read the editor keeps its text.
void TJassForm::LoadDemo() {
  const char* Name = "Demo.j";
  std::ifstream In(Name, std::ios::binary);
  if (!In) {
    // Saved at once, because the calls that follow may overwrite errno.
    const int Error = errno;
    std::error_code Ignored;
    // This overload reports through the error code instead of throwing, so trouble with the path
    // cannot hide the real reason.
    const std::filesystem::path Path = std::filesystem::absolute(Name, Ignored);
    throw std::runtime_error("Cannot open file \"" + Path.string() + "\". " + std::strerror(Error));
  }
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  if (In.bad()) throw std::runtime_error("Cannot read file \"Demo.j\".");
  LoadText(Bytes);
  // The demo has no file of its own here: with the name cleared, Save asks for one.
  FFileName.clear();
  ShowArchive(QString(), QString());
  Button2Click();
}

// The editor's file loading: the bytes unchanged, no undo history, saved
// state, caret at the start.
void TJassForm::LoadText(const std::string& Bytes) {
  // Valid UTF-8 with characters beyond ASCII is held as UTF-8, anything else
  // as Latin-1: the bytes stay as they are either way. New lines get the
  // line end the text uses most. A map's script left the editor read-only,
  // which would keep it from taking the new text.
  Sci(Sc::SCI_SETREADONLY, 0);
  Sci(Sc::SCI_CLEARALL);
  SetTextForm(Bytes);
  Scintilla->SendScintilla(Sc::SCI_ADDTEXT, Bytes.size(), Bytes.data());
  Sci(Sc::SCI_EMPTYUNDOBUFFER);
  Sci(Sc::SCI_SETSAVEPOINT);
  Sci(Sc::SCI_GOTOPOS, 0);
}

void TJassForm::SetTextForm(std::string_view Bytes) {
  Editor()->SetUtf8(IsUtf8WithNonAscii(Bytes));
  static const int EolModes[] = {Sc::SC_EOL_CRLF, Sc::SC_EOL_LF, Sc::SC_EOL_CR};
  Sci(Sc::SCI_SETEOLMODE, EolModes[MostUsedLineEnd(Bytes)]);
  UpdateTextForm();
}

bool TJassForm::OpenFile(const QString& Name) {
  std::string Bytes, Reason;
  TFileStamp Stamp;
  if (!ReadFileBytes(LocalPath(Name), Bytes, Reason, &Stamp)) {
    ShowErrorMessage(QStringLiteral("Cannot open file \"") + Shown(Name) + QStringLiteral("\". ") +
                     QString::fromLocal8Bit(Reason));
    return false;
  }
  // An archive is known by its bytes; a file named like one that is not
  // one is refused, never shown as a script.
  if (IsMapArchive(Bytes.data(), Bytes.size()) || HasMapExtension(LocalPath(Name)))
    return OpenArchive(Name, Bytes);
  LoadText(Bytes);
  FFileName = QFileInfo(Name).absoluteFilePath();
  FDiskStamp = FToldStamp = Stamp;
  FMapStandard.clear();
  ShowArchive(QString(), QString());
  QSettings().setValue(SettingFolder, QFileInfo(FFileName).path());
  AddRecentFile(FFileName);
  Button2Click();
  return true;
}

bool TJassForm::OpenArchive(const QString& Name, const std::string& Bytes) {
  TMapArchive Map;
  std::string Reason;
  if (!ReadMapArchive(Bytes.data(), Bytes.size(), {.Standard = true}, MaxTextSize, Map, Reason)) {
    ShowErrorMessage(QStringLiteral("Cannot open map \"") + Shown(Name) + QStringLiteral("\". ") +
                     QString::fromStdString(Reason));
    return false;
  }
  const QString Archive = QFileInfo(Name).absoluteFilePath();
  std::vector<TGivenText> Standard;
  QStringList Names;
  for (std::optional<TMapFile>* File : {&Map.Common, &Map.Blizzard}) {
    if (!*File) continue;
    Names << QString::fromStdString((*File)->Name);
    Standard.push_back({QFileInfo(Archive).fileName() + ':' + Names.back(), std::move((*File)->Text)});
  }
  LoadText(Map.Script.Text);
  FFileName.clear();
  FMapStandard.clear();
  ShowArchive(Archive, QString::fromStdString(Map.Script.Name));
  if (!Standard.empty() && AskUseMapStandard(this, QFileInfo(Archive).fileName(), Names))
    FMapStandard = std::move(Standard);
  QSettings().setValue(SettingFolder, QFileInfo(Archive).path());
  AddRecentFile(Archive);
  Button2Click();
  return true;
}

// A map's script is shown read-only: it is saved as a script of its own.
void TJassForm::ShowArchive(const QString& Archive, const QString& Entry) {
  // An empty Archive means ordinary text and makes the editor writable again. UpdateCaption reads
  // both names, so they are set before it is called.
  FArchiveName = Archive;
  FArchiveEntry = Entry;
  Sci(Sc::SCI_SETREADONLY, Archive.isEmpty() ? 0 : 1);
  UpdateCaption();
}

void TJassForm::OpenFileExecute() {
  if (!MaybeSave()) return;
  const QString Folder = FFileName.isEmpty() ? QSettings().value(SettingFolder).toString()
                                             : QFileInfo(FFileName).path();
  const QString Name = AskOpenFileName(this, Folder);
  if (!Name.isEmpty()) OpenFile(Name);
}

bool TJassForm::Save() { return FFileName.isEmpty() ? SaveAs() : SaveTo(FFileName); }

bool TJassForm::SaveAs() {
  QString Proposed = FFileName;
  if (!FArchiveName.isEmpty()) {
    const QFileInfo Archive(FArchiveName);
    // Only the last suffix is replaced, so "Duel.v2.w3x" proposes "Duel.v2.j" in the map's own
    // folder.
    Proposed = Archive.path() + '/' + Archive.completeBaseName() + QStringLiteral(".j");
  } else if (Proposed.isEmpty()) {
    const QString Folder = QSettings().value(SettingFolder).toString();
    Proposed = Folder.isEmpty() ? QStringLiteral("war3map.j") : Folder + QStringLiteral("/war3map.j");
  }
  const QString Name = AskSaveFileName(this, Proposed);
  // A cancelled dialog gives false, which reaches MaybeSave through Save and stops whatever was
  // about to discard the text.
  return !Name.isEmpty() && SaveTo(Name);
}

bool TJassForm::SaveTo(const QString& Name) {
  if (HasMapExtension(LocalPath(Name))) {
    ShowErrorMessage(QStringLiteral("Cannot save file \"") + Shown(Name) +
                     QStringLiteral("\". A script is saved as a script file, never into a map archive."));
    return false;
  }
  if (!MayWrite(Name)) return false;
  std::string Reason;
  if (!WriteFileSafely(LocalPath(Name), Editor()->Bytes(), Reason)) {
    ShowErrorMessage(QStringLiteral("Cannot save file \"") + Shown(Name) + QStringLiteral("\". ") +
                     QString::fromLocal8Bit(Reason));
    return false;
  }
  FFileName = QFileInfo(Name).absoluteFilePath();
  FDiskStamp = FToldStamp = StampOf(LocalPath(FFileName));
  QSettings().setValue(SettingFolder, QFileInfo(FFileName).path());
  AddRecentFile(FFileName);
  Sci(Sc::SCI_SETSAVEPOINT);
  ShowArchive(QString(), QString());
  return true;
}

bool TJassForm::MayWrite(const QString& Name) {
  const std::string Path = LocalPath(Name);
  const QString Short = QFileInfo(Name).fileName();
  if (QFileInfo(Name).absoluteFilePath() == FFileName && FDiskStamp.State == TFileStamp::Present) {
    const TFileStamp Now = StampOf(Path);
    if (Now.State == TFileStamp::Missing && !AskAboutFile(this, fqDeletedBeforeSave, Short)) return false;
    if (Now.State == TFileStamp::Present && Now != FDiskStamp && !AskAboutFile(this, fqChangedBeforeSave, Short))
      return false;
  }
  return !IsReadOnly(Path) || AskAboutFile(this, fqReadOnly, Short);
}

// Coming back to the window: a file another program changed is offered to
// be read again, one it deleted is said to be gone, once for each change.
void TJassForm::CheckDisk() {
  if (!FShowHandler || FFileName.isEmpty() || FAskingAboutDisk || FDiskStamp.State != TFileStamp::Present) return;
  const TFileStamp Now = StampOf(LocalPath(FFileName));
  if (Now.State == TFileStamp::Unknown || Now == FDiskStamp || Now == FToldStamp) return;
  FToldStamp = Now;
  FAskingAboutDisk = true;
  struct TAsked {
    bool& Flag;
    ~TAsked() { Flag = false; }
  } Asked{FAskingAboutDisk};
  const QString Short = QFileInfo(FFileName).fileName();
  if (Now.State == TFileStamp::Missing) {
    AskAboutFile(this, fqDeletedOnDisk, Short);
    return;
  }
  if (AskAboutFile(this, Sci(Sc::SCI_GETMODIFY) ? fqChangedOnDiskUnsaved : fqChangedOnDisk, Short))
    OpenFile(FFileName);
}

// Answers whether the current text may be given up. Callers must stop on false, which covers
// Cancel as well as a save that failed or was itself cancelled.
bool TJassForm::MaybeSave() {
  if (!Sci(Sc::SCI_GETMODIFY)) return true;
  const QString Name = FFileName.isEmpty() ? QStringLiteral("The text") : QFileInfo(FFileName).fileName();
  switch (AskSaveChanges(this, Name)) {
    case QMessageBox::Save: return Save();
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

// "NAME - Torvane" while a file is open, with an asterisk after NAME when
// the text has unsaved changes; "Torvane" otherwise.
void TJassForm::UpdateCaption() {
  // A child window keeps the title NewChildWindow gives it.
  if (!FShowHandler) return;
  if (!FArchiveName.isEmpty()) {
    setWindowTitle(QFileInfo(FArchiveName).fileName() + ':' + FArchiveEntry + QStringLiteral(" (read-only) - Torvane"));
    return;
  }
  if (FFileName.isEmpty()) {
    setWindowTitle(QStringLiteral("Torvane"));
    return;
  }
  setWindowTitle(QFileInfo(FFileName).fileName() + (Sci(Sc::SCI_GETMODIFY) ? QStringLiteral("*") : QString()) +
                 QStringLiteral(" - Torvane"));
}

// A local file dragged onto the editor is accepted, and opened when dropped.
bool TJassForm::DropFile(QEvent* E) {
  // False leaves the event to the editor, so dragging text within it still works.
  if (!FShowHandler) return false;
  auto* Drop = static_cast<QDropEvent*>(E);
  const QMimeData* Data = Drop->mimeData();
  // Only the first URL counts; further files in the same drop are ignored.
  if (!Data || !Data->hasUrls() || Data->urls().isEmpty() || !Data->urls().front().isLocalFile()) return false;
  Drop->acceptProposedAction();
  if (E->type() == QEvent::Drop) {
    // Copied into the timer's lambda by value, because the event and its data are gone by the time
    // it runs.
    const QString Name = Data->urls().front().toLocalFile();
    // Not inside the drop: the question about unsaved changes is a modal window.
    QTimer::singleShot(0, this, [this, Name] {
      Guarded([&] {
        if (MaybeSave()) OpenFile(Name);
      });
    });
  }
  return true;
}

// Remember is false for files named on the command line, which then hold for this window without
// changing the stored setting.
void TJassForm::SetStandardFiles(const QStringList& Files, bool Remember) {
  FStandardFiles = Files;
  if (Remember) QSettings().setValue(SettingStandardFiles, Files);
}

void TJassForm::StandardFilesExecute() {
  QStringList Files = FStandardFiles;
  if (!EditStandardFiles(this, Files)) return;
  SetStandardFiles(Files, true);
  if (DocInfo) Button2Click();  // the list shows the text in its new scope
}

void TJassForm::SetCheckAsYouType(bool On) {
  QSettings().setValue(SettingCheckAsYouType, On);
  if (!On) TypingTimer->stop();
  else if (FShowHandler) TypingTimer->start();  // the list may already be stale
}

// A child-document window shows a borrowed document: nothing to open, save
// or check.
void TJassForm::BecomeChildWindow() {
  // This flag alone turns off the save question, file drops, caption updates and checks as you
  // type, so it is cleared before the window gets its text.
  FShowHandler = false;
  for (QAction* A : {OpenAction, SaveAction, SaveAsAction, StandardFilesAction, CheckAsYouTypeAction, ParseAction,
                     ParseDemoAction, GoToDeclarationAction, CompleteAction}) {
    A->setEnabled(false);
    A->setVisible(false);
    // Removed from the window as well as disabled, so the shortcuts no longer belong to it.
    removeAction(A);
  }
  RecentMenu->menuAction()->setVisible(false);
  CheckMenu->menuAction()->setVisible(false);
  // Nothing saves a child's text: a character it cannot hold is refused.
  Editor()->CannotHold = [this](const QString& Text) {
    StatusBar->showMessage(QStringLiteral("\"") + Text + QStringLiteral("\" was not inserted: Latin-1 cannot hold it"));
    return false;
  };
  // Clearing deletes only the actions the menu owns, such as separators. Action belongs to the
  // form, so it survives and can be added again.
  PopupMenu->clear();
  PopupMenu->addAction(Action);
  TypingTimer->stop();
}

void TJassForm::ErrorsDblClick() {
  const QListWidgetItem* Item = Errors->currentItem();
  // An item can be current without being selected, so both are tested before jumping.
  if (!Item || !Item->isSelected()) return;
  GoToItem(Item);
}

// Selects the text of the item's error, or the NUL of the item about one.
void TJassForm::GoToItem(const QListWidgetItem* Item) {
  const TErrorInfo* E = ErrorOf(Item);
  if (!E && Item->data(StandardFilesRole).toBool()) {
    // Not inside the list's own event: the dialog's check refills the list.
    QTimer::singleShot(0, this, [this] { Guarded([this] { StandardFilesExecute(); }); });
    return;
  }
  if (!E) {
    const QVariant Offset = Item->data(OffsetRole);
    if (!Offset.isValid()) return;
    Reveal(long(Offset.toLongLong()), long(Offset.toLongLong() + 1));
    return;
  }
  Sci(Sc::SCI_GOTOLINE, E->Line);
  const uint32_t Start = uint32_t(Sci(Sc::SCI_GETCURRENTPOS)) + uint32_t(E->Column() - 1);
  Reveal(Start, long(Start + E->Length));
}

void TJassForm::ScintillaMouseEnter() { Over = true; }

void TJassForm::ScintillaMouseLeave() {
  ToolTip->Hide();
  Over = false;
}

// Remembers the position for HintTimerTimer. A visible tip stays while the mouse is within its
// rectangle; outside it the tip is hidden. A running timer is not restarted, so steady movement
// does not put off the next tick.
void TJassForm::ScintillaMouseMove(int32_t AX, int32_t AY) {
  X = AX;
  Y = AY;
  if (!ToolTip->Activated() || ToolTip->Outside(X, Y)) {
    ToolTip->Hide();
    if (!HintTimer->isActive()) HintTimer->start();
  }
}

void TJassForm::ScintillaExit() { ToolTip->Hide(); }
void TJassForm::ScintillaCharAdded() { ToolTip->Hide(); }
void TJassForm::ScintillaVScroll() { ToolTip->Hide(); }

// Whether the mouse pointer is over the editor's text area now.
bool TJassForm::MouseOverEditor() const {
  const QWidget* View = Scintilla->viewport();
  return View->isVisible() && View->rect().contains(View->mapFromGlobal(QCursor::pos()));
}

// Each tick looks for an error and a name under the last mouse position and shows one tip for what
// it finds. S and T hold the byte range the tip belongs to, from which its rectangle is worked
// out.
void TJassForm::HintTimerTimer() {
  // Enter and leave events can go astray (a modal window in between keeps
  // the leave from the editor): where the mouse really is decides.
  if (!MouseOverEditor()) {
    ToolTip->Hide();
    return;
  }
  // An open popup menu has the input: no hint over it.
  if (!Over || !isActiveWindow() || QApplication::activePopupWidget()) return;
  const long P = Sci(Sc::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(X), Y);
  // No character is close to the pointer, for example when it is past the end of a line.
  if (P == -1) return;
  // The name's declaration over the error's message, as one tip over the
  // name, or else over the error.
  QString Text;
  uint32_t S = 0, T = 0;
  const TErrorInfo* E = ErrorFromPosition(uint32_t(P));
  if (E && E->Length) {
    S = OffsetFrom(DocInfo->Input, E->Start);
    T = S + E->Length;
    Text = OneLine(E->ToString());
  }
  long NameStart = 0, NameStop = 0;
  // P is the caret position nearest the mouse: over a name's last letter,
  // it can be the name's end.
  const bool OnWord = Sci(Sc::SCI_WORDENDPOSITION, static_cast<unsigned long>(P), 1) > P ||
                      Sci(Sc::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(P), 1) < P;
  const QString Name = OnWord ? NameHover(P, NameStart, NameStop) : QString();
  if (!Name.isEmpty()) {
    Text = Text.isEmpty() ? Name : Name + QStringLiteral("\n\n") + Text;
    // The name's range replaces the error's, so the tip stays for as long as the mouse is over the
    // name.
    S = uint32_t(NameStart);
    T = uint32_t(NameStop);
  }
  if (Text.isEmpty()) return;
  TRect Rect;
  // The rectangle spans the text plus 2 pixels and is stretched to contain the mouse; otherwise
  // the next move would count as outside and hide the tip. Text from 100 to 140 with the mouse at
  // 120 gives 98 to 142, and with the mouse at 97 the left edge becomes 97.
  Rect.Left = std::min(int32_t(Sci(Sc::SCI_POINTXFROMPOSITION, 0, S)) - 2, X);
  Rect.Right = std::max(int32_t(Sci(Sc::SCI_POINTXFROMPOSITION, 0, T)) + 2, X);
  Rect.Top = std::min(int32_t(Sci(Sc::SCI_POINTYFROMPOSITION, 0, S)) - 2, Y);
  const long Line = Sci(Sc::SCI_LINEFROMPOSITION, S);
  Rect.Bottom = std::max(Rect.Top + int32_t(Sci(Sc::SCI_TEXTHEIGHT, Line + 1)) + 2, Y);
  // An error alone is shown with its own message; only the combined text uses the one-line form
  // made above.
  if (Name.isEmpty()) ToolTip->Show(Rect.Left, Rect.Bottom + 5, &Rect, E->ToString());
  else ToolTip->ShowLines(Rect.Left, Rect.Bottom + 5, &Rect, Text);
}

void TJassForm::ActionUpdate() {
  const long Start = Sci(Sc::SCI_GETSELECTIONSTART);
  const long End = Sci(Sc::SCI_GETSELECTIONEND);
  // Offered only for a bare caret that stands in a child document of the current tree.
  Action->setEnabled(Start == End && DocumentFromPosition(uint32_t(Start)) != nullptr);
}

void TJassForm::ActionExecute() {
  ToolTip->Hide();
  ShowDocument(DocumentFromPosition(uint32_t(Sci(Sc::SCI_GETSELECTIONSTART))));
}

void OpenCommandLine(TJassForm& Form, const QStringList& Arguments) {
  if (Arguments.isEmpty()) return;
  // All arguments but the last are standard files: of three, the first two are and the third is
  // opened. They are set first because OpenFile checks the text at once.
  if (Arguments.size() > 1) Form.SetStandardFiles(Arguments.mid(0, Arguments.size() - 1), false);
  Form.OpenFile(Arguments.last());
}

TErrorInfo* TJassForm::ErrorFromPosition(uint32_t P) const {
  if (!DocInfo) return nullptr;
  for (TErrorInfo* E = DocInfo->Errors; E; E = E->Next) {
    const uint32_t S = OffsetFrom(DocInfo->Input, E->Start);
    // The range excludes its end: an error at 10 with length 3 matches 10, 11 and 12, and one of
    // length 0 matches nothing. Where errors overlap, the first in the list wins.
    if (S <= P && P < S + E->Length) return E;
  }
  return nullptr;
}

// Looks at direct children only and returns the first match. Unlike the range of an error, this
// one includes its end, so a caret right behind the document still counts.
TDocumentInfo* TJassForm::DocumentFromPosition(uint32_t P) const {
  if (!DocInfo) return nullptr;
  for (TDocumentInfo* C = DocInfo->Children; C; C = C->Next)
    if (OffsetOf(C->Start, DocInfo->Input) <= P && P <= OffsetOf(C->Stop, DocInfo->Input)) return C;
  return nullptr;
}

void ApplyErrors(TDocumentInfo* Document, QListWidget* List) {
  List->setUpdatesEnabled(false);
  List->clear();
  for (TErrorInfo* E = Document->Errors; E; E = E->Next) {
    try {
      const uint32_t L = E->Line + 1;
      const uint32_t C = uint32_t(E->Column());
      const bool Warning = E->Severity == svWarning;
      auto* Item = new QListWidgetItem(OneLine((Warning ? "Warning [" : "Error [") + std::to_string(L) + ": " +
                                               std::to_string(C) + "] " + E->ToString()));
      if (Warning) Item->setForeground(QColor(0xE0, 0x90, 0x00));
      Item->setToolTip(Item->text());  // whole, where the list cuts it short
      Item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(E)));
      List->addItem(Item);
    } catch (const std::exception& X) {
      ShowErrorMessage(QString::fromLocal8Bit(X.what()));
    }
  }
  List->setUpdatesEnabled(true);
}

void ApplyErrors(TDocumentInfo* Document, QsciScintilla* Editor) {
  // Errors squiggle in red, warnings in amber.
  for (const auto& [Indicator, Colour] : {std::pair{ErrorIndicator, Red}, std::pair{WarningIndicator, Amber}}) {
    Editor->SendScintilla(Sc::SCI_INDICSETSTYLE, Indicator, Sc::INDIC_SQUIGGLE);
    Editor->SendScintilla(Sc::SCI_INDICSETFORE, Indicator, Colour);
    Editor->SendScintilla(Sc::SCI_SETINDICATORCURRENT, Indicator);
    Editor->SendScintilla(Sc::SCI_INDICATORCLEARRANGE, 0, Editor->SendScintilla(Sc::SCI_GETLENGTH));
  }
  for (TErrorInfo* E = Document->Errors; E; E = E->Next) {
    try {
      Editor->SendScintilla(Sc::SCI_SETINDICATORCURRENT, E->Severity == svWarning ? WarningIndicator : ErrorIndicator);
      Editor->SendScintilla(Sc::SCI_INDICATORFILLRANGE, OffsetOf(E->Start, Document->Input), long(E->Length));
    } catch (const std::exception& X) {
      ShowErrorMessage(QString::fromLocal8Bit(X.what()));
    }
  }
}

void ShowDocument(TDocumentInfo* Info) {
  std::unique_ptr<TJassForm> Form = NewChildWindow(Info, QStringLiteral("Showing ") + OneLine(Info->Name));
  RunChildModal(*Form);
}

std::unique_ptr<TJassForm> NewChildWindow(TDocumentInfo* Info, const QString& Title) {
  std::unique_ptr<TJassForm> Form(new TJassForm(nullptr));
  Form->BecomeChildWindow();
  Form->setWindowTitle(Title);
  Form->SetTextForm(Info->Input);
  Form->Scintilla->SendScintilla(Sc::SCI_SETTEXT, 0UL, Info->Input);
  Form->Scintilla->SendScintilla(Sc::SCI_EMPTYUNDOBUFFER);
  Form->Button2->hide();
  Form->Button3->hide();
  Form->Label1->hide();
  Form->Label2->hide();
  Form->DocInfo = Info;
  ApplyErrors(Info, Form->Errors);
  ApplyErrors(Info, Form->Scintilla);
  return Form;
}

void RunChildModal(TJassForm& Form) {
  // A count, not a flag, because a child window can open another one: two nested windows make it
  // 2, and background checks wait until it is back to 0.
  ++OpenChildWindows;
  struct TClosed {
    // Done in a destructor so that the count also goes down if RunModal throws; otherwise
    // background checks would stay blocked.
    ~TClosed() { --OpenChildWindows; }
  } Closed;
  RunModal(Form);
}

}  // namespace torvane
