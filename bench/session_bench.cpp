// CPU time of a scripted session and writing time of the plot's pictures.
//
//   tavik_session_bench <data folder> [sessions] [picture repeats]
//
// The session runs the whole program on the headless console, from start-up
// through registration, every calculation once with its defaults (the
// Y-parameters of the first bipolar catalogue transistor, the allowable noise
// figure of an FM receiver with an unmatched antenna, the real noise figure
// of a bipolar input stage, the preselector filter with its report and plot)
// to " Выход ".  Each session starts in a fresh folder holding the data files.
// The PCX and PNG pictures of the plot that the last session drew are then
// written again and again and timed.
//
// Prints "name value" lines for bench/run_benchmarks.py; times in ms.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "dialogue/plot_show.h"
#include "picture/pcx.h"
#include "picture/png_picture.h"
#include "support/session.h"

namespace {

using namespace testing_support;

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// From the main menu with item 1 highlighted: entry `item`, Enter.
Keys Entry(int item) { return Down(item - 1) + Enter(); }

// Every calculation once with its defaults, then " Выход ".
Keys SessionKeys() {
  const Keys y_parameters = Entry(2) + Enter() + Enter() + Space() + Enter() + Esc();
  const Keys allowable_noise = Entry(3) + Enter() + Enter() + Enter(5) + Space() + Esc();
  const Keys real_noise = Entry(4) + Enter() + Enter(6) + Space() + Enter() + Esc();
  const Keys filter = Entry(5) + Enter(7) + Space() + Enter(8) + Space() + Esc() + Space();
  return ToMainMenu() + y_parameters + allowable_noise + real_noise + filter + Entry(9);
}

// The titles the results file holds once every report has been appended.
const char* const kReportTitles[] = {
    "РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА",
    "РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
    "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА",
    "РАСЧЕТ ФИЛЬТРА",
};

bool CopyData(const std::filesystem::path& from, const TempDir& to) {
  for (const char* name : {"tavik.hlp", "tavik_b.dat", "tavik_p.dat"}) {
    std::error_code ec;
    std::filesystem::copy_file(from / name, to.path() / name, ec);
    if (ec) {
      std::fprintf(stderr, "cannot copy %s: %s\n", (from / name).c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [sessions] [picture repeats]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data = std::filesystem::absolute(argv[1]);
  const int sessions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  const Keys keys = SessionKeys();

  std::vector<double> cpu, wall;
  std::size_t screens = 0;
  {
    for (int i = 0; i < sessions; ++i) {
      TempDir dir;
      if (!CopyData(data, dir)) return 1;
      const double cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID), wall0 = Now(CLOCK_MONOTONIC);
      const SessionResult result = RunProgramWithKeys(keys);
      cpu.push_back(Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
      wall.push_back(Now(CLOCK_MONOTONIC) - wall0);
      screens = result.screens.size();

      // A session that went astray measures something else: say so and stop.
      if (!result.finished || result.exit_code != 0 || result.keys_left != 0) {
        std::fprintf(stderr, "the session did not run to its end (finished %d, exit %d, keys left %zu); last screen:\n%s",
                     result.finished, result.exit_code, result.keys_left, ScreenText(result.final_screen).c_str());
        return 1;
      }
      const std::string results = core::Cp866ToUtf8(dir.Read("Noname.res"));
      for (const char* title : kReportTitles)
        if (results.find(title) == std::string::npos) {
          std::fprintf(stderr, "the results file lacks the report \"%s\"\n", title);
          return 1;
        }
      if (!dir.Exists("Noname.pcx") || !dir.Exists("Noname.png")) {
        std::fprintf(stderr, "the plot's pictures were not written\n");
        return 1;
      }
    }
  }
  std::printf("session_cpu_ms %.3f\n", Median(cpu));
  std::printf("session_wall_ms %.3f\n", Median(wall));
  std::printf("session_keys %zu\n", keys.size());
  std::printf("session_screens %zu\n", screens);
  std::printf("sessions %d\n", sessions);

  // The default plot, as the last session left it on the graphics screen.
  const picture::GraphicsScreen& g = dialogue::GraphicsFrame();
  TempDir dir;
  std::vector<double> pcx, png;
  for (int i = 0; i < repeats; ++i) {
    double t0 = Now(CLOCK_MONOTONIC);
    const int pcx_result = picture::SavePcx(g, "plot.pcx", 0, 0, static_cast<std::int16_t>(g.MaxX()),
                                                 static_cast<std::int16_t>(g.MaxY()));
    pcx.push_back(Now(CLOCK_MONOTONIC) - t0);
    t0 = Now(CLOCK_MONOTONIC);
    const int png_result = picture::SavePng(g, "plot.png");
    png.push_back(Now(CLOCK_MONOTONIC) - t0);
    if (pcx_result != 0 || png_result != 0) {
      std::fprintf(stderr, "writing the pictures failed (PCX %d, PNG %d)\n", pcx_result, png_result);
      return 1;
    }
  }
  std::printf("pcx_ms %.3f\n", Median(pcx));
  std::printf("png_ms %.3f\n", Median(png));
  std::printf("pcx_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(dir.path() / "plot.pcx")));
  std::printf("png_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(dir.path() / "plot.png")));
  std::printf("picture_repeats %d\n", repeats);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("bench_maxrss_kb %ld\n", usage.ru_maxrss);
  return 0;
}
