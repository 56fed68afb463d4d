// The designed filter as an ngspice deck: the N-link circuit between a
// source and a load of R0, an AC sweep over the response table's grid, the
// source's node after its resistance named "in" and the load's node "out".
// Pure text (UTF-8, LF line ends); writing the file is the caller's.
#pragma once

#include <string>

#include "calc/filter/filter_model.h"

namespace calc::filter {

// A value in engineering units with its unit: "12.346 µH", "4.7712 kΩ".
std::string EngineeringText(Real value, const std::string& unit);

// The deck of a designed filter: its circuit, swept over its response
// table's grid.  The source gives 2 V behind R0, so that a matched lossless
// path puts 1 V (0 dB) on the load: the insertion loss is -vdb(out).
// Each of the result's warnings (parts that are hard to build, too many
// links) stands in the header as a comment.
std::string BuildSpiceNetlist(const FilterResult& r);

}  // namespace calc::filter
