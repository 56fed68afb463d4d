// The picture on the text screen itself, for terminals without pixel
// graphics: rows 1-24 show the grid and the curve as braille dots (2x4 dots a
// cell, 160x96 dots on the 80x24 cells, each dot standing for 4x5 pixels) in
// the picture's colours, and every text of the picture -- title, axis names,
// the numbers of both axes -- as real characters at the cell where its pixels
// stand.  Row 25 carries the caption.
//
// Braille has no CP866 code, so the rendering goes to the terminal as it is,
// past the text screen, while the text screen is suspended.  Without a
// terminal (a headless console) the text screen gets a CP866 form of it: the
// texts as they are, the dots as half blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/presenter.h"

namespace platform {

// Rows the rendering takes; row 25 carries the caption.
inline constexpr int kTextPictureRows = 24;

// One cell of the rendering: a Unicode glyph in a foreground and a background
// colour of the 16-colour palette.
struct TextPictureCell {
  char32_t glyph = U' ';
  int fg = 7, bg = 0;
  bool operator==(const TextPictureCell&) const = default;
};

// 80x25 cells, row by row from the top-left one.
struct TextPicture {
  std::vector<TextPictureCell> cells = std::vector<TextPictureCell>(kScreenColumns * kScreenRows);
  TextPictureCell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const TextPictureCell& At(int column, int row) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  // The glyphs of a row as UTF-8.
  std::string RowUtf8(int row) const;
};

// The first braille pattern, U+2800 (no dots); dot n of a cell (1-8, in
// braille's numbering: 1-3 and 7 down the left column, 4-6 and 8 down the
// right) adds bit n-1.
inline constexpr char32_t kBrailleBlank = 0x2800;

// The rendering of the picture with the caption (CP866) on row 25, black on
// light grey, cut at 80 characters.
//
// Each cell covers 8x20 pixels.  Its background is the commonest colour
// there, its foreground the commonest of the others; a dot is set where the
// dot's 4x5 pixels hold the foreground colour.  The pixels of the texts do not
// count: each text is written as characters on the row nearest to it (when
// two would share cells, the one that fits its row worse moves to the next
// nearest free row), in its colour on the cell's background.
TextPicture RenderTextPicture(const picture::GraphicsScreen& screen, std::string_view caption);

// The rendering as terminal bytes: each row from its first cell (ESC [ r ; 1 H),
// colours as SGR codes of the 16 colours (30-37 and 90-97 for the foreground,
// 40-47 and 100-107 for the background) only where the colours shown change
// (a blank shows no foreground), glyphs in UTF-8, attributes reset at the end.  Only rows and columns within geometry are written; the caption
// goes on row 25, or on the last row of a shorter terminal, one cell short of
// the width so that nothing scrolls.
std::string TextPictureBytes(const TextPicture& picture, const TerminalGeometry& geometry);

// The CP866 form of the rendering for a text screen: texts and blanks as they
// are, a braille cell as a half block (upper dots, lower dots, or both).
void PutTextPicture(const TextPicture& picture, ScreenBuffer& text);

// Shows the rendering until Space -- through the terminal where there is one,
// else on the text screen -- and puts the text screen back; false only with
// neither.
bool ShowAsText(const picture::GraphicsScreen& screen, PresentContext& context);

}  // namespace platform
