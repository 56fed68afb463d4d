#include "canvas_presenter.h"

#include <emscripten.h>

#include <vector>

EM_JS(int, tavik_show_plot, (const unsigned char* rgba, int width, int height), {
  if (!Module.tavikPage || !Module.tavikPage.showPlot) return 0;
  Module.tavikPage.showPlot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
  return 1;
});
EM_JS(void, tavik_hide_plot, (), {
  Module.tavikPage.hidePlot();
});

namespace platform {

std::vector<unsigned char> RgbaPixels(const picture::GraphicsScreen& screen) {
  const auto& palette = picture::StandardPalette();
  std::vector<unsigned char> rgba(screen.pixels.size() * 4);
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    const picture::Rgb& c = palette[screen.pixels[i] & 15];
    rgba[4 * i] = c.r;
    rgba[4 * i + 1] = c.g;
    rgba[4 * i + 2] = c.b;
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

bool ShowOnCanvas(const picture::GraphicsScreen& screen, PresentContext& context) {
  const std::vector<unsigned char> rgba = RgbaPixels(screen);
  if (!tavik_show_plot(rgba.data(), picture::kGraphicsWidth, picture::kGraphicsHeight)) return false;
  struct Hide {
    ~Hide() { tavik_hide_plot(); }
  } hide;
  if (context.wait_for_space) context.wait_for_space();
  return true;
}

}  // namespace platform
