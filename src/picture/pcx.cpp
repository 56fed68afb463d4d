#include "picture/pcx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "core/write_all.h"

namespace picture {

namespace {

// Longest run one count byte can carry.
constexpr std::size_t kMaxRun = 63;

void PutWord(std::uint8_t* at, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// Closes the temporary file and removes it (its name stays in file, to tell
// that it had been created).
void Discard(PcxFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.name.empty()) ::unlink(file.name.c_str());
}

std::string ReasonOf(int error) {
  return error > 0 ? core::DescribeError(error) : std::string(core::Text(core::Msg::kWroteShort));
}

}  // namespace

int PcxBytesPerPlane(int x1, int x2) {
  const long long width = static_cast<long long>(x2) - x1 + 1;
  if (width <= 0) return 0;
  return static_cast<int>(width / 8 + (width % 8 != 0 ? 1 : 0));
}

std::array<std::uint8_t, kPcxHeaderSize> PcxHeader(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                                    std::int16_t y2) {
  std::array<std::uint8_t, kPcxHeaderSize> h{};
  h[0] = 10;  // manufacturer
  h[1] = 5;   // version
  h[2] = 1;   // run-length encoding
  h[3] = 1;   // bits per pixel in each plane
  PutWord(&h[4], x1);
  PutWord(&h[6], y1);
  PutWord(&h[8], x2);
  PutWord(&h[10], y2);
  PutWord(&h[12], 640);  // horizontal resolution
  PutWord(&h[14], 350);  // vertical resolution, as the picture has always said
  const auto& palette = picture::StandardPalette();
  for (int i = 0; i < 16; ++i) {
    h[16 + 3 * i] = palette[i].r;
    h[17 + 3 * i] = palette[i].g;
    h[18 + 3 * i] = palette[i].b;
  }
  h[64] = 0;  // reserved
  h[65] = 4;  // planes
  PutWord(&h[66], PcxBytesPerPlane(x1, x2));
  return h;
}

std::int16_t WritePcxHeader(PcxFile& file, const std::string& name, std::int16_t x1, std::int16_t y1,
                            std::int16_t x2, std::int16_t y2) {
  file = PcxFile{};
  file.fd = core::CreateTemporaryBeside(name, file.name);
  if (file.fd < 0) {
    file.error = errno;
    file.name.clear();  // nothing of ours to remove
    return static_cast<std::int16_t>(file.error);
  }
  const auto header = PcxHeader(x1, y1, x2, y2);
  const int result = core::WriteAll(file.fd, header.data(), header.size());  // kWroteNothing: -1
  if (result != 0) {
    file.error = result > 0 ? result : 0;
    Discard(file);
    return static_cast<std::int16_t>(result);
  }
  return 0;
}

void PcxOutput::Emit(std::uint8_t byte) {
  if (failed) return;
  block[fill++] = byte;
  if (fill == block.size()) {
    if (!write(block.data(), fill)) failed = true;
    fill = 0;
  }
}

void PcxOutput::Finish() {
  if (failed || fill == 0) return;
  if (!write(block.data(), fill)) failed = true;
  fill = 0;
}

void EncodePcxScanLine(const std::uint8_t* line, std::size_t size, PcxOutput& out) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t v = line[i];
    std::size_t run = 1;
    while (run < kMaxRun && i + run < size && line[i + run] == v) ++run;
    if (run > 1) {
      out.Emit(static_cast<std::uint8_t>(0xC0 + run));
      out.Emit(v);
    } else if (v >= 0xC0) {
      out.Emit(0xC1);
      out.Emit(v);
    } else {
      out.Emit(v);
    }
    i += run;
  }
}

void EncodePcxPicture(const picture::GraphicsScreen& screen, int x1, int y1, int x2, int y2, PcxOutput& out) {
  const int bpl = PcxBytesPerPlane(x1, x2);
  std::vector<std::uint8_t> scan_line(4 * static_cast<std::size_t>(bpl));
  for (int y = y1; y <= y2 && !out.failed; ++y) {
    screen.ReadRowPlanes(y, x1, x2, bpl, scan_line.data());
    EncodePcxScanLine(scan_line.data(), scan_line.size(), out);
  }
}

std::int16_t SavePcx(const picture::GraphicsScreen& screen, const std::string& name, std::int16_t x1, std::int16_t y1,
                     std::int16_t x2, std::int16_t y2, core::FileFailure* failure) {
  // A folder, FIFO or device of that name is left alone, and nothing is made.
  if (const auto kind = core::KindOfName(name); !core::DescribeKind(kind).empty() && kind != core::NameKind::kLink) {
    if (failure != nullptr)
      *failure = {std::string(core::Text(core::Msg::kCouldNotCreateFile)), core::DescribeKind(kind)};
    return -1;
  }
  PcxFile file;
  if (WritePcxHeader(file, name, x1, y1, x2, y2) != 0) {
    // An empty name: the file could not even be created.
    if (failure != nullptr)
      *failure = {file.name.empty() ? std::string(core::Text(core::Msg::kCouldNotCreateFile))
                                    : std::string(core::Text(core::Msg::kCouldNotWriteFile)),
                  ReasonOf(file.error)};
    return -1;
  }

  int write_error = 0;
  PcxOutput out;
  out.write = [&](const std::uint8_t* data, std::size_t size) {
    write_error = core::WriteAll(file.fd, data, size);
    return write_error == 0;
  };
  EncodePcxPicture(screen, x1, y1, x2, y2, out);
  out.Finish();

  if (!out.failed) {
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) == 0 || errno == EINTR) {
      const std::string temp = file.name;
      file.name.clear();
      if (auto reason = core::RenameOver(temp, name)) {
        if (failure != nullptr) *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)), *reason};
        return -2;
      }
      return 0;
    }
    // The data may not have reached the disk: as bad as a failed write.
    write_error = errno;
  }
  Discard(file);
  if (failure != nullptr) *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)), ReasonOf(write_error)};
  return -2;
}

}  // namespace picture
