/*
 * Turns the text of a two-port Touchstone file into S-parameters over frequency and answers
 * queries between the file's points. Reading loads the whole file through one checked descriptor
 * and hands the text to the parser, which goes line by line, converts each data line to S at once
 * and stops at the first fault by throwing. The parser accepts frequencies in strictly increasing
 * order only, and the interpolation at the end relies on that for its binary search and its
 * division. Outside the covered range, interpolation returns nullopt instead of throwing.
 */
#include "core/touchstone_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace core {

namespace {

[[noreturn]] void Fault(std::size_t line, const std::string& what) {
  throw TouchstoneError("line " + std::to_string(line) + ": " + what);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Splits at blanks, tabs, CR and commas; a run of separators counts as one, so "1,,2" gives two
// tokens and the CR of a CR LF line end vanishes. The tokens are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ',') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A finite decimal number, the whole token.
std::optional<long double> Number(std::string_view token) {
  if (token.empty() || token.size() > 64) return std::nullopt;
  // The character check keeps out forms that strtold would accept, such as "inf", "nan" and
  // hexadecimal numbers.
  for (char c : token)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) return std::nullopt;
  const std::string text(token);
  char* end = nullptr;
  // strtold reports a range error only through errno and never clears it, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long double v = std::strtold(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A pair of the file's format as a complex number.
Complex Pair(std::string_view format, long double a, long double b) {
  if (format == "ri") return {a, b};
  // Decibels of an amplitude, hence 20: -20 dB gives 0.1. The angle is in degrees for both db and
  // ma.
  const long double magnitude = format == "db" ? std::pow(10.0L, a / 20) : a;
  const long double angle = b * 3.14159265358979323846264338327950288L / 180;
  return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

// The adjugate divided by the determinant, in the order p11, p12, p21, p22: {2, 1, 1, 1} has
// determinant 1 and gives {1, -1, -1, 2}. Only a determinant of exactly zero faults here; an
// overflow is caught by the finite check after YToS.
TwoPort Inverse(const TwoPort& m, std::size_t line) {
  const Complex det = m.p11 * m.p22 - m.p12 * m.p21;
  if (det == Complex(0, 0)) Fault(line, "the Z matrix is singular: it has no S-parameters");
  return {m.p22 / det, -m.p12 / det, -m.p21 / det, m.p11 / det};
}

}  // namespace

TouchstoneNetwork ParseTouchstone(std::string_view text) {
  TouchstoneNetwork out;
  // These starting values, with S and 50 ohms from TouchstoneNetwork, hold for whatever the option
  // line leaves out, or for all of it when there is none.
  long double unit = 1e9L;
  std::string format = "ma";
  bool options = false;
  std::size_t number = 0;
  std::size_t start = 0;
  // With <=, text that ends in a line feed gets one more, empty pass, and a last line without one
  // is still read.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // Tested before the comment is cut off, so a NUL behind '!' is refused too.
    if (line.find('\0') != std::string_view::npos) Fault(number, "a NUL byte: this is not a text file");
    line = line.substr(0, line.find('!'));
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (tokens[0].front() == '#') {
      // Only the first option line counts, as Touchstone 1.x has it.
      if (options) continue;
      // Lines already stored were converted with the earlier unit and format, so a late option
      // line could not apply to them.
      if (!out.hz.empty()) Fault(number, "the option line must come before the data");
      options = true;
      std::vector<std::string> words;
      // Accepts a first word joined to the sign: "#GHz" reads like "# GHz".
      if (tokens[0].size() > 1) words.push_back(Lower(tokens[0].substr(1)));
      for (std::size_t i = 1; i < tokens.size(); ++i) words.push_back(Lower(tokens[i]));
      for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "hz" || w == "khz" || w == "mhz" || w == "ghz") {
          unit = w == "hz" ? 1 : w == "khz" ? 1e3L : w == "mhz" ? 1e6L : 1e9L;
        } else if (w == "s" || w == "y" || w == "z") {
          out.parameter = static_cast<char>(w[0] - 'a' + 'A');
        } else if (w == "g" || w == "h") {
          Fault(number, "hybrid (G, H) parameters are not read; give S, Y or Z parameters");
        } else if (w == "ri" || w == "ma" || w == "db") {
          format = w;
        } else if (w == "r") {
          const std::optional<long double> r = i + 1 < words.size() ? Number(words[i + 1]) : std::nullopt;
          if (!r || !(*r > 0)) Fault(number, "the reference resistance after R must be a positive number of ohms");
          out.reference = *r;
          // Skips the resistance just used; as a word of its own it would end in the unknown-word
          // fault.
          ++i;
        } else {
          Fault(number, "the option line has a word that is none of HZ KHZ MHZ GHZ, S Y Z, RI MA DB, R");
        }
      }
      continue;
    }
    if (tokens[0].front() == '[') Fault(number, "a Touchstone 2 keyword: only Touchstone 1.x files are read");
    std::vector<long double> values;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::optional<long double> v = Number(tokens[i]);
      if (!v) Fault(number, "item " + std::to_string(i + 1) + " is not a number");
      values.push_back(*v);
    }
    const long double hz = values[0] * unit;
    // Tested after scaling, because a finite number times the unit can still overflow.
    if (!(hz >= 0) || !std::isfinite(hz)) Fault(number, "the frequency must be a number not below 0");
    // A line of five numbers after at least one data line opens the noise block, and from then on
    // each data line must be a noise line. Before any network data, five numbers fail the count of
    // nine below.
    const bool in_noise = !out.noise.empty() || (values.size() == 5 && !out.hz.empty());
    if (in_noise) {
      if (values.size() != 5)
        Fault(number, "a noise line has 5 numbers (frequency, NFmin, |Γopt|, angle of Γopt, rn); this one has " +
                          std::to_string(values.size()));
      if (!out.noise.empty() && !(hz > out.noise.back().hz))
        Fault(number, "the noise data's frequencies must increase from line to line");
      if (!(values[2] >= 0 && values[2] < 1)) Fault(number, "|Γopt| must be at least 0 and below 1");
      if (!(values[4] >= 0)) Fault(number, "rn must not be negative");
      // The optimum reflection is magnitude and angle whatever format the option line chose.
      out.noise.push_back({hz, values[1], Pair("ma", values[2], values[3]), values[4]});
      continue;
    }
    if (values.size() != 9)
      Fault(number, "a two-port data line has 9 numbers (frequency and four parameters); this one has " +
                        std::to_string(values.size()) + " (is it a two-port file?)");
    if (!out.hz.empty() && !(hz > out.hz.back())) Fault(number, "the frequencies must increase from line to line");
    // A two-port's line gives 11, 21, 12, 22.
    TwoPort p{Pair(format, values[1], values[2]), Pair(format, values[5], values[6]),
              Pair(format, values[3], values[4]), Pair(format, values[7], values[8])};
    // Y and Z are normalised to the reference resistance in a Touchstone 1.x file.
    if (out.parameter == 'Z') p = Inverse(p, number);
    if (out.parameter != 'S') {
      // The values are already relative to the reference, so the conversion uses a reference of 1
      // and not out.reference.
      p = YToS(p, 1);
      for (const Complex& v : {p.p11, p.p12, p.p21, p.p22})
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
          Fault(number, "these parameters have no S-parameters (I + Y is singular)");
    }
    // Both vectors grow together, so an index found in hz is valid in s.
    out.hz.push_back(hz);
    out.s.push_back(p);
  }
  if (out.hz.empty()) throw TouchstoneError("no data lines: this is not a Touchstone file");
  return out;
}

TouchstoneNetwork ReadTouchstoneFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
  // the controlling one. The type is then checked on the descriptor, so it is the opened file that
  // is judged.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw TouchstoneError(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw TouchstoneError(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxTouchstoneBytes) {
    ::close(fd);
    throw TouchstoneError("is larger than " + std::to_string(kMaxTouchstoneBytes >> 20) + " MB");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      throw TouchstoneError(std::string("cannot be read: ") + std::strerror(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, since the file can grow after fstat.
    if (text.size() > kMaxTouchstoneBytes) {
      ::close(fd);
      throw TouchstoneError("is larger than " + std::to_string(kMaxTouchstoneBytes >> 20) + " MB");
    }
  }
  ::close(fd);
  return ParseTouchstone(text);
}

namespace {

// The index i of the segment [x[i], x[i+1]] that holds v and its fraction;
// nullopt outside x.
template <typename At>
std::optional<std::pair<std::size_t, long double>> Segment(std::size_t size, At at, long double v) {
  if (size == 0 || v < at(0) || v > at(size - 1)) return std::nullopt;
  if (size == 1) return std::pair<std::size_t, long double>{0, 0};
  std::size_t lo = 0, hi = size - 1;
  // Keeps at(lo) <= v <= at(hi). For points 1, 2, 3 and v = 2.5, mid is 1 and becomes lo, giving
  // index 1 and fraction 0.5; v = 3 gives index 1 and fraction 1.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (at(mid) <= v ? lo : hi) = mid;
  }
  // hi is lo + 1 here, and strictly increasing points keep the divisor above zero.
  return std::pair<std::size_t, long double>{lo, (v - at(lo)) / (at(hi) - at(lo))};
}

Complex Between(Complex a, Complex b, long double t) { return a + (b - a) * t; }

}  // namespace

std::optional<TwoPort> InterpolateS(const TouchstoneNetwork& n, long double hz) {
  const auto seg = Segment(
      n.hz.size(), [&](std::size_t i) { return n.hz[i]; }, hz);
  if (!seg) return std::nullopt;
  const auto [i, t] = *seg;
  // Must come before s[i + 1] is touched: with a single point there is no next element, and
  // Segment then returns fraction 0.
  if (t == 0) return n.s[i];
  const TwoPort &a = n.s[i], &b = n.s[i + 1];
  return TwoPort{Between(a.p11, b.p11, t), Between(a.p12, b.p12, t), Between(a.p21, b.p21, t),
                 Between(a.p22, b.p22, t)};
}

std::optional<NoiseParameters> InterpolateNoise(const TouchstoneNetwork& n, long double hz) {
  const auto seg = Segment(
      n.noise.size(), [&](std::size_t i) { return n.noise[i].hz; }, hz);
  if (!seg) return std::nullopt;
  const auto [i, t] = *seg;
  // The noise figure is a power ratio, hence 10. Interpolation works on the ratio, not on dB:
  // halfway between 0 dB and 10 dB is 1 + 9 * 0.5 = 5.5, whereas 5 dB would be about 3.16.
  const auto factor = [](long double db) { return std::pow(10.0L, db / 10); };
  const TouchstoneNoise& a = n.noise[i];
  if (t == 0) return NoiseParameters{factor(a.nf_min_db), a.gamma_opt, a.rn};
  const TouchstoneNoise& b = n.noise[i + 1];
  return NoiseParameters{factor(a.nf_min_db) + (factor(b.nf_min_db) - factor(a.nf_min_db)) * t,
                         Between(a.gamma_opt, b.gamma_opt, t), a.rn + (b.rn - a.rn) * t};
}

}  // namespace core
