// The workbench window: an editor with a JASS script, the list of errors of
// the last check, their marks in the editor and their messages on hover.
// The same class shows a child document in a modal window of its own.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QsciScintilla;

namespace torvane {

struct TDocument;
struct TDocumentInfo;
struct TErrorInfo;
class TToolTip;

class TJassForm : public QDialog {
 public:
  explicit TJassForm(QWidget* Parent = nullptr);
  ~TJassForm() override;

  QsciScintilla* Scintilla;
  QPushButton* Button1;  // "&Close"
  QListWidget* Errors;
  QPushButton* Button2;  // "Parse"
  QLabel* Label1;
  QMenu* PopupMenu;
  QAction* Action;       // "&Open child", the menu's only item
  QLabel* Label2;
  QPushButton* Button3;  // "Parse Demo"
  QTimer* HintTimer;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void ErrorsDblClick();
  void ScintillaMouseEnter();
  void ScintillaMouseLeave();
  void ScintillaMouseMove(int32_t AX, int32_t AY);
  void ScintillaExit();
  void ScintillaCharAdded();
  void ScintillaVScroll();
  void HintTimerTimer();
  void ActionUpdate();
  void ActionExecute();
  void FormDeactivate();

  // The first error of the shown document whose bytes hold editor position
  // P, or nullptr.
  TErrorInfo* ErrorFromPosition(uint32_t P) const;
  // The direct child whose directive, to the end of its line, holds P.
  TDocumentInfo* DocumentFromPosition(uint32_t P) const;

  TDocumentInfo* Document() const { return DocInfo; }
  TToolTip* Tip() const { return ToolTip; }

 protected:
  bool event(QEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;

 private:
  struct TAnchor {
    QWidget* Control;
    int Left, Top, Width, Height;
    bool AnchorLeft, AnchorRight, AnchorTop, AnchorBottom;
  };

  TDocumentInfo* DocInfo = nullptr;
  TToolTip* ToolTip = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  bool Over = false;
  bool FShowHandler = true;  // only the main window initialises the scanner
  std::vector<TAnchor> FAnchors;

  long Sci(unsigned Message, unsigned long WParam = 0, long LParam = 0) const;
  void SetupEditor();
  void ReleaseRun();
  void ParseEditorText();
  void LoadDemo();
  void OpenContextMenu(QContextMenuEvent* E);
  void Place(QWidget* Control, int Left, int Top, int Width, int Height, bool AnchorLeft,
             bool AnchorRight, bool AnchorTop, bool AnchorBottom);
  void Relayout();
  template <typename F>
  void Guarded(F Handler);

  friend void ShowDocument(TDocumentInfo* Info);
};

// Fills List with the document's own errors, "Error [L: C] message", each
// item carrying its record.
void ApplyErrors(TDocumentInfo* Document, QListWidget* List);
// Marks the document's own errors in Editor with the red squiggle of
// indicator 9, after clearing the indicator everywhere.
void ApplyErrors(TDocumentInfo* Document, QsciScintilla* Editor);
// Shows a child document in a modal window; returns when it is closed.
void ShowDocument(TDocumentInfo* Info);

// The global scope of the last check; owned by the main window.
extern TDocument* DocScope;

// How a failure is shown to the user: a message box. Tests replace it.
extern std::function<void(const QString& Message)> ShowErrorMessage;
// Runs a child-document window modally. Tests replace it to look at the
// window without entering its event loop.
extern std::function<void(TJassForm& Form)> RunModal;

}  // namespace torvane
