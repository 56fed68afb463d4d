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
  char* o = out;
  if (d.negative) *o++ = '-';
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
  end = o;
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

StoredDigits ShortestDigitsOf(Real stored) {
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

std::string ShortestDigits(Real stored) {
  const StoredDigits digits = ShortestDigitsOf(stored);
  return std::string(digits.Text());
}

}  // namespace batch
