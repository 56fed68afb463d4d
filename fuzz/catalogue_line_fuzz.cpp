// A catalogue file of any bytes, cut into lines as the program reads it, and
// each line cut into a bipolar and a field-effect record.  Every record must
// hold its name and type as the line's columns stand and only values a stored
// real can have, in working units; nothing may read outside the line.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/catalogue_file.h"
#include "core/real48.h"
#include "core/text_file.h"
#include "fuzz_check.h"

namespace {

using core::Real;

std::string Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return std::string(line.substr(first - 1, last - first + 1));
}

void CheckStored(Real value, const char* field) {
  FUZZ_CHECK(std::isfinite(value), "%s is not finite", field);
  FUZZ_CHECK(core::StoreReal48(value) == value, "%s = %.20Lg is not a stored real", field, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t count = 0;
  for (std::string line : core::SplitTextLines(bytes)) {
    if (++count > catalogue::kMaxCatalogueLines) break;
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
    if (line.size() > catalogue::kMaxCatalogueLineLength) line.resize(catalogue::kMaxCatalogueLineLength);

    const catalogue::BipolarTransistor b = catalogue::ParseBipolarLine(line);
    FUZZ_CHECK(b.name == Columns(line, 1, 9), "bipolar name");
    FUZZ_CHECK(b.type == Columns(line, 10, 15), "bipolar type");
    CheckStored(b.h21, "h21");
    CheckStored(b.f_gr, "f_gr");
    CheckStored(b.t_k, "t_k");
    CheckStored(b.C_k, "C_k");
    CheckStored(b.I_k, "I_k");

    const catalogue::FieldEffectTransistor f = catalogue::ParseFieldEffectLine(line);
    FUZZ_CHECK(f.name == Columns(line, 1, 9), "field-effect name");
    FUZZ_CHECK(f.type == Columns(line, 9, 17), "field-effect type");
    CheckStored(f.R_zi, "R_zi");
    CheckStored(f.R_ci, "R_ci");
    CheckStored(f.R_i, "R_i");
    CheckStored(f.C_cio, "C_cio");
    CheckStored(f.C_zio, "C_zio");
    CheckStored(f.C_zco, "C_zco");
    CheckStored(f.S, "S");

    (void)catalogue::IsNewTransistorLine(line);
  }
  return 0;
}
