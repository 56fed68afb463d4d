#include "calc/yparams/stability.h"

#include <cmath>

#include "core/real48.h"

namespace calc {

namespace {

using core::StoreReal48;

// A complex number in the program's reals, so that every edition computes
// the same digits.
struct C {
  Real re = 0, im = 0;
};
C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
C operator/(C a, C b) {
  const Real d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
C Conj(C a) { return {a.re, -a.im}; }
Real Abs2(C a) { return a.re * a.re + a.im * a.im; }
Real Abs(C a) { return std::sqrt(Abs2(a)); }

Real Db(Real ratio) { return 10 * std::log(ratio) / std::log(Real(10)); }

}  // namespace

TwoPortStability StabilityOf(const YParameters& p) {
  TwoPortStability out;
  const C y11{p.g11, p.b11}, y12{p.g12, p.b12}, y21{p.g21, p.b21}, y22{p.g22, p.b22};
  const C loop = y12 * y21;
  const Real loop_abs = Abs(loop);
  const Real n = 2 * p.g11 * p.g22 - loop.re;  // K·|Y12·Y21|
  if (loop_abs > 0) {
    out.K_bounded = true;
    out.K = StoreReal48(n / loop_abs);
  }

  // S at z0: (I − z0·Y)(I + z0·Y)⁻¹.
  const Real z0 = out.z0;
  const C one{1, 0}, a11 = C{z0, 0} * y11, a12 = C{z0, 0} * y12, a21 = C{z0, 0} * y21, a22 = C{z0, 0} * y22;
  const C d = (one + a11) * (one + a22) - a12 * a21;
  const C s11 = ((one - a11) * (one + a22) + a12 * a21) / d;
  const C s22 = ((one + a11) * (one - a22) + a12 * a21) / d;
  const C s12 = C{-2, 0} * a12 / d, s21 = C{-2, 0} * a21 / d;
  const C delta = s11 * s22 - s12 * s21;
  out.delta = StoreReal48(Abs(delta));
  const Real mu_den = Abs(s22 - delta * Conj(s11)) + Abs(s12 * s21);
  if (mu_den > 0) {
    out.mu_bounded = true;
    out.mu = StoreReal48((1 - Abs2(s11)) / mu_den);
  }

  // K > 1 as N > |Y12·Y21|, which holds for a unilateral two-port too.
  out.unconditionally_stable = n > loop_abs && Abs(delta) < 1;
  const Real forward = Abs2(y21);
  if (out.unconditionally_stable) {
    out.condition = "unconditionally stable: K > 1, |Δ| < 1; the gain is the maximum available gain";
    // |Y21/Y12|·(K − √(K² − 1)), written so that it holds at Y12 = 0.
    const Real mag = forward / (n + std::sqrt(n * n - loop_abs * loop_abs));
    if (mag > 0) {
      out.gain_given = true;
      out.gain_dB = StoreReal48(Db(mag));
    } else {
      out.gain_status = "no forward transmission (Y21 = 0)";
    }
  } else {
    out.condition = out.K_bounded && out.K > 1
                        ? "potentially unstable: K > 1 but |Δ| ≥ 1; the gain is the maximum stable gain"
                        : "potentially unstable: K ≤ 1; the gain is the maximum stable gain";
    if (forward == 0) {
      out.gain_status = "no forward transmission (Y21 = 0)";
    } else if (Abs2(y12) == 0) {
      out.gain_status = "unilateral (Y12 = 0) and not stable: the stable gain is unbounded";
    } else {
      out.gain_given = true;
      out.gain_dB = StoreReal48(Db(Abs(y21 / y12)));
    }
  }

  const Real u_den = 4 * (p.g11 * p.g22 - p.g12 * p.g21);
  const Real u_num = Abs2(y21 - y12);
  if (!(u_den > 0)) {
    out.U_status = "undefined: G11·G22 − G12·G21 ≤ 0";
  } else if (!(u_num > 0)) {
    out.U_status = "undefined: Y21 = Y12 (no unilateral gain)";
  } else {
    out.U_given = true;
    out.U_dB = StoreReal48(Db(u_num / u_den));
  }
  return out;
}

}  // namespace calc
