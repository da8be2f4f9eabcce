// A tracking tooltip: a one-line, top-most popup that the caller shows at a
// point of its control, with a hover rectangle to test later mouse points
// against.
#pragma once

#include <cstdint>
#include <string>

class QLabel;
class QString;
class QWidget;

namespace torvane {

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

class TToolTip {
 public:
  // The popup belongs to AControl's window; coordinates are AControl's.
  explicit TToolTip(QWidget* AControl);
  virtual ~TToolTip();
  TToolTip(const TToolTip&) = delete;
  TToolTip& operator=(const TToolTip&) = delete;

  // Puts the popup's top-left corner at (X, Y) with Text (8-bit, shown
  // literally on one line: control bytes as "\xNN") and makes *Rect the
  // hover rectangle. Replaces a shown tip.
  void Show(int32_t X, int32_t Y, const TRect* Rect, const std::string& Text);
  // The same with Lines shown as they are, line by line; Text() is then
  // their UTF-8.
  void ShowLines(int32_t X, int32_t Y, const TRect* Rect, const QString& Lines);
  void Hide();
  // Whether (X, Y) lies outside the last hover rectangle; its edges are inside.
  bool Outside(int32_t X, int32_t Y) const;

  bool Activated() const { return FActivated; }
  QWidget* Control() const { return FControl; }
  QLabel* Handle() const { return FHandle; }
  const std::string& Text() const { return FText; }
  const TRect& Rect() const { return FRect; }

 private:
  QWidget* FControl;
  QLabel* FHandle;
  bool FActivated = false;
  std::string FText;
  TRect FRect;

  void Place(int32_t X, int32_t Y, const TRect* Rect);
};

}  // namespace torvane
