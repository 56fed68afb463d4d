#include "core/number_read.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace core {
namespace {

struct RealCase {
  const char* text;
  std::optional<Real> value;
};

TEST(NumberReadTest, Reals) {
  const RealCase cases[] = {
      {"1e3", 1000.0L},
      {" 12.5", 12.5L},
      {"    -7", -7.0L},
      {"1.", 1.0L},
      {".5", 0.5L},
      {"-.5e-1", -0.05L},
      {"+3E+2", 300.0L},
      {"2.5E-3", 0.0025L},
      {"00012", 12.0L},
      {"0.1", 0.1L},          // the nearest long double, not a value off by one bit
      {"1.0005", 1.0005L},
      {"  -0", 0.0L},
      {"1.7e38", 1.7e38L},
      {"3e-39", 3e-39L},      // just above the smallest Real48
      {"1e-39", 0.0L},        // below it: reads as 0
      {"-1e-45", 0.0L},
      {"1e-5000", 0.0L},
      // Not numbers.
      {"12.5 ", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"e5", std::nullopt},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"1 e3", std::nullopt},
      {"1e3.5", std::nullopt},
      {"12,5", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"abc", std::nullopt},
      {"\t1", std::nullopt},
      {"1e39", std::nullopt},     // beyond the Real48 range
      {"-1e39", std::nullopt},
      {"1.702e38", std::nullopt},
      {"1e5000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::optional<Real> v = ParseReal(c.text);
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_EQ(*v, *c.value);
      EXPECT_FALSE(std::signbit(*v) && *v == 0);
    }
    EXPECT_EQ(ReadReal(c.text), c.value.value_or(0.0L));
  }
}

TEST(NumberReadTest, EdgeOfTheReal48Range) {
  // The largest Real48, 2^127 - 2^87, in full.
  EXPECT_EQ(ParseReal("170141183460314489226776631181521715200"), kReal48Max);
  EXPECT_EQ(ParseReal("-170141183460314489226776631181521715200"), -kReal48Max);
  // Halfway to 2^127 a value would round out of the range.
  EXPECT_EQ(ParseReal("170141183460391860479231967448702910464"), std::nullopt);
  EXPECT_EQ(ParseReal("1.70141183460391e38"), 1.70141183460391e38L);
}

TEST(NumberReadTest, DecimalPointDoesNotFollowTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  const char* chosen = nullptr;
  for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if ((chosen = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  std::optional<Real> point = ParseReal("12.5");
  std::optional<Real> comma = ParseReal("12,5");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(point, 12.5L);
  EXPECT_EQ(comma, std::nullopt);
}

struct IntegerCase {
  const char* text;
  std::optional<std::int16_t> value;
};

TEST(NumberReadTest, Integers) {
  const IntegerCase cases[] = {
      {"7", 7},
      {"  -12", -12},
      {"+5", 5},
      {"0012", 12},
      {"32767", 32767},
      {"-32768", -32768},
      {"$ff", 255},
      {"$FF", 255},
      {"-$1F", -31},
      {"+$10", 16},
      {"$7FFF", 32767},
      {"-$8000", -32768},
      {"$00000000000000000001", 1},
      // Not numbers.
      {"32768", std::nullopt},
      {"40000", std::nullopt},
      {"-32769", std::nullopt},
      {"$8000", std::nullopt},
      {"$FFFF", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"12 ", std::nullopt},
      {"- 5", std::nullopt},
      {"$-1", std::nullopt},
      {"$G", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseInteger(c.text), c.value);
    EXPECT_EQ(ReadInteger(c.text), c.value.value_or(std::int16_t{0}));
  }
}

}  // namespace
}  // namespace core
