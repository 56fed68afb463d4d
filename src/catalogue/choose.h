// Choosing the transistor of a calculation: the catalogue's lines in a framed
// list (Up, Down, Enter), or the form for a new transistor when its line is
// picked.  The catalogue files are only read, never written.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/catalogue_file.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"
#include "core/number_read.h"

namespace catalogue {

// The list window: inner rectangle from the kind's left column and row 8; the
// column header on its first row, the catalogue lines below.  At most 14
// lines are seen at once, so that frame and shadow stay above row 25; a
// longer catalogue scrolls inside the window.
inline constexpr int kListTopRow = 8;
inline constexpr int kMaxListRows = 14;
inline constexpr int kBipolarListLeft = 18;
inline constexpr int kFieldEffectListLeft = 10;

std::string_view BipolarListHeader();
std::string_view FieldEffectListHeader();

struct PickedLine {
  int position = 0;      // 1-based line chosen with Enter; 0 when there was no line to show
  CatalogueLines lines;  // the catalogue as read
};

// Reads the catalogue file_name (the current folder first, then the installed
// data folder) and lets the user pick one of its lines.  A missing or empty
// catalogue shows nothing and gives position 0.
PickedLine PickCatalogueLine(std::string_view file_name, std::string_view header, int left);

// A transistor in working units, from the catalogue or from the form; the
// choice cannot be cancelled.  A missing or empty catalogue leads straight to
// the form.
BipolarTransistor ChooseBipolarTransistor();
FieldEffectTransistor ChooseFieldEffectTransistor();

// What the new-transistor forms accept and offer, in the catalogue's file
// units: f_gr MHz, t_k ps, C_k pF, I_k mA; R ohm, C pF, S mA/V.
struct BipolarFormFields {
  std::string_view name, type;  // defaults
  core::FieldRange h21, f_gr, t_k, C_k, I_k;
  core::IntegerRange w;
};
struct FieldEffectFormFields {
  std::string_view name, type;  // defaults
  core::FieldRange R_zi, R_ci, R_i, C_cio, C_zio, C_zco, S;
};
inline constexpr BipolarFormFields kBipolarForm = {
    "Неизвес."_cp, "n-p-n"_cp,
    {1, 500, 100},    // h21
    {1, 10000, 1000}, // f_gr
    {1, 100, 5},      // t_k
    {0.1L, 100, 5},   // C_k
    {1, 100, 5},      // I_k
    {1, 10, 1},       // w
};
inline constexpr FieldEffectFormFields kFieldEffectForm = {
    "Неизвестный"_cp, "n-тип"_cp,
    {1e7L, 1e11L, 1e8L},  // R_zi
    {1e4L, 1e6L, 1e5L},   // R_ci
    {1, 100, 40},         // R_i
    {0.01L, 100, 2},      // C_cio
    {0.01L, 100, 5},      // C_zio
    {0.01L, 100, 1},      // C_zco
    {0.01L, 100, 4},      // S
};

// The new-transistor forms.  The record comes back in the catalogue's file
// units (MHz, ps, pF, mA/V); ToWorkingUnits converts it.  note, when not
// empty, is shown in red at the foot of the form (why the list was skipped).
BipolarTransistor EnterNewBipolarTransistor(std::string_view note = {});
FieldEffectTransistor EnterNewFieldEffectTransistor(std::string_view note = {});

// A name as the reports show it: exactly 9 characters, cut or padded with blanks.
std::string FitName(std::string_view name);

}  // namespace catalogue
