#include "FindBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Editor.h"

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

// Scintilla's SC_STATUS_WARN_REGEX, which QScintilla's header lacks.
constexpr long RegexWarning = 1001;

}  // namespace

TFindBar::TFindBar(TEditor* Editor, QWidget* Parent) : QWidget(Parent), FEditor(Editor) {
  FindText = new QLineEdit(this);
  ReplaceText = new QLineEdit(this);
  MatchCase = new QCheckBox(QStringLiteral("&Match case"), this);
  WholeWord = new QCheckBox(QStringLiteral("&Whole word"), this);
  RegularExpression = new QCheckBox(QStringLiteral("Re&gular expression"), this);
  NextButton = new QPushButton(QStringLiteral("&Next"), this);
  PreviousButton = new QPushButton(QStringLiteral("&Previous"), this);
  ReplaceButton = new QPushButton(QStringLiteral("&Replace"), this);
  ReplaceAllButton = new QPushButton(QStringLiteral("Replace &all"), this);
  Result = new QLabel(this);
  for (QPushButton* Button : {NextButton, PreviousButton, ReplaceButton, ReplaceAllButton}) Button->setAutoDefault(false);

  auto* Grid = new QGridLayout(this);
  Grid->setContentsMargins(0, 2, 0, 2);
  Grid->addWidget(new QLabel(QStringLiteral("Find:"), this), 0, 0);
  Grid->addWidget(FindText, 0, 1);
  Grid->addWidget(NextButton, 0, 2);
  Grid->addWidget(PreviousButton, 0, 3);
  Grid->addWidget(MatchCase, 0, 4);
  Grid->addWidget(WholeWord, 0, 5);
  Grid->addWidget(RegularExpression, 0, 6);
  FReplaceRow = new QWidget(this);
  auto* Row = new QHBoxLayout(FReplaceRow);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->addWidget(ReplaceText, 1);
  Row->addWidget(ReplaceButton);
  Row->addWidget(ReplaceAllButton);
  FReplaceLabel = new QLabel(QStringLiteral("Replace:"), this);
  Grid->addWidget(FReplaceLabel, 1, 0);
  Grid->addWidget(FReplaceRow, 1, 1, 1, 3);
  Grid->addWidget(Result, 1, 4, 1, 3);
  Grid->setColumnStretch(1, 1);

  connect(NextButton, &QPushButton::clicked, this, [this] { Find(true); });
  connect(PreviousButton, &QPushButton::clicked, this, [this] { Find(false); });
  connect(ReplaceButton, &QPushButton::clicked, this, [this] { Replace(); });
  connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  connect(FindText, &QLineEdit::returnPressed, this, [this] { Find(true); });
  connect(ReplaceText, &QLineEdit::returnPressed, this, [this] { Replace(); });
  hide();
}

void TFindBar::Open(bool Replacing) {
  const long Start = FEditor->SendScintilla(Sc::SCI_GETSELECTIONSTART);
  const long End = FEditor->SendScintilla(Sc::SCI_GETSELECTIONEND);
  if (Start < End && FEditor->SendScintilla(Sc::SCI_LINEFROMPOSITION, Start) ==
                         FEditor->SendScintilla(Sc::SCI_LINEFROMPOSITION, End))
    FindText->setText(FEditor->selectedText());
  FReplaceRow->setVisible(Replacing);
  FReplaceLabel->setVisible(Replacing);
  Result->clear();
  show();
  FindText->setFocus();
  FindText->selectAll();
}

QByteArray TFindBar::Encoded(const QString& Text) const {
  return FEditor->Utf8() ? Text.toUtf8() : Text.toLatin1();
}

int TFindBar::Flags() const {
  int Flags = 0;
  if (MatchCase->isChecked()) Flags |= Sc::SCFIND_MATCHCASE;
  if (RegularExpression->isChecked()) Flags |= Sc::SCFIND_REGEXP | Sc::SCFIND_CXX11REGEX;
  else if (WholeWord->isChecked()) Flags |= Sc::SCFIND_WHOLEWORD;
  return Flags;
}

bool TFindBar::Search(long From, long To, long& Start, long& End) {
  QString Pattern = FindText->text();
  if (Pattern.isEmpty() || !FEditor->CanHold(Pattern)) return false;
  // Scintilla's whole-word option does not apply to expressions.
  if (RegularExpression->isChecked() && WholeWord->isChecked())
    Pattern = QStringLiteral("\\b(?:") + Pattern + QStringLiteral(")\\b");
  const QByteArray Bytes = Encoded(Pattern);
  FEditor->SendScintilla(Sc::SCI_SETSEARCHFLAGS, Flags());
  FEditor->SendScintilla(Sc::SCI_SETTARGETRANGE, static_cast<unsigned long>(From), To);
  const long Found = FEditor->SendScintilla(Sc::SCI_SEARCHINTARGET, static_cast<unsigned long>(Bytes.size()), Bytes.constData());
  // An expression that does not compile is a warning status, not a result.
  if (FEditor->SendScintilla(Sc::SCI_GETSTATUS) == RegexWarning) {
    FEditor->SendScintilla(Sc::SCI_SETSTATUS, Sc::SC_STATUS_OK);
    Say(QStringLiteral("Invalid regular expression"));
    return false;
  }
  if (Found < 0) return false;
  Start = Found;
  End = FEditor->SendScintilla(Sc::SCI_GETTARGETEND);
  return true;
}

bool TFindBar::Find(bool Forward) {
  Result->clear();
  const long Length = FEditor->SendScintilla(Sc::SCI_GETLENGTH);
  const long SelStart = FEditor->SendScintilla(Sc::SCI_GETSELECTIONSTART);
  const long SelEnd = FEditor->SendScintilla(Sc::SCI_GETSELECTIONEND);
  long Start = 0, End = 0;
  bool Found;
  if (Forward) {
    Found = Search(SelEnd, Length, Start, End);
    // The empty match at the caret again: the search moves on.
    if (Found && Start == End && Start == SelStart && SelStart == SelEnd)
      Found = SelEnd < Length && Search(SelEnd + 1, Length, Start, End);
    if (!Found) Found = Search(0, Length, Start, End);
  } else {
    Found = SelStart > 0 && Search(SelStart, 0, Start, End);
    if (!Found) Found = Search(Length, 0, Start, End);
  }
  if (!Found) {
    if (Result->text().isEmpty()) Say(QStringLiteral("\"") + FindText->text() + QStringLiteral("\" not found"));
    return false;
  }
  FEditor->SendScintilla(Sc::SCI_SETSEL, static_cast<unsigned long>(Start), End);
  return true;
}

void TFindBar::Say(const QString& Text) {
  Result->setText(Text);
  if (Said) Said(Text);
}

bool TFindBar::Matches(long Start, long End) {
  long S = 0, E = 0;
  return Start < End && Search(Start, End, S, E) && S == Start && E == End;
}

bool TFindBar::Replace() {
  const long Start = FEditor->SendScintilla(Sc::SCI_GETSELECTIONSTART);
  const long End = FEditor->SendScintilla(Sc::SCI_GETSELECTIONEND);
  if (Matches(Start, End)) {
    if (!FEditor->CanHold(ReplaceText->text()) && !(FEditor->CannotHold && FEditor->CannotHold(ReplaceText->text())))
      return false;
    // The editor may now hold UTF-8: the target is set again.
    const long S = FEditor->SendScintilla(Sc::SCI_GETSELECTIONSTART);
    const long E = FEditor->SendScintilla(Sc::SCI_GETSELECTIONEND);
    long MS = 0, ME = 0;
    if (!Search(S, E, MS, ME)) return false;
    const QByteArray With = Encoded(ReplaceText->text());
    const unsigned Message = RegularExpression->isChecked() ? Sc::SCI_REPLACETARGETRE : Sc::SCI_REPLACETARGET;
    const long Written = FEditor->SendScintilla(Message, static_cast<unsigned long>(With.size()), With.constData());
    FEditor->SendScintilla(Sc::SCI_SETSEL, static_cast<unsigned long>(MS + Written), MS + Written);
  }
  return Find(true);
}

int TFindBar::ReplaceAll() {
  Result->clear();
  if (!FEditor->CanHold(ReplaceText->text()) && !(FEditor->CannotHold && FEditor->CannotHold(ReplaceText->text())))
    return 0;
  const QByteArray With = Encoded(ReplaceText->text());
  const unsigned Message = RegularExpression->isChecked() ? Sc::SCI_REPLACETARGETRE : Sc::SCI_REPLACETARGET;
  int Count = 0;
  long From = 0, Start = 0, End = 0;
  FEditor->SendScintilla(Sc::SCI_BEGINUNDOACTION);
  while (Search(From, FEditor->SendScintilla(Sc::SCI_GETLENGTH), Start, End)) {
    const long Written = FEditor->SendScintilla(Message, static_cast<unsigned long>(With.size()), With.constData());
    ++Count;
    From = Start + Written + (Start == End ? 1 : 0);  // past an empty match
    if (From > FEditor->SendScintilla(Sc::SCI_GETLENGTH)) break;
  }
  FEditor->SendScintilla(Sc::SCI_ENDUNDOACTION);
  if (Result->text().isEmpty()) Say(QString::number(Count) + QStringLiteral(" replaced"));
  return Count;
}

void TFindBar::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Escape) {
    hide();
    FEditor->setFocus();
    E->accept();
    return;
  }
  QWidget::keyPressEvent(E);
}

}  // namespace torvane
