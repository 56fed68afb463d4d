#include "catalogue/catalogue_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/cp866.h"
#include "core/real48.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;
using core::Real;

// A line of blanks with texts put at 1-based columns; it ends after the last text.
std::string Columns(std::initializer_list<std::pair<int, std::string_view>> parts) {
  std::string line;
  for (const auto& [column, text] : parts) {
    const std::size_t end = static_cast<std::size_t>(column - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  return line;
}

// A well-formed bipolar line of 45 characters.
std::string BipolarLine() {
  return Columns({{1, "КТ368А"_cp}, {10, "n-p-n"}, {17, "100"}, {24, "900"}, {30, "15"}, {35, "1.7"},
                  {41, "3"}, {44, "10"}});
}

// A well-formed field-effect line of 61 characters.
std::string FieldEffectLine() {
  return Columns({{1, "КП303Е"_cp}, {10, "n-тип"_cp}, {20, "1E10"}, {29, "1E5"}, {36, "40"}, {41, "2.0"},
                  {49, "6"}, {53, "2.0"}, {61, "6"}});
}

TEST(ParseBipolarLine, WellFormedLineInWorkingUnits) {
  ASSERT_EQ(BipolarLine().size(), 45u);
  const BipolarTransistor t = catalogue::ParseBipolarLine(BipolarLine());
  EXPECT_EQ(core::Cp866ToUtf8(t.name), "КТ368А   ");
  EXPECT_EQ(t.type, "n-p-n ");
  EXPECT_EQ(t.h21, 100);
  EXPECT_EQ(t.f_gr, 9e8L);
  EXPECT_EQ(t.t_k, core::StoreReal48(15 * 1e-12L));
  EXPECT_EQ(t.C_k, core::StoreReal48(core::StoreReal48(1.7L) * 1e-12L));
  EXPECT_EQ(t.w, 3);
  EXPECT_EQ(t.I_k, 10);  // stays in mA
}

TEST(ParseFieldEffectLine, WellFormedLineInWorkingUnits) {
  ASSERT_EQ(FieldEffectLine().size(), 61u);
  const FieldEffectTransistor t = catalogue::ParseFieldEffectLine(FieldEffectLine());
  EXPECT_EQ(core::Cp866ToUtf8(t.name), "КП303Е   ");
  EXPECT_EQ(core::Cp866ToUtf8(t.type), " n-тип   ");  // column 9 belongs to both
  EXPECT_EQ(t.R_zi, 1e10L);
  EXPECT_EQ(t.R_ci, 1e5L);
  EXPECT_EQ(t.R_i, 40);
  EXPECT_EQ(t.C_cio, core::StoreReal48(2e-12L));
  EXPECT_EQ(t.C_zio, core::StoreReal48(6e-12L));
  EXPECT_EQ(t.C_zco, core::StoreReal48(2e-12L));
  EXPECT_EQ(t.S, core::StoreReal48(6 * 0.001L));
}

// Each case changes some columns of a well-formed line and looks at one value.
struct FieldCase {
  const char* name;
  std::string line;
  std::function<Real(const std::string&)> value;
  Real expected;
};

Real H21(const std::string& line) { return catalogue::ParseBipolarLine(line).h21; }
Real Fgr(const std::string& line) { return catalogue::ParseBipolarLine(line).f_gr; }
Real Ik(const std::string& line) { return catalogue::ParseBipolarLine(line).I_k; }
Real W(const std::string& line) { return catalogue::ParseBipolarLine(line).w; }
Real Ck(const std::string& line) { return catalogue::ParseBipolarLine(line).C_k; }
Real Rzi(const std::string& line) { return catalogue::ParseFieldEffectLine(line).R_zi; }
Real Ccio(const std::string& line) { return catalogue::ParseFieldEffectLine(line).C_cio; }
Real S(const std::string& line) { return catalogue::ParseFieldEffectLine(line).S; }

std::string WithColumns(std::string line, int column, std::string_view text) {
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

TEST(CatalogueNumbers, AFieldIsExactlyItsColumnsAndAnythingLeftOverGivesZero) {
  const std::string b = BipolarLine(), p = FieldEffectLine();
  const FieldCase cases[] = {
      {"h21 right-aligned", WithColumns(b, 15, "   60"), H21, 60},
      {"h21 left-aligned, blanks after it", WithColumns(b, 15, "60   "), H21, 0},
      {"h21 all blanks", WithColumns(b, 15, "     "), H21, 0},
      {"h21 letters", WithColumns(b, 15, "  abc"), H21, 0},
      {"h21 sign and exponent", WithColumns(b, 15, "+1e02"), H21, 100},
      {"type column 15 not blank joins h21", WithColumns(b, 15, "x  60"), H21, 0},
      {"f_gr right-aligned in MHz", WithColumns(b, 21, "   300"), Fgr, 3e8L},
      {"f_gr with a separator taken in", WithColumns(b, 20, "1   300"), Fgr, 3e8L},
      {"C_k fractional", WithColumns(b, 33, "  2.5"), Ck, core::StoreReal48(2.5e-12L)},
      {"w right-aligned", WithColumns(b, 39, "  2"), W, 2},
      {"w written as a real", WithColumns(b, 39, "2.5"), W, 0},
      {"w in hexadecimal", WithColumns(b, 39, " $A"), W, 10},
      {"I_k in a line that ends inside its field", b.substr(0, 42) + " 5", Ik, 5},
      {"I_k left-aligned at the end of the line", b.substr(0, 42) + "5", Ik, 5},
      {"I_k with a blank after it", b.substr(0, 42) + " 5 ", Ik, 0},
      {"I_k in a line that ends before its field", b.substr(0, 40), Ik, 0},
      {"I_k in an empty line", "", Ik, 0},
      {"R_zi in exponent notation", WithColumns(p, 19, "  1E9"), Rzi, 1e9L},
      {"R_zi beyond the stored range", WithColumns(p, 19, "1E99 "), Rzi, 0},
      {"C_cio fractional in pF", WithColumns(p, 41, "2.5"), Ccio, core::StoreReal48(2.5e-12L)},
      {"S right-aligned in mA/V", WithColumns(p, 59, "  4"), S, core::StoreReal48(0.004L)},
      {"S in a line that ends inside its field", p.substr(0, 58) + " 4", S, core::StoreReal48(0.004L)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value(c.line), c.expected) << c.name;
}

TEST(CatalogueText, NameAndTypeAreCopiedAsTheyStand) {
  EXPECT_EQ(catalogue::ParseBipolarLine("KT3").name, "KT3");  // short line, short name
  EXPECT_EQ(catalogue::ParseBipolarLine("KT3").type, "");
  EXPECT_EQ(catalogue::ParseBipolarLine(" K T 3  9ab").name, " K T 3  9");
  EXPECT_EQ(catalogue::ParseBipolarLine(" K T 3  9ab").type, "ab");
  EXPECT_EQ(catalogue::ParseFieldEffectLine("12345678ABCDEFGHIJ").name, "12345678A");
  EXPECT_EQ(catalogue::ParseFieldEffectLine("12345678ABCDEFGHIJ").type, "ABCDEFGHI");
}

TEST(IsNewTransistorLine, TheTextAnywhereInTheLine) {
  const struct {
    const char* line;
    bool expected;
  } cases[] = {
      {"Ввод нового транзистора", true},
      {"   >> Ввод нового транзистора <<", true},
      {"КТ315Б   Ввод нового транзистора", true},
      {"Ввод нового", false},
      {"ВВОД НОВОГО ТРАНЗИСТОРА", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(catalogue::IsNewTransistorLine(core::Utf8ToCp866(c.line)), c.expected) << c.line;
}

TEST(ReadCatalogue, LinesAsTheFileHoldsThemUpToTwentyOf255Characters) {
  TempDir dir;
  std::string twenty_five;
  for (int i = 1; i <= 25; ++i) twenty_five += "line " + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF lines, the last without a line end", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"empty lines are entries", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"300 characters keep 255 and make no further line",
       std::string(255, 'a') + std::string(45, 'b') + "\r\nnext\r\n",
       {std::string(255, 'a'), "next"}},
      {"25 lines give the first 20", twenty_five,
       {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9", "line 10",
        "line 11", "line 12", "line 13", "line 14", "line 15", "line 16", "line 17", "line 18", "line 19",
        "line 20"}},
  };
  for (const auto& c : cases) {
    dir.Write("cat.dat", c.bytes);
    EXPECT_EQ(catalogue::ReadCatalogue("cat.dat"), c.expected) << c.name;
  }
  EXPECT_TRUE(catalogue::ReadCatalogue("missing.dat").empty());
  EXPECT_TRUE(catalogue::ReadCatalogue(".").empty());  // a folder cannot be read
}

}  // namespace
