#include "tui/window.h"

#include <algorithm>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"

namespace tui {

namespace {

constexpr auto kSingleFrame = "┌─┐││└─┘"_cp;
constexpr auto kDoubleFrame = "╔═╗║║╚═╝"_cp;
constexpr std::size_t kMaxTitle = 60;

enum FramePart { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

void SetWindow(const Rect& r) { SetTextWindow(r.x1, r.y1, r.x2, r.y2); }

Rect InnerRect(const TextWindow& w) { return Rect{w.X1, w.Y1, w.X2, w.Y2}; }

// The part of a rectangle that lies on the screen (a shadow may stick out).
Rect ClipToScreen(Rect r) {
  r.x2 = std::min(r.x2, platform::kScreenColumns);
  r.y2 = std::min(r.y2, platform::kScreenRows);
  return r;
}

std::string WindowNumbers(const TextWindow& w) {
  return core::FormatInteger(w.X1, 3) + core::FormatInteger(w.Y1, 3) + core::FormatInteger(w.X2, 3) +
         core::FormatInteger(w.Y2, 3);
}

void WriteChar(std::uint8_t ch) { WriteText(std::string_view(reinterpret_cast<const char*>(&ch), 1)); }

}  // namespace

void InitWindow(TextWindow& w, int x1, int y1, int x2, int y2, int background, int foreground) {
  w = TextWindow{};
  w.X1 = x1;
  w.Y1 = y1;
  w.X2 = x2;
  w.Y2 = y2;
  w.Background = background;
  w.Foreground = foreground;
  w.FrameRect = Rect{x1, y1, x2, y2};
}

void SetFrame(TextWindow& w, int style, int frame_colour, std::string_view title) {
  w.FrameStyle = style;
  w.FrameColour = frame_colour;
  w.Title = std::string(title.substr(0, kMaxTitle));
  w.TitleLength = static_cast<int>(w.Title.size());

  // The frame must stay on the screen.
  bool changed = false;
  auto fit = [&changed](int& v, int limit, bool at_least) {
    if (at_least ? v < limit : v > limit) {
      v = limit;
      changed = true;
    }
  };
  fit(w.X1, 2, true);
  fit(w.Y1, 2, true);
  fit(w.X2, 78, false);
  fit(w.Y2, 24, false);
  w.FrameRect = Rect{w.X1 - 1, w.Y1 - 1, w.X2 + 1, w.Y2 + 1};

  if (changed) {
    WriteText(core::Tr("Изменены размеры окна из-за рамки"_cp));
    WriteLine(WindowNumbers(w));
    PressEnterToContinue();
  }
  if ((w.FrameRect.x2 - w.FrameRect.x1) - w.TitleLength - 3 <= 0) {
    WriteLine(core::Tr("Не поместился заголовок : "_cp));
    WriteText(std::string_view(w.Title).substr(0, static_cast<std::size_t>(w.TitleLength)));
    WriteLine();
    PressEnterToContinue();
    w.TitleLength = 0;
  }
}

void SetShadow(TextWindow& w, int shadow_colour) {
  w.HasShadow = true;
  w.ShadowColour = shadow_colour;
  while (true) {
    Rect base = w.FrameStyle != 0 ? w.FrameRect : InnerRect(w);
    w.ShadowRight = Rect{base.x2 + 1, base.y1 + 1, base.x2 + 2, base.y2};
    w.ShadowBottom = Rect{base.x1 + 2, base.y2 + 1, base.x2 + 2, base.y2 + 1};
    // A shadow ending on column 79 or row 25 makes the window one smaller.
    bool moved = false;
    if (base.x2 + 2 == 79) {
      --w.X2;
      --w.FrameRect.x2;
      moved = true;
    }
    if (base.y2 + 1 == 25) {
      --w.Y2;
      --w.FrameRect.y2;
      moved = true;
    }
    if (!moved) return;
    WriteText(core::Tr("Изменены размеры окна из-за тени:"_cp));
    WriteText(WindowNumbers(w));
    WriteText(core::Tr("стещ. ="_cp));
    WriteLine(core::FormatInteger(w.HasShadow ? 1 : 0));
    PressEnterToContinue();
  }
}

void OpenWindow(TextWindow& w) {
  w.SaveRect = w.FrameStyle != 0 ? w.FrameRect : InnerRect(w);
  if (w.HasShadow) {
    w.SaveRect.x2 = w.ShadowRight.x2;
    w.SaveRect.y2 = w.ShadowBottom.y2;
  }
  w.SaveRect = ClipToScreen(w.SaveRect);
  SetWindow(w.SaveRect);
  w.SaveBuffer = ReadCells(w.SaveRect);

  if (w.HasShadow) {
    SetBackground(w.ShadowColour);
    SetForeground(15);
    for (const Rect& strip : {w.ShadowRight, w.ShadowBottom}) {
      Rect r = ClipToScreen(strip);
      if (r.x1 <= r.x2 && r.y1 <= r.y2) {
        SetWindow(r);
        ClearWindow();
      }
    }
  }

  if (w.FrameStyle == 0) {
    SetBackground(w.Background);
    SetForeground(w.Foreground);
    SetWindow(InnerRect(w));
    ClearWindow();
    return;
  }

  std::string_view set = (w.FrameStyle == 1 || w.FrameStyle == 3) ? kSingleFrame : kDoubleFrame;
  auto ch = [&set](FramePart part) { return static_cast<std::uint8_t>(set[part]); };
  SetBackground(w.Background);
  SetForeground(w.FrameColour);
  SetWindow(w.FrameRect);
  ClearWindow();
  const int width = w.FrameRect.Width();
  const int inner_width = width - 2;

  std::string top(1, static_cast<char>(ch(kTopLeft)));
  if (w.TitleLength > 0) {
    int rest = inner_width - (w.TitleLength + 2);
    int left = rest / 2;
    int right = left + rest % 2;
    if (left >= 1) {
      top.append(static_cast<std::size_t>(left - 1), static_cast<char>(ch(kTop)));
      top += "  ";
    } else {
      top += " ";  // a title that leaves no room: one blank before it keeps the width
    }
    top += std::string_view(w.Title).substr(0, static_cast<std::size_t>(w.TitleLength));
    top += " ";
    top.append(static_cast<std::size_t>(std::max(right, 0)), static_cast<char>(ch(kTop)));
  } else {
    top.append(static_cast<std::size_t>(inner_width), static_cast<char>(ch(kTop)));
  }
  top += static_cast<char>(ch(kTopRight));
  MoveCursor(1, 1);
  WriteText(top);

  for (int i = 1; i <= w.FrameRect.Height() - 2; ++i) {
    MoveCursor(1, i + 1);
    WriteChar(ch(kLeft));
    MoveCursor(width, i + 1);
    WriteChar(ch(kRight));
  }

  // The bottom line goes through a one-row window one column wider than the
  // frame, so that its last character does not scroll the frame.
  std::string bottom(1, static_cast<char>(ch(kBottomLeft)));
  bottom.append(static_cast<std::size_t>(inner_width), static_cast<char>(ch(kBottom)));
  bottom += static_cast<char>(ch(kBottomRight));
  if (w.FrameRect.x2 < platform::kScreenColumns) {
    SetTextWindow(w.FrameRect.x1, w.FrameRect.y2, w.FrameRect.x2 + 1, w.FrameRect.y2);
    WriteText(bottom);
  } else {
    PutText(1, w.FrameRect.Height(), bottom, CurrentAttribute());
  }

  SetBackground(w.Background);
  SetForeground(w.Foreground);
  SetWindow(InnerRect(w));
  ClearWindow();
}

void OpenBox(TextWindow& w, int x1, int y1, int x2, int y2, int background, int foreground,
             int style, int frame_colour, std::string_view title) {
  InitWindow(w, x1, y1, x2, y2, background, foreground);
  SetFrame(w, style, frame_colour, title);
  SetShadow(w, 0);
  OpenWindow(w);
}

void CloseWindow(TextWindow& w) {
  if (!w.SaveBuffer) return;
  SetWindow(w.SaveRect);
  RestoreArea(*w.SaveBuffer);
  w.SaveBuffer.reset();
}

WindowState SaveWindowState() {
  return WindowState{CurrentWindow(), CursorColumn(), CursorRow(), CurrentAttribute()};
}

void RestoreWindowState(const WindowState& state) {
  SetWindow(state.window);
  MoveCursor(state.cursor_x, state.cursor_y);
  SetAttribute(state.attr);
}

void FillArea(std::uint8_t ch, Attribute attr) {
  Rect r = CurrentWindow();
  WriteCells(r, std::vector<Cell>(static_cast<std::size_t>(r.Width() * r.Height()), Cell{ch, attr}));
}

std::vector<Cell> SaveArea() { return ReadCells(CurrentWindow()); }

void RestoreArea(const std::vector<Cell>& buffer) { WriteCells(CurrentWindow(), buffer); }

int AreaBytes() {
  Rect r = CurrentWindow();
  return r.Width() * r.Height() * 2;
}

void PutText(int x, int y, std::string_view text, Attribute attr) {
  Rect r = CurrentWindow();
  if (x < 1 || y < 1 || x > r.Width() || y > r.Height()) return;
  auto& screen = Screen();
  for (std::size_t i = 0; i < text.size() && x + static_cast<int>(i) <= r.Width(); ++i)
    screen.At(r.x1 + x - 1 + static_cast<int>(i), r.y1 + y - 1) = Cell{static_cast<std::uint8_t>(text[i]), attr};
}

void PutChars(int x, int y, int count, std::uint8_t ch, Attribute attr) {
  if (count <= 0) return;
  PutText(x, y, std::string(static_cast<std::size_t>(count), static_cast<char>(ch)), attr);
}

void WriteAt(int x, int y, std::string_view text) {
  MoveCursor(x, y);
  WriteText(text);
}

void WriteCentered(int x, int y, int width, std::string_view text) {
  MoveCursor((width - static_cast<int>(text.size())) / 2 + x, y);
  WriteText(text);
}

void PressEnterToContinue() {
  WriteLine(core::Tr("Для продолжения нажмите ENTER"_cp));
  ReadLine();
}

void DrawPanelFrame(std::string_view title, std::string_view frame_set, Attribute title_attr,
                    Attribute frame_attr) {
  Rect r = CurrentWindow();
  const int width = r.Width(), height = r.Height();
  std::string_view t = title.substr(0, 63);
  if (static_cast<int>(t.size()) > width - 2) t = t.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
  auto ch = [&frame_set](FramePart part) { return static_cast<std::uint8_t>(frame_set[part]); };
  PutChars(1, 1, 1, ch(kTopLeft), frame_attr);
  PutChars(2, 1, width - 2, ch(kTop), frame_attr);
  PutChars(width, 1, 1, ch(kTopRight), frame_attr);
  PutText((width - static_cast<int>(t.size())) / 2 + 1, 1, t, title_attr);
  for (int row = 2; row <= height - 1; ++row) {
    PutChars(1, row, 1, ch(kLeft), frame_attr);
    PutChars(width, row, 1, ch(kRight), frame_attr);
  }
  PutChars(1, height, 1, ch(kBottomLeft), frame_attr);
  PutChars(2, height, width - 2, ch(kBottom), frame_attr);
  PutChars(width, height, 1, ch(kBottomRight), frame_attr);
  SetTextWindow(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
}

namespace {
void GrowWindow() {
  Rect r = CurrentWindow();
  SetTextWindow(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1);
}
}  // namespace

void OpenPanel(ScreenPanel& p, int x1, int y1, int x2, int y2, std::string_view title,
               Attribute title_attr, Attribute frame_attr, int style) {
  p.OuterState = SaveWindowState();
  SetTextWindow(x1, y1, x2, y2);
  SetBackground(7);
  ClearWindow();
  p.Style = style;
  p.Size = AreaBytes();
  p.SavedArea = SaveArea();
  const bool framed = style == 1 || style == 2;
  if (style == 1) DrawPanelFrame(title, kSingleFrame, title_attr, frame_attr);
  if (style == 2) DrawPanelFrame(title, kDoubleFrame, title_attr, frame_attr);
  ClearWindow();
  p.InnerState = SaveWindowState();
  if (framed) GrowWindow();
  p.PanelImage = SaveArea();
  RestoreWindowState(p.InnerState);
}

void ClosePanel(ScreenPanel& p) {
  RestoreWindowState(p.InnerState);
  if (p.Style == 1 || p.Style == 2) GrowWindow();
  MoveCursor(1, 1);
  if (p.SavedArea) RestoreArea(*p.SavedArea);
  RestoreWindowState(p.OuterState);
  p.SavedArea.reset();
  p.PanelImage.reset();
}

}  // namespace tui
