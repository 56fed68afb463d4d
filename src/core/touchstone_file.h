// A two-port Touchstone 1.x file read as the data of a transistor: S, Y or Z
// parameters in any of Hz, kHz, MHz, GHz and RI, MA or DB, and the noise
// parameters that may follow them.  The parameters are kept as S for the
// file's reference resistance; the working frequency's are interpolated
// linearly in the real and imaginary parts of S between the two neighbouring
// points of the file, and never extrapolated.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/two_port.h"

namespace core {

// A file that cannot be taken: the message says what and, for the file's
// contents, on which line ("line 12: ...").  It never quotes the file's own
// text, so that a file that is not a Touchstone one is not shown.
struct TouchstoneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest file read, in bytes.
inline constexpr std::size_t kMaxTouchstoneBytes = 8u << 20;

// The noise parameters at one frequency, as the file gives them.
struct TouchstoneNoise {
  long double hz = 0;
  long double nf_min_db = 0;  // minimum noise figure, dB
  Complex gamma_opt;          // optimum source reflection coefficient, for the reference resistance
  long double rn = 0;         // equivalent noise resistance over the reference resistance
};

struct TouchstoneNetwork {
  char parameter = 'S';                // what the file holds: 'S', 'Y' or 'Z'
  long double reference = 50;          // the reference resistance R, Ω
  std::vector<long double> hz;         // strictly increasing
  std::vector<TwoPort> s;              // S for R at each frequency
  std::vector<TouchstoneNoise> noise;  // strictly increasing in frequency; empty: no noise block
};

// The text of a file; a fault is a TouchstoneError naming the line.
TouchstoneNetwork ParseTouchstone(std::string_view text);

// The file at path, opened read-only: a regular file (a FIFO, a device or a
// folder is refused without being read) of at most kMaxTouchstoneBytes.
TouchstoneNetwork ReadTouchstoneFile(const std::string& path);

// S at hz interpolated between the neighbouring points; nullopt outside the
// file's range.
std::optional<TwoPort> InterpolateS(const TouchstoneNetwork& network, long double hz);

// The noise parameters at hz: the minimum noise factor as a ratio, Γopt (real
// and imaginary parts) and rn each interpolated linearly between the
// neighbouring points; nullopt without noise data or outside their range.
struct NoiseParameters {
  long double f_min = 1;  // minimum noise factor, a ratio
  Complex gamma_opt;
  long double rn = 0;
};
std::optional<NoiseParameters> InterpolateNoise(const TouchstoneNetwork& network, long double hz);

}  // namespace core
