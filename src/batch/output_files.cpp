#include "batch/output_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "batch/document.h"
#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "picture/graphics_screen.h"
#include "picture/pcx.h"
#include "picture/png_picture.h"

namespace batch {

PendingFile::~PendingFile() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

const std::string& PendingFile::Begin(const std::string& name) {
  const std::string shown = EscapeControls(name);
  if (const auto kind = core::KindOfName(name); !core::DescribeKind(kind).empty() && kind != core::NameKind::kLink)
    throw BatchError(option_ + " " + shown + ": " + core::Cp866ToUtf8(core::DescribeKind(kind)));
  const int fd = core::CreateTemporaryBeside(name, temp_);
  if (fd < 0) {
    const int error = errno;
    temp_.clear();
    throw BatchError(option_ + " " + shown + ": " + core::Cp866ToUtf8(core::Text(core::Msg::kCouldNotCreateFile)) +
                     ": " + core::Cp866ToUtf8(core::DescribeError(error)));
  }
  ::close(fd);
  name_ = name;
  return temp_;
}

void PendingFile::Fail(const std::string& what) const {
  throw BatchError(option_ + " " + EscapeControls(name_) + ": " + what);
}

std::optional<std::string> PendingFile::Publish() {
  if (temp_.empty() || name_.empty()) return std::nullopt;
  const std::string temp = std::move(temp_);
  temp_.clear();
  if (auto reason = core::RenameOver(temp, name_))
    return option_ + " " + EscapeControls(name_) + ": " + core::Cp866ToUtf8(*reason);
  return std::nullopt;
}

void SavePlot(PendingFile& file, const Options& options, const Outcome& filter) {
  namespace flt = calc::filter;
  const std::string& temp = file.Begin(options.plot);
  picture::GraphicsScreen g;
  g.Reset();
  const auto count = static_cast<std::int16_t>(
      std::min<std::size_t>(filter.response.size(), std::numeric_limits<std::int16_t>::max()));
  flt::PlotResponse(g, flt::kPlotX1, flt::kPlotY1, flt::kPlotX2, flt::kPlotY2, count, filter.response,
                    core::ChosenLanguage());
  core::FileFailure failure;
  const int result = options.picture == Picture::kPng
                         ? picture::SavePng(g, temp, &failure)
                         : picture::SavePcx(g, temp, 0, 0, static_cast<std::int16_t>(g.MaxX()),
                                            static_cast<std::int16_t>(g.MaxY()), &failure);
  if (result != 0) file.Fail(core::Cp866ToUtf8(failure.action) + ": " + core::Cp866ToUtf8(failure.reason));
}

void SaveNetlist(PendingFile& file, const Options& options, const Outcome& filter) {
  const std::string& temp = file.Begin(options.spice);
  if (const auto reason = core::ReplaceFileBytes(temp, filter.netlist))
    file.Fail("cannot write the netlist: " + core::Cp866ToUtf8(*reason));
}

}  // namespace batch
