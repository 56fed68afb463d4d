#include "platform/terminal_output.h"

#include <cctype>
#include <utility>

#include "core/cp866.h"

namespace platform {

namespace {

const Cell kBlank{' ', 0x00};  // the screen's own blank: black on black

// Keeps the shorter of best and candidate (an empty candidate is no choice).
void Shorter(std::string& best, std::string candidate, bool& have) {
  if (candidate.empty() && have) return;
  if (!have || candidate.size() < best.size()) best = std::move(candidate), have = true;
}

std::string Call(const std::function<std::string(int)>& f, int a) { return f ? f(a) : std::string(); }

}  // namespace

std::string MergeSgr(std::string_view bytes) {
  std::string out, params;
  bool open = false;  // params holds an SGR not yet written
  auto close = [&] {
    if (!open) return;
    out += "\033[" + params + "m";
    params.clear();
    open = false;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) ++j;
      if (j < bytes.size() && bytes[j] == 'm') {
        std::string_view p = bytes.substr(i + 2, j - i - 2);
        if (open) params += ';';
        params += p.empty() ? std::string_view("0") : p;
        open = true;
        i = j + 1;
        continue;
      }
    }
    close();
    out += bytes[i++];
  }
  close();
  return out;
}

CellWriter::CellWriter(OutputCapabilities capabilities, const std::array<char32_t, 256>& glyphs)
    : caps_(std::move(capabilities)) {
  for (int i = 0; i < 256; ++i) core::AppendUtf8(glyph_[i], glyphs[i]);
}

void CellWriter::SetSize(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  shown_valid_ = false;
  ForgetCursor();
}

void CellWriter::SetLook(std::string& out, const CellLook& look) {
  if (look_ && *look_ == look) return;
  const bool reset = !look_ || (look_->bold && !look.bold) || (look_->blink && !look.blink) ||
                     (look_->reverse && !look.reverse) || (look.foreground < 0 && look_->foreground >= 0) ||
                     (look.background < 0 && look_->background >= 0);
  const CellLook from = reset ? CellLook{} : *look_;
  std::string s;
  if (reset) s += caps_.reset;
  if (look.bold && !from.bold) s += caps_.bold;
  if (look.blink && !from.blink) s += caps_.blink;
  if (look.reverse && !from.reverse) s += caps_.reverse;
  if (look.foreground >= 0 && look.foreground != from.foreground) s += Call(caps_.foreground, look.foreground);
  if (look.background >= 0 && look.background != from.background) s += Call(caps_.background, look.background);
  out += MergeSgr(s);
  look_ = look;
}

void CellWriter::Advance(int count) {
  column_ += count;
  // At the last column the terminal waits to wrap (or does not move): from
  // there no relative move is to be trusted.
  if (column_ >= columns_) ForgetCursor();
}

void CellWriter::MoveTo(std::string& out, int row, int column, const CellGrid& now) {
  if (row == row_ && column == column_) return;
  std::string best = caps_.cursor_address(row, column);
  bool have = true;
  if (row == row_ && column_ >= 0) {
    if (column > column_) {
      Shorter(best, Call(caps_.cursor_forward, column - column_), have);
      // Writing the cells in between again, when they have the colours set now.
      if (look_ && row < kScreenRows && column <= kScreenColumns && column - column_ <= 8) {
        std::string again;
        bool same = true;
        for (int c = column_; c < column && same; ++c) {
          same = LookToWrite(now[row][c]) == *look_ && row_known_[row];
          again += glyph_[now[row][c].ch];
        }
        if (same) Shorter(best, again, have);
      }
    } else {
      Shorter(best, Call(caps_.cursor_backward, column_ - column), have);
      Shorter(best, column == 0 ? std::string("\r") : "\r" + Call(caps_.cursor_forward, column), have);
    }
    Shorter(best, Call(caps_.column_address, column), have);
  }
  out += best;
  row_ = row;
  column_ = column;
}

bool CellWriter::IsBlank(const Cell& cell) const { return glyph_[cell.ch] == " "; }

// A blank shows only its background (and, in reverse video, its
// foreground): the rest is taken as the terminal has it now.
CellLook CellWriter::LookToWrite(const Cell& cell) const {
  CellLook look = LookOfCell(cell);
  if (IsBlank(cell) && look_ && !look.reverse && !look_->reverse) {
    look.foreground = look_->foreground;
    look.bold = look_->bold;
    look.blink = look_->blink;
  }
  return look;
}

bool CellWriter::LookAlike(const Cell& a, const Cell& b) const {
  if (a == b) return true;
  if (!IsBlank(a) || !IsBlank(b)) return false;
  const CellLook x = LookOfCell(a), y = LookOfCell(b);
  return !x.reverse && !y.reverse && x.background == y.background;
}

int CellWriter::WriteRun(std::string& out, const CellGrid& now, int row, int column, int length) {
  const int end = column + length;
  int c = column;
  while (c < end) {
    const Cell& cell = now[row][c];
    const CellLook look = LookToWrite(cell);
    // A blank end of the row: erased in one, where erasing takes the colour
    // (the background only: not in reverse video) and nothing beyond the
    // screen's 80 columns changes by it.
    if (IsBlank(cell) && !look.reverse && !caps_.clear_to_end_of_line.empty() && caps_.back_colour_erase &&
        (columns_ == kScreenColumns || LookAlike(cell, kBlank))) {
      int blank_end = c;
      while (blank_end < kScreenColumns && LookAlike(now[row][blank_end], cell)) ++blank_end;
      if (blank_end == kScreenColumns && kScreenColumns - c > static_cast<int>(caps_.clear_to_end_of_line.size())) {
        MoveTo(out, row, c, now);
        SetLook(out, look);
        out += caps_.clear_to_end_of_line;
        return kScreenColumns;  // the rest of the row is right now
      }
    }
    // A stretch of blanks: erased in one where erasing takes the colour and
    // that is shorter than writing them (or repeating one).
    if (IsBlank(cell) && !look.reverse && caps_.back_colour_erase && caps_.erase_characters) {
      int blanks = 1;
      while (c + blanks < end && LookAlike(now[row][c + blanks], cell)) ++blanks;
      const std::string erase = caps_.erase_characters(blanks);
      const std::size_t written = caps_.repeat ? 1 + std::to_string(blanks - 1).size() + 3 : blanks;
      const std::size_t move_after = c + blanks < end ? Call(caps_.cursor_forward, blanks).size() : 0;
      if (blanks > 1 && !erase.empty() && erase.size() + move_after < written) {
        MoveTo(out, row, c, now);
        SetLook(out, look);
        out += erase;
        c += blanks;  // the cursor stays; the next cell moves it on
        continue;
      }
    }
    MoveTo(out, row, c, now);
    // The terminal's last cell: where writing it would scroll, it is left.
    if (row == rows_ - 1 && c == columns_ - 1 && caps_.auto_margins && !caps_.eat_newline_glitch) return end;
    SetLook(out, look);
    int same = 1;
    while (c + same < end && glyph_[now[row][c + same].ch] == glyph_[cell.ch] && LookAlike(now[row][c + same], cell))
      ++same;
    const std::string& glyph = glyph_[cell.ch];
    out += glyph;
    // Repeated by the terminal: only plain ASCII, which every terminal that
    // has the sequence repeats (some forget a UTF-8 character).
    if (same > 1 && caps_.repeat && glyph.size() == 1) {
      const std::string repeat = "\033[" + std::to_string(same - 1) + "b";
      if (repeat.size() < (same - 1) * glyph.size()) {
        out += repeat;
        Advance(same);
        c += same;
        continue;
      }
    }
    Advance(1);
    ++c;
  }
  return end;
}

bool CellWriter::Scroll(std::string& out, const CellGrid& now) {
  if (!caps_.scroll_region) return false;
  // Beyond 80 columns the rows brought in must come out black: the erase
  // must take the colour.
  if (columns_ > kScreenColumns && !caps_.back_colour_erase) return false;
  const RowScroll scroll = BestScroll(shown_, now, 3);
  if (scroll.shift == 0) return false;
  const int top = scroll.top - 1, bottom = scroll.bottom - 1, count = scroll.shift > 0 ? scroll.shift : -scroll.shift;
  std::string moves = Call(scroll.shift > 0 ? caps_.scroll_up : caps_.scroll_down, count);
  const std::string region = caps_.scroll_region(top, bottom), whole = caps_.scroll_region(0, rows_ - 1);
  if (moves.empty() || region.empty() || whole.empty()) return false;
  if (columns_ > kScreenColumns) SetLook(out, LookOfCell(kBlank));
  out += region + moves + whole;
  ForgetCursor();  // setting the region moves the cursor
  // What the terminal shows now.
  if (scroll.shift > 0) {
    for (int r = top; r + count <= bottom; ++r) shown_[r] = shown_[r + count], row_known_[r] = row_known_[r + count];
    for (int r = bottom - count + 1; r <= bottom; ++r) row_known_[r] = false;
  } else {
    for (int r = bottom; r - count >= top; --r) shown_[r] = shown_[r - count], row_known_[r] = row_known_[r - count];
    for (int r = top; r < top + count; ++r) row_known_[r] = false;
  }
  return true;
}

void CellWriter::Clear(std::string& out) {
  SetLook(out, LookOfCell(kBlank));
  out += caps_.clear;
  if (caps_.clear.empty())
    ForgetCursor();
  else
    row_ = column_ = 0;
  const bool blank_known = !caps_.clear.empty() && (caps_.back_colour_erase || caps_.colours == 0);
  for (auto& row : shown_) row.fill(kBlank);
  row_known_.fill(blank_known);
  shown_valid_ = true;
  if (blank_known || (columns_ == kScreenColumns && rows_ == kScreenRows)) return;
  // Beyond 80x25 black, cell by cell where clearing does not take the colour.
  const std::string& space = glyph_[' '];
  for (int r = 0; r < rows_; ++r) {
    const int from = r < kScreenRows ? kScreenColumns : 0;
    if (from >= columns_) continue;
    std::string cells;
    for (int c = from; c < columns_; ++c)
      if (!(r == rows_ - 1 && c == columns_ - 1 && caps_.auto_margins && !caps_.eat_newline_glitch)) cells += space;
    out += caps_.cursor_address(r, from) + cells;
    ForgetCursor();
  }
}

std::string CellWriter::Frame(const ScreenBuffer& screen) {
  std::string out;
  if (!screen.cursor_visible) out += Cursor(false);  // before the cells: no cursor seen running over them
  if (!shown_valid_)
    Clear(out);
  else
    Scroll(out, screen.cells);
  std::vector<CellRun> runs;
  for (int r = 0; r < kScreenRows; ++r)
    ChangedRunsInRow(row_known_[r] ? &shown_[r] : nullptr, screen.cells[r], r + 1, runs);
  // Runs of a row with only blanks between them, of the colour at either
  // end, are one: the blanks cost less written (or repeated) than skipped.
  std::vector<CellRun> merged;
  for (const CellRun& run : runs) {
    if (!merged.empty() && merged.back().row == run.row) {
      CellRun& last = merged.back();
      const auto& cells = screen.cells[run.row - 1];
      const int gap_from = last.column - 1 + last.length, gap_to = run.column - 1;
      const Cell& before = cells[gap_from - 1];
      const Cell& after = cells[gap_to];
      bool blanks = IsBlank(before) || IsBlank(after);
      for (int c = gap_from; c < gap_to && blanks; ++c)
        blanks = LookAlike(cells[c], IsBlank(before) ? before : after);
      if (blanks) {
        last.length = run.column + run.length - last.column;
        continue;
      }
    }
    merged.push_back(run);
  }
  int row_done = -1, done_to = 0;  // a row written (erased) from some column to its end
  for (const CellRun& run : merged) {
    if (run.row - 1 == row_done && run.column - 1 < done_to) continue;
    done_to = WriteRun(out, screen.cells, run.row - 1, run.column - 1, run.length);
    row_done = run.row - 1;
  }
  shown_ = screen.cells;
  row_known_.fill(true);
  if (screen.cursor_visible) {
    int column = screen.window.x1 + screen.cursor_x - 1;
    int row = screen.window.y1 + screen.cursor_y - 1;
    column = column < 1 ? 1 : column > kScreenColumns ? kScreenColumns : column;
    row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
    MoveTo(out, row - 1, column - 1, screen.cells);
    out += Cursor(true);
  }
  return out;
}

std::string CellWriter::Cursor(bool visible) {
  if (cursor_visible_ && *cursor_visible_ == visible) return {};
  cursor_visible_ = visible;
  return visible ? caps_.show_cursor : caps_.hide_cursor;
}

std::string CellWriter::Release() {
  std::string out;
  if (!look_ || *look_ != CellLook{}) out = caps_.normal_pair + caps_.reset;
  look_.reset();
  ForgetCursor();
  return out;
}

}  // namespace platform
