// Powers of ten for the digit settings: up to 5 integer and 6 decimal
// digits, so up to 10^11, which needs 64 bits.
#pragma once

#include <cstdint>

namespace convert {

inline constexpr int pow10_max = 11;
inline constexpr int64_t pow10_table[pow10_max + 1] = {
    1LL,       10LL,       100LL,       1000LL,       10000LL,       100000LL,
    1000000LL, 10000000LL, 100000000LL, 1000000000LL, 10000000000LL, 100000000000LL};

// 10^e for the exponents the settings allow; beyond them the nearest entry,
// so that a setting out of range cannot read past the table.
inline constexpr int64_t pow10(int e) {
  return pow10_table[e < 0 ? 0 : (e > pow10_max ? pow10_max : e)];
}

inline constexpr int64_t long_max = 2147483647LL;
inline constexpr int64_t long_min = -2147483648LL;

inline constexpr bool fits_long(int64_t v) { return v >= long_min && v <= long_max; }

}  // namespace convert
