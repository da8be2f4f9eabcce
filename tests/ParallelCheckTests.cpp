// One script checked on several threads gives what a check on one thread
// gives: the same records in the same order, children, end and names.
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ParallelCheck.h"
#include "TestUtil.h"

using namespace torvane;
using namespace torvane::test;

namespace {

namespace fs = std::filesystem;

// Helper threads of the plainest kind: one for each task, joined by Wait.
class TTestHelpers final : public THelperThreads {
 public:
  explicit TTestHelpers(unsigned Count) : FCount(Count) {}
  unsigned Count() const override { return FCount; }
  void Start(size_t Tasks, const std::function<void(size_t)>& Task) override {
    for (size_t I = 0; I < Tasks; ++I) FThreads.emplace_back([&Task, I] { Task(I); });
  }
  void Wait() override {
    for (std::thread& Thread : FThreads) Thread.join();
    FThreads.clear();
  }

 private:
  unsigned FCount;
  std::vector<std::thread> FThreads;
};

// Helpers that run their tasks only when waited for: the calling thread
// checks every function itself.
class TLateHelpers final : public THelperThreads {
 public:
  unsigned Count() const override { return 1; }
  void Start(size_t Tasks, const std::function<void(size_t)>& Task) override {
    FTasks = Tasks;
    FTask = &Task;
  }
  void Wait() override {
    for (size_t I = 0; I < FTasks; ++I) (*FTask)(I);
  }

 private:
  size_t FTasks = 0;
  const std::function<void(size_t)>* FTask = nullptr;
};

// Every record of the tree, the children's after the root's, as text.
void Render(const TDocumentInfo* Document, std::string& Out) {
  Out += Document->Name + "\n";
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    const Diag D = ToDiag(E);
    Out += std::to_string(D.Line) + ":" + std::to_string(D.Column) + ":" + std::to_string(D.Length) +
           " " + ErrorTypeNames[D.Kind] + " " + D.Message + "\n";
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) Render(Child, Out);
}

// What a check of Texts in order in one scope gives: each one's records, where
// the check ended, and the names the scope then holds.
struct TChecked {
  std::vector<std::string> Reports;
  std::vector<std::string> Handed;  // by text: the functions handed on, kept, repeated
  bool operator==(const TChecked& Other) const { return Reports == Other.Reports; }
};

TChecked CheckAll(const std::vector<std::string>& Texts, unsigned Helpers) {
  TChecked Result;
  TDocument Scope;
  Scope.Init();
  TTestHelpers Threads(Helpers);
  for (const std::string& Text : Texts) {
    TThreadsReport Report;
    TDocumentInfo* Root = Helpers ? CheckTextOnThreads(&Scope, Text.c_str(), Text.size(), Threads, &Report)
                                  : CheckText(&Scope, Text.c_str());
    std::string Out;
    Render(Root, Out);
    const char* End = CheckedEnd();
    Out += "end " + std::to_string(End ? End - Text.c_str() : -1) + " names " + std::to_string(Scope.FCount);
    for (const TIdentifier* Name = Scope.FFirst; Name; Name = Name->Next) Out += std::string(" ") + Name->Name;
    Result.Reports.push_back(Out);
    Result.Handed.push_back(std::to_string(Report.Handed) + " " + std::to_string(Report.Kept) + " " +
                            (Report.Repeated ? "repeated" : "whole"));
    Root->Free();
  }
  Scope.Free();
  return Result;
}

std::string Natives() { return ReadFile(std::string(TORVANE_FIXTURES) + "/std-natives.j"); }

}  // namespace

// Scripts of every structure, each after the standard natives: what the
// check on threads does with their functions, and that it gives the records
// of a check on one thread.
TEST(ParallelCheck, GivesWhatOneThreadGives) {
  if (!ChecksRunConcurrently) GTEST_SKIP() << "checks run one at a time on this platform";
  const std::string F = "function F takes nothing returns integer\n  return 1\nendfunction\n";
  struct Case {
    const char* Name;
    std::string Script;
    const char* Handed;  // functions handed on, kept, and whether checked again
  } Cases[] = {
      {"regular functions, calls back and forward, a redeclared name",
       F + "function G takes integer i returns nothing\n  local integer j = F() + i\n  call H()\nendfunction\n"
           "function H takes nothing returns real\n  call G(\"x\")\n  return F\nendfunction\n"
           "globals\n  integer F\nendglobals\n",
       "3 0 whole"},
      {"headers with errors, and bodies that start in their line",
       "function A takes integer returns\n  call A(1)\nendfunction\n"
       "function B takes nothing returns nothing set x = 1\nendfunction\n"
       "function takes nothing returns nothing\nendfunction\n",
       "3 0 whole"},
      {"returns withdrawn, locals used before they are set, deep blocks",
       "function R takes boolean b returns integer\n  local integer x\n  if b then\n    return \"a\"\n"
       "  endif\n  loop\n    exitwhen x > 1\n  endloop\n  return x\nendfunction\n",
       "1 0 whole"},
      {"an unterminated function", F + "function U takes nothing returns nothing\n  call F()\n" + F,
       "2 1 whole"},
      {"a statement ends a body in the middle of a line",
       "function M takes nothing returns nothing\n  call M() endfunction\nendfunction\n" + F,
       "2 0 repeated"},
      {"a string across lines hides an endfunction",
       "function S takes nothing returns string\n  return \"a\nendfunction\n\"\nendfunction\n" + F,
       "1 0 repeated"},
      {"a directive in a body", F + "function D takes nothing returns nothing\n//! child\n  call F()\nendfunction\n" + F,
       "2 1 whole"},
      {"a directive between functions", F + "//! child\n" + F, "2 0 whole"},
      {"globals after functions call them", F + "globals\n  integer g = F()\n  code c = function F\nendglobals\n" + F,
       "2 0 whole"},
      {"a NUL inside a body", F + std::string("function N takes nothing returns nothing\n\0endfunction\n", 53),
       "1 1 whole"},
      {"line ends of CR and CR LF", "function C takes nothing returns nothing\r  call C(1)\r\nendfunction\r" + F,
       "2 0 whole"},
      {"constant functions and natives between them",
       "constant function K takes nothing returns integer\n  return 1\nendfunction\n"
       "native Z takes nothing returns nothing\nfunction L takes nothing returns nothing\n  call K()\n"
       "  call Z()\nendfunction\n",
       "2 0 whole"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<std::string> Texts = {Natives(), C.Script, F};
    const TChecked Alone = CheckAll(Texts, 0);
    for (unsigned Helpers : {1u, 3u}) {
      const TChecked Threads = CheckAll(Texts, Helpers);
      EXPECT_EQ(Threads.Reports, Alone.Reports) << Helpers << " helpers";
      EXPECT_EQ(Threads.Handed[1], C.Handed) << Helpers << " helpers";
    }
  }
}

// Every script of the corpus and of the fuzz seeds and reproducers, after the
// standard files; the maps' functions are all handed on.
TEST(ParallelCheck, EveryCorpusScriptAsOnOneThread) {
  if (!ChecksRunConcurrently) GTEST_SKIP() << "checks run one at a time on this platform";
  const fs::path Corpus = TORVANE_CORPUS;
  if (!fs::exists(Corpus / "std")) GTEST_SKIP() << "no corpus at " << Corpus;
  const std::vector<std::string> Std = {ReadFile((Corpus / "std/common.j").string()),
                                        ReadFile((Corpus / "std/Blizzard.j").string())};
  std::vector<fs::path> Scripts;
  for (const char* Folder : {"maps", "vjass"})
    for (const auto& Entry : fs::recursive_directory_iterator(Corpus / Folder))
      if (Entry.is_regular_file() && Entry.path().extension() == ".j") Scripts.push_back(Entry.path());
  const fs::path Fuzz = fs::path(TORVANE_FIXTURES) / ".." / ".." / "fuzz";
  for (const char* Folder : {"corpus", "reproducers"})
    for (const auto& Entry : fs::directory_iterator(Fuzz / Folder)) Scripts.push_back(Entry.path());
  for (const fs::path& Script : Scripts) {
    SCOPED_TRACE(Script.string());
    std::vector<std::string> Texts = Std;
    Texts.push_back(ReadFile(Script.string()));
    const TChecked Threads = CheckAll(Texts, 3);
    EXPECT_EQ(Threads.Reports, CheckAll(Texts, 0).Reports);
    if (Script.parent_path().filename() == "maps") {
      const std::string& Handed = Threads.Handed.back();
      EXPECT_EQ(Handed.substr(Handed.find(' ')), " 0 whole");
    }
  }
}

// Children handed on as the check finishes them, as torvane-check has them:
// the functions handed on before the first child are settled then; when one
// of them did not end where it had to, or opened a child itself (a directive
// after invalid characters), the text is checked again and each child is
// told once, whichever thread checked the function. The late helpers leave
// every function to the calling thread; a text with a child between
// functions would wait for them there.
TEST(ParallelCheck, HandsChildrenOnAsOneThreadDoes) {
  if (!ChecksRunConcurrently) GTEST_SKIP() << "checks run one at a time on this platform";
  const std::string F = "function F takes nothing returns integer\n  return 1\nendfunction\n";
  const struct {
    std::string Script;
    bool Late;
  } Cases[] = {
      {F + F + "//! first\n" + F + "//! second\n" + F, false},
      {"function M takes nothing returns nothing\n  call M() endfunction\nendfunction\n" + F + "//! child\n" + F,
       false},
      {"function D takes nothing returns nothing\n  ~//! inside\n  call D() endfunction\nendfunction\n" + F, true},
  };
  auto Take = [](void* User, TDocumentInfo* Child) {
    Render(Child, *static_cast<std::string*>(User));
    Child->Free();
  };
  for (const auto& Case : Cases) {
    const std::string& Script = Case.Script;
    std::string Reports[3];
    for (int Helpers = 0; Helpers < (Case.Late ? 3 : 2); ++Helpers) {
      std::string& Out = Reports[Helpers];
      ChildFinished = Take;
      ChildFinishedUser = &Out;
      TDocument Scope;
      Scope.Init();
      TTestHelpers Threads(2);
      TLateHelpers Late;
      TDocumentInfo* Root =
          Helpers == 0 ? CheckText(&Scope, Script.c_str())
                       : CheckTextOnThreads(&Scope, Script.c_str(), Script.size(),
                                            Helpers == 1 ? static_cast<THelperThreads&>(Threads) : Late);
      ChildFinished = nullptr;
      ChildFinishedUser = nullptr;
      Render(Root, Out);
      Root->Free();
      Scope.Free();
    }
    EXPECT_EQ(Reports[1], Reports[0]) << Script;
    if (Case.Late) {
      EXPECT_EQ(Reports[2], Reports[0]) << Script << " on the calling thread";
    }
  }
}
