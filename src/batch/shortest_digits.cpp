#include "batch/shortest_digits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/float_text.h"

namespace batch {

using core::Real;

namespace {

// True when a double lies exactly halfway between two neighbouring stored
// reals (40-bit significands): 41 significant bits, the last of them set.
bool HalfwayBetweenStoredReals(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & 0x1FFF) == 0x1000;
}

// A double's first 25 significant digits and its decimal exponent, from
// which its digits at any smaller precision are rounded.
struct LeadingDigits {
  static constexpr int kCount = 25;
  bool negative = false;
  char digits[kCount];
  int exponent = 0;  // of the first digit
};

// The digits of a text of a double, fixed or in exponent form ("9000",
// "0.00125", "-1.2345e+07"), padded with zeros.
LeadingDigits DigitsOfText(std::string_view text) {
  LeadingDigits out;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    out.negative = true;
    ++i;
  }
  int count = 0, before_point = 0, leading_zeros = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    const char c = text[i];
    if (c == '.') {
      point = true;
      continue;
    }
    if (!point) ++before_point;
    if (count == 0 && c == '0') {
      ++leading_zeros;
      continue;
    }
    if (count < LeadingDigits::kCount) out.digits[count++] = c;
  }
  std::memset(out.digits + count, '0', static_cast<std::size_t>(LeadingDigits::kCount - count));
  int exponent = 0;
  if (i < text.size()) {
    const char* p = text.data() + i + 1;
    const bool minus = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::from_chars(p, text.data() + text.size(), exponent);
    if (minus) exponent = -exponent;
  }
  out.exponent = before_point - leading_zeros - 1 + exponent;
  return out;
}

// The digits a stored real's texts are rounded from.  The shortest digits
// that read back as the same double are the double's own digits rounded at
// each shorter precision, except where they end in a 5 there -- which
// PrecisionText hands to the exact value -- and except at a power of two,
// where the double's neighbour below lies nearer than the one above and the
// shortest digits may stand on the far side: there (and only there) the
// first 25 digits of the exact value are taken.
LeadingDigits DigitsOf(double d) {
  int exponent = 0;
  if (std::fabs(std::frexp(d, &exponent)) == 0.5)
    return DigitsOfText(core::ScientificText(d, LeadingDigits::kCount - 1));
  char text[32];
  return DigitsOfText(std::string_view(text, static_cast<std::size_t>(core::ShortestChars(d, text) - text)));
}

// The text %.*g writes at `precision` significant digits for the digits
// (`used` of them, without trailing zeros) whose first has the decimal
// exponent `exponent`: fixed from 1e-4 to below 10^precision, else in
// exponent form.  Returns the end.
char* WriteGeneralText(const char* digits, int used, int exponent, int precision, bool negative, char* out) {
  const int p = precision;
  char* o = out;
  if (negative) *o++ = '-';
  if (exponent >= -4 && exponent < p) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *o++ = i < used ? digits[i] : '0';
      if (used > exponent + 1) {
        *o++ = '.';
        for (int i = exponent + 1; i < used; ++i) *o++ = digits[i];
      }
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
      for (int i = 0; i < used; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (used > 1) {
      *o++ = '.';
      for (int i = 1; i < used; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, o + 8, magnitude).ptr;
  }
  return o;
}

// The text to_chars writes for the double at `precision` significant digits
// (general format: printf's %.*g), rounded from its leading digits.  False
// when those digits end exactly halfway at that precision: only the exact
// value can tell which way that rounds.
bool PrecisionText(const LeadingDigits& d, int precision, char* out, char*& end, StoredDigits& stored) {
  const int p = precision;
  const char next = d.digits[p];
  bool rest = false;  // any digit after the next one that is not 0
  for (int i = p + 1; i < LeadingDigits::kCount && !rest; ++i) rest = d.digits[i] != '0';
  if (next == '5' && !rest) return false;
  char digits[LeadingDigits::kCount];
  std::memcpy(digits, d.digits, static_cast<std::size_t>(p));
  int exponent = d.exponent;
  if (next > '5' || (next == '5' && rest)) {
    int i = p - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 9.99 became 10.0
      ++exponent;
    }
  }
  int used = p;  // without the trailing zeros
  while (used > 1 && digits[used - 1] == '0') --used;
  std::memcpy(stored.digits, digits, static_cast<std::size_t>(used));
  stored.count = used;
  stored.exponent = exponent;
  stored.negative = d.negative;
  end = WriteGeneralText(digits, used, exponent, p, d.negative, out);
  return true;
}

// 10^k for the exponents of the stored reals' digits, to within a rounding.
double TenTo(int k) {
  static const auto table = [] {
    std::array<double, 200> t{};
    for (int i = 0; i < 200; ++i) t[static_cast<std::size_t>(i)] = std::pow(10.0, i - 100);
    return t;
  }();
  if (k < -100 || k >= 100) return std::pow(10.0, k);
  return table[static_cast<std::size_t>(k + 100)];
}

// The fewest significant digits that read back as the same stored real.  A
// stored real is exactly a double, so its digits at each precision are the
// double's, rounded here from its digits (DigitsOf); read back as a double
// they round to the same stored real as read back in extended precision,
// unless the double read lands exactly halfway between two stored reals --
// only then is the extended read taken.
}  // namespace

namespace {

using Unsigned128 = unsigned __int128;
using Signed128 = __int128;

constexpr std::array<std::uint64_t, 27> kPowersOfFive = [] {
  std::array<std::uint64_t, 27> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 5;
  return t;
}();

// 10^0 to 10^22: exact doubles.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

std::uint64_t BitsOf(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// A double rounded to a 40-bit significand, to nearest, ties to even, as
// its bits (for doubles well inside the stored reals' range, where the
// exponent field takes a carry out of the significand as it should).
std::uint64_t StoredBitsOf(double d) {
  std::uint64_t bits = BitsOf(d);
  const std::uint64_t dropped = bits & 0x1FFF;  // the 13 bits below 40
  bits -= dropped;
  if (dropped > 0x1000 || (dropped == 0x1000 && (bits & 0x2000) != 0)) bits += 0x2000;
  return bits;
}

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of v < 10^8, with its leading zeros.
[[gnu::always_inline]] inline void WriteEightDigits(std::uint32_t v, char* out) {
  const std::uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(out, kTwoDigits + 2 * (high / 100), 2);
  std::memcpy(out + 2, kTwoDigits + 2 * (high % 100), 2);
  std::memcpy(out + 4, kTwoDigits + 2 * (low / 100), 2);
  std::memcpy(out + 6, kTwoDigits + 2 * (low % 100), 2);
}

// The double nearest the decimal of `count` digits whose first has the
// exponent `exponent`.
double ReadDigits(const char* digits, int count, int exponent) {
  char text[48];
  const char* end = WriteGeneralText(digits, count, exponent, 1, false, text);
  return core::ReadDouble(std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

// The digits found from the stored real's exact value in integer arithmetic.
//
// The stored real s = m * 2^e, 2^39 <= m < 2^40, is exactly a double.  The
// text at precision p is the nearest multiple t of 10^q to s, q = E - p + 1
// with 10^E <= s < 10^(E+1), ties to the even multiple (to_chars' %.*g).  It
// reads back as s when the extended read RN64(t) -- 64 significant bits,
// ties to even -- stores as s, that is when RN64(t) lies in the 40-bit
// rounding interval of s.  The ends of that interval are the midpoints
// M+ = s + 2^(e-1) and M- = s - 2^(e-1) (s - 2^(e-2) when m = 2^39: the
// stored reals below a power of two lie twice as close), each belonging to
// s when m is even.  In the unit w = 2^(e-26), with a place of 64 bits
// being 4w about s (2w in the binade below a power of two):
//  - m even: RN64(t) <= M+ exactly when t <= M+ + 2w, the tie there going to
//    M+, whose 64-bit significand is even; so t is taken up to s + B w,
//    B = 2^25 + 2, the end included, and down to s - A w likewise, with
//    A = 2^25 + 2, or A = 2^24 + 1 when m = 2^39 (half a place there is w);
//  - m odd: RN64(t) < M+ exactly when t < M+ - 2w (the tie at M+ - 2w goes
//    to M+ again); so A = B = 2^25 - 2, the ends excluded.
// (An end itself, M+ + 2w say, is ((2m + 1) 2^24 + 1) 2^(e-25): no decimal of
// 21 digits or fewer in the range taken here is one, so its own tie rule is
// kept for form alone; the 2w on either side of M does decide, for texts
// within 2w of M.)  The largest stored real, above which everything stores
// as it, and the smallest lie outside the range taken here.
//
// Let u = 10^q0 with q0 = floor((e + 39) log10 2) - 14, so that D0 =
// floor(s / u) has 15 or 16 digits: P of them, E = q0 + P - 1.  For q0 in
// [-26, 0] (s from about 10^-12 to 10^15) everything below is exact in 128
// bits: s / u = m 5^n 2^g with n = -q0, g = e + n, which is the integer K 2^g
// or K / 2^r, K = m 5^n < 2^101, r = -g < 64: D0 and the remainder F =
// K mod 2^r.  At precision p = P - k the candidate is D0's rounding at 10^k:
// with R = D0 mod 10^k it is t = u (D0 - R + 10^k [up]), up when R > 10^k/2,
// or R = 10^k/2 and F > 0 (past the tie) or the quotient odd (the tie to
// even).  Its distance from s in the unit u / 2^r is T = (t/u - D0) 2^r - F,
// and the interval's sides in that unit are A 5^n / 2^26 and B 5^n / 2^26
// (for g >= 0, read r = 0 and shift by 26 - g): so t is taken exactly when
// T 2^26 lies between -A 5^n and B 5^n, the ends as above.
//
// The shortest text is the smallest p, the largest k, taken.  A side of the
// interval is less than H = B 5^n / 2^(26 + r) + 1 units u (2^(26 - g) for
// g >= 0).  When R and
// 10^k - R both exceed H + 1 no multiple of 10^k lies within H of s, and
// none of a larger power of ten either (D0 mod 10^k' is R plus a multiple
// of 10^k, and 10^k' - that is at least 10^k - R): the search stops there.
// At p = 14 the candidate lies within half of 10^(E-13) <= s 10^-13 of s,
// inside the narrowest side, which is at least s 2^-41 (about 4.5 s 10^-13):
// the search always ends with a precision of 14 or fewer.
//
// The double the text reads as is RN53(t) = RN53(C 10^(q)), C the digits:
// C < 2^53 and 10^|q| exact for |q| <= 22, so one double multiplication or
// division rounds it correctly; it reads back when that double stores as s.
namespace {

// ExactShortestDigits of the stored real (-1)^negative m 2^e, 2^39 <= m <
// 2^40; the text written too when with_text.
bool ExactDigits(bool negative, std::uint64_t m, int e, bool with_text, StoredDigits& out) {
  const int q0 = (((e + 39) * 78913) >> 18) - 14;  // floor((e + 39) log10 2) - 14
  if (q0 > 0 || q0 < -26) return false;
  const int n = -q0;
  const Unsigned128 k_value = static_cast<Unsigned128>(m) * kPowersOfFive[static_cast<std::size_t>(n)];
  const int g = e + n;
  std::uint64_t d0 = 0;
  Unsigned128 remainder = 0;
  int r = 0, shift = 26;
  if (g >= 0) {
    if (g > 26) return false;
    d0 = static_cast<std::uint64_t>(k_value << g);
    shift = 26 - g;
  } else {
    r = -g;
    if (r >= 64) return false;
    d0 = static_cast<std::uint64_t>(k_value >> r);
    remainder = k_value & ((Unsigned128{1} << r) - 1);
  }
  const bool odd = (m & 1) != 0;
  const std::int64_t wide = odd ? (std::int64_t{1} << 25) - 2 : (std::int64_t{1} << 25) + 2;
  const std::int64_t below = m == (std::uint64_t{1} << 39) ? (std::int64_t{1} << 24) + 1 : wide;
  const auto five = static_cast<Signed128>(kPowersOfFive[static_cast<std::size_t>(n)]);
  const Signed128 lower_side = below * five, upper_side = wide * five;
  // The sides in units u, rounded out (the wider) and in (the narrower).
  const auto sides = static_cast<std::uint64_t>(static_cast<Unsigned128>(upper_side) >> (shift + r)) + 1;
  const auto narrow = static_cast<std::uint64_t>(static_cast<Unsigned128>(lower_side) >> (shift + r));
  const int count = d0 >= 1000000000000000 ? 16 : 15;  // P
  // Every k with 10^k / 2 + 1 < narrow is taken (the candidate lies within
  // half of 10^k of D0, so within narrow of s); the search goes on above
  // the largest such k.
  const int sure =
      std::min((narrow > 6) + (narrow > 51) + (narrow > 501) + (narrow > 5001) + (narrow > 50001), count - 1);
  std::uint64_t power = 1, quotient = d0;
  for (int k = 1; k <= sure; ++k) {
    power *= 10;
    quotient /= 10;
  }
  int found = sure > 0 ? sure : -1;
  std::uint64_t found_power = power, found_quotient = quotient;
  for (int k = sure + 1; k < count; ++k) {
    power *= 10;
    quotient /= 10;
    const std::uint64_t rest = d0 - quotient * power;
    if (std::min(rest, power - rest) > sides + 1) break;
    const std::uint64_t half = power / 2;
    const bool up = rest > half || (rest == half && (remainder != 0 || (quotient & 1) != 0));
    const std::uint64_t distance = up ? power - rest : rest;  // from D0, within 1 of the distance from s / u
    bool inside = distance + 1 < narrow;                      // well inside the narrower side
    if (!inside) {
      const Signed128 step = up ? static_cast<Signed128>(distance) : -static_cast<Signed128>(distance);
      const Signed128 t = (step * (Signed128{1} << r) - static_cast<Signed128>(remainder)) * (Signed128{1} << shift);
      inside = t >= 0 ? (t < upper_side || (t == upper_side && !odd)) : (-t < lower_side || (-t == lower_side && !odd));
    }
    if (inside) {
      found = k;
      found_power = power;
      found_quotient = quotient;
    }
  }
  // The digits at the precision found: D0 rounded at 10^found.
  const std::uint64_t found_rest = d0 - found_quotient * found_power, found_half = found_power / 2;
  const bool found_up =
      found_rest > found_half || (found_rest == found_half && (remainder != 0 || (found_quotient & 1) != 0));
  const std::uint64_t found_digits = found_quotient + (found_up ? 1 : 0);
  if (found < 0) return false;
  const int precision = count - found;
  const int place = q0 + found;  // t = found_digits 10^place
  int exponent = q0 + count - 1;
  // The digits of found_digits: precision of them, or 10^precision.
  char all[32] = {};  // the 16 digits, and room to take any 16 from them
  WriteEightDigits(static_cast<std::uint32_t>(found_digits / 100000000), all);
  WriteEightDigits(static_cast<std::uint32_t>(found_digits % 100000000), all + 8);
  int length = precision;
  if (all[16 - precision - 1] != '0') {  // 9.99 became 10.0
    ++length;
    ++exponent;
  }
  int used = length;
  while (used > 1 && all[16 - length + used - 1] == '0') --used;
  std::memcpy(out.digits, all + 16 - length, 16);
  out.count = used;
  out.exponent = exponent;
  out.negative = negative;
  out.precision = precision;
  double read = 0;
  const auto whole = static_cast<double>(found_digits);  // exact: below 2^53
  if (place >= 0 && place <= 22)
    read = whole * kExactPowersOfTen[static_cast<std::size_t>(place)];
  else if (place < 0 && place >= -22)
    read = whole / kExactPowersOfTen[static_cast<std::size_t>(-place)];
  else
    read = ReadDigits(out.digits, used, exponent);
  // The stored real as a double: its 40 bits at the top of the 53.
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1062) << 52 | ((m << 13) & ((std::uint64_t{1} << 52) - 1));
  out.reads_back = StoredBitsOf(read) == bits;
  out.value = negative ? -read : read;
  // The text itself, when it is asked for or is what WriteNumberText writes.
  out.size = 0;
  if (with_text || !out.reads_back)
    out.size = static_cast<std::size_t>(WriteGeneralText(out.digits, used, exponent, precision, negative, out.text) -
                                        out.text);
  return true;
}

}  // namespace

bool ExactShortestDigits(Real stored, StoredDigits& out) {
  const double value = static_cast<double>(stored);
  const std::uint64_t bits = BitsOf(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  if (biased == 0 || biased == 0x7FF || (significand & 0x1FFF) != 0) return false;  // no stored real
  return ExactDigits((bits >> 63) != 0, significand >> 13, biased - 1075 + 13, true, out);
}

StoredDigits SearchedShortestDigits(Real stored) {
  StoredDigits out;
  if (stored == 0) {
    out.text[0] = '0';
    out.size = 1;
    out.precision = 1;
    out.value = 0;
    out.reads_back = true;
    return out;
  }
  const double exact = static_cast<double>(stored);
  const LeadingDigits leading = DigitsOf(exact);
  // Half the last place of the 40-bit significand (the wider side).  A text
  // farther than that from the value cannot read back as it -- except above
  // the largest stored real, where every larger value is stored as it.
  const double half_place = std::ldexp(1.0, std::ilogb(exact) - 40);
  const bool may_skip = std::fabs(stored) != core::kReal48Max;
  char* const buffer = out.text;
  for (int precision = 1; precision <= 21; ++precision) {
    if (may_skip && precision <= 15) {
      // The text at this precision is the nearest multiple of its last
      // digit's unit; its distance, computed here to far better than 1 %,
      // decides the precisions that plainly fall short.
      const double unit = TenTo(leading.exponent - precision + 1);
      // A next digit of 1 to 8 puts the text a tenth of its unit or more
      // away: too far while that tenth is more than the half place.
      const char next = leading.digits[precision];
      if (next != '0' && next != '9' && unit > 11 * half_place) continue;
      const double q = std::fabs(exact) / unit;
      if (std::fabs(q - std::nearbyint(q)) * unit > 1.01 * half_place) continue;
    }
    char* end = buffer;
    out.count = 0;
    if (precision >= LeadingDigits::kCount || !PrecisionText(leading, precision, buffer, end, out)) {
      const std::string text = core::GeneralText(exact, precision);
      std::memcpy(buffer, text.data(), text.size());
      end = buffer + text.size();
    }
    const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
    out.size = written.size();
    out.precision = precision;
    const double back = core::ReadDouble(written);
    if (HalfwayBetweenStoredReals(back)) {
      const Real extended = core::ReadLongDouble(written);
      if (core::StoreReal48(extended) == stored) {
        out.value = back;
        out.reads_back = core::StoreReal48(back) == stored;
        return out;
      }
    } else if (core::StoreReal48(back) == stored) {
      out.value = back;
      out.reads_back = true;
      return out;
    }
  }
  // Never reached: 14 digits always hold a 40-bit significand.
  const std::string text = core::ShortestText(static_cast<long double>(stored));
  out.size = std::min(text.size(), sizeof out.text);
  std::memcpy(out.text, text.data(), out.size);
  out.value = core::ReadDouble(text);
  out.precision = 21;
  out.reads_back = core::StoreReal48(out.value) == stored;
  return out;
}

// A text of at most 15 significant digits reads as the double nearest it,
// whose shortest digits are those digits again: two such texts lie further
// apart than two doubles.  So the shortest text of the double is written
// from them, fixed or in exponent form as to_chars chooses (the shorter,
// fixed when as long) -- except a whole number of 16 digits or more, which
// to_chars writes with the double's exact digits.
char* WriteNumberText(const StoredDigits& digits, char* out) {
  const std::string_view text = digits.Text();
  if (!digits.reads_back) return std::copy(text.begin(), text.end(), out);
  if (digits.precision > 15 || digits.value == 0) return core::ShortestChars(digits.value, out);
  LeadingDigits d;
  int count = digits.count;
  if (count > 0) {
    std::memcpy(d.digits, digits.digits, static_cast<std::size_t>(count));
    d.exponent = digits.exponent;
    d.negative = digits.negative;
  } else {  // digits written from the exact value
    d = DigitsOfText(text);
    count = digits.precision;
    while (count > 1 && d.digits[count - 1] == '0') --count;
  }
  const int exponent = d.exponent;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const int scientific = count + (count > 1 ? 1 : 0) + 2 + (magnitude < 100 ? 2 : 3);
  const int fixed = exponent >= 0 ? (count <= exponent + 1 ? exponent + 1 : count + 1) : count + 1 - exponent;
  char* o = out;
  if (d.negative) *o++ = '-';
  if (fixed <= scientific) {
    if (exponent >= 15 && count <= exponent + 1) return core::ShortestChars(digits.value, out);
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *o++ = i < count ? d.digits[i] : '0';
      if (count > exponent + 1) {
        *o++ = '.';
        for (int i = exponent + 1; i < count; ++i) *o++ = d.digits[i];
      }
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
      for (int i = 0; i < count; ++i) *o++ = d.digits[i];
    }
    return o;
  }
  *o++ = d.digits[0];
  if (count > 1) {
    *o++ = '.';
    for (int i = 1; i < count; ++i) *o++ = d.digits[i];
  }
  *o++ = 'e';
  *o++ = exponent < 0 ? '-' : '+';
  if (magnitude < 10) *o++ = '0';
  return std::to_chars(o, o + 8, magnitude).ptr;
}

StoredDigits ShortestDigitsOf(Real stored) {
  StoredDigits out;
  if (stored != 0 && ExactShortestDigits(stored, out)) return out;
  return SearchedShortestDigits(stored);
}

char* WriteShortestNumberText(Real value, char* out) {
  const core::Real48Parts parts = core::PartsOfReal48(value);
  StoredDigits digits;
  if (parts.exponent == 0 || !ExactDigits(parts.negative, parts.significand, parts.exponent - 129 - 39, false, digits))
    digits = ShortestDigitsOf(core::StoreReal48(value));
  return WriteNumberText(digits, out);
}

std::string ShortestDigits(Real stored) {
  const StoredDigits digits = ShortestDigitsOf(stored);
  return std::string(digits.Text());
}

}  // namespace batch
