/*
 * Measures elapsed time from a mark on the steady clock and writes it as text in milliseconds.
 * StoreTime sets the mark and must run before GetTime, which subtracts it and passes the result to
 * FormatMilliseconds. The mark is a plain global, so callers share one measurement.
 */
#include "uTimer.h"

#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>

namespace torvane {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ReadClock() { return Clock::now().time_since_epoch().count(); }

constexpr int SignificantDigits = 15;

}  // namespace

int64_t StartCount = 0;
// Ticks per second; the division is whole, so a period longer than a second would give 0, which
// GetTime tests before dividing.
int64_t Frequency = Clock::period::den / Clock::period::num;

void StoreTime() { StartCount = ReadClock(); }

std::string GetTime() {
  int64_t Now = ReadClock();
  // Wrapping arithmetic: a counter far from the mark overflows silently
  // instead of being undefined.
  auto Ticks = int64_t(uint64_t(Now) - uint64_t(StartCount));
  // Multiplying first keeps fractions: 1500000 ticks at 1000000000 a second give 1.5.
  auto Product = int64_t(uint64_t(Ticks) * 1000u);
  if (Frequency == 0) return "0";
  return FormatMilliseconds((long double)Product / (long double)Frequency);
}

std::string FormatMilliseconds(long double Milliseconds) {
  if (std::isnan(Milliseconds)) return "NAN";
  if (std::isinf(Milliseconds)) return Milliseconds < 0 ? "-INF" : "INF";
  if (Milliseconds == 0) return "0";

  // "d.ddddddddddddddde[+-]x": the 15 rounded digits and the decimal exponent,
  // written without regard to the locale.
  char Buffer[64];
  // One digit stands before the point, hence the precision of 14; the sign is put back later.
  auto [End, Failed] = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Milliseconds),
                                     std::chars_format::scientific, SignificantDigits - 1);
  if (Failed != std::errc()) return "0";
  std::string Digits;
  const char* P = Buffer;
  for (; P < End && *P != 'e'; ++P)
    if (*P != '.') Digits += *P;
  // to_chars writes no terminating NUL: the exponent ends at End.
  int Exponent = 0;
  if (P < End) {
    const char* E = P + 1;
    // from_chars accepts a minus but not a plus.
    if (E < End && *E == '+') ++E;
    std::from_chars(E, End, Exponent);
  }
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  const char* Separator = std::localeconv()->decimal_point;
  std::string Result = Milliseconds < 0 ? "-" : "";
  // Exponents from -5 to 14 are written plainly: 1234 with exponent -5 becomes 0.00001234, while
  // 1e15 becomes 1E15.
  if (Exponent >= -5 && Exponent < SignificantDigits) {
    if (Exponent < 0) {
      Result += '0';
      Result += Separator;
      Result.append(size_t(-Exponent - 1), '0');
      Result += Digits;
    } else {
      size_t IntegerDigits = size_t(Exponent) + 1;
      // Trimmed zeros return here: 1200 arrives as 12 with exponent 3.
      if (Digits.size() <= IntegerDigits) {
        Result += Digits;
        Result.append(IntegerDigits - Digits.size(), '0');
      } else {
        Result.append(Digits, 0, IntegerDigits);
        Result += Separator;
        Result.append(Digits, IntegerDigits);
      }
    }
  } else {
    Result += Digits[0];
    if (Digits.size() > 1) {
      Result += Separator;
      Result.append(Digits, 1);
    }
    Result += 'E';
    Result += std::to_string(Exponent);
  }
  return Result;
}

}  // namespace torvane
