#include "platform/graphics/sdl.h"

#include <algorithm>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/shared_library.h"

#if __has_include(<SDL2/SDL.h>)
#define TAVIK_HAVE_SDL2_HEADERS 1
#define SDL_MAIN_HANDLED 1
// Types and prototypes only: the functions are looked up in the library at
// run time, so that the program does not load SDL2 until a plot is shown.
#include <SDL2/SDL.h>
#endif

namespace platform {

std::string WindowNote() { return std::string(core::Tr("График показан в отдельном окне"_cp)); }

namespace {

// The text screen while the window is open: blank but for the note and the
// caption (where the pictures are, and Space to go on).
void WriteNote(ScreenBuffer& text, std::string_view caption) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) text.At(column, row) = Cell{' ', 0x07};
  const std::string note = WindowNote();
  const int column = 1 + (kScreenColumns - static_cast<int>(note.size())) / 2;
  for (std::size_t k = 0; k < note.size(); ++k)
    text.At(column + static_cast<int>(k), kWindowNoteRow) = Cell{static_cast<std::uint8_t>(note[k]), 0x0F};
  for (int c = 1; c <= kScreenColumns; ++c) {
    const std::size_t k = static_cast<std::size_t>(c - 1);
    text.At(c, kScreenRows) =
        Cell{k < caption.size() ? static_cast<std::uint8_t>(caption[k]) : std::uint8_t{' '}, 0x70};
  }
  text.cursor_visible = false;
}

}  // namespace

#ifndef TAVIK_HAVE_SDL2_HEADERS

bool ShowInWindow(const picture::GraphicsScreen&, PresentContext&, bool, std::string* error,
                  const std::function<void(const std::vector<picture::Rgb>&)>&) {
  if (error != nullptr) *error = "built without SDL2";
  return false;
}

#else

namespace {

struct Sdl {
  bool loaded = false;
  std::string error;
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_Init) Init = nullptr;
  decltype(&SDL_Quit) Quit = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
  decltype(&SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat = nullptr;
  decltype(&SDL_ConvertSurfaceFormat) ConvertSurfaceFormat = nullptr;
  decltype(&SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&SDL_UpperBlit) UpperBlit = nullptr;
  decltype(&SDL_LockSurface) LockSurface = nullptr;
  decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
  decltype(&SDL_PollEvent) PollEvent = nullptr;

  void Bind(core::SharedLibrary& library) {
    if (!library.loaded()) {
      error = library.load_error();
      return;
    }
#define TAVIK_RESOLVE(name) library.Resolve("SDL_" #name, name)
    loaded = TAVIK_RESOLVE(SetHint) && TAVIK_RESOLVE(Init) && TAVIK_RESOLVE(Quit) && TAVIK_RESOLVE(GetError) &&
             TAVIK_RESOLVE(GetCurrentVideoDriver) && TAVIK_RESOLVE(CreateWindow) && TAVIK_RESOLVE(DestroyWindow) &&
             TAVIK_RESOLVE(GetWindowSurface) && TAVIK_RESOLVE(UpdateWindowSurface) &&
             TAVIK_RESOLVE(CreateRGBSurfaceWithFormat) && TAVIK_RESOLVE(ConvertSurfaceFormat) &&
             TAVIK_RESOLVE(FreeSurface) && TAVIK_RESOLVE(UpperBlit) && TAVIK_RESOLVE(LockSurface) &&
             TAVIK_RESOLVE(UnlockSurface) && TAVIK_RESOLVE(WaitEventTimeout) && TAVIK_RESOLVE(PollEvent);
#undef TAVIK_RESOLVE
    if (!loaded) error = "SDL2 has no " + library.missing();
  }
};

// Loaded on first use and kept for the rest of the run.
const Sdl& Library() { return core::LoadOnFirstUse<Sdl>("libSDL2-2.0.so.0"); }

// The drivers SDL falls back on when there is no display: nobody sees them.
bool IsRealDriver(const char* name) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n != "offscreen" && n != "dummy" && n != "evdev";
}

// SDL's state for one window; everything is given back when it goes.
struct Window {
  const Sdl& sdl;
  bool initialised = false;
  SDL_Window* window = nullptr;
  SDL_Surface* picture = nullptr;

  explicit Window(const Sdl& s) : sdl(s) {}
  ~Window() {
    if (picture != nullptr) sdl.FreeSurface(picture);
    if (window != nullptr) sdl.DestroyWindow(window);
    if (initialised) sdl.Quit();
  }

  // Copies the picture into the window and shows it.
  bool Draw() {
    SDL_Surface* surface = sdl.GetWindowSurface(window);
    if (surface == nullptr) return false;
    return sdl.UpperBlit(picture, nullptr, surface, nullptr) == 0 && sdl.UpdateWindowSurface(window) == 0;
  }

  // What the window's surface holds, as RGB.
  std::vector<picture::Rgb> ReadBack() {
    std::vector<picture::Rgb> out;
    SDL_Surface* surface = sdl.GetWindowSurface(window);
    if (surface == nullptr) return out;
    SDL_Surface* copy = sdl.ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (copy == nullptr) return out;
    if (sdl.LockSurface(copy) == 0) {
      out.reserve(static_cast<std::size_t>(copy->w) * static_cast<std::size_t>(copy->h));
      for (int y = 0; y < copy->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(copy->pixels) + y * copy->pitch);
        for (int x = 0; x < copy->w; ++x)
          out.push_back(picture::Rgb{static_cast<std::uint8_t>(row[x] >> 16), static_cast<std::uint8_t>(row[x] >> 8),
                                     static_cast<std::uint8_t>(row[x])});
      }
      sdl.UnlockSurface(copy);
    }
    sdl.FreeSurface(copy);
    return out;
  }
};

// True when the event ends the picture: Space, or the window closed.
bool EndsPicture(const SDL_Event& event, bool& redraw) {
  switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_KEYDOWN: return event.key.keysym.sym == SDLK_SPACE;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw = true;
      return false;
    default: return false;
  }
}

}  // namespace

bool ShowInWindow(const picture::GraphicsScreen& screen, PresentContext& context, bool any_driver, std::string* error,
                  const std::function<void(const std::vector<picture::Rgb>&)>& on_shown) {
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  const Sdl& sdl = Library();
  if (!sdl.loaded) return fail(sdl.error);

  Window w(sdl);
  // The terminal device restores the terminal on signals; SDL must not take them.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A plain framebuffer window: an accelerated surface would pull in a GL
  // renderer ten times the size of the whole program for one picture.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.Init(SDL_INIT_VIDEO) != 0) return fail(sdl.GetError());
  w.initialised = true;
  if (!any_driver && !IsRealDriver(sdl.GetCurrentVideoDriver()))
    return fail(std::string("no display, only SDL's ") +
                (sdl.GetCurrentVideoDriver() ? sdl.GetCurrentVideoDriver() : "?"));
  w.window = sdl.CreateWindow("TAVIK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture::kGraphicsWidth,
                              picture::kGraphicsHeight, SDL_WINDOW_SHOWN);
  if (w.window == nullptr) return fail(sdl.GetError());
  w.picture = sdl.CreateRGBSurfaceWithFormat(0, picture::kGraphicsWidth, picture::kGraphicsHeight, 32,
                                             SDL_PIXELFORMAT_ARGB8888);
  if (w.picture == nullptr) return fail(sdl.GetError());
  if (sdl.LockSurface(w.picture) != 0) return fail(sdl.GetError());
  for (int y = 0; y < picture::kGraphicsHeight; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(w.picture->pixels) + y * w.picture->pitch);
    for (int x = 0; x < picture::kGraphicsWidth; ++x) {
      const picture::Rgb& c = picture::StandardPalette()[screen.Pixel(x, y)];
      row[x] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
  }
  sdl.UnlockSurface(w.picture);
  if (!w.Draw()) return fail(sdl.GetError());

  ScreenBuffer saved;
  if (context.text_screen != nullptr) {
    saved = *context.text_screen;
    WriteNote(*context.text_screen, context.caption);
  }
  struct RestoreText {
    ScreenBuffer* text;
    const ScreenBuffer& saved;
    ~RestoreText() {
      if (text != nullptr) *text = saved;
    }
  } restore{context.text_screen, saved};

  if (on_shown) on_shown(w.ReadBack());
  for (;;) {
    SDL_Event event;
    bool redraw = false, done = false;
    if (sdl.WaitEventTimeout(&event, 20) == 1) {
      done = EndsPicture(event, redraw);
      while (!done && sdl.PollEvent(&event) == 1) done = EndsPicture(event, redraw);
    }
    if (done) break;
    if (redraw) w.Draw();
    if (context.poll_space && context.poll_space()) break;
  }
  return true;
}

#endif

}  // namespace platform
