#include "picture/png_picture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <string>
#include <vector>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/shared_library.h"
#include "core/text_file.h"
#include "core/write_all.h"

namespace picture {

namespace {

constexpr const char* kPngLibrary = "libpng16.so.16";

// The libpng functions the picture needs.  The library is loaded when the
// first picture is written, not at start-up, and kept for the rest of the run.
struct Png {
  bool loaded = false;
  std::string error;  // in CP866, for the user
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_get_io_ptr) get_io_ptr = nullptr;
  decltype(&png_get_error_ptr) get_error_ptr = nullptr;
  decltype(&png_set_write_fn) set_write_fn = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;

  void Bind(core::SharedLibrary& library) {
    if (!library.loaded()) {
      error = core::Format(core::Msg::kNoLibrary, core::ChosenLanguage(), {kPngLibrary});
      return;
    }
#define TAVIK_RESOLVE(name) library.Resolve("png_" #name, name)
    loaded = TAVIK_RESOLVE(create_write_struct) && TAVIK_RESOLVE(create_info_struct) &&
             TAVIK_RESOLVE(destroy_write_struct) && TAVIK_RESOLVE(get_io_ptr) && TAVIK_RESOLVE(get_error_ptr) &&
             TAVIK_RESOLVE(set_write_fn) && TAVIK_RESOLVE(set_IHDR) && TAVIK_RESOLVE(set_PLTE) &&
             TAVIK_RESOLVE(write_info) && TAVIK_RESOLVE(write_row) && TAVIK_RESOLVE(write_end);
#undef TAVIK_RESOLVE
    if (!loaded)
      error = core::Format(core::Msg::kLibraryLacks, core::ChosenLanguage(), {kPngLibrary, library.missing()});
  }
};

const Png& Library() { return core::LoadOnFirstUse<Png>(kPngLibrary); }

struct PngSink {
  const Png* lib = nullptr;
  int fd = -1;
  int error = 0;  // errno of a failed write; -1 for a write that wrote nothing
  std::jmp_buf failed;  // where a libpng error or a failed write returns to
};

extern "C" void WritePngData(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<PngSink*>(Library().get_io_ptr(png));
  if (const int error = core::WriteAll(sink->fd, data, size); error != 0) {
    sink->error = error;  // kWroteNothing is -1
    std::longjmp(sink->failed, 1);
  }
}

extern "C" void FlushPngData(png_structp) {}

// libpng's own messages are not shown; a failure is reported by the result.
extern "C" void QuietPngWarning(png_structp, png_const_charp) {}
extern "C" void QuietPngError(png_structp png, png_const_charp) {
  auto* sink = static_cast<PngSink*>(Library().get_error_ptr(png));
  std::longjmp(sink->failed, 1);
}

// All libpng calls, with nothing here that needs a destructor, since a
// libpng error returns through longjmp.  rows holds the packed 4-bit rows.
bool EncodePng(PngSink& sink, const std::uint8_t* rows, std::size_t row_bytes) {
  const Png& lib = *sink.lib;
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, &sink, QuietPngError, QuietPngWarning);
  if (png == nullptr) return false;
  png_infop info = lib.create_info_struct(png);
  if (info == nullptr) {
    lib.destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(sink.failed)) {
    lib.destroy_write_struct(&png, &info);
    return false;
  }
  lib.set_write_fn(png, &sink, WritePngData, FlushPngData);
  lib.set_IHDR(png, info, picture::kGraphicsWidth, picture::kGraphicsHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const auto& c = picture::StandardPalette()[i];
    palette[i].red = c.r;
    palette[i].green = c.g;
    palette[i].blue = c.b;
  }
  lib.set_PLTE(png, info, palette, 16);
  lib.write_info(png, info);
  for (int y = 0; y < picture::kGraphicsHeight; ++y)
    lib.write_row(png, const_cast<png_bytep>(rows + static_cast<std::size_t>(y) * row_bytes));
  lib.write_end(png, info);
  lib.destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int SavePng(const picture::GraphicsScreen& screen, const std::string& name, core::FileFailure* failure) {
  // Two pixels a byte, the left one in the high nibble.
  const std::size_t row_bytes = picture::kGraphicsWidth / 2;
  std::vector<std::uint8_t> rows(row_bytes * picture::kGraphicsHeight);
  for (int y = 0; y < picture::kGraphicsHeight; ++y)
    for (int x = 0; x < picture::kGraphicsWidth; x += 2)
      rows[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x / 2)] =
          static_cast<std::uint8_t>((screen.Pixel(x, y) << 4) | screen.Pixel(x + 1, y));

  // Without the library nothing is created, so no empty file is left behind.
  const Png& lib = Library();
  if (!lib.loaded) {
    if (failure != nullptr) *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)), lib.error};
    return -1;
  }
  // A folder, FIFO or device of that name is left alone, and nothing is made.
  if (const auto kind = core::KindOfName(name); !core::DescribeKind(kind).empty() && kind != core::NameKind::kLink) {
    if (failure != nullptr)
      *failure = {std::string(core::Text(core::Msg::kCouldNotCreateFile)), core::DescribeKind(kind)};
    return -1;
  }
  // Written to a temporary file beside the name and renamed over it when
  // whole: a symbolic link of that name is replaced, never its target.
  PngSink sink;
  sink.lib = &lib;
  std::string temp;
  sink.fd = core::CreateTemporaryBeside(name, temp);
  if (sink.fd < 0) {
    if (failure != nullptr)
      *failure = {std::string(core::Text(core::Msg::kCouldNotCreateFile)), core::DescribeError(errno)};
    return -1;
  }
  bool ok = EncodePng(sink, rows.data(), row_bytes);
  if (::close(sink.fd) != 0 && errno != EINTR && ok) {
    ok = false;
    sink.error = errno;
  }
  if (ok) {
    if (auto reason = core::RenameOver(temp, name)) {
      if (failure != nullptr) *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)), *reason};
      return -1;
    }
    return 0;
  }
  ::unlink(temp.c_str());
  if (failure != nullptr)
    *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)),
                sink.error > 0   ? core::DescribeError(sink.error)
                : sink.error < 0 ? std::string(core::Text(core::Msg::kWroteShort))
                                 : std::string(core::Text(core::Msg::kCouldNotEncodePicture))};
  return -1;
}

}  // namespace picture
