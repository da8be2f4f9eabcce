// The workbench window: an editor with a JASS script coloured by the
// checker's tokens, the list of errors of the last check in a splitter below
// it, their marks in the editor and their messages on hover, a menu bar, a
// find bar and a status bar. The same class shows a child document in a
// modal window of its own.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CheckRun.h"
#include "EditLog.h"
#include "FileQuestions.h"
#include "Files.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QsciScintilla;

namespace torvane {

struct TDocument;
struct TDocumentInfo;
struct TErrorInfo;
struct TCheckRun;
class TCheckThread;
class TCompletionList;
class TEditor;
class TFindBar;
class TJassLexer;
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

  // Around the controls above: the menu bar, the splitter between the
  // editor and the list, the find bar, the status bar.
  QMenuBar* MenuBar;
  QMenu* RecentMenu;             // "Recent files", in "File"
  QMenu* CheckMenu;              // "Check": what a child-document window lacks
  QSplitter* Splitter;
  TFindBar* FindBar;
  QStatusBar* StatusBar;
  QLabel* PositionLabel;         // "LINE:COLUMN" of the caret, as the checker counts
  QLabel* ErrorCountLabel;       // the errors of the last check
  QLabel* EncodingLabel;         // "UTF-8" or "Latin-1"
  QLabel* LineEndLabel;          // the line end a new line gets
  TJassLexer* Lexer;
  QAction* ParseDemoAction;
  QAction* CloseAction;
  QAction* FindAction;           // Ctrl+F
  QAction* FindNextAction;       // F3
  QAction* FindPreviousAction;   // Shift+F3
  QAction* ReplaceAction;        // Ctrl+H
  QAction* GoToLineAction;       // Ctrl+G
  QAction* NextErrorAction;      // F8
  QAction* PreviousErrorAction;  // Shift+F8
  QAction* GoToDeclarationAction;  // F12, and Ctrl+click
  QAction* CompleteAction;       // Ctrl+Space
  TCompletionList* CompletionList;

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
  // Opens FileName as the editor's whole text and parses it. A map archive
  // shows its script, read-only; Save as writes it to a script file.
  bool OpenFile(const QString& FileName);
  void OpenFileExecute();  // asks for the file
  bool Save();             // to the open file, or as a new one
  bool SaveAs();           // asks for the name
  // Whether the text may be replaced: true unless it has unsaved changes
  // and the user cancels, or chooses to save and the save fails.
  bool MaybeSave();
  const QString& FileName() const { return FFileName; }
  // The map archive whose script is shown, and the script's name in it;
  // empty when the text is not a map's.
  const QString& ArchiveName() const { return FArchiveName; }
  const QString& ArchiveEntry() const { return FArchiveEntry; }

  // The standard files are checked in order before the editor's text, in
  // one global scope. Remember stores them in the settings.
  void SetStandardFiles(const QStringList& Files, bool Remember);
  const QStringList& StandardFiles() const { return FStandardFiles; }
  void StandardFilesExecute();  // the dialog
  void SetCheckAsYouType(bool On);
  // Checks the text on the check thread; the result is shown when it comes,
  // unless the text has changed meanwhile.
  void CheckInBackground();
  // Whether a check started by CheckInBackground has not come back yet.
  bool CheckRunning() const { return FBackground; }

  TEditor* Editor() const;
  // Puts the caret at the start of line Line (from 1), within the text.
  void GoToLine(int Line);
  // Selects the next (or previous) listed error after (before) the caret,
  // around the end of the text.
  void NextError(bool Forward);
  // Selects [Start, Stop), the caret at Stop, and scrolls it into view: a
  // line out of view or near an edge of it comes to the middle. In a window
  // not shown yet, once it is shown.
  void Reveal(long Start, long Stop);
  // The files opened or saved lately, the newest first.
  QStringList RecentFiles() const;

  // The first error of the shown document whose bytes hold editor position
  // P, or nullptr.
  TErrorInfo* ErrorFromPosition(uint32_t P) const;
  // The direct child whose directive, to the end of its line, holds P.
  TDocumentInfo* DocumentFromPosition(uint32_t P) const;

  TDocumentInfo* Document() const { return DocInfo; }
  TToolTip* Tip() const { return ToolTip; }

  // Names, from the index of the last check of the main window; where none
  // has run, or the text there changed since, the status bar says so.
  // The hover's words on the name at editor position P, with the name's
  // bytes in [Start, Stop); empty where there is no declared name.
  QString NameHover(long P, long& Start, long& Stop);
  // Selects the declaration of the name at P, here or in a window that
  // shows its standard file read-only.
  void GoToDeclaration(long P);
  // Offers the names that may be written at the caret.
  void Complete();

 protected:
  bool event(QEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

 private:
  TDocumentInfo* DocInfo = nullptr;
  TToolTip* ToolTip = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  bool Over = false;
  bool FShowHandler = true;  // only the main window initialises the scanner
  bool FParsing = false;
  QString FFileName;              // the open file; empty for none
  QString FArchiveName;           // the map archive shown, read-only
  QString FArchiveEntry;          // its script's name inside it
  TFileStamp FDiskStamp;          // the open file as it was read or saved
  TFileStamp FToldStamp;          // the last state of it on disk the user was told of
  bool FAskingAboutDisk = false;
  std::optional<std::pair<long, long>> FReveal;  // to scroll into view once shown
  QStringList FStandardFiles;
  std::vector<TGivenText> FMapStandard;  // the shown map's own, when chosen
  std::unique_ptr<TCheckRun> FRun;  // the last check shown (main window)
  std::unique_ptr<TCheckThread> FChecker;
  TCheckRun* FPending = nullptr;  // a background check's result, not yet taken
  uint64_t FGeneration = 0;       // counts the text's changes
  uint64_t FTicket = 0;           // counts the checks started
  bool FBackground = false;       // a background check has not come back
  bool FRecheck = false;          // the typing timer ran out meanwhile
  TEditLog FEdits;                // the changes since the last check took the text
  // A standard file's window: the main window's check, and the number of
  // the indexed text it shows.
  const TCheckRun* FBorrowedRun = nullptr;
  uint32_t FShownText = 0;

  long Sci(unsigned Message, unsigned long WParam = 0, long LParam = 0) const;
  void SetupEditor();
  void SetupMenus();
  void ReleaseRun();
  TCheckThread& Checker();
  std::unique_ptr<TCheckRun> NewRun();
  void Discard(TCheckRun* Run);
  void Install(std::unique_ptr<TCheckRun> Run);
  void ShowRun();
  void BackgroundDone();
  void ParseEditorText();
  void ListStandardFiles();
  void ListUncheckedRest();
  void LoadDemo();
  void LoadText(const std::string& Bytes);
  // Holds the editor's bytes as UTF-8 or Latin-1 and gives new lines the
  // line end, after what Bytes hold.
  void SetTextForm(std::string_view Bytes);
  bool SaveTo(const QString& Name);
  // Whether the file may be written: asks where it is write-protected, or
  // where another program changed or deleted it since it was read.
  bool MayWrite(const QString& Name);
  // Asks once about each change that another program made to the open file.
  void CheckDisk();
  bool OpenArchive(const QString& Name, const std::string& Bytes);
  void ShowArchive(const QString& Archive, const QString& Entry);
  void UpdateCaption();
  void UpdatePosition();
  void UpdateTextForm();
  void UpdateErrorCount();
  void AddRecentFile(const QString& Name);
  void FillRecentMenu();
  bool ConvertForCharacters(const QString& Text);
  void GoToItem(const QListWidgetItem* Item);
  void BecomeChildWindow();
  bool MouseOverEditor() const;
  bool DropFile(QEvent* E);
  void OpenContextMenu(QContextMenuEvent* E);
  template <typename F>
  void Guarded(F Handler);
  // The check whose index names are looked up in, or nullptr.
  const TCheckRun* NamesRun() const;
  // The indexed text's offset of editor position P; nullopt, said in the
  // status bar, without a check or where the text changed since.
  std::optional<uint32_t> IndexedOffset(long P);
  bool Names() const { return FShowHandler || FBorrowedRun; }
  void SelectDeclaration(const TCheckRun& Run, uint32_t Id);
  void ConnectNames();
  bool CtrlClick(QMouseEvent* E);

  friend std::unique_ptr<TJassForm> NewChildWindow(TDocumentInfo* Info, const QString& Title);
  friend void ShowStandardFile(const TCheckRun& Run, uint32_t Text, TSpan Name);
};

// Fills List with the document's own errors, "Error [L: C] message", each
// item carrying its record; a warning is "Warning [L: C] message", in amber.
void ApplyErrors(TDocumentInfo* Document, QListWidget* List);
// Marks the document's own errors in Editor with the red squiggle of
// indicator 9 and its warnings with the amber one of indicator 10, after
// clearing both everywhere.
void ApplyErrors(TDocumentInfo* Document, QsciScintilla* Editor);
// Shows a child document in a modal window; returns when it is closed.
void ShowDocument(TDocumentInfo* Info);
// A window, not yet shown, of a document of the main window's check with its
// errors, as a child document is shown.
std::unique_ptr<TJassForm> NewChildWindow(TDocumentInfo* Info, const QString& Title);
// Runs a window that borrows the main window's check modally: no check is
// shown until it closes.
void RunChildModal(TJassForm& Form);
// Shows the indexed standard file Text of Run read-only in a modal window,
// Name selected; returns when it is closed.
void ShowStandardFile(const TCheckRun& Run, uint32_t Text, TSpan Name);
// The program's arguments after its name, [STANDARD-FILE...] [FILE]: every
// one but the last is a standard file for this run (not remembered), the
// last one is opened. Call it on the shown main window.
void OpenCommandLine(TJassForm& Form, const QStringList& Arguments);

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
// The line to go to, from 1 to Last; 0 when the user cancelled.
extern std::function<int(QWidget* Parent, int Current, int Last)> AskLineNumber;
// Whether to check a map's script after the map's own standard files (Names)
// instead of the chosen ones.
extern std::function<bool(QWidget* Parent, const QString& Map, const QStringList& Names)> AskUseMapStandard;
// Whether to convert a Latin-1 text to UTF-8 so that it can hold Text.
extern std::function<bool(QWidget* Parent, const QString& Text)> AskConvertToUtf8;
// Asks Question about the file Name; true when the user agrees.
extern std::function<bool(QWidget* Parent, TFileQuestion Question, const QString& Name)> AskAboutFile;

// Runs Handler; what it throws is shown with ShowErrorMessage.
template <typename F>
void TJassForm::Guarded(F Handler) {
  try {
    Handler();
  } catch (const std::exception& E) {
    ShowErrorMessage(QString::fromLocal8Bit(E.what()));
  }
}

}  // namespace torvane
