#include "calc/filter/netlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calc/filter/e24.h"

namespace calc::filter {

namespace {

// A value as an element takes it: enough digits to give the model's again.
std::string Spice(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15Le", static_cast<long double>(value));
  return text;
}

std::string Node(int k, int N) {
  if (k == 0) return "in";
  if (k == N) return "out";
  return "n" + std::to_string(k);
}

}  // namespace

std::string EngineeringText(Real value, const std::string& unit) {
  static const char* const kPrefixes[] = {"f", "p", "n", "µ", "m", "", "k", "M", "G"};
  int group = 0;
  if (!unit.empty() && value != 0 && std::isfinite(value)) group = static_cast<int>(std::floor(std::log10(std::abs(value)) / 3));
  group = std::max(-5, std::min(3, group));
  char text[64];
  std::snprintf(text, sizeof text, "%.5Lg", static_cast<long double>(value / std::pow(10.0L, 3 * group)));
  const std::string suffix = std::string(kPrefixes[group + 5]) + unit;
  return suffix.empty() ? std::string(text) : std::string(text) + " " + suffix;
}

std::string BuildSpiceNetlist(const FilterResult& r) {
  const FilterDesign& d = r.design;
  const FilterCircuit& c = r.circuit;
  const std::vector<ResponsePoint>& table = r.response.table;
  const int N = c.N;
  std::string deck;
  auto line = [&](const std::string& text) { deck += text + "\n"; };
  line("* Preselector filter designed by TAVIK: " + std::to_string(N) + " link(s), Π-sections");
  line("* Fc = " + EngineeringText(d.Fc, "Hz") + ", N = " + std::to_string(N) +
       ", fL = " + EngineeringText(d.fL, "Hz") + ", fH = " + EngineeringText(d.fH, "Hz"));
  line("* R0 = " + EngineeringText(c.R0, "Ω") + ", L2 = " + EngineeringText(c.L2, "H") + ", C1 = " +
       EngineeringText(c.C1, "F") + ", C2 = " + EngineeringText(c.C2, "F"));
  line("* nearest E24 capacitors: C1 = " + EngineeringText(NearestE24(c.C1), "F") +
       ", C2 = " + EngineeringText(NearestE24(c.C2), "F") + ", C2/2 = " + EngineeringText(NearestE24(c.C2 / 2), "F"));
  line("* each inductor L has a fixed parallel loss 2*pi*Fc*L/de, de = " + Spice(c.de) +
       " (Q = " + EngineeringText(1 / c.de, "") + " at Fc)");
  line("* the end nodes carry half arms 2*L2 || C2/2, the inner nodes whole arms L2 || C2");
  line("* 2 V behind R0: V(out) = 1 V (0 dB) on a matched lossless path; insertion loss = -vdb(out)");
  for (const std::string& warning : r.warnings) line("* warning: " + warning);
  line("V1 src 0 DC 0 AC 2");
  line("RS src in " + Spice(c.R0));
  for (int k = 1; k <= N; ++k) line("CS" + std::to_string(k) + " " + Node(k - 1, N) + " " + Node(k, N) + " " + Spice(c.C1));
  for (int k = 0; k <= N; ++k) {
    const bool end = k == 0 || k == N;
    const Real L = end ? 2 * c.L2 : c.L2;
    const Real C = end ? c.C2 / 2 : c.C2;
    const std::string n = Node(k, N), index = std::to_string(k);
    line("LP" + index + " " + n + " 0 " + Spice(L));
    // Valued at Fc, so that every analysis (.ac and .noise alike) sees the
    // same resistor: a coil of quality 1/de at the working frequency.
    line("RP" + index + " " + n + " 0 " + Spice(LossResistance(c, L, d.Fc)));
    line("CP" + index + " " + n + " 0 " + Spice(C));
  }
  line("RL out 0 " + Spice(c.R0));
  Real from = d.Fc, to = d.Fc;
  std::size_t points = 1;
  if (!table.empty()) {
    from = table.front().frequency;
    to = table.back().frequency;
    points = table.size();
  }
  line(".ac lin " + std::to_string(points) + " " + Spice(from) + " " + Spice(to));
  line(".print ac vdb(out)");
  line(".end");
  return deck;
}

}  // namespace calc::filter
