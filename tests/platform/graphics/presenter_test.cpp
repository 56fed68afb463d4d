#include <gtest/gtest.h>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/cp866.h"
#include "doubles/headless_device.h"
#include "picture/graphics_screen.h"
#include "picture/png_picture.h"
#include "platform/graphics/kitty.h"
#include "platform/graphics/presenter.h"
#include "platform/graphics/sdl.h"
#include "platform/graphics/sixel.h"
#include "platform/graphics/text.h"
#include "support/session.h"
#include "tui/console.h"

namespace {

using picture::GraphicsScreen;
using platform::PresenterKind;
using testing_support::operator+;

// A terminal that answers the query with a canned reply and keeps what is
// written to it.
class FakeTerminal : public platform::RawTerminal {
 public:
  std::string reply;
  bool writes_fail = false;
  std::vector<std::string> writes;
  int suspends = 0, resumes = 0, reads = 0;
  bool suspended = false;
  platform::TerminalGeometry geometry{80, 25, 800, 500};

  void SuspendDrawing() override {
    ++suspends;
    suspended = true;
  }
  void ResumeDrawing() override {
    ++resumes;
    suspended = false;
  }
  bool WriteRaw(std::string_view bytes) override {
    if (writes_fail) return false;
    writes.emplace_back(bytes);
    return true;
  }
  std::string ReadRaw(int, const std::function<bool(std::string_view)>& complete) override {
    ++reads;
    EXPECT_TRUE(reply.empty() || complete(reply));
    return reply;
  }
  platform::TerminalGeometry Geometry() override { return geometry; }

  std::string Written() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
};

picture::GraphicsScreen Picture() {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  g.Fill(30, 30, 600, 450, 1);
  g.SetColour(4);
  g.Text(100, 10, "Проба"_cp);
  return g;
}

// Runs ShowGraphics on a headless console with keys and an environment.
struct Shown {
  PresenterKind kind = PresenterKind::kText;
  testing_support::SessionResult session;
};
Shown Show(FakeTerminal* terminal, std::map<std::string, std::string> env, const testing_support::Keys& keys,
           const picture::GraphicsScreen& picture = Picture(), const std::string& png_file = {}) {
  Shown shown;
  shown.session = testing_support::RunWithKeys(keys, [&] {
    platform::PresentContext context;
    context.terminal = terminal;
    context.text_screen = &tui::Screen();
    context.caption = "Рисунок: Noname.pcx"_cp;
    context.png_file = png_file;
    context.wait_for_space = [] { tui::WaitForKey(platform::kSpace); };
    context.poll_space = [] {
      while (tui::KeyWaiting())
        if (tui::ReadKey().code == platform::kSpace) return true;
      return false;
    };
    context.environment = [&env](const char* name) { return env.count(name) ? env[name] : std::string(); };
    shown.kind = platform::ShowGraphics(picture, context);
  });
  return shown;
}

// A variable of the process's environment set (or, with nullptr, removed)
// while it lives.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Every test starts with a terminal that was never asked, and the presenters
// of the terminal edition.
class Presenters : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetRawTerminal(nullptr);
    platform::Presenters presenters;
    presenters.kitty = platform::ShowWithKitty;
    presenters.sixel = platform::ShowWithSixel;
    presenters.window = [](const GraphicsScreen& screen, platform::PresentContext& context, bool any_driver) {
      return platform::ShowInWindow(screen, context, any_driver);
    };
    platform::SetPresenters(presenters);
  }
  void TearDown() override {
    platform::SetRawTerminal(nullptr);
    platform::SetPresenters({});
  }
};

TEST_F(Presenters, OrderAndForcing) {
  using K = PresenterKind;
  FakeTerminal terminal;
  struct Case {
    const char* forced;
    bool with_terminal;
    std::vector<K> order;
  };
  const Case cases[] = {
      {"", true, {K::kKitty, K::kSixel, K::kSdl, K::kText}},
      {"sdl", true, {K::kSdl, K::kKitty, K::kSixel, K::kText}},
      {"text", true, {K::kText, K::kKitty, K::kSixel, K::kSdl}},
      {"sixel", true, {K::kSixel, K::kKitty, K::kSdl, K::kText}},
      {"vga", true, {K::kKitty, K::kSixel, K::kSdl, K::kText}},  // unknown: ignored
      {"sdl", false, {K::kText}},  // no terminal (tests): never a window
      {"", false, {K::kText}},
  };
  for (const Case& c : cases) {
    platform::PresentContext context;
    context.terminal = c.with_terminal ? &terminal : nullptr;
    const std::string forced = c.forced;
    context.environment = [forced](const char* name) {
      return std::string(name) == "TAVIK_GRAPHICS" ? forced : std::string();
    };
    EXPECT_EQ(platform::PresenterOrder(context), c.order) << c.forced << " " << c.with_terminal;
  }
}

TEST_F(Presenters, TerminalReplies) {
  struct Case {
    const char* name;
    std::string replies;
    bool complete, kitty, sixel;
    int width, height;
  };
  const Case cases[] = {
      {"xterm with sixel", "\033[4;500;800t\033[?63;1;2;4;6;9;15;22c", true, false, true, 800, 500},
      {"kitty", "\033_Gi=31;OK\033\\\033[4;1000;1600t\033[?62;c", true, true, false, 1600, 1000},
      {"kitty refusing the query", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[?62;c", true, false, false, 0, 0},
      {"a plain VT100", "\033[?1;2c", true, false, false, 0, 0},
      {"4 only as part of another number", "\033[?64;14;44c", true, false, false, 0, 0},
      {"nothing yet", "\033[4;500;800t", false, false, false, 800, 500},
      {"no answer at all", "", false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::TerminalRepliesComplete(c.replies), c.complete);
    const auto a = platform::ParseTerminalReplies(c.replies);
    EXPECT_EQ(a.kitty, c.kitty);
    EXPECT_EQ(a.sixel, c.sixel);
    EXPECT_EQ(a.pixel_width, c.width);
    EXPECT_EQ(a.pixel_height, c.height);
  }
  // The query ends with the device attributes, which every terminal answers.
  EXPECT_TRUE(std::string(platform::TerminalQuery()).ends_with("\033[c"));
}

TEST_F(Presenters, PictureKeepsItsShapeAndLeavesTheLastRowFree) {
  struct Case {
    platform::TerminalGeometry geometry;
    int columns, rows, width, height;
  };
  const Case cases[] = {
      {{80, 25, 800, 500}, 64, 24, 640, 480},    // 10x20 cells: height decides
      {{80, 25, 0, 0}, 64, 24, 640, 480},        // unknown cells taken as 10x20
      {{80, 25, 1600, 1000}, 64, 24, 1280, 960},
      {{80, 50, 640, 800}, 80, 30, 640, 480},    // a tall terminal: width decides
      {{1, 1, 0, 0}, 1, 1, 10, 7},
  };
  for (const Case& c : cases) {
    const auto a = platform::PictureCells(c.geometry);
    EXPECT_EQ(a.columns, c.columns) << c.geometry.columns << "x" << c.geometry.rows;
    EXPECT_EQ(a.rows, c.rows);
    EXPECT_EQ(a.pixel_width, c.width);
    EXPECT_EQ(a.pixel_height, c.height);
  }
}

TEST_F(Presenters, BrailleCellsInThePicturesColours) {
  picture::GraphicsScreen g;  // black
  // Cell (1, 1) covers x 0..7, y 0..19: white above, blue below.
  g.Fill(0, 0, 7, 9, 15);
  g.Fill(0, 10, 7, 19, 1);
  // Cell (2, 1): blue with a dotted white line across its first dot row, and
  // only 3 red pixels lower down: the commoner of the two shows.
  g.Fill(8, 0, 15, 19, 1);
  g.SetLineStyle(picture::LineStyle::kDotted, 1);
  g.Line(8, 4, 15, 4);
  g.PutPixel(9, 12, 4);
  g.PutPixel(10, 12, 4);
  g.PutPixel(11, 12, 4);
  // Cell (3, 1): blue with a solid white line down its right dot column.
  g.Fill(16, 0, 23, 19, 1);
  g.SetLineStyle(picture::LineStyle::kSolid, 1);
  g.Line(21, 0, 21, 19);
  // Cell (4, 1): white; cell (5, 1): black; cell (6, 1): yellow bottom-left
  // dot only, on white.
  g.Fill(24, 0, 31, 19, 15);
  g.Fill(40, 0, 47, 19, 15);
  g.Fill(40, 15, 43, 19, 14);

  const platform::TextPicture picture = platform::RenderTextPicture(g, "Рисунок: a.pcx"_cp);
  const platform::TextPictureCell expected[] = {
      {U'⠛', 15, 1},  // dots 1, 2, 4, 5: white on blue
      {U'⠉', 15, 1},  // dots 1, 4: the dotted line; the red pixels do not show
      {U'⢸', 15, 1},  // dots 4, 5, 6, 8
      {U' ', 15, 15},
      {U' ', 0, 0},
      {U'⡀', 14, 15},  // dot 7
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(picture.At(i + 1, 1), expected[i]) << "column " << i + 1;
  EXPECT_TRUE(picture.RowUtf8(25).starts_with("Рисунок: a.pcx     "));
  EXPECT_EQ(picture.At(80, 25), (platform::TextPictureCell{U' ', 0, 7}));

  // The CP866 form for a text screen: half blocks as the dots lie.
  platform::ScreenBuffer text;
  platform::PutTextPicture(picture, text);
  const platform::Cell cp866[] = {{0xDF, 0x1F}, {0xDF, 0x1F}, {0xDB, 0x0F}, {0xDB, 0x0F}, {' ', 0x00}, {0xDF, 0x6F}};  // two bright: the lower one dark
  for (int i = 0; i < 6; ++i) EXPECT_EQ(text.At(i + 1, 1), cp866[i]) << "column " << i + 1;
  EXPECT_TRUE(doubles::RowText(text, 25).starts_with("Рисунок: a.pcx     "));
  EXPECT_EQ(text.At(80, 25), (platform::Cell{' ', 0x70}));
}

TEST_F(Presenters, TextsAreWrittenAsCharactersOnTheirNearestFreeRow) {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  g.Fill(0, 100, 639, 199, 1);
  g.SetColour(4);
  g.Text(13, 28, "15"_cp);       // middle at y 32: row 2, from x 13 -> column 3
  g.Text(33, 18, "Se, дБ"_cp);   // row 2 as well, columns 5-10: no clash
  g.SetColour(2);
  g.Text(100, 30, "CD"_cp);      // middle 34: 4 pixels from row 2's middle
  g.Text(100, 25, "AB"_cp);      // middle 29: fits row 2 better, so CD moves down
  g.SetColour(14);
  g.Text(634, 120, "XYZ"_cp);    // off the right edge: what is on the screen shows
  g.Text(-12, 160, "-2.5"_cp);   // off the left edge likewise (a cell each, nearest)
  g.SetColour(4);
  g.Text(200, 300, "gone"_cp);
  g.Fill(190, 290, 300, 320, 15);  // painted over: no longer a text

  const platform::TextPicture p = platform::RenderTextPicture(g, {});
  auto text_at = [&](int column, int row, int length) {
    std::string out;
    for (int k = 0; k < length; ++k) core::AppendUtf8(out, p.At(column + k, row).glyph);
    return out;
  };
  EXPECT_EQ(text_at(3, 2, 8), "15Se, дБ");
  EXPECT_EQ(p.At(3, 2), (platform::TextPictureCell{U'1', 4, 15}));
  EXPECT_EQ(text_at(14, 2, 2), "AB");
  EXPECT_EQ(text_at(14, 3, 2), "CD");
  EXPECT_EQ(p.At(14, 3).fg, 2);
  EXPECT_EQ(text_at(80, 7, 1), "X");
  EXPECT_EQ(p.At(80, 7), (platform::TextPictureCell{U'X', 14, 1}));  // on the blue band
  EXPECT_EQ(text_at(1, 9, 4), "2.5 ");
  // The letters' pixels make no dots around them; the painted-over text is gone.
  EXPECT_EQ(p.At(3, 1), (platform::TextPictureCell{U' ', 15, 15}));
  EXPECT_EQ(p.At(3, 3), (platform::TextPictureCell{U' ', 15, 15}));
  EXPECT_EQ(p.RowUtf8(15).find_first_not_of(' '), std::string::npos);
}

TEST_F(Presenters, TextRenderingAsTerminalBytes) {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  g.Fill(0, 0, 7, 19, 1);
  g.SetColour(4);
  g.Text(8, 4, "Ф"_cp);
  const platform::TextPicture p = platform::RenderTextPicture(g, "Рисунок"_cp);
  const std::string bytes = platform::TextPictureBytes(p, {80, 25, 0, 0});
  // Row 1: blue, then a red Ф on bright white, then bright white; a blank
  // shows no foreground, so only the background is set for it.
  EXPECT_TRUE(bytes.starts_with("\033[1;1H\033[44m \033[31;107mФ "));
  EXPECT_NE(bytes.find("\033[24;1H"), std::string::npos);
  // The caption, black on light grey, in 79 cells so that nothing scrolls.
  const std::size_t caption = bytes.find("\033[25;1H\033[30;47mРисунок");
  ASSERT_NE(caption, std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "   \033[0m");
  EXPECT_EQ(bytes.size() - caption, std::string("\033[25;1H\033[30;47m").size() + std::string("Рисунок").size() +
                                        (79 - 7) + std::string("\033[0m").size());
  // A smaller terminal gets what fits: 9 rows of 40 cells, the caption on row 10.
  const std::string small = platform::TextPictureBytes(p, {40, 10, 0, 0});
  EXPECT_NE(small.find("\033[9;1H"), std::string::npos);
  EXPECT_EQ(small.find("\033[11;1H"), std::string::npos);
  EXPECT_NE(small.find("\033[10;1H\033[30;47mРисунок"), std::string::npos);
  const std::size_t row1 = small.find("\033[1;1H"), row2 = small.find("\033[2;1H");
  const std::string first = small.substr(row1, row2 - row1);
  EXPECT_EQ(first, "\033[1;1H\033[44m \033[31;107mФ" + std::string(38, ' '));
}

TEST_F(Presenters, WithoutATerminalTheTextRenderingWaitsForSpace) {
  // Other keys leave the picture on the screen; Space ends it and the text
  // screen comes back as it was.
  const Shown shown = Show(nullptr, {{"TAVIK_GRAPHICS", "sdl"}, {"DISPLAY", ":0"}},
                           testing_support::Type("a") + testing_support::Enter() + testing_support::Down() +
                               testing_support::Space());
  EXPECT_EQ(shown.kind, PresenterKind::kText);
  ASSERT_TRUE(shown.session.finished);
  EXPECT_EQ(shown.session.keys_left, 0u);
  ASSERT_EQ(shown.session.screens.size(), 4u);
  for (const auto& screen : shown.session.screens) {
    EXPECT_EQ(screen.At(1, 1), (platform::Cell{0xDB, 0x0F}));  // the white surround
    EXPECT_EQ(screen.At(40, 12).attr & 0x70, 0x10);            // the blue plot area
    EXPECT_TRUE(testing_support::Row(screen, 25).starts_with("Рисунок: Noname.pcx"));
  }
  EXPECT_EQ(shown.session.final_screen.At(1, 1), platform::Cell{});
}

TEST_F(Presenters, TerminalIsAskedOnceAndTextTakesOverWhenItAnswersNothingUseful) {
  FakeTerminal terminal;
  terminal.reply = "\033[?1;2c";
  for (int run = 0; run < 2; ++run) {
    const Shown shown = Show(&terminal, {}, testing_support::Space());
    EXPECT_EQ(shown.kind, PresenterKind::kText);
  }
  EXPECT_EQ(terminal.reads, 1);
  // The question once; then each time the rendering and the reset after it.
  ASSERT_EQ(terminal.writes.size(), 5u);
  EXPECT_EQ(terminal.writes[0], platform::TerminalQuery());
  for (int k : {1, 3}) {
    EXPECT_TRUE(terminal.writes[k].starts_with("\033[?25l\033[H\033[2J\033[1;1H"));
    EXPECT_NE(terminal.writes[k].find("Проба"), std::string::npos);  // the text, in UTF-8
    EXPECT_NE(terminal.writes[k].find("Рисунок: Noname.pcx"), std::string::npos);
    EXPECT_EQ(terminal.writes[k + 1], "\033[0m");
  }
  // Stopped for the question and kept so for the rendering, which clears the
  // terminal anyway: the text screen is drawn again once after each rendering.
  EXPECT_EQ(terminal.suspends, 2);
  EXPECT_EQ(terminal.resumes, 2);
  EXPECT_FALSE(terminal.suspended);

  // Forced text asks nothing.
  FakeTerminal quiet;
  EXPECT_EQ(Show(&quiet, {{"TAVIK_GRAPHICS", "text"}}, testing_support::Space()).kind, PresenterKind::kText);
  EXPECT_EQ(quiet.reads, 0);
  EXPECT_EQ(quiet.writes.size(), 2u);

  // A terminal that takes no bytes: the text screen shows the CP866 form.
  FakeTerminal broken;
  broken.writes_fail = true;
  const Shown shown = Show(&broken, {{"TAVIK_GRAPHICS", "text"}}, testing_support::Space());
  EXPECT_EQ(shown.kind, PresenterKind::kText);
  ASSERT_EQ(shown.session.screens.size(), 1u);
  EXPECT_EQ(shown.session.screens[0].At(1, 1), (platform::Cell{0xDB, 0x0F}));
  EXPECT_TRUE(testing_support::Row(shown.session.screens[0], 25).starts_with("Рисунок: Noname.pcx"));
}

TEST_F(Presenters, KittyPicture) {
  FakeTerminal terminal;
  terminal.reply = "\033_Gi=31;OK\033\\\033[?62;c";
  const picture::GraphicsScreen picture = Picture();
  const Shown shown = Show(&terminal, {}, testing_support::Space(), picture);
  EXPECT_EQ(shown.kind, PresenterKind::kKitty);
  // Stopped for the question and kept so for the picture, which clears the
  // terminal anyway: the text screen is drawn once, after the picture.
  EXPECT_EQ(terminal.suspends, 1);
  EXPECT_EQ(terminal.resumes, 1);
  EXPECT_FALSE(terminal.suspended);
  ASSERT_EQ(terminal.writes.size(), 3u);  // query, picture, removal
  EXPECT_EQ(terminal.writes[2], platform::KittyDeleteSequence(platform::kKittyImageId));
  const std::string& sent = terminal.writes[1];
  EXPECT_NE(sent.find("Рисунок: Noname.pcx"), std::string::npos);  // the caption, in UTF-8

  // The chunks put together, base64 and zlib undone: the picture's RGB.
  std::string data;
  std::size_t at = 0;
  bool first = true;
  while ((at = sent.find("\033_G", at)) != std::string::npos) {
    const std::size_t semicolon = sent.find(';', at), end = sent.find("\033\\", at);
    const std::string keys = sent.substr(at + 3, semicolon - at - 3);
    if (first) {
      EXPECT_EQ(keys, "a=T,f=24,o=z,s=640,v=480,i=6400,c=64,r=24,C=1,q=2,m=1");
      first = false;
    }
    EXPECT_LE(end - semicolon - 1, 4096u);
    data += sent.substr(semicolon + 1, end - semicolon - 1);
    at = end;
  }
  EXPECT_NE(sent.rfind("m=0;"), std::string::npos);
  std::string packed;
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned bits = 0;
  int count = 0;
  for (char ch : data) {
    if (ch == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(ch));
    count += 6;
    if (count >= 8) {
      count -= 8;
      packed += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  std::vector<unsigned char> rgb(640 * 480 * 3);
  uLongf size = rgb.size();
  ASSERT_EQ(uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
  ASSERT_EQ(size, rgb.size());
  int wrong = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    const auto& c = picture::StandardPalette()[picture.pixels[i]];
    wrong += rgb[3 * i] != c.r || rgb[3 * i + 1] != c.g || rgb[3 * i + 2] != c.b;
  }
  EXPECT_EQ(wrong, 0);
}

// The base64 data of the kitty chunks in sent, put together; keys: those of
// the first chunk.
std::string KittyData(const std::string& sent, std::string& keys) {
  std::string data;
  std::size_t at = 0;
  keys.clear();
  while ((at = sent.find("\033_G", at)) != std::string::npos) {
    const std::size_t semicolon = sent.find(';', at), end = sent.find("\033\\", at);
    if (keys.empty()) keys = sent.substr(at + 3, semicolon - at - 3);
    data += sent.substr(semicolon + 1, end - semicolon - 1);
    at = end;
  }
  return data;
}

TEST_F(Presenters, KittyPictureIsThePngFileAsItIs) {
  const std::string png = testing::TempDir() + "kitty_picture.png";
  const picture::GraphicsScreen picture = Picture();
  ASSERT_EQ(picture::SavePng(picture, png), 0);
  std::string file;
  {
    std::FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.append(buffer, n);
    std::fclose(f);
  }
  FakeTerminal terminal;
  terminal.reply = "\033_Gi=31;OK\033\\\033[?62;c";
  EXPECT_EQ(Show(&terminal, {}, testing_support::Space(), picture, png).kind, PresenterKind::kKitty);
  ASSERT_EQ(terminal.writes.size(), 3u);
  std::string keys;
  EXPECT_EQ(KittyData(terminal.writes[1], keys), platform::Base64(file));
  EXPECT_EQ(keys, "a=T,f=100,i=6400,c=64,r=24,C=1,q=2,m=0");  // one chunk: a few kilobytes

  // A file that is not a PNG picture (or none): the pixels as before.
  std::FILE* f = std::fopen(png.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("GIF89a", f);
  std::fclose(f);
  for (const std::string& name : {png, png + ".missing"}) {
    platform::SetRawTerminal(nullptr);
    FakeTerminal other;
    other.reply = terminal.reply;
    EXPECT_EQ(Show(&other, {}, testing_support::Space(), picture, name).kind, PresenterKind::kKitty);
    ASSERT_EQ(other.writes.size(), 3u);
    KittyData(other.writes[1], keys);
    EXPECT_TRUE(keys.starts_with("a=T,f=24,o=z,")) << name;
  }
  std::remove(png.c_str());
}

TEST_F(Presenters, Base64) {
  EXPECT_EQ(platform::Base64(""), "");
  EXPECT_EQ(platform::Base64("f"), "Zg==");
  EXPECT_EQ(platform::Base64("fo"), "Zm8=");
  EXPECT_EQ(platform::Base64("foo"), "Zm9v");
  EXPECT_EQ(platform::Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(platform::Base64(std::string("\xFF\x00\xFE", 3)), "/wD+");
}

TEST_F(Presenters, SixelPictureWhereTheTerminalHasSixel) {
  std::string probe;
  if (!platform::EncodeSixel(Picture(), 8, 6, probe)) GTEST_SKIP() << "libsixel not installed";
  FakeTerminal terminal;
  terminal.reply = "\033[?63;1;2;4;6;9;15;22c";
  const Shown shown = Show(&terminal, {}, testing_support::Space());
  EXPECT_EQ(shown.kind, PresenterKind::kSixel);
  ASSERT_EQ(terminal.writes.size(), 3u);
  // Cleared, at the top-left cell, then the sixel data.
  EXPECT_TRUE(terminal.writes[1].starts_with("\033[?25l\033[H\033[2J"));
  EXPECT_NE(terminal.writes[1].find("\033P"), std::string::npos);
  EXPECT_EQ(terminal.resumes, 1);  // not between the question and the picture
}

TEST_F(Presenters, FailingPresenterHandsOverToTheNext) {
  // A terminal that takes no picture: the forced kitty and sixel fail, no
  // display for a window, the text rendering shows it; the terminal is
  // redrawn after each failure.
  FakeTerminal terminal;
  terminal.reply = "\033_Gi=31;OK\033\\\033[?62;4c";
  terminal.writes_fail = true;
  const Shown shown = Show(&terminal, {{"TAVIK_GRAPHICS", "kitty"}}, testing_support::Space());
  EXPECT_EQ(shown.kind, PresenterKind::kText);
  ASSERT_TRUE(shown.session.finished);
  EXPECT_EQ(terminal.suspends, terminal.resumes);
  EXPECT_GE(terminal.resumes, 1);
  EXPECT_FALSE(terminal.suspended);
  EXPECT_TRUE(testing_support::Row(shown.session.screens.back(), 25).starts_with("Рисунок: Noname.pcx"));

  // A window forced where SDL cannot open one (a display that does not
  // exist): the text rendering again.
  EnvironmentVariable display("DISPLAY", ":97531"), wayland("WAYLAND_DISPLAY", nullptr),
      driver("SDL_VIDEODRIVER", nullptr);
  FakeTerminal plain;
  plain.reply = "\033[?1;2c";
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler sdl_memory;  // what SDL keeps is its own
#endif
  const Shown no_window = Show(&plain, {{"TAVIK_GRAPHICS", "sdl"}, {"DISPLAY", ":97531"}}, testing_support::Space());
  EXPECT_EQ(no_window.kind, PresenterKind::kText);
}

// An edition has only the presenters it hands in: one it lacks is passed over
// even when forced, and a terminal with pixels is not even asked when the
// edition has no pixel presenter; the page's canvas comes first, with or
// without a terminal, and hands over to the text rendering when it fails.
TEST_F(Presenters, OnlyTheEditionsPresentersAreTried) {
  platform::SetPresenters({});
  FakeTerminal terminal;
  terminal.reply = "\033_Gi=31;OK\033\\\033[?62;4c";
  for (const char* forced : {"", "kitty", "sixel", "sdl"}) {
    SCOPED_TRACE(forced);
    EXPECT_EQ(Show(&terminal, {{"TAVIK_GRAPHICS", forced}, {"DISPLAY", ":0"}}, testing_support::Space()).kind,
              PresenterKind::kText);
  }
  EXPECT_EQ(terminal.reads, 0);

  int canvas_asked = 0;
  bool canvas_shows = false;
  platform::Presenters page;
  page.canvas = [&](const GraphicsScreen&, platform::PresentContext&) {
    ++canvas_asked;
    return canvas_shows;
  };
  platform::SetPresenters(page);
  EXPECT_EQ(Show(nullptr, {}, testing_support::Space()).kind, PresenterKind::kText);
  canvas_shows = true;
  const Shown on_canvas = Show(nullptr, {}, {});
  EXPECT_EQ(on_canvas.kind, PresenterKind::kCanvas);
  EXPECT_TRUE(on_canvas.session.finished);
  EXPECT_EQ(Show(&terminal, {{"TAVIK_GRAPHICS", "text"}}, {}).kind, PresenterKind::kCanvas);
  EXPECT_EQ(canvas_asked, 3);
}

}  // namespace
