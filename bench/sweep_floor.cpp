// The floor of a Y-parameter sweep in batch mode: the same bipolar model as
// bench/numpy_peer.py (KT315B from 1 MHz in steps of 1 kHz) in doubles, each
// number written with std::to_chars into one buffer, written once.  No
// stored reals, no reports, no checks: the least the same output can cost.
//
//     tavik_sweep_floor POINTS > sweep.s2p
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const long points = argc > 1 ? std::atol(argv[1]) : 100000;
  const double h21 = 100.0, f_gr = 250e6, t_k = 5e-10, C_k = 7e-12, I_k = 5.0, w = 3.0;
  const double beta = h21, alpha = beta / (beta + 1);
  const double r_b = t_k * w / C_k, r_e = 25.6 * alpha / I_k, R_eq = r_e + r_b / beta;
  const double f_S = f_gr * R_eq / r_b;
  std::string out =
      "! Y-parameters of a bipolar transistor, computed by TAVIK\n"
      "! Two-port, Y11 Y21 Y12 Y22 in siemens, real and imaginary parts\n"
      "# MHZ Y RI R 1\n";
  out.reserve(out.size() + static_cast<std::size_t>(points) * 200);
  char line[256];
  for (long i = 0; i < points; ++i) {
    const double mhz = 1 + 0.001 * static_cast<double>(i), F = mhz * 1e6;
    const double xi = F / f_S, nu = F / f_gr, D = 1 + xi * xi, omega = 2 * M_PI * F;
    const double in = beta * R_eq * D, transfer = (beta + 1) * R_eq * D;
    const double y[9] = {mhz,
                         (1 + beta * nu * xi) / in,
                         (beta * nu - xi) / in,
                         beta / transfer,
                         -beta * xi / transfer,
                         -omega * t_k * (beta * nu - xi) / in,
                         -omega * C_k + omega * t_k * (1 + beta * nu * xi) / in,
                         1e-4 + omega * t_k * xi / (R_eq * D),
                         omega * C_k * (1 + r_b / (R_eq * D))};
    char* p = line;
    for (int k = 0; k < 9; ++k) {
      if (k > 0) *p++ = ' ';
      p = std::to_chars(p, line + sizeof line, y[k]).ptr;
    }
    *p++ = '\n';
    out.append(line, p);
  }
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
