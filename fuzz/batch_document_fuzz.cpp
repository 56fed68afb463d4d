// Batch mode on a document of any bytes, with every output format: the run
// ends with exit code 0 or 1 (never an exception, an abort or a sanitizer
// report); a failed run prints nothing on standard output and one message
// line on standard error, with no control character and of bounded length;
// a run that succeeded says nothing on standard error; --plot leaves a picture
// only after a run that succeeded.
//
// Input: the first byte chooses the output flags (bits 0-1: text, --cp866,
// --json, --csv; bit 2: --plot as PNG, bit 3: as PCX); the rest is the document.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "fuzz_check.h"

namespace {

char g_folder[] = "/tmp/tavik-fuzz-batch-XXXXXX";

// A folder of its own for the pictures, which goes at exit.  The catalogues
// come from the data folder (the build points it at the sources' data/); the
// current folder is left as it is, for libFuzzer's own files.
const std::string& Folder() {
  static const std::string folder = [] {
    if (::mkdtemp(g_folder) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(g_folder, ignored);
    });
    return std::string(g_folder);
  }();
  return folder;
}

bool HasControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string& folder = Folder();
  const std::uint8_t flags = data[0];
  const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> args;
  static const char* const kFormats[] = {nullptr, "--cp866", "--json", "--csv"};
  if (const char* format = kFormats[flags & 3]) args.emplace_back(format);
  const std::string plot = (flags & 4) ? folder + "/plot.png" : (flags & 8) ? folder + "/plot.pcx" : "";
  if (!plot.empty()) {
    args.emplace_back("--plot");
    args.emplace_back(plot);
  }
  args.emplace_back("-");

  std::istringstream in(document);
  std::ostringstream out, err;
  const int code = batch::RunBatch(args, in, out, err);
  const std::string message = err.str();

  FUZZ_CHECK(code == batch::kDone || code == batch::kDocumentFailed || code == batch::kUsageError,
             "exit code %d", code);
  if (code == batch::kDone) {
    FUZZ_CHECK(message.empty(), "a run that succeeded said: %.200s", message.c_str());
  } else {
    FUZZ_CHECK(out.str().empty(), "a failed run printed %zu bytes", out.str().size());
    FUZZ_CHECK(message.starts_with("tavik batch: ") && message.ends_with("\n"), "message: %.200s", message.c_str());
    // One line, unless it is a usage error with its hint line.
    const std::string_view first(message.data(), message.find('\n'));
    FUZZ_CHECK(!HasControl(first), "a control character in: %.200s", message.c_str());
    FUZZ_CHECK(first.size() < 2000, "a message of %zu bytes", first.size());
  }
  if (!plot.empty()) {
    std::error_code ignored;
    const bool made = std::filesystem::exists(plot, ignored);
    FUZZ_CHECK(made == (code == batch::kDone), "picture %s after exit code %d", made ? "left" : "missing", code);
    std::filesystem::remove(plot, ignored);
  }
  // Nothing else is left in the folder: no temporary picture.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++files;
  }
  FUZZ_CHECK(files == 0, "%zu files in the folder after the run", files);
  return 0;
}
