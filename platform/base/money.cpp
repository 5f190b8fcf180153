#include "platform/base/money.h"

#include <cmath>
#include <limits>

double zc_round(double cents) {
  const double magnitude = std::fabs(cents);
  // From 2^52 on every double is whole; NaN and infinity stay what they are.
  if (!(magnitude < 0x1p52)) return cents + 0.0;
  const double whole = std::floor(magnitude);
  const double fraction = magnitude - whole;  // exact
  const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
  const bool up = fraction != 0 && fraction >= 0.5 - ZC_NOISE_ULPS * ulp;
  return std::copysign(up ? whole + 1 : whole, cents) + 0.0;  // + 0.0 turns -0.0 into 0.0
}

bool zc_in_range(double cents) { return std::fabs(cents) <= ZC_MAX_CENTS; }

bool zc_whole_cents(double cents) { return zc_in_range(cents) && cents == std::floor(cents); }
