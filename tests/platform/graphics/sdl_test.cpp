// The SDL window on SDL's offscreen driver: it shows the picture, and Space in
// the window ends it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/cp866.h"
#include "doubles/headless_device.h"
#include "picture/graphics_screen.h"
#include "platform/graphics/sdl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if __has_include(<SDL2/SDL.h>)
#define SDL_MAIN_HANDLED 1
#include <SDL2/SDL.h>

namespace {

using picture::GraphicsScreen;

class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~Variable() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

void* Sdl() { return ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL); }

// SDL and the drivers it loads keep some memory to the end (in the leak
// checker's eyes); it is theirs, not the program's.
struct ForeignMemory {
#if defined(__SANITIZE_ADDRESS__)
  ForeignMemory() { __lsan_disable(); }
  ~ForeignMemory() { __lsan_enable(); }
#endif
};

picture::GraphicsScreen Picture() {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  g.Fill(30, 30, 600, 450, 1);
  for (int c = 0; c < 16; ++c) g.Fill(40 * c, 460, 40 * c + 39, 479, c);
  g.SetColour(2);
  g.Text(203, 18, "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"_cp);
  return g;
}

TEST(SdlWindow, ShowsThePictureUntilSpaceInTheWindow) {
  void* sdl = Sdl();
  if (sdl == nullptr) GTEST_SKIP() << "SDL2 not installed";
  auto push = reinterpret_cast<decltype(&SDL_PushEvent)>(::dlsym(sdl, "SDL_PushEvent"));
  ASSERT_NE(push, nullptr);
  Variable driver("SDL_VIDEODRIVER", "offscreen");
  const picture::GraphicsScreen picture = Picture();

  platform::ScreenBuffer text;
  platform::PresentContext context;
  context.text_screen = &text;
  context.caption = "Рисунок: Noname.pcx"_cp;
  int polls = 0;
  bool note_shown = false;
  // The terminal gets no key: only the window's Space ends the picture.
  context.poll_space = [&] {
    return ++polls > 500;  // about ten seconds: a picture that never ends fails the test
  };
  std::vector<picture::Rgb> shown;
  std::string error;
  [[maybe_unused]] ForeignMemory sdl_memory;
  const bool ok = platform::ShowInWindow(picture, context, true, &error, [&](const std::vector<picture::Rgb>& p) {
    shown = p;
    // One line in the middle, the caption at the foot, nothing else.
    note_shown =
        doubles::RowText(text, platform::kWindowNoteRow).find("График показан в отдельном окне") != std::string::npos &&
        doubles::RowText(text, 25).starts_with("Рисунок: Noname.pcx   ");
    for (int row = 1; row < 25; ++row)
      if (row != platform::kWindowNoteRow && doubles::RowText(text, row).find_first_not_of(' ') != std::string::npos)
        note_shown = false;
    SDL_Event space{};
    space.type = SDL_KEYDOWN;
    space.key.keysym.sym = SDLK_SPACE;
    push(&space);
  });
  ASSERT_TRUE(ok) << error;
  EXPECT_LT(polls, 500);
  ASSERT_EQ(shown.size(), 640u * 480u);
  int wrong = 0;
  for (int i = 0; i < 640 * 480; ++i) wrong += shown[i] != picture::StandardPalette()[picture.pixels[i]];
  EXPECT_EQ(wrong, 0);
  // While the window was open the text screen said so; afterwards it is back.
  EXPECT_TRUE(note_shown);
  EXPECT_EQ(text.At(1, 25), platform::Cell{});
}

TEST(SdlWindow, SpaceInTheTerminalEndsItToo) {
  if (Sdl() == nullptr) GTEST_SKIP() << "SDL2 not installed";
  Variable driver("SDL_VIDEODRIVER", "offscreen");
  platform::ScreenBuffer text;
  platform::PresentContext context;
  context.text_screen = &text;
  int polls = 0;
  context.poll_space = [&] { return ++polls == 3; };
  std::string error;
  [[maybe_unused]] ForeignMemory sdl_memory;
  ASSERT_TRUE(platform::ShowInWindow(Picture(), context, true, &error)) << error;
  EXPECT_EQ(polls, 3);
}

TEST(SdlWindow, OffscreenIsNoDisplayUnlessAsked) {
  if (Sdl() == nullptr) GTEST_SKIP() << "SDL2 not installed";
  Variable driver("SDL_VIDEODRIVER", "offscreen");
  platform::PresentContext context;
  context.poll_space = [] { return true; };
  std::string error;
  [[maybe_unused]] ForeignMemory sdl_memory;
  EXPECT_FALSE(platform::ShowInWindow(Picture(), context, false, &error));
  EXPECT_NE(error.find("offscreen"), std::string::npos) << error;
}

}  // namespace

#endif
