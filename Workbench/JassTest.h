// The workbench window: an editor with a JASS script, the list of errors of
// the last check, their marks in the editor and their messages on hover.
// The same class shows a child document in a modal window of its own.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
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
  QAction* Action;       // "&Open child", the menu's first item
  QLabel* Label2;
  QPushButton* Button3;  // "Parse Demo"
  QTimer* HintTimer;

  // The main window's further commands, in the context menu after "&Open
  // child" and on their keys; a child-document window has none of them.
  QAction* OpenAction;           // Ctrl+O
  QAction* SaveAction;           // Ctrl+S
  QAction* SaveAsAction;         // Ctrl+Shift+S
  QAction* StandardFilesAction;  // Ctrl+Shift+O
  QAction* CheckAsYouTypeAction; // checkable, remembered
  QAction* ParseAction;          // F5, as "Parse"
  QTimer* TypingTimer;           // 300 ms after the last change, when checking as you type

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

  // Files. Each asks first when the text has unsaved changes; a file that
  // cannot be read or written is reported in a message box.
  // Opens FileName as the editor's whole text and parses it.
  bool OpenFile(const QString& FileName);
  void OpenFileExecute();  // asks for the file
  bool Save();             // to the open file, or as a new one
  bool SaveAs();           // asks for the name
  // Whether the text may be replaced: true unless it has unsaved changes
  // and the user cancels, or chooses to save and the save fails.
  bool MaybeSave();
  const QString& FileName() const { return FFileName; }

  // The standard files are checked in order before the editor's text, in
  // one global scope. Remember stores them in the settings.
  void SetStandardFiles(const QStringList& Files, bool Remember);
  const QStringList& StandardFiles() const { return FStandardFiles; }
  void StandardFilesExecute();  // the dialog
  void SetCheckAsYouType(bool On);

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
  void closeEvent(QCloseEvent* E) override;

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
  bool FParsing = false;
  std::vector<TAnchor> FAnchors;
  QString FFileName;              // the open file; empty for none
  QStringList FStandardFiles;
  // A standard file as the last parse read and checked it.
  struct TStandardRun {
    QString Name;
    std::string Text;  // the tree points into it
    TDocumentInfo* Root = nullptr;
    std::string Reason;  // why it could not be read
  };
  std::vector<TStandardRun> FStandardRuns;

  long Sci(unsigned Message, unsigned long WParam = 0, long LParam = 0) const;
  void SetupEditor();
  void ReleaseRun();
  void ParseEditorText();
  void ParseStandardFiles();
  void ListStandardFiles();
  void LoadDemo();
  void LoadText(const std::string& Bytes);
  bool SaveTo(const QString& Name);
  void UpdateCaption();
  void BecomeChildWindow();
  bool MouseOverEditor() const;
  bool DropFile(QEvent* E);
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
// The program's arguments after its name, [STANDARD-FILE...] [FILE]: every
// one but the last is a standard file for this run (not remembered), the
// last one is opened. Call it on the shown main window.
void OpenCommandLine(TJassForm& Form, const QStringList& Arguments);
// The diagnostics of Document and of its children, all the way down.
size_t CountDiagnostics(const TDocumentInfo* Document);

// The global scope of the last check; owned by the main window.
extern TDocument* DocScope;

// How a failure is shown to the user: a message box. Tests replace it.
extern std::function<void(const QString& Message)> ShowErrorMessage;
// Runs a child-document window modally. Tests replace it to look at the
// window without entering its event loop.
extern std::function<void(TJassForm& Form)> RunModal;
// The file dialogs and the unsaved-changes question; tests replace them.
// An empty name means the user cancelled.
extern std::function<QString(QWidget* Parent, const QString& Folder)> AskOpenFileName;
extern std::function<QString(QWidget* Parent, const QString& Proposed)> AskSaveFileName;
// QMessageBox::Save, QMessageBox::Discard or QMessageBox::Cancel.
extern std::function<int(QWidget* Parent, const QString& Name)> AskSaveChanges;
// Edits the list of standard files; false when cancelled.
extern std::function<bool(QWidget* Parent, QStringList& Files)> EditStandardFiles;

}  // namespace torvane
