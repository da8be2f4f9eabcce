// The edit log: edits as an editor reports them (keys that insert and
// erase) and as a client sends them (replacements), and where the checked
// text's offsets land in the current text and back.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "EditLog.h"

namespace torvane {
namespace {

TEST(EditLog, CarriesOffsetsOverTheEditsSinceTheCheck) {
  enum TKind { Insert, Remove, Replace };
  struct Edit {
    TKind Kind;
    size_t At, Length;  // inserted, or removed
    size_t Inserted = 0;  // by a replacement
  };
  struct Case {
    const char* Name;
    std::vector<Edit> Edits;
    std::vector<std::pair<size_t, std::optional<size_t>>> ToChecked;  // current -> checked
    std::vector<std::pair<TSpan, std::optional<TSpan>>> ToCurrent;    // checked -> current
    std::vector<std::pair<size_t, std::optional<size_t>>> Offsets;    // checked -> current
  };
  const Case Cases[] = {
      {"nothing", {}, {{0, 0}, {7, 7}}, {{{2, 5}, TSpan{2, 5}}}, {{3, 3}}},
      {"a run of keys at 10",
       {{Insert, 10, 1}, {Insert, 11, 1}, {Insert, 12, 1}},
       {{9, 9}, {10, 10}, {11, std::nullopt}, {13, 10}, {20, 17}},
       {{{2, 5}, TSpan{2, 5}}, {{10, 12}, TSpan{13, 15}}, {{8, 12}, std::nullopt}},
       {{9, 9}, {10, 13}}},
      {"typed and erased again",
       {{Insert, 10, 3}, {Remove, 12, 1}, {Remove, 11, 1}},
       {{10, 10}, {11, 10}, {12, 11}},
       {{{10, 12}, TSpan{11, 13}}},
       {}},
      {"removed",
       {{Remove, 4, 3}},
       {{3, 3}, {4, 7}, {5, 8}},
       {{{0, 4}, TSpan{0, 4}}, {{5, 6}, std::nullopt}, {{7, 9}, TSpan{4, 6}}},
       {{4, 4}, {5, std::nullopt}, {7, 4}}},
      {"two places, the later first",
       {{Insert, 20, 2}, {Insert, 5, 1}},
       {{4, 4}, {6, 5}, {21, 20}, {22, std::nullopt}, {24, 21}},
       {{{6, 8}, TSpan{7, 9}}, {{20, 21}, TSpan{23, 24}}},
       {}},
      {"replaced",
       {{Replace, 4, 3, 2}},
       {{3, 3}, {4, 4}, {5, std::nullopt}, {6, 7}, {8, 9}},
       {{{0, 4}, TSpan{0, 4}}, {{5, 6}, std::nullopt}, {{7, 9}, TSpan{6, 8}}},
       {{3, 3}, {4, 4}, {5, std::nullopt}, {7, 6}, {9, 8}}},
      // Between two replacements at one place is no text typed since: each
      // is an edit of its own.
      {"two replacements in a row",
       {{Replace, 10, 0, 1}, {Replace, 11, 0, 1}},
       {{10, 10}, {11, 10}, {12, 10}, {13, 11}},
       {},
       {{9, 9}, {10, 12}}},
  };
  for (const Case& C : Cases) {
    TEditLog Log;
    uint64_t Generation = 0;
    for (const Edit& E : C.Edits) {
      if (E.Kind == Insert) Log.Insert(++Generation, E.At, E.Length);
      else if (E.Kind == Remove) Log.Remove(++Generation, E.At, E.Length);
      else Log.Replace(++Generation, E.At, E.Length, E.Inserted);
    }
    for (const auto& [Current, Checked] : C.ToChecked) EXPECT_EQ(Log.ToChecked(Current), Checked) << C.Name << " " << Current;
    for (const auto& [Checked, Current] : C.ToCurrent)
      EXPECT_EQ(Log.ToCurrent(Checked), Current) << C.Name << " " << Checked.Start;
    for (const auto& [Checked, Current] : C.Offsets) EXPECT_EQ(Log.ToCurrent(Checked), Current) << C.Name << " " << Checked;
  }

  // A check that took the text between two keys forgets the first only.
  TEditLog Log;
  Log.Insert(1, 10, 1);
  Log.Seal();
  Log.Insert(2, 11, 1);
  EXPECT_EQ(Log.Size(), 2u) << "a key after the text was taken is an edit of its own";
  Log.Forget(1);
  EXPECT_EQ(Log.ToChecked(13), 12u);
  EXPECT_EQ(Log.ToChecked(11), 11u);
  Log.Forget(2);
  EXPECT_TRUE(Log.Empty());
}

}  // namespace
}  // namespace torvane
