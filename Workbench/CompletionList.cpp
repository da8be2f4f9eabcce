#include "CompletionList.h"

#include <Qsci/qsciscintilla.h>

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

constexpr int ShownRows = 12;
constexpr int MostWidth = 720;  // pixels; longer signatures end in "..."

}  // namespace

TCompletionList::TCompletionList(QsciScintilla* Editor)
    : QTreeWidget(Editor->window()), FEditor(Editor) {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setColumnCount(2);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setTextElideMode(Qt::ElideRight);
  header()->setStretchLastSection(true);
  connect(this, &QTreeWidget::itemClicked, this, [this] { Choose(); });
}

void TCompletionList::Offer(const std::vector<TCompletion>& Items, long WordStart) {
  FWordStart = WordStart;
  clear();
  if (Items.empty()) {
    hide();
    return;
  }
  QList<QTreeWidgetItem*> Rows;
  Rows.reserve(qsizetype(Items.size()));
  for (const TCompletion& C : Items) {
    auto* Row = new QTreeWidgetItem({C.Name, C.Signature});
    Row->setForeground(1, palette().color(QPalette::Disabled, QPalette::Text));
    Rows.push_back(Row);
  }
  addTopLevelItems(Rows);
  setCurrentItem(topLevelItem(0));
  resizeColumnToContents(0);
  setColumnWidth(0, columnWidth(0) + 12);
  const int Width = std::min(MostWidth, columnWidth(0) + sizeHintForColumn(1) + 8);
  const int Height = sizeHintForRow(0) * std::min<int>(ShownRows, int(Items.size())) + 4;
  resize(Width, Height);
  const long Caret = FEditor->SendScintilla(Sc::SCI_GETCURRENTPOS);
  const int X = int(FEditor->SendScintilla(Sc::SCI_POINTXFROMPOSITION, 0UL, WordStart));
  const int Y = int(FEditor->SendScintilla(Sc::SCI_POINTYFROMPOSITION, 0UL, Caret)) +
                int(FEditor->SendScintilla(Sc::SCI_TEXTHEIGHT, 0UL));
  move(FEditor->viewport()->mapToGlobal(QPoint(X, Y)));
  show();
}

bool TCompletionList::Key(const QKeyEvent* E) {
  if (E->modifiers() & ~Qt::KeypadModifier) return false;
  const int Row = currentIndex().row(), Last = topLevelItemCount() - 1;
  int To = Row;
  switch (E->key()) {
    case Qt::Key_Escape: hide(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: Choose(); return true;
    case Qt::Key_Up: To = Row - 1; break;
    case Qt::Key_Down: To = Row + 1; break;
    case Qt::Key_PageUp: To = Row - ShownRows; break;
    case Qt::Key_PageDown: To = Row + ShownRows; break;
    default: return false;
  }
  setCurrentItem(topLevelItem(std::clamp(To, 0, Last)));
  return true;
}

void TCompletionList::Choose() {
  const QTreeWidgetItem* Item = currentItem();
  hide();
  if (!Item) return;
  const QByteArray Name = Item->text(0).toLatin1();
  const long Caret = FEditor->SendScintilla(Sc::SCI_GETCURRENTPOS);
  FEditor->SendScintilla(Sc::SCI_SETSEL, static_cast<unsigned long>(FWordStart), Caret);
  FEditor->SendScintilla(Sc::SCI_REPLACESEL, 0UL, Name.constData());
}

QStringList TCompletionList::Names() const {
  QStringList Names;
  for (int I = 0; I < topLevelItemCount(); ++I) Names << topLevelItem(I)->text(0);
  return Names;
}

}  // namespace torvane
