#include "platform/base/money.h"

#include <cfloat>
#include <cmath>

double zc_round(double cents) {
  // A relative nudge of a few ulps absorbs the representation error of a product of
  // amounts and rates without moving any value that is truly below the half.
  const double magnitude = std::fabs(cents);
  const double nudged = magnitude + magnitude * (8 * DBL_EPSILON);
  const double rounded = std::floor(nudged + 0.5);
  return std::copysign(rounded, cents) + 0.0;  // + 0.0 turns -0.0 into 0.0
}
