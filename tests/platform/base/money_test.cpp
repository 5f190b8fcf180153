// zc_round against exact decimal arithmetic: integer arithmetic on the digits the values are
// made of, in the orders amounts, taxes and retainage are computed in.
//
// Representational limits (where a double cannot carry the decimal value, nothing is asked):
// - whole cents beyond 2^53, where a double no longer holds every whole number;
// - a product that lies within the noise band below a half (ZC_NOISE_ULPS plus the rounding
//   steps that made it, in units in the last place): its double no longer tells it from the
//   half. That happens only where the band is as wide as the product's last digit: a millionth
//   of a cent for taxes from 2^31 cents (21 million in units), a hundred-thousandth for
//   retainage from 2^34 cents, a hundredth of a cent for four-decimal amounts from 2^44 cents.
//   The checks below assert this of every case they leave out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "platform/base/money.h"

namespace {

using Wide = __int128;

// An exact number of cents: numerator / denominator, the denominator a power of ten.
struct Exact {
  Wide numerator;
  Wide denominator = 1;
};

// Exact rounding to whole cents, halves away from zero.
Wide rounded(const Exact& v) {
  const Wide magnitude = v.numerator < 0 ? -v.numerator : v.numerator;
  const Wide whole = (2 * magnitude + v.denominator) / (2 * v.denominator);
  return v.numerator < 0 ? -whole : whole;
}

// How far below the next half the exact value lies, in cents; 0 at a half, above it or whole.
double below_half(const Exact& v) {
  const Wide magnitude = v.numerator < 0 ? -v.numerator : v.numerator;
  const Wide fraction = magnitude % v.denominator;
  if (fraction == 0 || 2 * fraction >= v.denominator) return 0;
  return static_cast<double>(v.denominator - 2 * fraction) / static_cast<double>(2 * v.denominator);
}

double ulp(double x) {
  const double m = std::fabs(x);
  return std::nextafter(m, std::numeric_limits<double>::infinity()) - m;
}

std::string text_of(Wide v) {
  if (v == 0) return "0";
  std::string s;
  const bool negative = v < 0;
  for (Wide m = negative ? -v : v; m > 0; m /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
  return negative ? "-" + s : s;
}

struct Tally {
  long compared = 0;
  long left_out = 0;
};

// Compares zc_round of a double that `steps` rounding steps made from the exact value.
void expect_rounds_as_exact(double computed, const Exact& exact, int steps, const char* what, Tally& tally) {
  const double band = (ZC_NOISE_ULPS + steps) * ulp(computed);
  const double below = below_half(exact);
  if (below > 0 && below <= band) {
    // Left out: the band must be as wide as the product's last digit, or it is a fault.
    EXPECT_GE(band * static_cast<double>(exact.denominator), 1.0)
        << what << " " << text_of(exact.numerator) << "/" << text_of(exact.denominator);
    ++tally.left_out;
    return;
  }
  ++tally.compared;
  const double got = zc_round(computed);
  ASSERT_EQ(text_of(static_cast<Wide>(got)), text_of(rounded(exact)))
      << what << ": " << text_of(exact.numerator) << "/" << text_of(exact.denominator) << " computed as "
      << std::to_string(computed);
}

// Inverse of a modulo m (a and m coprime).
Wide inverse(Wide a, Wide m) {
  Wide t = 0, new_t = 1, r = m, new_r = a % m;
  while (new_r != 0) {
    const Wide q = r / new_r;
    t -= q * new_t;
    std::swap(t, new_t);
    r -= q * new_r;
    std::swap(r, new_r);
  }
  return t < 0 ? t + m : t;
}

class Differential : public ::testing::Test {
 protected:
  std::mt19937_64 random_{20261217};

  // Cents spread evenly over the orders of magnitude up to `most`, either sign.
  std::int64_t cents_up_to(double most) {
    const double magnitude = std::exp(std::uniform_real_distribution<double>(0, std::log(most))(random_));
    const auto c = static_cast<std::int64_t>(std::floor(magnitude));
    return random_() % 2 ? -c : c;
  }
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  // A rate with the last digit not 0 nor 5, so that it reaches every residue near the half.
  std::int64_t coprime_rate(std::int64_t low, std::int64_t high) {
    for (;;) {
      const std::int64_t r = between(low, high);
      if (r % 2 != 0 && r % 5 != 0) return r;
    }
  }
  // An amount of at most `most` cents whose product with rate lies delta units of the rate's
  // scale from a half.
  std::int64_t amount_near_half(std::int64_t rate, std::int64_t scale, std::int64_t delta, double most) {
    const Wide base = (scale / 2 + delta) * inverse(rate, scale) % scale;
    const std::int64_t blocks = std::llabs(cents_up_to(most / static_cast<double>(scale))) - 1;
    const std::int64_t a = static_cast<std::int64_t>(base) + scale * blocks;
    return random_() % 2 ? -a : a;
  }
};

constexpr int kRounds = 20000;
constexpr std::int64_t kTaxScale = 1000000;     // tax rates are the fraction times 1,000,000
constexpr std::int64_t kRetainageScale = 100000;  // retainage percents times 1,000: a fraction times 100,000

// Whole cents come back as they are, up to 2^53 and at the ends of the range.
TEST_F(Differential, WholeCentsStay) {
  for (int i = 0; i < kRounds; ++i) {
    const std::int64_t c = i % 2 ? cents_up_to(0x1p53) : between(-1'000'000'000'000'000, 1'000'000'000'000'000);
    ASSERT_EQ(zc_round(static_cast<double>(c)), static_cast<double>(c)) << c;
  }
}

// Taxes: the amount times the rate as a fraction, and the amount times the rate over 1,000,000;
// compound taxes on the amount plus the first tax in whole cents.
TEST_F(Differential, Taxes) {
  Tally tally;
  const std::int64_t common[] = {62500, 72500, 80000, 88750, 102500, 1000000, 0, 1};
  for (int i = 0; i < kRounds; ++i) {
    const std::int64_t rate = i % 4 == 0 ? common[i / 4 % 8] : between(0, kTaxScale);
    const std::int64_t amount = cents_up_to(ZC_MAX_CENTS);
    const Exact tax{static_cast<Wide>(amount) * rate, kTaxScale};
    expect_rounds_as_exact(amount * (rate / 1e6), tax, 2, "amount * (rate / 1e6)", tally);
    expect_rounds_as_exact(amount * static_cast<double>(rate) / 1e6, tax, 2, "amount * rate / 1e6", tally);

    const std::int64_t second = between(0, 200000);
    const Wide base = amount + rounded(tax);
    const Exact compound{base * second, kTaxScale};
    expect_rounds_as_exact(static_cast<double>(base) * (second / 1e6), compound, 2, "compound", tally);
  }
  // Products a millionth of a cent from a half, and the halves themselves.
  for (int i = 0; i < kRounds; ++i) {
    const std::int64_t rate = coprime_rate(1, kTaxScale);
    const std::int64_t delta = between(-1, 1);
    const std::int64_t amount = amount_near_half(rate, kTaxScale, delta, ZC_MAX_CENTS);
    const Exact tax{static_cast<Wide>(amount) * rate, kTaxScale};
    expect_rounds_as_exact(amount * (rate / 1e6), tax, 2, "near a half: amount * (rate / 1e6)", tally);
    expect_rounds_as_exact(amount * static_cast<double>(rate) / 1e6, tax, 2, "near a half: amount * rate / 1e6", tally);
  }
  EXPECT_GT(tally.compared, 9 * tally.left_out);
}

// Retainage: the percent over 1,000 times the amount in units, and the amount times the
// percent over 100,000.
TEST_F(Differential, Retainage) {
  Tally tally;
  for (int i = 0; i < 2 * kRounds; ++i) {
    const bool near_half = i % 2 != 0;
    const std::int64_t percent = near_half ? coprime_rate(1, kRetainageScale) : between(0, kRetainageScale);
    const std::int64_t amount = near_half ? amount_near_half(percent, kRetainageScale, between(-1, 1), ZC_MAX_CENTS)
                                          : cents_up_to(ZC_MAX_CENTS);
    const Exact retainage{static_cast<Wide>(amount) * percent, kRetainageScale};
    expect_rounds_as_exact((percent / 1000.0) * (amount / 100.0), retainage, 3, "(percent / 1000) * (amount / 100)",
                           tally);
    expect_rounds_as_exact(amount * static_cast<double>(percent) / 1e5, retainage, 2, "amount * percent / 1e5", tally);
  }
  EXPECT_GT(tally.compared, 9 * tally.left_out);
}

// Amounts typed with four decimals, read as a double and taken to cents.
TEST_F(Differential, FourDecimalAmounts) {
  Tally tally;
  for (int i = 0; i < 2 * kRounds; ++i) {
    const std::int64_t units = cents_up_to(ZC_MAX_CENTS / 100);
    // Half the cases end in 49, 50 or 51 hundredths of a cent.
    const std::int64_t decimals = i % 2 ? between(0, 9999) : between(0, 99) * 100 + between(49, 51);
    const Wide digits = static_cast<Wide>(std::llabs(units)) * 10000 + decimals;
    const Exact cents{units < 0 ? -digits : digits, 100};
    const std::string typed = (units < 0 ? "-" : "") + std::to_string(std::llabs(units)) + "." +
                              std::to_string(10000 + decimals).substr(1);
    expect_rounds_as_exact(std::strtod(typed.c_str(), nullptr) * 100, cents, 2, typed.c_str(), tally);
  }
  EXPECT_GT(tally.compared, 9 * tally.left_out);
}

TEST(ZcRound, BoundaryCases) {
  const struct {
    const char* what;
    double in, out;
  } cases[] = {
      {"whole cents where a nudge of 8 epsilon moved them by 1", 272678883688448, 272678883688448},
      {"... and by 2", 809240558043136, 809240558043136},
      {"the largest typed amount", 999999999999999, 999999999999999},
      {"the end of the range", 1e15, 1e15},
      {"the end of the range, negative", -1e15, -1e15},
      {"2^53", 0x1p53, 0x1p53},
      {"x.xx49 at 5.3e10 in units", std::strtod("53000000000.0049", nullptr) * 100, 5300000000000},
      {"x.xx50 at 5.3e10 in units", std::strtod("53000000000.0050", nullptr) * 100, 5300000000001},
      {"a tax a millionth of a cent below a half at 6 million in units", 9599312499 * (62501 / 1e6), 599966630},
      {"a tax at 8.875 % 0.00125 cents below a half at 8 billion in units", 9000000000569 * (88750 / 1e6),
       798750000050},
      {"1.005 * 100, a half", 1.005 * 100, 101},
      {"0.285 * 100, a half", 0.285 * 100, 29},
      {"-0.285 * 100, a half", -0.285 * 100, -29},
      {"2.675 * 100, a half", 2.675 * 100, 268},
      {"-0.004 * 100", -0.004 * 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zc_round(c.in), c.out) << c.what;
  EXPECT_FALSE(std::signbit(zc_round(-0.004 * 100)));
  EXPECT_TRUE(std::isnan(zc_round(std::nan(""))));
  EXPECT_EQ(zc_round(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

TEST(ZcRange, OneRangeEitherSideOfZero) {
  EXPECT_TRUE(zc_whole_cents(ZC_MAX_CENTS));
  EXPECT_TRUE(zc_whole_cents(-ZC_MAX_CENTS));
  EXPECT_TRUE(zc_in_range(ZC_MAX_CENTS - 0.5));
  EXPECT_FALSE(zc_whole_cents(ZC_MAX_CENTS - 0.5));
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (double beyond : {ZC_MAX_CENTS + 1, -ZC_MAX_CENTS - 1, 0x1p63, std::nan(""), kInfinity, -kInfinity}) {
    EXPECT_FALSE(zc_in_range(beyond)) << beyond;
    EXPECT_FALSE(zc_whole_cents(beyond)) << beyond;
  }
}

}  // namespace
