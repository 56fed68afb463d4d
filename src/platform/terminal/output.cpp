#include "platform/terminal/output.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/cp866.h"

namespace platform {

namespace {

const Cell kBlank{' ', 0x00};  // the screen's own blank: black on black
constexpr int kScrollCost = 24;  // bytes: region, scroll, region back, an address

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

std::string CellWriter::LookChange(const std::optional<CellLook>& from_look, const CellLook& look) const {
  if (from_look && *from_look == look) return {};
  const bool reset = !from_look || (from_look->bold && !look.bold) || (from_look->blink && !look.blink) ||
                     (from_look->reverse && !look.reverse) || (look.foreground < 0 && from_look->foreground >= 0) ||
                     (look.background < 0 && from_look->background >= 0);
  const CellLook from = reset ? CellLook{} : *from_look;
  std::string s;
  if (reset) s += caps_.reset;
  if (look.bold && !from.bold) s += caps_.bold;
  if (look.blink && !from.blink) s += caps_.blink;
  if (look.reverse && !from.reverse) s += caps_.reverse;
  if (look.foreground >= 0 && look.foreground != from.foreground) s += Call(caps_.foreground, look.foreground);
  if (look.background >= 0 && look.background != from.background) s += Call(caps_.background, look.background);
  return MergeSgr(s);
}

void CellWriter::SetLook(std::string& out, const CellLook& look) {
  out += LookChange(look_, look);
  look_ = look;
}

std::string CellWriter::Forward(int count) const {
  if (count == 1 && !caps_.cursor_right.empty()) return caps_.cursor_right;
  return Call(caps_.cursor_forward, count);
}

std::string CellWriter::Backward(int count) const {
  if (count == 1 && !caps_.cursor_left.empty()) return caps_.cursor_left;
  return Call(caps_.cursor_backward, count);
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
      Shorter(best, Forward(column - column_), have);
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
      Shorter(best, Backward(column_ - column), have);
      Shorter(best, column == 0 ? std::string("\r") : "\r" + Forward(column), have);
    }
    Shorter(best, Call(caps_.column_address, column), have);
  }
  // A few rows down (never from the last row, where going down scrolls):
  // to the row's start and down, then along; or down and along from where
  // the cursor is, where going down keeps the column.
  if (row_ >= 0 && column_ >= 0 && row > row_ && row - row_ <= 3 && row < rows_ && !caps_.cursor_down.empty()) {
    std::string down;
    for (int r = row_; r < row; ++r) down += caps_.cursor_down;
    if (column == 0) {
      Shorter(best, "\r" + down, have);
    } else if (const std::string along = Forward(column); !along.empty()) {
      Shorter(best, "\r" + down + along, have);
    }
    if (caps_.down_keeps_column) {
      const std::string along = column == column_  ? std::string()
                                : column > column_ ? Forward(column - column_)
                                                   : Backward(column_ - column);
      if (column == column_ || !along.empty()) Shorter(best, down + along, have);
      if (const std::string to = Call(caps_.column_address, column); !to.empty()) Shorter(best, down + to, have);
    }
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

int CellWriter::WriteRun(std::string& out, const CellGrid& now, int row, int column, int length, int* erased_from) {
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
        if (erased_from != nullptr) *erased_from = std::min(*erased_from, c);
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
      const std::size_t move_after = c + blanks < end ? Forward(blanks).size() : 0;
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
    // A repeat stops short of the terminal's last cell where writing that
    // would scroll, as writing does.
    const int repeat_end =
        row == rows_ - 1 && end == columns_ && caps_.auto_margins && !caps_.eat_newline_glitch ? end - 1 : end;
    int same = 1;
    while (c + same < repeat_end && glyph_[now[row][c + same].ch] == glyph_[cell.ch] &&
           LookAlike(now[row][c + same], cell))
      ++same;
    const std::string& glyph = glyph_[cell.ch];
    out += glyph;
    // Repeated by the terminal: plain ASCII, which every terminal that has
    // the sequence repeats, and any other character where the terminal
    // repeats that too.
    if (same > 1 && caps_.repeat && (glyph.size() == 1 || caps_.repeat_any_character)) {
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

void CellWriter::WriteInOrder(std::string& out, const CellGrid& now, const std::vector<CellRun>& runs) {
  int row_done = -1, done_to = 0;  // a row written (erased) from some column to its end
  for (const CellRun& run : runs) {
    if (run.row - 1 == row_done && run.column - 1 < done_to) continue;
    done_to = WriteRun(out, now, run.row - 1, run.column - 1, run.length);
    row_done = run.row - 1;
  }
}

void CellWriter::WriteByLook(std::string& out, const CellGrid& now, const std::vector<CellRun>& runs,
                             const std::optional<CellLook>& last_look) {
  // Each changed cell's look; a blank (not in reverse video) shows only its
  // background and goes with a neighbour of that background, the one before
  // it or else the one after it, or with any look of that background.
  struct Piece {
    int layer, row, column, length;
  };
  std::vector<CellLook> layers;
  auto layer_of = [&](const CellLook& look) {
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i] == look) return static_cast<int>(i);
    layers.push_back(look);
    return static_cast<int>(layers.size()) - 1;
  };
  auto flexible = [&](const Cell& cell) { return IsBlank(cell) && !LookOfCell(cell).reverse; };
  std::vector<Piece> pieces;
  std::vector<std::pair<int, int>> loose;  // blanks that found no neighbour: row, column
  for (const CellRun& run : runs) {
    const int row = run.row - 1, from = run.column - 1, to = from + run.length;
    std::vector<int> layer(static_cast<std::size_t>(run.length), -1);
    for (int c = from; c < to; ++c)
      if (!flexible(now[row][c])) layer[c - from] = layer_of(LookOfCell(now[row][c]));
    auto fits = [&](int c, int l) {
      return l >= 0 && !layers[l].reverse && layers[l].background == LookOfCell(now[row][c]).background;
    };
    for (int c = from; c < to; ++c)  // after the cell before
      if (layer[c - from] < 0 && c > from && fits(c, layer[c - from - 1])) layer[c - from] = layer[c - from - 1];
    for (int c = to - 1; c >= from; --c)  // before the cell after
      if (layer[c - from] < 0 && c + 1 < to && fits(c, layer[c - from + 1])) layer[c - from] = layer[c - from + 1];
    for (int c = from; c < to; ++c) {
      if (layer[c - from] < 0) {
        loose.emplace_back(row, c);
        continue;
      }
      if (!pieces.empty() && pieces.back().row == row && pieces.back().layer == layer[c - from] &&
          pieces.back().column + pieces.back().length == c)
        ++pieces.back().length;
      else
        pieces.push_back(Piece{layer[c - from], row, c, 1});
    }
  }
  for (const auto& [row, c] : loose) {
    int l = -1;
    const CellLook look = LookOfCell(now[row][c]);
    for (std::size_t i = 0; i < layers.size() && l < 0; ++i)
      if (!layers[i].reverse && layers[i].background == look.background) l = static_cast<int>(i);
    if (l < 0) l = layer_of(look);
    pieces.push_back(Piece{l, row, c, 1});
  }
  // The order of the looks whose changes cost the least, from the look the
  // terminal has now and, at the end, back to last_look (what the next
  // frame would otherwise pay).  Every order is tried for a few looks, else
  // the cheapest next one each time.
  std::vector<int> order(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) order[i] = static_cast<int>(i);
  auto change = [&](int from, int to) {
    return LookChange(from < 0 ? look_ : std::optional<CellLook>(layers[from]), layers[to]).size();
  };
  auto cost = [&](const std::vector<int>& o) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < o.size(); ++i) total += change(i == 0 ? -1 : o[i - 1], o[i]);
    // Ending elsewhere costs the next frame a change back.
    if (last_look && !o.empty()) total += LookChange(layers[o.back()], *last_look).size();
    return total;
  };
  if (layers.size() <= 6) {
    std::vector<int> best = order;
    std::size_t best_cost = cost(order);
    while (std::next_permutation(order.begin(), order.end()))
      if (const std::size_t c = cost(order); c < best_cost) best = order, best_cost = c;
    order = best;
  } else {
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::size_t pick = i;
      for (std::size_t j = i + 1; j < order.size(); ++j)
        if (change(i == 0 ? -1 : order[i - 1], order[j]) < change(i == 0 ? -1 : order[i - 1], order[pick])) pick = j;
      std::swap(order[i], order[pick]);
    }
  }
  std::vector<int> rank(layers.size());
  for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<int>(i);
  std::stable_sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) {
    if (rank[a.layer] != rank[b.layer]) return rank[a.layer] < rank[b.layer];
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  // Loose blanks next to each other in one layer and row are one piece.
  std::vector<Piece> joined;
  for (const Piece& p : pieces) {
    if (!joined.empty() && joined.back().layer == p.layer && joined.back().row == p.row &&
        joined.back().column + joined.back().length == p.column)
      joined.back().length += p.length;
    else
      joined.push_back(p);
  }
  std::array<int, kScreenRows> erased_from;
  erased_from.fill(kScreenColumns);
  for (const Piece& p : joined) {
    if (p.column >= erased_from[p.row]) continue;  // blanks already erased
    WriteRun(out, now, p.row, p.column, p.length, &erased_from[p.row]);
  }
}

bool CellWriter::Scroll(std::string& out, const CellGrid& now) {
  if (!caps_.scroll_region) return false;
  // Beyond 80 columns the rows brought in must come out black: the erase
  // must take the colour.
  if (columns_ > kScreenColumns && !caps_.back_colour_erase) return false;
  // Worth it where it saves more than the scroll's own bytes and the cursor
  // address after it cost.
  const RowScroll scroll = BestScroll(shown_, now, kScrollCost);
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
  runs.reserve(4 * kScreenRows);
  for (int r = 0; r < kScreenRows; ++r)
    ChangedRunsInRow(row_known_[r] ? &shown_[r] : nullptr, screen.cells[r], r + 1, runs);
  // Runs of a row with only blanks between them, of the colour at either
  // end, are one: the blanks cost less written (or repeated) than skipped.
  std::vector<CellRun> merged;
  merged.reserve(runs.size());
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
  // Left to right, or one colour at a time where that is shorter (text in
  // a few colours that alternate along the rows); the cursor's place at the
  // end counts too.
  const int row_before = row_, column_before = column_;
  const std::optional<CellLook> look_before = look_;
  auto finish = [&](std::string& bytes) {
    if (!screen.cursor_visible) return;
    int column = screen.window.x1 + screen.cursor_x - 1;
    int row = screen.window.y1 + screen.cursor_y - 1;
    column = column < 1 ? 1 : column > kScreenColumns ? kScreenColumns : column;
    row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
    MoveTo(bytes, row - 1, column - 1, screen.cells);
  };
  std::string in_order;
  WriteInOrder(in_order, screen.cells, merged);
  finish(in_order);
  if (merged.size() > 1) {
    const int row_after = row_, column_after = column_;
    const std::optional<CellLook> look_after = look_;
    row_ = row_before, column_ = column_before, look_ = look_before;
    std::string by_look;
    WriteByLook(by_look, screen.cells, merged, look_after);
    finish(by_look);
    if (by_look.size() < in_order.size())
      in_order = std::move(by_look);
    else
      row_ = row_after, column_ = column_after, look_ = look_after;
  }
  out += in_order;
  shown_ = screen.cells;
  row_known_.fill(true);
  if (screen.cursor_visible) out += Cursor(true);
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
