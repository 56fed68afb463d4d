// The preselector filter of the input circuit or the RF amplifier: N identical
// band-pass links with lossy resonators.  What a designed filter is, the
// figures of one of its links at a frequency, its losses and its selectivity,
// and the design itself.  Pure functions; no I/O here.
#pragma once

#include <optional>

#include "calc/filter/filter_inputs.h"
#include "core/real48.h"

namespace calc::filter {

using core::Real;

// One point of the frequency response that the report tabulates and the plot
// draws.
struct ResponsePoint {
  Real frequency = 0;    // Hz
  Real selectivity = 0;  // dB, relative to the signal frequency
};

// Why a design makes no sense; kNone for a usable filter.
enum class DesignFault {
  kNone,
  kCutoffAtZero,     // the lower cut-off frequency reached zero or below
  kZeroBand,         // the cut-off frequencies coincide
  kZeroDenominator,  // equal link attenuations at Fsp and Fc: N divides by zero
  kNonPositiveLog,   // the mismatch loss would take the logarithm of L <= 0
  kEndlessWidening,  // the band was widened kMaxWideningPasses times in vain
  kTooFewLinks,      // N below 1
};

// Widening passes after which the design is given up (the defaults need 15).
inline constexpr int kMaxWideningPasses = 10000;

// A designed filter: its links, their cut-off frequencies and damping, and
// how the design went.  A design that failed keeps what it had reached.
struct FilterDesign {
  Real Fc = 0;      // signal frequency, Hz
  Real de = 0;      // damping of the links' resonators: the equivalent damping
  Real Fp = 0;      // estimated pass band, Hz
  Real fL = 0, fH = 0;  // cut-off frequencies, Hz
  Real Fsp = 0;     // spurious channel, Hz
  Real Fedge = 0;   // lower edge of the estimated pass band, Hz
  Real step = 0;    // widening step of the cut-off band, Hz
  Real N = 0;       // number of links (whole)
  Real A0 = 0;      // insertion loss at Fc, dB
  Real TL2 = 0, TC1 = 0, TC2 = 0;  // normalised elements of a link, s
  int passes = 0;   // widening passes the design made
  DesignFault fault = DesignFault::kNone;
  Real fault_frequency = 0;  // Hz, for kNonPositiveLog
};

// One link at a frequency: cosh of its propagation constant a + jb, r1 =
// |A + 1| and r2 = |A - 1|, the impedance ratio K, c and s of the
// attenuation, and q1 = (a + 1) / b and q2 = (a - 1) / b, whose series give
// the angle of the mismatch.  Each as it is stored.
struct LinkFigures {
  Real a = 0, b = 0, r1 = 0, r2 = 0, K = 0, c = 0, s = 0;
  Real q1 = 0, q2 = 0;
};

// The arctangent series of the loss functions: nine terms, powers through
// exp and ln.  Near |x| = 1 it differs from the true arctangent by a few
// hundredths of a radian; the filter model is built on this series.
Real SeriesArcTan(Real x);

// A value and how far from it the one estimated lies at most.
struct SeriesEstimate {
  Real value = 0;
  Real bound = 0;
};
// The same nine terms with each power a product of the one before and x^2
// (1/x^2 above 1): not the same bits as SeriesArcTan, but no further from
// them than `bound`.  The bound leans on the library's logarithm and
// exponential being within 2 units in the last place; it is taken 4 times
// over.  Outside the stored range of x the bound is infinite.
SeriesEstimate EstimateSeriesArcTan(Real x);
// cos phi by its Taylor series, within `bound` of the true cosine (taken 4
// times over); for |phi| <= pi/2, elsewhere the bound is infinite.
SeriesEstimate EstimateCos(Real phi);

// The angle phi of the mismatch: the mean of the series at q1 and q2.
Real MismatchAngle(const LinkFigures& link);

// A link of the design (fL, fH, de) at f (Hz).
LinkFigures Link(const FilterDesign& d, Real f);
// Attenuation constant of one link, dB.
Real LinkAttenuation(const LinkFigures& link);
// The power ratio of the mismatch, (K^2 + 1 + 2/K cos phi) / 4 at the angle
// of MismatchAngle, as stored.
Real MismatchRatio(const LinkFigures& link);
// Mismatch loss of the filter, dB: 4.343 ln of that ratio; nullopt where the
// ratio is not above 0.
std::optional<Real> MismatchLoss(const LinkFigures& link);
// Attenuation at f (Hz) relative to the signal frequency, dB: N links and
// the mismatch, less A0.  A mismatch loss that is not defined counts 0 dB.
Real Selectivity(const FilterDesign& d, Real f);
// The same from the design's link at f, Link(d, f), taken already ...
Real Selectivity(const FilterDesign& d, const LinkFigures& link);
// ... or from that link's attenuation and mismatch loss.
Real Selectivity(const FilterDesign& d, Real link_attenuation, std::optional<Real> mismatch_loss);

// The design for the requirements of the filter form and links of damping
// de: number of links, cut-off frequencies, insertion loss and elements;
// fault tells whether it makes sense.
FilterDesign DesignFilter(const FilterInputs& in, Real de);

}  // namespace calc::filter
