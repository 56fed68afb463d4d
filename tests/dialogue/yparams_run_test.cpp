/*
 * Checks the Y-parameter dialogue through what it hands back, namely its bool result, the
 * parameters and the frequency in Hz, and through the results file and the screens. The scripted
 * keys choose a transistor kind, confirm a frequency and pick a transistor, and the outcome is
 * compared with the models called directly on the same data. The first argument of RunYParameters
 * decides whether a report is shown and appended. The last test leaves the dialogue aside and puts
 * the catalogues from the source tree through the parsers and models.
 */
#include "dialogue/yparams_dialogue.h"

#include <gtest/gtest.h>

#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "catalogue/catalogue_file.h"
#include "core/cp866.h"
#include "core/text_file.h"
#include "shell/report.h"
#include "support/report_lines.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using calc::YParameters;
using core::Real;

const char* const kHeader = "      HEADER\r\n\r\n";

// A working folder with catalogues and a results file that holds its header.
struct Workplace {
  TempDir dir;
  Workplace() {
    // The tests count Downs from the first line: one reaches the transistor with C_k 0, two reach
    // the new-transistor entry.
    dir.Write("tavik_b.dat", CatalogueBytes({
                                 "КТ368А   n-p-n  100    900   15   1.7   3  10",
                                 "КТ000    n-p-n  100    900   15     0   3  10",
                                 "Ввод нового транзистора",
                             }));
    // Here the zero is in R_ci, a figure the field-effect model divides by.
    dir.Write("tavik_p.dat", CatalogueBytes({
                                 "КП303Е   n-тип     1E10     1E5    40     2     6     2     4",
                                 "КП000    n-тип     1E10       0    40     2     6     2     4",
                                 "Ввод нового транзистора",
                             }));
    dir.Write("test.res", kHeader);
    shell::Run().ReportFileName = "test.res";
  }
};

// Exact comparison on purpose: both sides come from the same model on the same inputs, so even a
// difference in the last bit means that the dialogue passed on other data. A NaN in any field
// makes it false.
bool Same(const YParameters& a, const YParameters& b) {
  return a.g11 == b.g11 && a.b11 == b.b11 && a.g21 == b.g21 && a.b21 == b.b21 && a.g12 == b.g12 &&
         a.b12 == b.b12 && a.g22 == b.g22 && a.b22 == b.b22;
}

const Keys kBipolar = Enter();
const Keys kFieldEffect = Down() + Enter();
// Enter keeps the frequency on offer and Space confirms the form.
const Keys kDefaultFrequency = Enter() + Space();

TEST(RunYParameters, BipolarFormDefaultsReportShownThenAppended) {
  Workplace w;
  YParameters y;
  // A value the form does not offer, so the check below proves that the run has set it.
  Real frequency = 123;
  bool done = false;
  // After the new-transistor entry come eight fields, all kept as offered: name, type and six
  // figures. Space confirms them and Esc leaves the pager.
  auto result = RunWithKeys(kBipolar + kDefaultFrequency + Down(2) + Enter() + Enter(8) + Space() + Esc(),
                            [&] { done = dialogue::RunYParameters(true, y, frequency); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_TRUE(done);
  // The form works in MHz and the caller gets Hz: the default 10 becomes 1e7.
  EXPECT_EQ(frequency, 1e7L);

  catalogue::BipolarTransistor t;
  t.name = "Неизвес. "_cp, t.type = "n-p-n", t.h21 = 100, t.f_gr = 1e9L;
  // 5e-12 has no exact binary form, so it must go through Real48 as a typed value does; the whole
  // numbers need no rounding.
  t.t_k = core::StoreReal48(5e-12L), t.C_k = core::StoreReal48(5e-12L), t.I_k = 5, t.w = 1;
  EXPECT_TRUE(Same(y, calc::ComputeBipolarModel(t, 1e7L).y));
  // Built from the y that the dialogue returned, which the line above has already matched with the
  // model.
  const core::Report report = calc::BuildBipolarYReport(y, 1e7L, t);
  EXPECT_EQ(w.dir.Read("test.res"), kHeader + ReportBytes(report.file));
  EXPECT_FALSE(w.dir.Exists("work.tmp"));

  // The frequency form, then the pager with the screen version.
  const auto& form = result.screens[1];
  // The label's last dots lie under the field at window column 60.
  EXPECT_EQ(Row(form, 9, 6, 69), "РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ ...............      ");
  EXPECT_NE(Row(form, 25).find("Расчет У-параметров биполярного транзистора"), std::string::npos);
  EXPECT_TRUE(Shows(result.screens.back(), "РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА"));
  EXPECT_TRUE(Shows(result.screens.back(), "194.92722 МСМ"));
}

TEST(RunYParameters, FieldEffectCatalogueLineAtTypedFrequency) {
  Workplace w;
  YParameters y;
  Real frequency = 0;
  bool done = false;
  // Typing 100 replaces the default, and the last Enter takes the first catalogue line.
  auto result = RunWithKeys(kFieldEffect + Type("100") + Enter() + Space() + Enter() + Esc(),
                            [&] { done = dialogue::RunYParameters(true, y, frequency); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_TRUE(done);
  EXPECT_EQ(frequency, 1e8L);
  const auto t = catalogue::ParseFieldEffectLine(core::Utf8ToCp866(
      "КП303Е   n-тип     1E10     1E5    40     2     6     2     4"));
  EXPECT_TRUE(Same(y, calc::ComputeFieldEffectModel(t, 1e8L).y));
  EXPECT_EQ(w.dir.Read("test.res"), kHeader + ReportBytes(calc::BuildFieldEffectYReport(y, 1e8L, t).file));
  // Down and Enter used screens 0 and 1, so the frequency form is at 2, not at 1 as in the bipolar
  // test.
  EXPECT_NE(Row(result.screens[2], 25).find("Расчет У-параметров полевого транзистора"), std::string::npos);
}

TEST(RunYParameters, WithoutReportNothingIsWrittenAndTheCallersDefaultIsOffered) {
  Workplace w;
  YParameters y;
  Real frequency = 0;
  bool done = false;
  // Without a report there is no pager to leave, so the run ends as soon as the transistor is
  // picked.
  auto result = RunWithKeys(kBipolar + kDefaultFrequency + Enter(),
                            [&] { done = dialogue::RunYParameters(false, y, frequency, 25); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  EXPECT_TRUE(done);
  // The 25 passed as the last argument is the offered frequency in MHz.
  EXPECT_EQ(frequency, 2.5e7L);
  EXPECT_GT(y.g11, 0);
  EXPECT_EQ(w.dir.Read("test.res"), kHeader);
  EXPECT_FALSE(w.dir.Exists("work.tmp"));
}

TEST(RunYParameters, ZeroDivisorInTheCatalogueShowsARedBoxAndWritesNothing) {
  const struct {
    const char* name;
    Keys keys;
    const char* transistor;
    const char* figure;
  } cases[] = {
      {"bipolar C_k 0", kBipolar + kDefaultFrequency + Down() + Enter() + Space(), "Транзистор КТ000:",
       "емкость коллекторного перехода Cк = 0"},
      {"field-effect R_ci 0", kFieldEffect + kDefaultFrequency + Down() + Enter() + Space(), "Транзистор КП000:",
       "сопротивление сток-исток R_си = 0"},
  };
  for (const auto& c : cases) {
    Workplace w;
    YParameters y;
    // This 7, the 42 and the true below are markers: a refused run must return false and leave the
    // caller's parameters and frequency as they were.
    y.g11 = 7;
    Real frequency = 42;
    bool done = true;
    auto result = RunWithKeys(c.keys, [&] { done = dialogue::RunYParameters(true, y, frequency); });
    ASSERT_TRUE(result.finished) << c.name;
    EXPECT_EQ(result.keys_left, 0u) << c.name;
    EXPECT_FALSE(done) << c.name;
    EXPECT_EQ(y.g11, 7) << c.name;
    EXPECT_EQ(frequency, 42) << c.name;
    EXPECT_EQ(w.dir.Read("test.res"), kHeader) << c.name;
    EXPECT_FALSE(w.dir.Exists("work.tmp")) << c.name;
    const auto& box = result.screens.back();
    EXPECT_TRUE(Shows(box, "РАСЧЕТ НЕВОЗМОЖЕН")) << c.name;
    EXPECT_TRUE(Shows(box, c.transistor)) << c.name;
    EXPECT_TRUE(Shows(box, c.figure)) << c.name;
  }
}

// The catalogues the program ships: every transistor line gives data the
// models can divide by, and each file has its new-transistor line.
TEST(ShippedCatalogues, EveryTransistorCanBeCalculated) {
  // An absolute start from the source tree, so the test does not depend on the current folder.
  const std::string data = std::string(TAVIK_SOURCE_DIR) + "/data/";
  const auto bipolar = catalogue::ReadCatalogue(data + "tavik_b.dat");
  const auto field_effect = catalogue::ReadCatalogue(data + "tavik_p.dat");
  for (const auto* lines : {&bipolar, &field_effect}) {
    // An ASSERT because the second line of each list is indexed below; a shorter list has to stop
    // the test here.
    ASSERT_GE(lines->size(), 3u);
    EXPECT_LE(lines->size(), 14u);  // the whole list is seen without scrolling
    int special = 0;
    // Adds 1 for each matching line, so a missing entry and a doubled one both fail.
    for (const auto& line : *lines) special += catalogue::IsNewTransistorLine(line);
    EXPECT_EQ(special, 1);
  }
  EXPECT_EQ(bipolar[1].size(), 45u);       // line 2 sizes the list: a full transistor line
  EXPECT_EQ(field_effect[1].size(), 61u);
  for (const auto& line : bipolar) {
    // This entry holds a prompt instead of figures, so there is nothing to parse.
    if (catalogue::IsNewTransistorLine(line)) continue;
    const auto t = catalogue::ParseBipolarLine(line);
    const std::string name = core::Cp866ToUtf8(t.name);
    // CP866 uses one byte a character, so the size is also the width in columns.
    EXPECT_EQ(line.size(), 45u) << name;
    EXPECT_TRUE(t.h21 > 0 && t.f_gr > 0 && t.t_k > 0 && t.C_k > 0 && t.I_k > 0 && t.w >= 1 && t.w <= 3) << name;
    // From 100 kHz to 1 GHz; an empty list of impossible figures means that the model found no
    // zero divisor.
    for (Real f : {1e5L, 1e7L, 1e9L}) EXPECT_TRUE(calc::ComputeBipolarModel(t, f).impossible.empty()) << name;
  }
  for (const auto& line : field_effect) {
    if (catalogue::IsNewTransistorLine(line)) continue;
    const auto t = catalogue::ParseFieldEffectLine(line);
    const std::string name = core::Cp866ToUtf8(t.name);
    EXPECT_EQ(line.size(), 61u) << name;
    EXPECT_TRUE(t.R_zi > 0 && t.R_ci > 0 && t.R_i > 0 && t.C_cio > 0 && t.C_zio > 0 && t.C_zco > 0 && t.S > 0)
        << name;
    EXPECT_TRUE(calc::ComputeFieldEffectModel(t, 1e7L).impossible.empty()) << name;
  }
  // CP866 text with CR LF line ends only.
  for (const char* file : {"tavik_b.dat", "tavik_p.dat"}) {
    // The file is read again as raw bytes, in binary mode so that no platform translates the line
    // ends that are checked here.
    std::string bytes;
    std::FILE* f = std::fopen((data + file).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // c is an int so that the byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    // Checked from both sides: each LF needs a CR before it and each CR an LF after it. The index
    // tests come first, so a lone LF at the start or a lone CR at the end fails without reading
    // outside the string.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << file;
      } else if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << file;
      }
    }
    // The last line must be closed too; an empty file also fails here.
    EXPECT_TRUE(bytes.ends_with("\r\n")) << file;
  }
}

}  // namespace
