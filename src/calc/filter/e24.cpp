#include "calc/filter/e24.h"

#include <cmath>

namespace calc::filter {

namespace {
constexpr int kE24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                        33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
}  // namespace

core::Real NearestE24(core::Real value) {
  if (!(value > 0) || !std::isfinite(value)) return 0;
  // The decade of value, mantissa in [10, 100).
  const core::Real decade = std::pow(10.0L, std::floor(std::log10(value)) - 1);
  const core::Real mantissa = value / decade;
  core::Real best = 100, best_distance = std::abs(std::log(mantissa / 100));
  for (int v : kE24) {
    const core::Real distance = std::abs(std::log(mantissa / v));
    if (distance < best_distance) {
      best = v;
      best_distance = distance;
    }
  }
  return best * decade;
}

}  // namespace calc::filter
