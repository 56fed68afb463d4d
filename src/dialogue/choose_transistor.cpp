#include "dialogue/choose_transistor.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "catalogue/transistor_fields.h"
#include "core/cp866.h"
#include "core/data_files.h"
#include "core/form_field.h"
#include "core/messages.h"
#include "core/real48.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/help_viewer.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace catalogue;

namespace {

constexpr tui::Attribute kHeaderColours = tui::MakeAttribute(1, 7);
constexpr tui::Attribute kCurrentColours = tui::MakeAttribute(0, 2);
constexpr tui::Attribute kOtherColours = tui::MakeAttribute(0, 7);
constexpr tui::Attribute kFrameColours = tui::MakeAttribute(4, 7);
constexpr tui::Attribute kNoteColours = tui::MakeAttribute(4, 7);
// Rightmost inner column that keeps a framed, shadowed window and its
// shadow on the screen without the window being refitted.
constexpr int kRightmostColumn = 75;
constexpr int kNoteRow = 14;  // last row of the form windows, free of labels

constexpr std::uint8_t kMoreAbove = 0x1E;  // ▲
constexpr std::uint8_t kMoreBelow = 0x1F;  // ▼
constexpr std::uint8_t kFrameLine = 0xC4;  // ─

// Inner width of the list less one, as the list has always been sized: by the
// length of line 2, the first transistor line.  Without a usable line 2 the
// longest line (at least the header) sizes it; it never passes the screen.
int ListWidth(const CatalogueLines& lines, std::string_view header, int left) {
  int width = lines.size() >= 2 ? static_cast<int>(lines[1].size()) : 0;
  if (width == 0) {
    width = static_cast<int>(header.size()) - 1;
    for (const auto& line : lines) width = std::max(width, static_cast<int>(line.size()));
  }
  return std::clamp(width, 0, kRightmostColumn - left);
}

// The visible part of the list: lines top .. top + rows - 1 on window rows 2 ...
struct ListView {
  const CatalogueLines* lines = nullptr;
  int top = 1;
  int rows = 0;
  int width = 0;  // inner width of the window
  tui::Rect frame{};
};

void DrawLine(const ListView& v, int position, bool current) {
  const int row = position - v.top + 2;
  tui::PutChars(1, row, v.width, ' ', kOtherColours);
  const std::string& line = (*v.lines)[static_cast<std::size_t>(position - 1)];
  // The catalogue's last line offers a new transistor: in the program's words.
  tui::PutText(1, row, catalogue::IsNewTransistorLine(line) ? core::LineInLanguage(line, core::ChosenLanguage()) : line,
               current ? kCurrentColours : kOtherColours);
}

void PutFrameCell(int column, int row, std::uint8_t ch) {
  tui::WriteCells(tui::Rect{column, row, column, row}, {tui::Cell{ch, kFrameColours}});
}

// All visible lines, and marks in the frame where more lines lie above or below.
void DrawView(const ListView& v, int position) {
  for (int p = v.top; p < v.top + v.rows; ++p) DrawLine(v, p, p == position);
  const int n = static_cast<int>(v.lines->size());
  if (n <= v.rows) return;
  const int column = v.frame.x2 - 1;
  PutFrameCell(column, v.frame.y1, v.top > 1 ? kMoreAbove : kFrameLine);
  PutFrameCell(column, v.frame.y2, v.top + v.rows - 1 < n ? kMoreBelow : kFrameLine);
}

// Up and Down move the highlight (Down wraps from the last line to the first,
// Up stops at the first); Enter chooses; every other key is ignored.
int RunPickKeys(ListView& v) {
  const int n = static_cast<int>(v.lines->size());
  int position = 1;
  while (true) {
    const tui::Key key = tui::ReadKey();
    if (key.code == platform::kEnter) return position;
    if (key.code != 0) continue;
    const std::uint8_t scan = key.scan;
    int next = position;
    if (scan == platform::scan::kDown)
      next = position == n ? 1 : position + 1;
    else if (scan == platform::scan::kUp && position > 1)
      next = position - 1;
    if (next == position) continue;
    if (next >= v.top && next < v.top + v.rows) {
      DrawLine(v, position, false);
      DrawLine(v, next, true);
      position = next;
      continue;
    }
    v.top = next < v.top ? next : next - v.rows + 1;
    position = next;
    DrawView(v, position);
  }
}

void OpenFormWindow(tui::TextWindow& w, int x1, int x2) {
  tui::StatusLine(core::Tr(" Ввод параметров нового транзистора"_cp));
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ПАРАМЕТРОВ НОВОГО ТРАНЗИСТОРА"_cp));
  tui::OpenBox(w, x1, 8, x2, 21, 7, 0, 1, 4, "");
}

void ShowNote(std::string_view note) {
  if (!note.empty()) tui::PutText(3, kNoteRow, note, kNoteColours);
}

void CloseFormWindow(tui::TextWindow& w) {
  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, core::Tr("РАСЧЕТ ПРОИЗВОДИТСЯ С ТАКИМ ТРАНЗИСТОРАМИ"_cp));
  tui::CloseWindow(w);
}

std::string MissingCatalogueNote(std::string_view file_name) {
  return std::string(core::Tr("Каталог "_cp)) + std::string(file_name) +
         std::string(core::Tr(" отсутствует или пуст"_cp));
}

// A line of a form that belongs to no field: at column, row.
struct FormNote {
  int column, row;
  std::string_view text;
};

// The first line of the technology field's label and the three technologies.
constexpr FormNote kBipolarFormNotes[] = {
    {3, 9, "КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ "_cp},
    {8, 11, " 1 - Сплавой "_cp},
    {8, 12, " 2 - Сплавно-диффузионный "_cp},
    {8, 13, " 3 - Мезатранзистор"_cp},
};

// The new-transistor form of a kind, window columns x1..x2, fields at column
// x: every label first, then the fields one after the other.  The record
// stays in the catalogue's file units.
template <typename Transistor, std::size_t N>
Transistor EnterNewTransistor(int x1, int x2, int x, const std::array<core::FormField<Transistor>, N>& fields,
                              std::span<const FormNote> notes, std::string_view note) {
  tui::TextWindow w;
  OpenFormWindow(w, x1, x2);
  for (const auto& f : fields) tui::WriteAt(3, f.row, core::Tr(f.label));
  for (const FormNote& n : notes) tui::WriteAt(n.column, n.row, core::Tr(n.text));
  ShowNote(note);

  Transistor t;
  for (const auto& f : fields) {
    if (f.text != nullptr) t.*f.text = tui::EditText(x, f.row, core::Tr(f.text_default));
    if (f.value != nullptr) t.*f.value = core::StoreReal48(tui::EditReal(x, f.row, f.range));
    if (f.integer != nullptr) t.*f.integer = tui::EditInteger(x, f.row, f.integer_range);
  }
  t.name = FitName(t.name);
  CloseFormWindow(w);
  return t;
}

}  // namespace

std::string_view BipolarListHeader() { return core::Tr(" Транз.   тип   h21   f_гр  t_k   C_k   w  I_k"_cp); }
std::string_view FieldEffectListHeader() {
  return core::Tr(" Транз.   тип      R_zi   R_ci    R_i  C_cio  C_zio  C_zco  S"_cp);
}

PickedLine PickCatalogueLine(std::string_view file_name, std::string_view header, int left) {
  PickedLine picked;
  const std::string path = core::FindDataFile(file_name);
  std::string reason;
  picked.lines = ReadCatalogue(path, &reason);
  const int n = static_cast<int>(picked.lines.size());
  if (n == 0) {
    // A catalogue in none of the folders, or one that cannot be read, is
    // said before the form (an empty one is said by the form's note alone).
    if (!core::DataFileFound(file_name))
      tui::ShowAlert(tui::MissingDataFileLines(core::Tr("Каталог транзисторов не найден"_cp), file_name,
                                               core::Tr("Параметры транзистора вводятся вручную"_cp)));
    else if (!reason.empty())
      tui::ShowAlert({std::string(core::Tr("Каталог транзисторов не удалось прочитать:"_cp)), core::Utf8ToCp866(path),
                      reason, "", std::string(core::Tr("Параметры транзистора вводятся вручную"_cp))});
    return picked;
  }

  tui::ShowCursor(false);
  tui::TransistorChoicePrompt();
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВЫБОР ТРАНЗИСТОРА"_cp));

  ListView view;
  view.lines = &picked.lines;
  view.rows = std::min(n, kMaxListRows);
  const int width = ListWidth(picked.lines, header, left);
  view.width = width + 1;

  tui::TextWindow w;
  tui::OpenBox(w, left, kListTopRow, left + width, kListTopRow + view.rows, 7, 0, 1, 4, "");
  view.frame = w.FrameRect;
  tui::PutText(1, 1, header, kHeaderColours);
  DrawView(view, 1);
  picked.position = RunPickKeys(view);

  tui::ShowCursor(true);
  tui::CloseWindow(w);
  return picked;
}

BipolarTransistor EnterNewBipolarTransistor(std::string_view note) {
  return EnterNewTransistor(10, 70, 49, kBipolarFields, kBipolarFormNotes, note);
}

FieldEffectTransistor EnterNewFieldEffectTransistor(std::string_view note) {
  return EnterNewTransistor(7, 75, 55, kFieldEffectFields, {}, note);
}

BipolarTransistor ChooseBipolarTransistor() {
  auto picked = PickCatalogueLine(kBipolarCatalogue, BipolarListHeader(), kBipolarListLeft);
  if (picked.position == 0 || IsNewTransistorLine(picked.lines[static_cast<std::size_t>(picked.position - 1)])) {
    BipolarTransistor t =
        EnterNewBipolarTransistor(picked.position == 0 ? MissingCatalogueNote(kBipolarCatalogue) : std::string());
    ToWorkingUnits(t);
    return t;
  }
  return ParseBipolarLine(picked.lines[static_cast<std::size_t>(picked.position - 1)]);
}

FieldEffectTransistor ChooseFieldEffectTransistor() {
  auto picked = PickCatalogueLine(kFieldEffectCatalogue, FieldEffectListHeader(), kFieldEffectListLeft);
  if (picked.position == 0 || IsNewTransistorLine(picked.lines[static_cast<std::size_t>(picked.position - 1)])) {
    FieldEffectTransistor t = EnterNewFieldEffectTransistor(
        picked.position == 0 ? MissingCatalogueNote(kFieldEffectCatalogue) : std::string());
    ToWorkingUnits(t);
    return t;
  }
  return ParseFieldEffectLine(picked.lines[static_cast<std::size_t>(picked.position - 1)]);
}

}  // namespace dialogue
