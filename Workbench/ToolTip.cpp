/*
 * Shows a frameless label as a tip at a point of a control. Show and ShowLines differ only in how
 * they turn their text into the label's; both end in Place, which keeps the hover rectangle that
 * Outside tests. Hiding leaves the text and the rectangle readable.
 */
#include "ToolTip.h"

#include <QLabel>
#include <QToolTip>

#include "OneLine.h"

namespace torvane {

TToolTip::TToolTip(QWidget* AControl) : FControl(AControl) {
  // A top-level window owned by the control's window: it stays above it and
  // goes with it, and never takes the focus.
  FHandle = new QLabel(AControl->window(),
                       Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  FHandle->setAttribute(Qt::WA_ShowWithoutActivating);
  // Without this Qt could take text with tags in it for rich text and render it.
  FHandle->setTextFormat(Qt::PlainText);
  FHandle->setWordWrap(false);
  FHandle->setFrameShape(QFrame::Box);
  FHandle->setLineWidth(1);
  FHandle->setMargin(2);
  FHandle->setPalette(QToolTip::palette());
  FHandle->setFont(QToolTip::font());
  FHandle->setAutoFillBackground(true);
}

TToolTip::~TToolTip() {
  Hide();
  delete FHandle;
}

void TToolTip::Show(int32_t X, int32_t Y, const TRect* Rect, const std::string& Text) {
  FText = Text;
  FHandle->setText(OneLine(FText));
  Place(X, Y, Rect);
}

void TToolTip::ShowLines(int32_t X, int32_t Y, const TRect* Rect, const QString& Lines) {
  FText = Lines.toStdString();
  FHandle->setText(Lines);
  Place(X, Y, Rect);
}

void TToolTip::Place(int32_t X, int32_t Y, const TRect* Rect) {
  FActivated = true;
  // Copied, so the caller's rectangle need not outlive the call; Rect must not be null.
  FRect = *Rect;
  // Fits the label to the new text before it appears, as a replaced tip may have had another size.
  FHandle->adjustSize();
  FHandle->move(FControl->mapToGlobal(QPoint(X, Y)));
  FHandle->show();
}

void TToolTip::Hide() {
  if (!FActivated) return;
  FActivated = false;
  FHandle->hide();
}

bool TToolTip::Outside(int32_t X, int32_t Y) const {
  return X < FRect.Left || X > FRect.Right || Y < FRect.Top || Y > FRect.Bottom;
}

}  // namespace torvane
