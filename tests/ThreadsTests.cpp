// Checks on several threads of one process at once: each thread's check
// keeps its own state, and gives what it gives alone.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "StandardScope.h"
#include "TestUtil.h"

using namespace torvane;
using namespace torvane::test;

namespace {

const std::filesystem::path Fuzz = std::filesystem::path(TORVANE_FIXTURES) / ".." / ".." / "fuzz";

// The scripts of the fuzz seeds and reproducers: declarations, mistakes of
// every kind, deep nesting, child documents, strings across lines.
std::vector<std::string> Scripts() {
  std::vector<std::string> Texts;
  for (const char* Folder : {"corpus", "reproducers"})
    for (const auto& Entry : std::filesystem::directory_iterator(Fuzz / Folder))
      Texts.push_back(ReadFile(Entry.path().string()));
  Texts.push_back(ReadFile(std::string(TORVANE_FIXTURES) + "/std-map.j"));
  // Assignments to the standard globals, and a type that extends a standard one.
  Texts.push_back("type hero extends unit\nfunction F takes nothing returns nothing\n"
                  "  set StdBroken = 1\n  set MAX_PLAYERS = 2\nendfunction\n");
  return Texts;
}

// Every record of the tree, the children's after the root's, as text.
void Render(const TDocumentInfo* Document, std::string& Out) {
  Out += Document->Name + "\n";
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    const Diag D = ToDiag(E);
    Out += std::to_string(D.Line) + ":" + std::to_string(D.Column) + ":" +
           std::to_string(D.Length) + " " + ErrorTypeNames[D.Kind] + " " + D.Message + "\n";
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) Render(Child, Out);
}

// The standard natives, checked into Standard.
void AddNatives(TStandardScope& Standard) {
  const std::string Natives = ReadFile(std::string(TORVANE_FIXTURES) + "/std-natives.j");
  Standard.Init();
  Standard.AddStandard(Natives.c_str())->Free();
}

// Each script checked after Standard.
std::vector<std::string> CheckAll(const TStandardScope& Standard, const std::vector<std::string>& Texts) {
  std::vector<std::string> Reports;
  for (const std::string& Text : Texts)
    Standard.CheckAfter(Text.c_str(), [&](TDocumentInfo* Root) {
      Reports.emplace_back();
      Render(Root, Reports.back());
    });
  return Reports;
}

// Runs Check on eight threads at once, four times on each, and compares
// what each run gives with Alone.
template <typename F>
void ExpectOnThreads(const std::vector<std::string>& Alone, F Check) {
  std::vector<std::vector<std::string>> Found(8);
  std::vector<std::thread> Threads;
  for (auto& Reports : Found)
    Threads.emplace_back([&] {
      for (int Round = 0; Round < 4; ++Round) Reports = Check();
    });
  for (std::thread& Thread : Threads) Thread.join();
  for (const auto& Reports : Found) EXPECT_EQ(Reports, Alone);
}

}  // namespace

TEST(Threads, ChecksAtOnceGiveWhatEachGivesAlone) {
  if (!ChecksRunConcurrently) GTEST_SKIP() << "checks run one at a time on this platform";
  const std::vector<std::string> Texts = Scripts();
  ASSERT_GT(Texts.size(), 5u);
  TStandardScope Shared;
  AddNatives(Shared);
  const std::vector<std::string> Alone = CheckAll(Shared, Texts);
  // Each thread with a standard scope of its own, then all of them after one.
  ExpectOnThreads(Alone, [&] {
    TStandardScope Own;
    AddNatives(Own);
    std::vector<std::string> Reports = CheckAll(Own, Texts);
    Own.Free();
    return Reports;
  });
  ExpectOnThreads(Alone, [&] { return CheckAll(Shared, Texts); });
  Shared.Free();
}
