// The workbench window's menu bar, status bar, recent files and navigation.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "Editor.h"
#include "Encoding.h"
#include "FindBar.h"
#include "JassTest.h"
#include "Scanner.h"

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

const char SettingRecentFiles[] = "RecentFiles";
constexpr int RecentFileCount = 10;

// A menu item for the editor's own key, shown beside it.
QAction* Shown(QMenu* Menu, const QString& Text, const char* Key, const std::function<void()>& Run) {
  QAction* A = Menu->addAction(Text + QStringLiteral("\t") + QLatin1String(Key));
  QObject::connect(A, &QAction::triggered, Menu, Run);
  return A;
}

}  // namespace

void TJassForm::SetupMenus() {
  const auto Command = [this](const QString& Text, QKeySequence Key) {
    auto* A = new QAction(Text, this);
    A->setShortcut(Key);
    addAction(A);  // the keys work wherever the focus is in the window
    return A;
  };
  ParseDemoAction = Command(QStringLiteral("Parse &Demo"), QKeySequence());
  CloseAction = Command(QStringLiteral("&Close"), QKeySequence());
  FindAction = Command(QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F));
  FindNextAction = Command(QStringLiteral("Find &next"), QKeySequence(Qt::Key_F3));
  FindPreviousAction = Command(QStringLiteral("Find &previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
  ReplaceAction = Command(QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H));
  GoToLineAction = Command(QStringLiteral("&Go to line..."), QKeySequence(Qt::CTRL | Qt::Key_G));
  NextErrorAction = Command(QStringLiteral("Next &error"), QKeySequence(Qt::Key_F8));
  PreviousErrorAction = Command(QStringLiteral("Previous e&rror"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
  GoToDeclarationAction = Command(QStringLiteral("Go to &declaration"), QKeySequence(Qt::Key_F12));
  CompleteAction = Command(QStringLiteral("Co&mplete"), QKeySequence(Qt::CTRL | Qt::Key_Space));

  QMenu* File = MenuBar->addMenu(QStringLiteral("&File"));
  File->addAction(OpenAction);
  RecentMenu = File->addMenu(QStringLiteral("&Recent files"));
  File->addAction(SaveAction);
  File->addAction(SaveAsAction);
  File->addSeparator();
  File->addAction(CloseAction);

  QMenu* Edit = MenuBar->addMenu(QStringLiteral("&Edit"));
  Shown(Edit, QStringLiteral("&Undo"), "Ctrl+Z", [this] { Scintilla->undo(); });
  Shown(Edit, QStringLiteral("&Redo"), "Ctrl+Y", [this] { Scintilla->redo(); });
  Edit->addSeparator();
  Shown(Edit, QStringLiteral("Cu&t"), "Ctrl+X", [this] { Scintilla->cut(); });
  Shown(Edit, QStringLiteral("&Copy"), "Ctrl+C", [this] { Scintilla->copy(); });
  Shown(Edit, QStringLiteral("&Paste"), "Ctrl+V", [this] { Scintilla->paste(); });
  Edit->addSeparator();
  Shown(Edit, QStringLiteral("Select &all"), "Ctrl+A", [this] { Scintilla->selectAll(); });
  Edit->addSeparator();
  Edit->addAction(CompleteAction);

  QMenu* Search = MenuBar->addMenu(QStringLiteral("&Search"));
  for (QAction* A : {FindAction, FindNextAction, FindPreviousAction, ReplaceAction}) Search->addAction(A);
  Search->addSeparator();
  Search->addAction(GoToLineAction);
  Search->addSeparator();
  Search->addAction(NextErrorAction);
  Search->addAction(PreviousErrorAction);
  Search->addSeparator();
  Search->addAction(GoToDeclarationAction);

  CheckMenu = MenuBar->addMenu(QStringLiteral("Chec&k"));
  QMenu* Check = CheckMenu;
  Check->addAction(ParseAction);
  Check->addAction(ParseDemoAction);
  Check->addSeparator();
  Check->addAction(StandardFilesAction);
  Check->addAction(CheckAsYouTypeAction);

  connect(RecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  connect(ParseDemoAction, &QAction::triggered, this, [this] { Button3Click(); });
  connect(CloseAction, &QAction::triggered, this, [this] { Button1Click(); });
  connect(FindAction, &QAction::triggered, this, [this] { FindBar->Open(false); });
  connect(ReplaceAction, &QAction::triggered, this, [this] { FindBar->Open(true); });
  for (const bool Forward : {true, false}) {
    connect(Forward ? FindNextAction : FindPreviousAction, &QAction::triggered, this, [this, Forward] {
      if (FindBar->FindText->text().isEmpty()) FindBar->Open(false);
      else FindBar->Find(Forward);
    });
    connect(Forward ? NextErrorAction : PreviousErrorAction, &QAction::triggered, this,
            [this, Forward] { NextError(Forward); });
  }
  connect(GoToLineAction, &QAction::triggered, this, [this] {
    const long Current = Sci(Sc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Sci(Sc::SCI_GETCURRENTPOS))) + 1;
    if (const int Line = AskLineNumber(this, int(Current), int(Sci(Sc::SCI_GETLINECOUNT)))) GoToLine(Line);
  });
}

// The caret's line and column, counted from 1 as the checker counts them:
// the column in bytes.
void TJassForm::UpdatePosition() {
  const long Caret = Sci(Sc::SCI_GETCURRENTPOS);
  const long Line = Sci(Sc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Caret));
  const long Column = Caret - Sci(Sc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line)) + 1;
  PositionLabel->setText(QStringLiteral("%1:%2").arg(Line + 1).arg(Column));
}

void TJassForm::UpdateTextForm() {
  EncodingLabel->setText(Editor()->Utf8() ? QStringLiteral("UTF-8") : QStringLiteral("Latin-1"));
  static const TLineEnd Ends[] = {leCrLf, leCr, leLf};  // by Scintilla's SC_EOL_ value
  LineEndLabel->setText(QLatin1String(LineEndName(Ends[Sci(Sc::SCI_GETEOLMODE) % 3])));
}

void TJassForm::UpdateErrorCount() {
  size_t Errors = 0, Warnings = 0;
  for (const TErrorInfo* E = DocInfo ? DocInfo->Errors : nullptr; E; E = E->Next)
    ++(E->Severity == svWarning ? Warnings : Errors);
  QString Text = Errors == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(Errors);
  if (Warnings) Text += Warnings == 1 ? QStringLiteral(", 1 warning") : QStringLiteral(", %1 warnings").arg(Warnings);
  ErrorCountLabel->setText(Text);
}

QStringList TJassForm::RecentFiles() const { return QSettings().value(SettingRecentFiles).toStringList(); }

void TJassForm::AddRecentFile(const QString& Name) {
  QStringList Files = RecentFiles();
  Files.removeAll(Name);
  Files.prepend(Name);
  while (Files.size() > RecentFileCount) Files.removeLast();
  QSettings().setValue(SettingRecentFiles, Files);
}

void TJassForm::FillRecentMenu() {
  RecentMenu->clear();
  const QStringList Files = RecentFiles();
  for (int I = 0; I < Files.size(); ++I) {
    const QString Name = Files[I];
    QAction* A = RecentMenu->addAction(QStringLiteral("&%1 %2").arg(I + 1).arg(QFileInfo(Name).fileName()));
    A->setToolTip(Name);
    A->setStatusTip(Name);
    connect(A, &QAction::triggered, this, [this, Name] {
      Guarded([&] {
        if (MaybeSave()) OpenFile(Name);
      });
    });
  }
  if (Files.isEmpty()) RecentMenu->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

// Asked before a character that a Latin-1 text cannot hold comes in.
bool TJassForm::ConvertForCharacters(const QString& Text) {
  QString Missing;
  for (const QChar C : Text)
    if (C.unicode() > 0xFF) Missing += C;
  if (!AskConvertToUtf8(this, Missing)) {
    StatusBar->showMessage(QStringLiteral("\"") + Missing +
                           QStringLiteral("\" was not inserted: Latin-1 cannot hold it"));
    return false;
  }
  Editor()->ConvertToUtf8();
  UpdateTextForm();
  // The offsets of the last check no longer fit the text.
  if (DocInfo) Button2Click();
  return true;
}

void TJassForm::GoToLine(int Line) {
  const long Last = Sci(Sc::SCI_GETLINECOUNT);
  const long Start = Sci(Sc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(std::clamp<long>(Line, 1, Last) - 1));
  Reveal(Start, Start);
  Scintilla->setFocus();
}

void TJassForm::Reveal(long Start, long Stop) {
  Sci(Sc::SCI_SETSEL, static_cast<unsigned long>(Start), Stop);
  FReveal.reset();
  if (!Scintilla->isVisible()) {
    FReveal = {Start, Stop};
    return;
  }
  const long Line = Sci(Sc::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(Sci(Sc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Start))));
  const long First = Sci(Sc::SCI_GETFIRSTVISIBLELINE);
  const long Rows = std::max(1L, Sci(Sc::SCI_LINESONSCREEN));
  const long Edge = Rows / 5;
  if (Line < First + Edge || Line >= First + Rows - Edge)
    Sci(Sc::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, Line - Rows / 2)));
  // From the first column where the range fits there, else as little
  // sideways as shows its start and as much of it as fits.
  Sci(Sc::SCI_SETXOFFSET, 0);
  Sci(Sc::SCI_SCROLLRANGE, static_cast<unsigned long>(Stop), Start);
}

void TJassForm::NextError(bool Forward) {
  if (!DocInfo) return;
  const long Caret = Sci(Sc::SCI_GETSELECTIONSTART);
  int Best = -1, Wrap = -1;
  long BestAt = 0, WrapAt = 0;
  for (int Row = 0; Row < Errors->count(); ++Row) {
    const auto* E = reinterpret_cast<TErrorInfo*>(Errors->item(Row)->data(Qt::UserRole).value<quintptr>());
    if (!E) continue;
    const long At = long(Distance(DocInfo->Input, E->Start));
    const bool Beyond = Forward ? At > Caret : At < Caret;
    if (Beyond && (Best < 0 || (Forward ? At < BestAt : At > BestAt))) Best = Row, BestAt = At;
    if (Wrap < 0 || (Forward ? At < WrapAt : At > WrapAt)) Wrap = Row, WrapAt = At;
  }
  const int Row = Best >= 0 ? Best : Wrap;
  if (Row < 0) return;
  Errors->setCurrentRow(Row);
  GoToItem(Errors->item(Row));
}

}  // namespace torvane
