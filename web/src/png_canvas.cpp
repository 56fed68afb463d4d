// The plot's PNG picture in the page: encoded by the browser's own canvas
// encoder from the same pixels as the PCX picture.  Where there is no page
// (node) the picture is not written, as natively without libpng.
#include <emscripten.h>

#include <vector>

#include "picture/png_picture.h"
#include "canvas_presenter.h"
#include "core/cp866.h"

// 0 when the file was written; -1 when the encoder failed, -2 when there is
// no encoder, -3 when the file could not be written.
EM_JS(int, tavik_encode_png, (const unsigned char* rgba, int width, int height, const char* name), {
  if (typeof Asyncify === 'undefined' || !Module.tavikPage || !Module.tavikPage.encodePng) return -2;
  var pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
  var file = UTF8ToString(name);
  return Asyncify.handleSleep(function(wakeUp) {
    Module.tavikPage.encodePng(pixels, width, height).then(function(bytes) {
      try {
        FS.writeFile(file, bytes);
        wakeUp(0);
      } catch (e) {
        wakeUp(-3);
      }
    }, function() { wakeUp(-1); });
  });
});

namespace picture {

int SavePng(const picture::GraphicsScreen& screen, const std::string& name, core::FileFailure* failure) {
  const std::vector<unsigned char> rgba = platform::RgbaPixels(screen);
  const int result = tavik_encode_png(rgba.data(), picture::kGraphicsWidth, picture::kGraphicsHeight, name.c_str());
  if (result == 0) return 0;
  if (failure != nullptr) {
    const char* reason = result == -2 ? "нет кодировщика PNG" : result == -3 ? "ошибка записи" : "ошибка кодирования PNG";
    *failure = {result == -3 ? std::string("Не удалось создать файл"_cp) : std::string("Не удалось записать файл"_cp),
                core::Utf8ToCp866(reason)};
  }
  return -1;
}

}  // namespace picture
