// The transistor catalogues: read-only CP866 text files with one transistor a
// line in fixed columns (tavik_b.dat for bipolar, tavik_p.dat for field-effect
// transistors), and the cutting of a line into a transistor record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/transistor.h"

namespace catalogue {

// The lines of one catalogue in file order; each line is also the text shown in
// the choice list.
using CatalogueLines = std::vector<std::string>;

inline constexpr std::size_t kMaxCatalogueLines = 20;
inline constexpr std::size_t kMaxCatalogueLineLength = 255;

inline constexpr std::string_view kBipolarCatalogue = "tavik_b.dat";
inline constexpr std::string_view kFieldEffectCatalogue = "tavik_p.dat";

// Reads the file at path: its first 20 lines, each cut to 255 characters.  A
// file that is missing or cannot be read gives no lines, like an empty one;
// `reason`, when given, then gets why (CP866: too large, a folder, ...).
CatalogueLines ReadCatalogue(const std::string& path, std::string* reason = nullptr);

// The line that stands for entering a new transistor: it holds the text
// "Ввод нового транзистора" anywhere.
bool IsNewTransistorLine(std::string_view line);

// Cut a catalogue line into a record in working units (the file's MHz, ps, pF
// and mA/V converted by ToWorkingUnits), by the columns of the field tables
// (catalogue/transistor_fields.h).  A field is the characters of its
// columns, fewer when the line ends inside; a number that does not fill its
// field up to the last column, or anything else that is not a number, reads as 0.
BipolarTransistor ParseBipolarLine(std::string_view line);
FieldEffectTransistor ParseFieldEffectLine(std::string_view line);

// From file units to working units: bipolar f_gr MHz -> Hz, t_k and C_k
// ps and pF -> s and F; field-effect capacitances pF -> F, S mA/V -> A/V.
void ToWorkingUnits(BipolarTransistor& t);
void ToWorkingUnits(FieldEffectTransistor& t);

// A name as the reports show it: exactly kReportNameLength characters, cut
// or padded with blanks.
inline constexpr std::size_t kReportNameLength = 9;
std::string FitName(std::string_view name);

}  // namespace catalogue
