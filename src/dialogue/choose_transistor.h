// Choosing the transistor of a calculation: the catalogue's lines in a framed
// list (Up, Down, Enter), or the form for a new transistor when its line is
// picked.  The catalogue files are only read, never written.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/catalogue_file.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"

namespace dialogue {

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
  int position = 0;                 // 1-based line chosen with Enter; 0 when there was no line to show
  catalogue::CatalogueLines lines;  // the catalogue as read
};

// Reads the catalogue file_name (the current folder first, then the installed
// data folder) and lets the user pick one of its lines.  A missing or empty
// catalogue shows nothing and gives position 0.
PickedLine PickCatalogueLine(std::string_view file_name, std::string_view header, int left);

// A transistor in working units, from the catalogue or from the form; the
// choice cannot be cancelled.  A missing or empty catalogue leads straight to
// the form.
catalogue::BipolarTransistor ChooseBipolarTransistor();
catalogue::FieldEffectTransistor ChooseFieldEffectTransistor();

// The new-transistor forms, with the fields, ranges and defaults of the
// tables in catalogue/transistor_fields.h.  The record comes back in the catalogue's file
// units (MHz, ps, pF, mA/V); ToWorkingUnits converts it.  note, when not
// empty, is shown in red at the foot of the form (why the list was skipped).
catalogue::BipolarTransistor EnterNewBipolarTransistor(std::string_view note = {});
catalogue::FieldEffectTransistor EnterNewFieldEffectTransistor(std::string_view note = {});

}  // namespace dialogue
