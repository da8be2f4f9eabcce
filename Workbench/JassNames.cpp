// The workbench window's names: hover, go to declaration, completion and
// the colours of names, from the index of the last check.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>

#include "CheckRun.h"
#include "CompletionList.h"
#include "Editor.h"
#include "JassLexer.h"
#include "JassTest.h"
#include "Names.h"
#include "ToolTip.h"

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

constexpr int MessageTime = 5000;  // ms a status-bar message stays

bool IsWordChar(int C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

}  // namespace

void TJassForm::ConnectNames() {
  CompletionList = new TCompletionList(Scintilla);
  connect(GoToDeclarationAction, &QAction::triggered, this,
          [this] { Guarded([this] { GoToDeclaration(Sci(Sc::SCI_GETCURRENTPOS)); }); });
  connect(CompleteAction, &QAction::triggered, this, [this] { Guarded([this] { Complete(); }); });
  // The edits since the check, to carry its offsets over. Scintilla sends
  // the change signal, which counted the change's generation, right before
  // the notice of the same change.
  connect(Scintilla, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int Position, int Type, const char*, int Length, int, int, int, int, int, int) {
            if (Type & Sc::SC_MOD_BEFOREINSERT) FEdits.Insert(FGeneration, size_t(Position), size_t(Length));
            else if (Type & Sc::SC_MOD_BEFOREDELETE) FEdits.Remove(FGeneration, size_t(Position), size_t(Length));
          });
  // Typing a name narrows the list; anything else closes it.
  connect(Scintilla, &QsciScintillaBase::SCN_CHARADDED, this, [this](int C) {
    if (!CompletionList->isVisible()) return;
    if (IsWordChar(C)) Guarded([this] { Complete(); });
    else CompletionList->hide();
  });
}

const TCheckRun* TJassForm::NamesRun() const {
  if (FBorrowedRun) return FBorrowedRun;
  return FShowHandler && FRun && FRun->Indexes() ? FRun.get() : nullptr;
}

std::optional<uint32_t> TJassForm::IndexedOffset(long P) {
  if (!Names()) return std::nullopt;
  if (!NamesRun()) {
    StatusBar->showMessage(QStringLiteral("No check has run yet: Parse (F5) checks the text"), MessageTime);
    return std::nullopt;
  }
  if (FBorrowedRun) return uint32_t(P);
  const std::optional<size_t> Checked = FEdits.ToChecked(size_t(P));
  if (!Checked) {
    StatusBar->showMessage(QStringLiteral("Not checked yet: the text here changed after the last check"), MessageTime);
    return std::nullopt;
  }
  return uint32_t(*Checked);
}

QString TJassForm::NameHover(long P, long& Start, long& Stop) {
  const std::optional<uint32_t> At = IndexedOffset(P);
  if (!At) return QString();
  const TCheckRun& Run = *NamesRun();
  const uint32_t Text = FBorrowedRun ? FShownText : Run.OwnText;
  const std::optional<TIndexedName> Name = Run.Index->NameAt(Text, *At);
  if (!Name || Name->Target == NoDeclaration) return QString();
  // The name's bytes as they are now.
  const std::optional<TSpan> Span = FBorrowedRun ? Name->Span : FEdits.ToCurrent(Name->Span);
  if (!Span) return QString();
  Start = long(Span->Start);
  Stop = long(Span->Stop);
  return DescribeDeclaration(Run, Name->Target, FFileName.isEmpty() ? QString() : QFileInfo(FFileName).fileName());
}

void TJassForm::GoToDeclaration(long P) {
  CompletionList->hide();
  const std::optional<uint32_t> At = IndexedOffset(P);
  if (!At) return;
  const TCheckRun& Run = *NamesRun();
  const std::optional<TIndexedName> Name = Run.Index->NameAt(FBorrowedRun ? FShownText : Run.OwnText, *At);
  if (!Name || Name->Target == NoDeclaration) {
    StatusBar->showMessage(QStringLiteral("No declared name at the caret"), MessageTime);
    return;
  }
  SelectDeclaration(Run, Name->Target);
}

void TJassForm::SelectDeclaration(const TCheckRun& Run, uint32_t Id) {
  const TIndexedDeclaration& D = Run.Index->Declaration(Id);
  const uint32_t Shown = FBorrowedRun ? FShownText : Run.OwnText;
  if (D.Text != Shown) {
    ToolTip->Hide();
    ShowStandardFile(Run, D.Text, D.NameSpan);
    return;
  }
  const std::optional<TSpan> Span = FBorrowedRun ? D.NameSpan : FEdits.ToCurrent(D.NameSpan);
  if (!Span) {
    StatusBar->showMessage(QStringLiteral("The declaration of ") + QString::fromLatin1(D.Name.c_str()) +
                               QStringLiteral(" changed after the last check"),
                           MessageTime);
    return;
  }
  Reveal(Span->Start, Span->Stop);
}

void TJassForm::Complete() {
  if (!Names() || FBorrowedRun) return;  // a read-only window takes no text
  if (!NamesRun()) {
    IndexedOffset(0);  // says why
    CompletionList->hide();
    return;
  }
  // Text typed since the check stands where it went in: the names the
  // checker would find there are those it found at that place.
  const long Caret = Sci(Sc::SCI_GETCURRENTPOS);
  const uint32_t At = uint32_t(FEdits.NearestChecked(size_t(Caret)));
  // The text before the caret, read where it lies (the gap in Scintilla's
  // buffer is usually at the caret, so it stays there).
  const auto* Before = reinterpret_cast<const char*>(
      Sci(Sc::SCI_GETRANGEPOINTER, 0UL, Caret));
  const std::string_view Text(Before, size_t(Caret));
  long WordStart = Caret;
  while (WordStart > 0 && IsWordChar(static_cast<unsigned char>(Text[size_t(WordStart - 1)]))) --WordStart;
  CompletionList->Offer(CompletionsAt(*NamesRun(), Text, At), WordStart);
  if (CompletionList->isHidden()) StatusBar->showMessage(QStringLiteral("No completions here"), MessageTime);
}

bool TJassForm::CtrlClick(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton || E->modifiers() != Qt::ControlModifier || !Names()) return false;
  const QPoint P = E->position().toPoint();
  const long Position = Sci(Sc::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(P.x()), P.y());
  if (Position < 0) return false;
  Guarded([&] { GoToDeclaration(Position); });
  return true;
}

void ShowStandardFile(const TCheckRun& Run, uint32_t Text, TSpan Name) {
  const TStandardRun* File = Run.Indexed.at(Text);
  std::unique_ptr<TJassForm> Form =
      NewChildWindow(File->Root, QFileInfo(File->Name).fileName() + QStringLiteral(" (read-only)"));
  Form->FBorrowedRun = &Run;
  Form->FShownText = Text;
  Form->addAction(Form->GoToDeclarationAction);
  Form->GoToDeclarationAction->setEnabled(true);
  Form->GoToDeclarationAction->setVisible(true);
  Form->Lexer->SetNames(*Run.Index, Run.OwnText);
  Form->Scintilla->setReadOnly(true);
  Form->Reveal(Name.Start, Name.Stop);
  RunChildModal(*Form);
}

}  // namespace torvane
