#include "TriggerList.h"

#include <algorithm>
#include <cstdint>

#include "ByteCursor.h"

namespace torvane {

namespace {

// The layouts of the two versions: version 7 adds a type to categories and
// triggers and an array size to variables.
struct TLayout {
  bool Seven;
  size_t CategoryBytes() const { return Seven ? 9 : 5; }  // the least each record takes
  size_t VariableBytes() const { return Seven ? 19 : 15; }
  size_t TriggerNumbers() const { return Seven ? 7 : 6; }
  size_t TriggerBytes() const { return 2 + 4 * TriggerNumbers(); }
};

// Whether Count records of at least Least bytes each fit in what is left.
bool Fits(int32_t Count, const TByteCursor& At, size_t Least) {
  return Count >= 0 && uint64_t(Count) * Least <= At.Left();
}

bool Flag(int32_t Value) { return Value == 0 || Value == 1; }

// A trigger's numbers after its name and description: [type,] enabled,
// custom text, initially off, run at map initialisation, category, blocks.
struct TTriggerNumbers {
  int32_t Values[7] = {};
  bool Seven;
  int32_t Type() const { return Seven ? Values[0] : 0; }
  int32_t Field(size_t I) const { return Values[I + (Seven ? 1 : 0)]; }
  int32_t Enabled() const { return Field(0); }
  int32_t CustomText() const { return Field(1); }
  int32_t Category() const { return Field(4); }
  int32_t Blocks() const { return Field(5); }
};

bool ReadNumbers(TByteCursor& At, const TLayout& Layout, TTriggerNumbers& Numbers) {
  Numbers.Seven = Layout.Seven;
  for (size_t I = 0; I < Layout.TriggerNumbers(); ++I)
    if (!At.Int(Numbers.Values[I])) return false;
  return true;
}

// The categories, their ids kept in order.
bool SkipCategories(TByteCursor& At, const TLayout& Layout, std::vector<int32_t>& Ids) {
  int32_t Count, Id, Type;
  std::string_view Name;
  if (!At.Int(Count) || !Fits(Count, At, Layout.CategoryBytes())) return false;
  for (int32_t I = 0; I < Count; ++I) {
    if (!At.Int(Id) || !At.String(Name) || (Layout.Seven && !At.Int(Type))) return false;
    Ids.push_back(Id);
  }
  std::sort(Ids.begin(), Ids.end());
  return true;
}

bool SkipVariables(TByteCursor& At, const TLayout& Layout) {
  int32_t Format, Count, Number;
  std::string_view Text;
  if (!At.Int(Format) || !At.Int(Count) || !Fits(Count, At, Layout.VariableBytes())) return false;
  for (int32_t I = 0; I < Count; ++I) {
    // name, type, a number, array or not, [array size,] initialised or not, initial value
    if (!At.String(Text) || !At.String(Text)) return false;
    for (size_t N = 0; N < (Layout.Seven ? 4u : 3u); ++N)
      if (!At.Int(Number)) return false;
    if (!At.String(Text)) return false;
  }
  return true;
}

bool Printable(std::string_view Name) {
  return !Name.empty() && std::none_of(Name.begin(), Name.end(), [](char C) {
    return uint8_t(C) < 0x20 || C == 0x7F;
  });
}

// The record of a trigger written as custom text that ends at End, read
// backwards: its numbers are its last bytes, before them its description
// and its name, each ended by a NUL, and before its name the NUL that ends
// the number before it. Nothing of it lies before Floor; its category is one
// of Categories (sorted). False when the bytes are no such record, as the
// end of a trigger made of blocks is not.
bool ReadBack(std::string_view Bytes, size_t Floor, size_t& End, const TLayout& Layout,
              const std::vector<int32_t>& Categories, TListedTrigger& Trigger) {
  if (End > Bytes.size() || End < Floor || End - Floor < Layout.TriggerBytes() + 1) return false;
  const size_t NumbersAt = End - 4 * Layout.TriggerNumbers();
  TByteCursor At(Bytes.substr(0, End), NumbersAt);
  TTriggerNumbers Numbers;
  ReadNumbers(At, Layout, Numbers);
  for (size_t I = 0; I < 4; ++I)
    if (!Flag(Numbers.Field(I))) return false;
  if (!Flag(Numbers.Type()) || Numbers.Blocks() != 0 ||
      !std::binary_search(Categories.begin(), Categories.end(), Numbers.Category()) ||
      Bytes[NumbersAt - 1] != '\0')
    return false;
  const size_t NameEnd = Bytes.rfind('\0', NumbersAt - 2);
  if (NameEnd == std::string_view::npos || NameEnd <= Floor) return false;
  const size_t Before = Bytes.rfind('\0', NameEnd - 1);
  if (Before == std::string_view::npos || Before + 1 < Floor) return false;
  std::string_view Name = Bytes.substr(Before + 1, NameEnd - Before - 1);
  if (!Printable(Name)) return false;
  Trigger = {true, std::string(Name), Numbers.Enabled() != 0, Numbers.CustomText() != 0};
  End = Before + 1;
  return true;
}

}  // namespace

TTriggerList ReadTriggerList(std::string_view Bytes, const std::vector<std::string_view>& Texts) {
  TTriggerList List;
  auto Problem = [&](const std::string& Why) {
    List.Problem = "war3map.wtg " + Why;
    return List;
  };
  TByteCursor At(Bytes);
  std::string_view Magic;
  int32_t Version;
  if (!At.Bytes(4, Magic) || Magic != "WTG!" || !At.Int(Version)) return Problem("is not a list of triggers");
  if (Version != 4 && Version != 7)
    return Problem("has format version " + std::to_string(uint32_t(Version)) + ", not 4 or 7");
  const TLayout Layout{Version == 7};
  std::vector<int32_t> Categories;
  if (!SkipCategories(At, Layout, Categories)) return Problem("is damaged in its categories");
  if (!SkipVariables(At, Layout)) return Problem("is damaged in its variables");
  int32_t Count;
  if (!At.Int(Count) || !Fits(Count, At, Layout.TriggerBytes())) return Problem("is damaged in its triggers");
  if (size_t(Count) != Texts.size())
    return Problem("lists " + std::to_string(Count) + " triggers, war3map.wct " +
                   std::to_string(Texts.size()));
  List.Triggers.resize(Texts.size());
  for (size_t I = 0; I < Texts.size(); ++I) {
    std::string_view Name, Description;
    TTriggerNumbers Numbers;
    if (!At.String(Name) || !At.String(Description) || !ReadNumbers(At, Layout, Numbers))
      return Problem("is damaged in the record of trigger " + std::to_string(I + 1));
    List.Triggers[I] = {true, std::string(Name), Numbers.Enabled() != 0, Numbers.CustomText() != 0};
    if (Numbers.Blocks() == 0) continue;
    List.Problem = "the trigger \"" + std::string(Name) +
                   "\" in war3map.wtg is made of the editor's blocks, which cannot be read past "
                   "without its tables";
    size_t End = Bytes.size();
    for (size_t Back = Texts.size() - 1; Back > I; --Back) {
      TListedTrigger Trigger;
      if (!ReadBack(Bytes, At.At(), End, Layout, Categories, Trigger)) break;
      // A text the list says is not custom text: the record was misread.
      if (!Texts[Back].empty() && !Trigger.CustomText) break;
      List.Triggers[Back] = std::move(Trigger);
    }
    break;
  }
  return List;
}

}  // namespace torvane
