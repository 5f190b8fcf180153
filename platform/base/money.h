// Currency: amounts are doubles holding whole cents, within one range for entry, files and display.
#pragma once

// The largest amount either side of zero, in cents (10,000,000,000,000.00): what amount entry
// takes, what a currency field of a data file holds and what is shown as digits. Every sum of
// a few thousand such amounts stays exact in a double and in 64 bits.
inline constexpr double ZC_MAX_CENTS = 1e15;

// The units in the last place a value may stand below a half and still be taken for it: the
// representation error of the few operations that made it (a typed amount times 100, an amount
// times a rate), and no more.
inline constexpr int ZC_NOISE_ULPS = 2;

// Rounds a double of cents to whole cents, halves away from zero (2.5 -> 3, -2.5 -> -3), as
// exact decimal arithmetic rounds the value it stands for. A value at most ZC_NOISE_ULPS below a
// half stands for the half (1.005 * 100 == 100.49999999999999 rounds to 101); nothing farther
// below moves up, and a whole value is returned as it is. Never -0.0.
double zc_round(double cents);

// Whether a value is a number within ZC_MAX_CENTS either side of zero.
bool zc_in_range(double cents);
// Whether a value is whole cents within ZC_MAX_CENTS either side of zero.
bool zc_whole_cents(double cents);
