#include "batch/touchstone.h"

#include <cstdio>
#include <string>

#include "batch/document.h"
#include "core/two_port.h"

namespace batch {

namespace {

// An S parameter with the digits of a double, so that a reader gets back
// the Y it came from.
std::string Digits(long double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17Lg", value);
  return text;
}

}  // namespace

core::Lines TouchstoneHeader(std::string_view kind, const TouchstoneFormat& format) {
  if (!format.s_parameters)
    return {
        "! Y-parameters of a " + std::string(kind) + " transistor, computed by TAVIK",
        "! Two-port, Y11 Y21 Y12 Y22 in siemens, real and imaginary parts",
        "# MHZ Y RI R 1",
    };
  return {
      "! S-parameters of a " + std::string(kind) + " transistor, computed by TAVIK from its Y-parameters",
      "! Two-port, S11 S21 S12 S22 for a reference impedance of " + NumberText(format.z0) +
          " ohms, real and imaginary parts",
      "# MHZ S RI R " + NumberText(format.z0),
  };
}

std::string TouchstoneLine(const SweepPoint& p, const TouchstoneFormat& format) {
  std::string line;
  line.reserve(9 * 24);  // nine numbers of at most 23 characters and their spaces
  AppendTouchstoneLine(line, p, format);
  return line;
}

void AppendTouchstoneLine(std::string& line, const SweepPoint& p, const TouchstoneFormat& format) {
  AppendNumberText(line, p.mhz);
  if (!format.s_parameters) {
    for (core::Real v : {p.y.g11, p.y.b11, p.y.g21, p.y.b21, p.y.g12, p.y.b12, p.y.g22, p.y.b22}) {
      line += ' ';
      AppendNumberText(line, v);
    }
    return;
  }
  const core::TwoPort y{{p.y.g11, p.y.b11}, {p.y.g12, p.y.b12}, {p.y.g21, p.y.b21}, {p.y.g22, p.y.b22}};
  const core::TwoPort s = core::YToS(y, format.z0);
  for (const core::Complex& v : {s.p11, s.p21, s.p12, s.p22}) line += " " + Digits(v.real()) + " " + Digits(v.imag());
}

}  // namespace batch
