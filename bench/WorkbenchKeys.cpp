// The workbench's keystroke cost on a large script, on Qt's offscreen platform:
// the time from a key's arrival in the event queue to its character painted
// in the editor, at the start and at the end of the text, with "Check as you
// type" off and on.
//
//   torvane-workbench-keys --inputs=DIR [--corpus=DIR] [--words=N]
//
// Keys are posted from a thread of their own at a typist's pace: words of
// five keys 80 ms apart, with a pause of 450 ms after each word, so that with
// checking on each word's first key comes while the check of the text runs.
// Moving the caret to the place, and showing it there, is timed apart: after
// an edit near the top, showing the end colours every line in between once.

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "JassTest.h"

namespace {

using namespace torvane;
using Sc = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

constexpr int KeysPerWord = 5;
constexpr int KeyGapMs = 80;
constexpr int PauseMs = 450;

// Times each posted key from its posting to the end of its handling and a
// repaint of the editor.
class TKeyClock : public QObject {
 public:
  explicit TKeyClock(QsciScintilla* Editor) : FEditor(Editor) { Editor->installEventFilter(this); }

  void Posted(Clock::time_point At) {
    std::lock_guard<std::mutex> Lock(FMutex);
    FPosted.push_back(At);
  }
  std::vector<double> Latencies() const { return FLatencies; }
  size_t Handled() const { return FLatencies.size(); }

  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (Watched == FEditor && E->type() == QEvent::KeyRelease && E->spontaneous() == false) {
      FEditor->viewport()->repaint();
      const Clock::time_point Now = Clock::now();
      std::lock_guard<std::mutex> Lock(FMutex);
      if (FLatencies.size() < FPosted.size())
        FLatencies.push_back(std::chrono::duration<double, std::milli>(Now - FPosted[FLatencies.size()]).count());
    }
    return false;
  }

 private:
  QsciScintilla* FEditor;
  std::mutex FMutex;
  std::vector<Clock::time_point> FPosted;
  std::vector<double> FLatencies;
};

struct TFigures {
  double Median = 0, Max = 0;
  size_t Count = 0;
};

TFigures Summarise(std::vector<double> Values) {
  TFigures F;
  F.Count = Values.size();
  if (Values.empty()) return F;
  std::sort(Values.begin(), Values.end());
  F.Median = Values[Values.size() / 2];
  F.Max = Values.back();
  return F;
}

// Types Words words at the caret, each key followed by a Backspace so the
// text keeps its size, and returns the latency of every key.
TFigures Type(TJassForm& Form, int Words) {
  TKeyClock Keys(Form.Scintilla);
  std::atomic<bool> Done{false};
  const int Total = Words * KeysPerWord * 2;
  std::thread Typist([&] {
    for (int Word = 0; Word < Words; ++Word) {
      for (int Key = 0; Key < KeysPerWord * 2; ++Key) {
        const bool Back = Key % 2 == 1;
        const Qt::Key Code = Back ? Qt::Key_Backspace : Qt::Key_X;
        const QString Text = Back ? QString(QChar(8)) : QStringLiteral("x");
        Keys.Posted(Clock::now());
        QCoreApplication::postEvent(Form.Scintilla, new QKeyEvent(QEvent::KeyPress, Code, Qt::NoModifier, Text));
        QCoreApplication::postEvent(Form.Scintilla, new QKeyEvent(QEvent::KeyRelease, Code, Qt::NoModifier, Text));
        std::this_thread::sleep_for(std::chrono::milliseconds(Back ? KeyGapMs : 10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    }
    Done = true;
  });
  while (!Done || int(Keys.Handled()) < Total) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Typist.join();
  // A check that is still running is waited for, so the next phase starts quiet.
  const Clock::time_point Quiet = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < Quiet) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return Summarise(Keys.Latencies());
}

const char* Option(const char* Arg, const char* Name) {
  const size_t Length = std::strlen(Name);
  return std::strncmp(Arg, Name, Length) == 0 && Arg[Length] == '=' ? Arg + Length + 1 : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string Inputs, Corpus = TORVANE_CORPUS;
  int Words = 8;
  for (int I = 1; I < argc; ++I) {
    if (const char* Value = Option(argv[I], "--inputs")) Inputs = Value;
    else if (const char* Value = Option(argv[I], "--corpus")) Corpus = Value;
    else if (const char* Value = Option(argv[I], "--words")) Words = std::max(1, std::atoi(Value));
    else {
      std::fprintf(stderr, "usage: torvane-workbench-keys --inputs=DIR [--corpus=DIR] [--words=N]\n");
      return 2;
    }
  }
  const std::string Big = Inputs + "/big.j";
  if (Inputs.empty() || !std::filesystem::exists(Big)) {
    std::printf("workbench keystrokes: no %s, skipped\n", Big.c_str());
    return 0;
  }
  QApplication Application(argc, argv);
  Application.setOrganizationName(QStringLiteral("TorvaneBench"));
  Application.setApplicationName(QStringLiteral("WorkbenchKeys"));
  // Settings go to a folder of their own, never the user's.
  const std::filesystem::path Settings =
      std::filesystem::temp_directory_path() / ("torvane-keys-" + std::to_string(QCoreApplication::applicationPid()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Settings.string()));
  ShowErrorMessage = [](const QString& Message) { std::fprintf(stderr, "%s\n", qPrintable(Message)); };

  TJassForm Form;
  Form.resize(1000, 700);
  Form.show();
  Form.SetStandardFiles({QString::fromStdString(Corpus + "/std/common.j"),
                         QString::fromStdString(Corpus + "/std/Blizzard.j")},
                        false);
  QElapsedTimer Opening;
  Opening.start();
  if (!Form.OpenFile(QString::fromStdString(Big))) return 1;
  const double OpenMs = double(Opening.elapsed());
  const double MiB = double(std::filesystem::file_size(Big)) / (1024.0 * 1024.0);
  Form.Scintilla->setFocus();

  std::printf("workbench keystrokes on big.j (%.1f MiB) after std, offscreen (opened and checked in %.0f ms)\n",
              MiB, OpenMs);
  std::printf("ms from a key posted to its character painted, median / max of %d keys\n",
              Words * KeysPerWord * 2);
  std::printf("%-20s %18s %18s\n", "check as you type", "at the start", "at the end");
  for (const bool Checking : {false, true}) {
    Form.CheckAsYouTypeAction->setChecked(Checking);
    TFigures At[2];
    double JumpMs[2] = {};
    for (int Place = 0; Place < 2; ++Place) {
      // The start: the first line's end; the end: the last line's.
      const long Line = Place == 0 ? 0 : Form.Scintilla->SendScintilla(Sc::SCI_GETLINECOUNT) - 1;
      QElapsedTimer Jump;
      Jump.start();
      Form.Scintilla->SendScintilla(Sc::SCI_GOTOPOS, Form.Scintilla->SendScintilla(Sc::SCI_GETLINEENDPOSITION, Line));
      Form.Scintilla->viewport()->repaint();
      JumpMs[Place] = double(Jump.nsecsElapsed()) / 1e6;
      At[Place] = Type(Form, Words);
    }
    std::printf("%-20s %8.1f / %7.1f %8.1f / %7.1f   (caret moved there and shown: %.0f ms, %.0f ms)\n",
                Checking ? "on" : "off", At[0].Median, At[0].Max, At[1].Median, At[1].Max, JumpMs[0], JumpMs[1]);
    std::fflush(stdout);
  }
  Form.CheckAsYouTypeAction->setChecked(false);
  Form.Scintilla->SendScintilla(Sc::SCI_SETSAVEPOINT);
  std::error_code Ignored;
  std::filesystem::remove_all(Settings, Ignored);
  return 0;
}
