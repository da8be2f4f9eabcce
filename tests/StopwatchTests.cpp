#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include "uTimer.h"

namespace torvane {
namespace {

// GetTime's text as a number; the tests run in the "C" locale.
double Milliseconds(const std::string& Text) {
  char* End = nullptr;
  double Value = std::strtod(Text.c_str(), &End);
  EXPECT_EQ(*End, '\0') << Text;
  return Value;
}

TEST(Stopwatch, FormatsFifteenSignificantDigits) {
  struct Case {
    long double Value;
    const char* Text;
  };
  const Case Cases[] = {
      {0, "0"},
      {2, "2"},
      {1.5L, "1.5"},
      {12.34567890123456789L, "12.3456789012346"},
      {9.9999999999999999L, "10"},       // rounding carries into a new digit
      {1200, "1200"},                    // zeros before the point stay
      {-1.5L, "-1.5"},
      {0.00001L, "0.00001"},             // smallest fixed value
      {0.000012345L, "0.000012345"},
      {0.000001L, "1E-6"},
      {0.0000012345L, "1.2345E-6"},
      {999999999999999.0L, "999999999999999"},  // 15 digits before the point
      {1e15L, "1E15"},
      {123456789012345678.0L, "1.23456789012346E17"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FormatMilliseconds(C.Value), C.Text) << double(C.Value);
}

// Leaves the stack below the caller's frame full of digits, as earlier calls
// may leave it: a read past the end of the formatter's own text then meets
// digits instead of whatever happened to be there.
[[gnu::noinline]] void FillStackWithDigits() {
  volatile char Area[16384];
  for (volatile char& C : Area) C = '4';
}

// The exponent is read only from the formatted number itself.
TEST(Stopwatch, FormatsAlikeWhateverTheStackHolds) {
  const std::pair<long double, const char*> Cases[] = {
      {0.051146L, "0.051146"}, {0.245779L, "0.245779"}, {6.5179L, "6.5179"}, {1.5e-9L, "1.5E-9"}};
  for (auto [Value, Text] : Cases) {
    FillStackWithDigits();
    EXPECT_EQ(FormatMilliseconds(Value), Text);
  }
}

// Makes the German locale available under LOCPATH when the system has no
// compiled locale with a decimal comma (localedef builds it from the locale
// sources of the "locales" package).
class CommaLocale {
 public:
  CommaLocale() {
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"})
      if (Use(Name)) return;
    Dir = std::filesystem::temp_directory_path() / ("torvane-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    const std::string Command =
        "localedef -i de_DE -f UTF-8 '" + (Dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(Command.c_str()) == -1) return;
    ::setenv("LOCPATH", Dir.c_str(), 1);
    Use("de_DE.UTF-8");
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, Saved.c_str());
    if (Dir.empty()) return;
    ::unsetenv("LOCPATH");
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
  }
  const char* Name() const { return Found; }

 private:
  bool Use(const char* Candidate) {
    if (!std::setlocale(LC_NUMERIC, Candidate)) return false;
    Found = Candidate;
    return true;
  }
  std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
  std::filesystem::path Dir;
  const char* Found = nullptr;
};

TEST(Stopwatch, UsesTheLocaleDecimalSeparator) {
  CommaLocale Locale;
  const char* Found = Locale.Name();
  if (!Found) GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not make one";
  std::string Separator = std::localeconv()->decimal_point;
  std::string Half = FormatMilliseconds(1.5L);
  std::string Small = FormatMilliseconds(0.0000015L);
  ASSERT_EQ(Separator, ",") << Found;
  EXPECT_EQ(Half, "1,5");
  EXPECT_EQ(Small, "1,5E-6");
}

TEST(Stopwatch, MeasuresFromTheMarkInMilliseconds) {
  StoreTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double First = Milliseconds(GetTime());
  double Second = Milliseconds(GetTime());
  EXPECT_GE(First, 100);
  EXPECT_LT(First, 10000);
  EXPECT_GE(Second, First);  // reading leaves the mark where it was

  StoreTime();
  EXPECT_LT(Milliseconds(GetTime()), First);
}

TEST(Stopwatch, ZeroFrequencyGivesZero) {
  int64_t Saved = Frequency;
  Frequency = 0;
  std::string Text = GetTime();
  Frequency = Saved;
  EXPECT_EQ(Text, "0");
}

}  // namespace
}  // namespace torvane
