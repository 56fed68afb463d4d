// The batch-only edition, as a server builds it: `tavik batch` and nothing
// else -- no terminal program, no curses, no print service, no presenters.
// Its batch mode is the terminal edition's, output for output.
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "core/messages.h"

int main(int argc, char** argv) {
  std::string wrong;
  if (const auto language = core::LanguageOfEnvironment(&wrong)) core::ChooseLanguage(*language);
  if (!wrong.empty()) {
    std::fputs("tavik: TAVIK_LANG names no language of the program: ru or en\n", stderr);
    return 2;
  }
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "batch") return batch::RunBatch(argc - 1, argv + 1);
  if (first == "--version" && argc == 2) {
    std::printf("tavik %s (batch mode only)\n", TAVIK_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  std::fputs(
      "tavik: this build runs batch mode only (no terminal program):\n"
      "  tavik batch [--cp866 | --json | --csv] [--plot FILE] DOCUMENT\n"
      "  (tavik batch --help tells the options)\n",
      stderr);
  return 2;
}
