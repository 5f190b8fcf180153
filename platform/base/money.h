// Currency rounding. Amounts are doubles holding whole cents.
#pragma once

// Rounds a double of cents to whole cents, halves away from zero (2.5 -> 3, -2.5 -> -3).
// A product that lands a hair below a half because of binary fractions (1.005 * 100 ==
// 100.49999999999999) still rounds as the exact half it stands for.
double zc_round(double cents);
