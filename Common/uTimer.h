// Process-wide stopwatch: one start mark, elapsed milliseconds as text.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

// Clock reading taken by the last StoreTime; 0 until the first call.
extern int64_t StartCount;
// Clock ticks per second.
extern int64_t Frequency;

// Sets the mark to now.
void StoreTime();
// Milliseconds since the mark (or since the clock's epoch before any
// StoreTime), formatted by FormatMilliseconds. Leaves the mark alone.
// "0" when Frequency is 0.
std::string GetTime();

// Rounds to 15 significant digits and drops trailing zeros. Fixed notation
// from 0.00001 up to 15 digits before the point, otherwise mantissa "E"
// exponent ("1.5E-6"). The decimal separator is the current C locale's.
std::string FormatMilliseconds(long double Milliseconds);

}  // namespace torvane
