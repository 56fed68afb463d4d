// Random-key soak: the whole program on the headless console, fed with random
// key scripts, session after session, each in its own temporary folder with the
// shipped data files -- intact or damaged.  After every session:
//   - it ended by running out of keys or by " Выход " with exit code 0, and no
//     exception other than the end of the script left the program;
//   - it did not hang (a watchdog ends the soak when a session runs too long);
//   - work.tmp is gone and the catalogues and help file are as they were put;
//   - the results file is its five header lines followed by whole reports only,
//     each ending with the closing rule of its kind, every line ended by CR LF;
//   - no recorded screen and no results file holds "nan", "inf" or an exponent
//     no stored real can have.
// Under the sanitizer build any memory or undefined-behaviour fault ends the
// run with the sanitizer's report; a crash prints how to repeat the session.
//
//   tavik_soak [--seed N] [--sessions N] [--keys N] [--only I] [--timeout S] [--verbose]
//              [--keep DIR]   (a failed session's files, keys and screens go to DIR/session-I)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cp866.h"
#include "shell/report.h"
#include "support/session.h"

namespace {

using platform::Key;
using testing_support::Keys;
using testing_support::SessionResult;
using testing_support::TempDir;
namespace scan = platform::scan;

// ---------------------------------------------------------------------------
// Options

struct Options {
  std::uint64_t seed = 1;
  int sessions = 20;
  int keys = 300;
  int only = -1;          // run just this session of the seed
  int timeout_s = 120;    // a session longer than this is a hang
  bool verbose = false;
  std::string keep;       // a failed session's folder, keys and screens are copied here
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "tavik_soak: %s\n"
               "usage: tavik_soak [--seed N] [--sessions N] [--keys N] [--only I] [--timeout S] [--verbose] [--keep DIR]\n",
               why);
  std::exit(2);
}

Options ReadOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [&]() -> long long {
      if (i + 1 >= argc) Usage(("a number must follow " + arg).c_str());
      char* end = nullptr;
      const long long v = std::strtoll(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || v < 0) Usage(("not a number after " + arg).c_str());
      return v;
    };
    if (arg == "--seed") o.seed = static_cast<std::uint64_t>(number());
    else if (arg == "--sessions") o.sessions = static_cast<int>(number());
    else if (arg == "--keys") o.keys = static_cast<int>(number());
    else if (arg == "--only") o.only = static_cast<int>(number());
    else if (arg == "--timeout") o.timeout_s = static_cast<int>(number());
    else if (arg == "--verbose") o.verbose = true;
    else if (arg == "--keep" && i + 1 < argc) o.keep = argv[++i];
    else Usage(("unknown argument " + arg).c_str());
  }
  if (o.keys < 1) Usage("--keys must be at least 1");
  return o;
}

// ---------------------------------------------------------------------------
// Crashes and hangs: say which session, so that it can be run alone.

char g_repeat[160] = "tavik_soak: crashed before the first session\n";
std::atomic<std::size_t> g_repeat_length{std::strlen(g_repeat)};

extern "C" void OnCrash(int sig) {
  (void)!::write(STDERR_FILENO, g_repeat, g_repeat_length.load());
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void SetRepeatLine(const Options& o, int session) {
  const int n = std::snprintf(g_repeat, sizeof g_repeat,
                              "tavik_soak: session %d failed; repeat with --seed %" PRIu64 " --only %d --keys %d\n",
                              session, o.seed, session, o.keys);
  g_repeat_length = n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof g_repeat - 1) : 0;
}

class Watchdog {
 public:
  explicit Watchdog(int timeout_s) : timeout_(timeout_s), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = std::chrono::steady_clock::now();
    running_ = true;
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (running_ && std::chrono::steady_clock::now() - started_ > timeout_) {
        std::fprintf(stderr, "tavik_soak: HANG: a session ran longer than %lld s\n",
                     static_cast<long long>(timeout_.count()));
        (void)!::write(STDERR_FILENO, g_repeat, g_repeat_length.load());
        std::_Exit(3);
      }
    }
  }

  std::chrono::seconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false, running_ = false;
  std::chrono::steady_clock::time_point started_{};
  std::thread thread_;
};

// ---------------------------------------------------------------------------
// Random keys

using Random = std::mt19937_64;

std::uint64_t Mix(std::uint64_t x) {  // splitmix64: one seed per session
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

int Uniform(Random& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
bool Chance(Random& r, double p) { return std::uniform_real_distribution<double>(0, 1)(r) < p; }

Key Char(std::uint8_t c) { return doubles::Char(c); }
Key Ext(std::uint8_t s) { return doubles::Extended(s); }

// Never typed: "n" and "N" (no "nan" or "inf" can be typed, so any on the
// screen is the program's own), "E" (exponents are typed with "e"; those with
// "E" are the program's) and "/" (a results file outside the folder).
bool NeverTyped(std::uint8_t c) { return c == 'n' || c == 'N' || c == 'E' || c == '/'; }

std::uint8_t LatinLetter(Random& r) {
  static const char kLetters[] = "abcdeghijklmopqrstuvwxyzABCDGHIJKLMOPQRSTUVWXYZ";
  return static_cast<std::uint8_t>(kLetters[Uniform(r, 0, static_cast<int>(sizeof kLetters) - 2)]);
}

std::uint8_t CyrillicLetter(Random& r) {
  // CP866: А..п at 0x80..0xAF, р..я at 0xE0..0xEF, Ё ё at 0xF0, 0xF1.
  const int k = Uniform(r, 0, 65);
  if (k < 48) return static_cast<std::uint8_t>(0x80 + k);
  return static_cast<std::uint8_t>(0xE0 + (k - 48));
}

// A number as a user might type it into a field, sensible or not.
std::string TypedNumber(Random& r) {
  static const char* const kSamples[] = {
      "0",     "1",      "10",    "100",    "1000",  "0.5",    ".5",     "5.",     "-1",    "-0",
      "1e-9",  "1e9",    "1e38",  "1.7e38", "1e39",  "2e-39",  "1e-40",  "3e-12",  "7",     "-1e6",
      "0.001", "1e-3",   "65535", "32767",  "32768", "-32768", "$7F",    "$FFFF",  "2.5",   "3",
      "99999", "1e4",    "12.34", "0.0001", "1e100", "-1e-30", "4e37",   "0.01",   "25",    "1.",
      "1e",    "e5",     "--1",   "1..2",   "1 ",    " 1",     "5e+3",   "1e-0",   "8",     "465",
  };
  if (Chance(r, 0.7)) return kSamples[Uniform(r, 0, static_cast<int>(std::size(kSamples)) - 1)];
  std::string s;
  if (Chance(r, 0.2)) s += '-';
  for (int i = Uniform(r, 1, 6); i > 0; --i) s += static_cast<char>('0' + Uniform(r, 0, 9));
  if (Chance(r, 0.4)) {
    s += '.';
    for (int i = Uniform(r, 0, 4); i > 0; --i) s += static_cast<char>('0' + Uniform(r, 0, 9));
  }
  if (Chance(r, 0.3)) {
    s += 'e';
    if (Chance(r, 0.5)) s += '-';
    s += std::to_string(Uniform(r, 0, 45));
  }
  return s;
}

// One step of the script: a single key mostly, sometimes a short run that a
// dialogue is likely to want (a menu choice, a number and Enter).
void AddRandomStep(Random& r, Keys& keys) {
  struct Weighted {
    int weight;
    int kind;
  };
  enum {
    kEnter, kSpace, kEsc, kDown, kUp, kLeft, kRight, kPgUp, kPgDn, kHome, kEnd, kDigit, kPoint, kMinus,
    kExponent, kLatin, kCyrillic, kBackspace, kOtherExtended, kOtherByte, kMenuChoice, kNumberField,
  };
  static const Weighted kTable[] = {
      {170, kEnter},   {70, kSpace},    {60, kEsc},     {90, kDown},     {45, kUp},           {15, kLeft},
      {15, kRight},    {25, kPgUp},     {25, kPgDn},    {15, kHome},     {15, kEnd},          {80, kDigit},
      {20, kPoint},    {15, kMinus},    {12, kExponent}, {25, kLatin},    {25, kCyrillic},     {25, kBackspace},
      {8, kOtherExtended}, {8, kOtherByte}, {45, kMenuChoice}, {60, kNumberField},
  };
  static const int kTotal = [] {
    int t = 0;
    for (const auto& w : kTable) t += w.weight;
    return t;
  }();
  int pick = Uniform(r, 0, kTotal - 1), kind = kEnter;
  for (const auto& w : kTable) {
    if (pick < w.weight) {
      kind = w.kind;
      break;
    }
    pick -= w.weight;
  }
  switch (kind) {
    case kEnter: keys.push_back(Char(platform::kEnter)); break;
    case kSpace: keys.push_back(Char(platform::kSpace)); break;
    case kEsc: keys.push_back(Char(platform::kEsc)); break;
    case kDown: keys.push_back(Ext(scan::kDown)); break;
    case kUp: keys.push_back(Ext(scan::kUp)); break;
    case kLeft: keys.push_back(Ext(scan::kLeft)); break;
    case kRight: keys.push_back(Ext(scan::kRight)); break;
    case kPgUp: keys.push_back(Ext(scan::kPgUp)); break;
    case kPgDn: keys.push_back(Ext(scan::kPgDn)); break;
    case kHome: keys.push_back(Ext(scan::kHome)); break;
    case kEnd: keys.push_back(Ext(scan::kEnd)); break;
    case kDigit: keys.push_back(Char(static_cast<std::uint8_t>('0' + Uniform(r, 0, 9)))); break;
    case kPoint: keys.push_back(Char('.')); break;
    case kMinus: keys.push_back(Char('-')); break;
    case kExponent: keys.push_back(Char('e')); break;
    case kLatin: keys.push_back(Char(LatinLetter(r))); break;
    case kCyrillic: keys.push_back(Char(CyrillicLetter(r))); break;
    case kBackspace: keys.push_back(Char(platform::kBackspace)); break;
    case kOtherExtended: {
      static const std::uint8_t kScans[] = {scan::kF1, 60, 61, 62, 63, 64, 65, 66, 67, 68, scan::kInsert,
                                            scan::kDelete, 1, 15, 115, 116, 132, 118, 255};
      keys.push_back(Ext(kScans[Uniform(r, 0, static_cast<int>(std::size(kScans)) - 1)]));
      break;
    }
    case kOtherByte: {
      std::uint8_t c;
      do c = static_cast<std::uint8_t>(Uniform(r, 1, 255));
      while (NeverTyped(c));
      keys.push_back(Char(c));
      break;
    }
    case kMenuChoice:
      for (int i = Uniform(r, 0, 8); i > 0; --i) keys.push_back(Ext(scan::kDown));
      keys.push_back(Char(platform::kEnter));
      break;
    case kNumberField:
      for (char c : TypedNumber(r)) keys.push_back(Char(static_cast<std::uint8_t>(c)));
      keys.push_back(Char(platform::kEnter));
      break;
  }
}

// A text typed into a registration field: empty (the default) or a few letters.
void AddTypedText(Random& r, Keys& keys) {
  if (Chance(r, 0.5)) return;
  for (int i = Uniform(r, 1, 12); i > 0; --i) {
    const int k = Uniform(r, 0, 9);
    std::uint8_t c = k < 4 ? LatinLetter(r) : k < 8 ? CyrillicLetter(r) : k < 9 ? '.' : static_cast<std::uint8_t>('0' + Uniform(r, 0, 9));
    keys.push_back(Char(c));
  }
}

Keys SessionScript(Random& r, int budget) {
  Keys keys;
  if (Chance(r, 0.75)) {
    // Straight to the main menu, with typed or default registration fields.
    keys.push_back(Char(platform::kSpace));
    keys.push_back(Char(platform::kEsc));
    for (int field = 0; field < 3; ++field) {
      AddTypedText(r, keys);
      keys.push_back(Char(platform::kEnter));
    }
    keys.push_back(Char(platform::kSpace));
  }
  while (static_cast<int>(keys.size()) < budget) AddRandomStep(r, keys);
  keys.resize(static_cast<std::size_t>(budget));
  return keys;
}

// ---------------------------------------------------------------------------
// Data files, intact or damaged

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> SplitCrLf(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines, bool final_end = true) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (final_end || i + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

// Text that no file may bring onto the screen by itself: "nan" and "inf" in
// any case are broken up, so that the only ones the checks can find are the
// program's.
void Defuse(std::string& bytes) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    const char a = lower(bytes[i]), b = lower(bytes[i + 1]), c = lower(bytes[i + 2]);
    if ((a == 'n' && b == 'a' && c == 'n') || (a == 'i' && b == 'n' && c == 'f')) bytes[i + 1] = '?';
  }
}

std::string RandomBytes(Random& r, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(Uniform(r, 0, 255));
  return s;
}

// A number written into a column: blanks and digits, an exponent, signs, or
// something that is no number at all.
std::string ColumnText(Random& r, int width) {
  static const char* const kValues[] = {"0", "1", "1E9", "1E38", "9E99", "-5", "1E-38", "0.0", ".", "-", "E",
                                        "1e1", "$10", "00000", "99999", "1.5", "2", "3", "4", "1E10"};
  std::string v = kValues[Uniform(r, 0, static_cast<int>(std::size(kValues)) - 1)];
  if (static_cast<int>(v.size()) > width) v.resize(static_cast<std::size_t>(width));
  const int pad = width - static_cast<int>(v.size());
  if (Chance(r, 0.8)) return std::string(static_cast<std::size_t>(pad), ' ') + v;  // right-aligned
  return v + std::string(static_cast<std::size_t>(pad), ' ');
}

std::string DamagedCatalogue(Random& r, const std::string& shipped, bool bipolar, std::string& how) {
  std::vector<std::string> lines = SplitCrLf(shipped);
  const int kind = Uniform(r, 0, 13);
  std::string out;
  switch (kind) {
    case 0: how = "empty"; break;
    case 1:
      how = "binary";
      out = RandomBytes(r, Uniform(r, 1, 3000));
      break;
    case 2:
      how = "300-character lines";
      for (auto& line : lines) line += std::string(300 - std::min<std::size_t>(300, line.size()), static_cast<char>(Chance(r, 0.5) ? ' ' : '7'));
      out = JoinCrLf(lines);
      break;
    case 3: {
      how = "25 lines";
      std::vector<std::string> more;
      for (int i = 0; i < 25; ++i) more.push_back(lines[static_cast<std::size_t>(i) % lines.size()]);
      out = JoinCrLf(more);
      break;
    }
    case 4: {
      how = "LF only";
      for (const auto& line : lines) out += line + "\n";
      break;
    }
    case 5:
      how = "no final line end";
      out = JoinCrLf(lines, false);
      break;
    case 6: {
      how = "terminal escape sequences";
      static const char* const kSequences[] = {"\x1b[2J", "\x1b]0;title\x07", "\x1b[31m", "\x9b" "31m", "\x1b" "c",
                                               "\x07\x08\x0c", "\x1b[?1049l", "\x00\x1b[H"};
      for (auto& line : lines) {
        const char* seq = kSequences[Uniform(r, 0, static_cast<int>(std::size(kSequences)) - 1)];
        const std::string s = seq[0] == '\0' ? std::string("\0\x1b[H", 4) : std::string(seq);
        line.insert(std::min(line.size(), static_cast<std::size_t>(Uniform(r, 0, 50))), s);
      }
      out = JoinCrLf(lines);
      break;
    }
    case 7: {
      how = "bytes changed";
      out = shipped;
      for (int i = Uniform(r, 1, 40); i > 0 && !out.empty(); --i)
        out[static_cast<std::size_t>(Uniform(r, 0, static_cast<int>(out.size()) - 1))] = static_cast<char>(Uniform(r, 0, 255));
      break;
    }
    case 8:
    case 9: {
      how = "odd numbers in the columns";
      // Columns of the number fields, as the catalogue lines lay them out.
      static const int kBipolar[][2] = {{15, 19}, {21, 26}, {28, 31}, {33, 37}, {39, 41}, {43, 45}};
      static const int kFieldEffect[][2] = {{19, 23}, {27, 31}, {35, 37}, {41, 43}, {47, 49}, {53, 55}, {59, 61}};
      for (auto& line : lines) {
        if (line.size() < 45) continue;
        const int count = bipolar ? 6 : 7;
        for (int f = 0; f < count; ++f) {
          if (!Chance(r, 0.4)) continue;
          const int a = bipolar ? kBipolar[f][0] : kFieldEffect[f][0];
          const int b = bipolar ? kBipolar[f][1] : kFieldEffect[f][1];
          if (line.size() < static_cast<std::size_t>(b)) line.resize(static_cast<std::size_t>(b), ' ');
          line.replace(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1), ColumnText(r, b - a + 1));
        }
      }
      out = JoinCrLf(lines);
      break;
    }
    case 10: {
      how = "short and empty lines";
      for (auto& line : lines) line.resize(std::min(line.size(), static_cast<std::size_t>(Uniform(r, 0, 50))));
      out = JoinCrLf(lines);
      break;
    }
    case 11:
      how = "no new-transistor line";
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("Ввод нового"_cp) != std::string::npos; }),
                  lines.end());
      out = JoinCrLf(lines);
      break;
    case 12:
      how = "only the new-transistor line";
      out = std::string("Ввод нового транзистора\r\n"_cp);
      break;
    default:
      how = "lone CR line ends";
      for (const auto& line : lines) out += line + "\r";
      break;
  }
  Defuse(out);
  return out;
}

std::string DamagedHelp(Random& r, const std::string& shipped, std::string& how) {
  std::vector<std::string> lines = SplitCrLf(shipped);
  std::string out;
  switch (Uniform(r, 0, 4)) {
    case 0: {
      how = "help over 100 lines";
      for (int i = 0; i < 130; ++i) out += "~14 " + std::to_string(i + 1) + "~ line\r\n";
      break;
    }
    case 1:
      how = "help with marks left open";
      for (auto& line : lines) line += " ~04 open";
      out = JoinCrLf(lines);
      break;
    case 2: {
      how = "help of marks";
      for (int i = 0; i < 40; ++i) {
        std::string line;
        for (int k = Uniform(r, 0, 30); k > 0; --k) {
          const int what = Uniform(r, 0, 4);
          line += what == 0 ? "~" : what == 1 ? std::to_string(Uniform(r, 0, 120)) : what == 2 ? "~99 " : what == 3 ? "x" : "~0";
        }
        out += line + "\r\n";
      }
      break;
    }
    case 3:
      how = "help of 200-character lines";
      for (auto& line : lines) line += std::string(200, '~');
      out = JoinCrLf(lines);
      break;
    default:
      how = "binary help";
      out = RandomBytes(r, Uniform(r, 1, 4000));
      break;
  }
  Defuse(out);
  return out;
}

struct DataFile {
  std::string name;
  std::optional<std::string> bytes;  // nullopt: missing
  std::string how = "shipped";
};

std::vector<DataFile> SessionData(Random& r) {
  static const std::filesystem::path data = std::filesystem::path(TAVIK_SOURCE_DIR) / "data";
  static const std::string bipolar = ReadBytes(data / "tavik_b.dat");
  static const std::string field_effect = ReadBytes(data / "tavik_p.dat");
  static const std::string help = ReadBytes(data / "tavik.hlp");
  std::vector<DataFile> files = {{"tavik_b.dat", bipolar}, {"tavik_p.dat", field_effect}, {"tavik.hlp", help}};
  // A third of the sessions run on damaged data.
  if (!Chance(r, 0.35)) return files;
  for (auto& f : files) {
    if (!Chance(r, 0.6)) continue;
    if (Chance(r, 0.15)) {
      f.bytes.reset();
      f.how = "missing";
    } else if (f.name == "tavik.hlp") {
      f.bytes = DamagedHelp(r, *f.bytes, f.how);
    } else {
      f.bytes = DamagedCatalogue(r, *f.bytes, f.name == "tavik_b.dat", f.how);
    }
  }
  return files;
}

// ---------------------------------------------------------------------------
// Checks

// "nan" or "inf" in any case, or an exponent of more than four digits (no
// real the program holds has one), in CP866 or ASCII text.  Exponents beyond
// the stored range (1.7E+0038) are possible: a stored value converted to the
// unit of its label (watts to picowatts) may exceed it.
std::optional<std::string> ImpossibleText(std::string_view text) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const char a = lower(text[i]), b = lower(text[i + 1]), c = lower(text[i + 2]);
    if ((a == 'n' && b == 'a' && c == 'n') || (a == 'i' && b == 'n' && c == 'f'))
      return "\"" + std::string(text.substr(i, 3)) + "\"";
  }
  for (std::size_t i = 1; i + 6 < text.size(); ++i) {
    if (text[i] != 'E' || (text[i + 1] != '+' && text[i + 1] != '-')) continue;
    if (text[i - 1] < '0' || text[i - 1] > '9') continue;
    std::size_t k = i + 2;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    if (k - (i + 2) > 4) return "exponent \"" + std::string(text.substr(i - 1, k - i + 1)) + "\"";
  }
  return std::nullopt;
}

std::string ScreenBytes(const platform::ScreenBuffer& s) {
  std::string out;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) out += static_cast<char>(s.At(column, row).ch);
    out += '\n';
  }
  return out;
}

std::string Rule(int indent, int length) {
  std::string s(static_cast<std::size_t>(indent), ' ');
  for (int i = 0; i < length; ++i) s += "─"_cp;
  return s;
}

// The file versions of the reports: the title line each begins with and the
// closing rule it ends with.
struct ReportKind {
  std::string name;
  std::string title;
  std::string rule;
};

// The texts are turned into CP866 at run time here: clang 14 crashes on a
// CP866 literal (_cp) in a braced list of such records.
const std::vector<ReportKind>& ReportKinds() {
  static const std::vector<ReportKind> kinds = {
      {"Y-parameters, bipolar", core::Utf8ToCp866("     РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА"), Rule(0, 66)},
      {"Y-parameters, field-effect", core::Utf8ToCp866("    РАСЧЕТ У-ПАРАМЕТРОВ ПОЛЕВОГО ТРАНЗИСТОРА"), Rule(0, 66)},
      {"allowable noise figure", core::Utf8ToCp866("     РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА"), Rule(5, 63)},
      {"real noise figure, bipolar",
       core::Utf8ToCp866("     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА"), Rule(5, 59)},
      {"real noise figure, field-effect",
       core::Utf8ToCp866("     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА"), Rule(5, 65)},
      {"filter", core::Utf8ToCp866("        РАСЧЕТ ФИЛЬТРА "), Rule(8, 63)},
  };
  return kinds;
}

struct Tally {
  std::map<std::string, long long> reports;  // whole reports found, by kind
  std::map<std::string, long long> reached;  // sessions that showed a screen
  std::map<std::string, long long> damaged;  // sessions per kind of damaged file
  long long keys_used = 0, exits = 0, sessions = 0, failures = 0;
};

// The results file: the header, then whole reports only.  Adds the reports
// found to the tally; the faults found to problems.
// Control bytes other than the line ends can only come from a damaged
// catalogue: a transistor's name and type are its columns as they stand.
void CheckResultsFile(const std::string& bytes, bool controls_allowed, Tally& tally,
                      std::vector<std::string>& problems) {
  if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") {
    problems.push_back("results file does not end with CR LF");
    return;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool line_end = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ||
                          (c == '\n' && i > 0 && bytes[i - 1] == '\r');
    if (c < 0x20 && !line_end && !controls_allowed) {
      problems.push_back("results file holds the control byte " + std::to_string(c) + " at offset " + std::to_string(i));
      return;
    }
  }
  if (auto bad = ImpossibleText(bytes)) problems.push_back("results file holds " + *bad);

  const std::vector<std::string> lines = SplitCrLf(bytes);
  const std::string name_label = std::string("      ВАШЕ ИМЯ     : "_cp);
  const std::string group_label = std::string("      ГРУППА       : "_cp);
  if (lines.size() < 5 || lines[0].rfind(name_label, 0) != 0 || lines[1].rfind(group_label, 0) != 0 ||
      !lines[2].empty() || lines[3] != Rule(6, 34) || !lines[4].empty()) {
    problems.push_back("results file does not begin with its five header lines");
    return;
  }
  std::size_t i = 5;
  while (i < lines.size()) {
    const ReportKind* kind = nullptr;
    std::size_t title = i;
    for (const auto& k : ReportKinds()) {
      if (lines[i] == k.title) kind = &k;
      else if (lines[i].empty() && i + 1 < lines.size() && lines[i + 1] == k.title) {
        kind = &k;
        title = i + 1;
      }
      if (kind) break;
    }
    if (kind == nullptr) {
      problems.push_back("results file line " + std::to_string(i + 1) + " begins no report: \"" +
                         core::Cp866ToUtf8(lines[i]) + "\"");
      return;
    }
    std::size_t end = title + 1;
    while (end < lines.size() && lines[end] != kind->rule) ++end;
    if (end == lines.size()) {
      problems.push_back("results file ends inside a report (" + kind->name + ", from line " + std::to_string(i + 1) +
                         "): its closing rule is missing");
      return;
    }
    ++tally.reports[kind->name];
    i = end + 1;
  }
}

// What a session showed, for the tally of where the soak went.
void NoteReached(const SessionResult& result, Tally& tally) {
  // CP866 at run time, as in ReportKinds.
  static const std::vector<std::pair<std::string, std::string>> kMarks = {
      {"main menu", core::Utf8ToCp866("ГЛАВНОЕ МЕНЮ")},
      {"help viewer", core::Utf8ToCp866("Управление движением")},
      {"pager", core::Utf8ToCp866("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА")},
      {"Y-parameters", core::Utf8ToCp866("Расчет У-параметров транзистора")},
      {"allowable noise figure", core::Utf8ToCp866("ДОПУСТИМОГО КОЭФ. ШУМА")},
      {"real noise figure", core::Utf8ToCp866("Расчет реального коэффициента шума")},
      {"filter", core::Utf8ToCp866("РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ")},
      {"transistor list", core::Utf8ToCp866("ВЫБОР ТРАНЗИСТОРА")},
      {"new-transistor form", core::Utf8ToCp866("ВВОД ПАРАМЕТРОВ НОВОГО ТРАНЗИСТОРА")},
      {"print dialog", core::Utf8ToCp866("Отказ - ПРОБЕЛ")},
      {"plot", core::Utf8ToCp866("<ПРОБЕЛ> - продолжение")},
      {"red message box", core::Utf8ToCp866("Не удалось")},
      {"about box", core::Utf8ToCp866("О программе")},
  };
  std::vector<bool> seen(kMarks.size(), false);
  for (const auto& screen : result.screens) {
    const std::string text = ScreenBytes(screen);
    for (std::size_t k = 0; k < kMarks.size(); ++k)
      if (!seen[k] && text.find(kMarks[k].second) != std::string::npos) seen[k] = true;
  }
  for (std::size_t k = 0; k < kMarks.size(); ++k)
    if (seen[k]) ++tally.reached[kMarks[k].first];
}

// A failed session for a closer look: its folder, its keys (one a line: the
// character code, or 0 and the scan code) and its screens.
void Keep(const std::string& where, int index, const TempDir& dir, const Keys& keys, const SessionResult& result) {
  const std::filesystem::path to = std::filesystem::path(where) / ("session-" + std::to_string(index));
  std::error_code ec;
  std::filesystem::remove_all(to, ec);
  std::filesystem::create_directories(to, ec);
  std::filesystem::copy(dir.path(), to / "folder", std::filesystem::copy_options::recursive, ec);
  std::ofstream k(to / "keys.txt");
  for (const auto& key : keys) k << int(key.code) << ' ' << int(key.scan) << '\n';
  std::ofstream s(to / "screens.txt");
  for (std::size_t i = 0; i < result.screens.size(); ++i)
    s << "--- screen " << i + 1 << "\n" << testing_support::ScreenText(result.screens[i]);
  s << "--- last screen\n" << testing_support::ScreenText(result.final_screen);
}

struct SessionOutcome {
  std::vector<std::string> problems;
  std::string data_note;
};

SessionOutcome RunSession(const Options& o, int index, Tally& tally) {
  SessionOutcome outcome;
  Random r(Mix(o.seed * 0x100000001B3ull + static_cast<std::uint64_t>(index)));
  const std::vector<DataFile> files = SessionData(r);
  const Keys keys = SessionScript(r, o.keys);

  TempDir dir;
  bool damaged_catalogue = false;
  for (const auto& f : files) {
    if (f.how != "shipped" && f.name != "tavik.hlp") damaged_catalogue = true;
    if (f.bytes) dir.Write(f.name, *f.bytes);
    if (f.how != "shipped") {
      outcome.data_note += (outcome.data_note.empty() ? "" : ", ") + f.name + " " + f.how;
      ++tally.damaged[f.how];
    }
  }
  // The printer: a plain file that takes the lines, or a device that is not
  // there (the dialog waits until Space).  Never the system's print service.
  const std::string printer = (dir.path() / "printer.out").string();
  dir.Write("printer.out", "");
  ::setenv("TAVIK_PRINTER", Chance(r, 0.75) ? printer.c_str() : "/nonexistent-tavik-soak/lp0", 1);

  shell::Run() = shell::RunState{};
  SessionResult result;
  try {
    result = testing_support::RunProgramWithKeys(keys);
  } catch (const std::exception& e) {
    outcome.problems.push_back(std::string("the program ended by an exception: ") + e.what());
    return outcome;
  } catch (...) {
    outcome.problems.push_back("the program ended by an unknown exception");
    return outcome;
  }
  tally.keys_used += static_cast<long long>(keys.size() - result.keys_left);
  if (result.finished) {
    ++tally.exits;
    if (result.exit_code != 0) outcome.problems.push_back("exit code " + std::to_string(result.exit_code));
  }
  NoteReached(result, tally);

  // Screens.
  for (std::size_t k = 0; k < result.screens.size(); ++k) {
    if (auto bad = ImpossibleText(ScreenBytes(result.screens[k]))) {
      outcome.problems.push_back("screen " + std::to_string(k + 1) + " shows " + *bad + ":\n" +
                                 testing_support::ScreenText(result.screens[k]));
      break;
    }
  }
  if (auto bad = ImpossibleText(ScreenBytes(result.final_screen)))
    outcome.problems.push_back("the last screen shows " + *bad);

  // Files.
  if (dir.Exists("work.tmp")) outcome.problems.push_back("work.tmp was left behind");
  for (const auto& f : files) {
    if (f.bytes && dir.Read(f.name) != *f.bytes) outcome.problems.push_back(f.name + " was changed");
    if (!f.bytes && dir.Exists(f.name)) outcome.problems.push_back(f.name + " was created");
  }
  const std::string& results = shell::Run().ReportFileName;
  if (!results.empty()) {
    if (!std::filesystem::exists(dir.path() / results))
      outcome.problems.push_back("the results file " + results + " is missing");
    else
      CheckResultsFile(dir.Read(results), damaged_catalogue, tally, outcome.problems);
  }
  if (!outcome.problems.empty() && !o.keep.empty()) Keep(o.keep, index, dir, keys, result);
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ReadOptions(argc, argv);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, OnCrash);
  // Pictures are shown by the text rendering only; no window may open.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("TAVIK_GRAPHICS");

  Tally tally;
  Watchdog watchdog(o.timeout_s);
  const auto started = std::chrono::steady_clock::now();
  const int first = o.only >= 0 ? o.only : 0;
  const int last = o.only >= 0 ? o.only + 1 : o.sessions;
  for (int i = first; i < last; ++i) {
    SetRepeatLine(o, i);
    watchdog.Start();
    SessionOutcome outcome = RunSession(o, i, tally);
    watchdog.Stop();
    ++tally.sessions;
    if (!outcome.problems.empty()) {
      ++tally.failures;
      std::fprintf(stderr, "FAIL session %d (seed %" PRIu64 ", data: %s):\n", i, o.seed,
                   outcome.data_note.empty() ? "shipped" : outcome.data_note.c_str());
      for (const auto& p : outcome.problems) std::fprintf(stderr, "  %s\n", p.c_str());
      (void)!::write(STDERR_FILENO, g_repeat, g_repeat_length.load());
    } else if (o.verbose) {
      std::fprintf(stderr, "ok session %d (data: %s)\n", i, outcome.data_note.empty() ? "shipped" : outcome.data_note.c_str());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf("tavik_soak: seed %" PRIu64 ", %lld sessions x %d keys (%lld keys read), %.1f s: %lld failed\n", o.seed,
              tally.sessions, o.keys, tally.keys_used, seconds, tally.failures);
  std::printf("  ended by the exit entry: %lld\n", tally.exits);
  std::printf("  whole reports in the results files:");
  for (const auto& k : ReportKinds()) std::printf(" %s %lld;", k.name.c_str(), tally.reports[k.name]);
  std::printf("\n  sessions that reached:");
  for (const auto& [what, count] : tally.reached) std::printf(" %s %lld;", what.c_str(), count);
  std::printf("\n  sessions with damaged data:");
  for (const auto& [what, count] : tally.damaged) std::printf(" %s %lld;", what.c_str(), count);
  std::printf("\n");
  return tally.failures == 0 ? 0 : 1;
}
