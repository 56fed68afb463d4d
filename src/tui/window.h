// Framed text windows: every box of the program -- menus, lists, forms,
// message boxes, the pager -- saves the screen under it when it opens and puts
// it back when it closes.  Windows must be closed in reverse order of opening.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/console.h"

namespace tui {

struct TextWindow {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // inner rectangle, screen coordinates
  Rect FrameRect{};
  Rect SaveRect{};
  Rect ShadowRight{};
  Rect ShadowBottom{};
  std::optional<std::vector<Cell>> SaveBuffer;  // none while closed
  int FrameStyle = 0;  // 0 none; 1 or 3 single line; anything else double
  std::string Title;   // at most 60 characters
  int TitleLength = 0; // characters of Title shown; 0 = no title
  bool HasShadow = false;
  int Background = 0;
  int Foreground = 0;
  int FrameColour = 0;
  int ShadowColour = 0;
};

void InitWindow(TextWindow& w, int x1, int y1, int x2, int y2, int background, int foreground);
void SetFrame(TextWindow& w, int style, int frame_colour, std::string_view title);
void SetShadow(TextWindow& w, int shadow_colour);
void OpenWindow(TextWindow& w);
void CloseWindow(TextWindow& w);
// The four steps every shadowed box takes: init, frame, shadow (colour 0), open.
void OpenBox(TextWindow& w, int x1, int y1, int x2, int y2, int background, int foreground,
             int style, int frame_colour, std::string_view title);

// Console window, cursor and attribute, to be put back later.
struct WindowState {
  Rect window{};
  int cursor_x = 1, cursor_y = 1;
  Attribute attr = 0x07;
};
WindowState SaveWindowState();
void RestoreWindowState(const WindowState& state);

// Direct cell access, relative to the current window; never moves the cursor.
void FillArea(std::uint8_t ch, Attribute attr);
std::vector<Cell> SaveArea();
void RestoreArea(const std::vector<Cell>& buffer);
int AreaBytes();
void PutText(int x, int y, std::string_view text, Attribute attr);
void PutChars(int x, int y, int count, std::uint8_t ch, Attribute attr);

// Text writers through the console; they move the cursor.
void WriteAt(int x, int y, std::string_view text);
void WriteCentered(int x, int y, int width, std::string_view text);
void PressEnterToContinue();

// Attribute of a foreground on a background.
constexpr Attribute MakeAttribute(int foreground, int background) {
  return static_cast<Attribute>((foreground & 0x0F) | ((background & 0x07) << 4));
}

// The full-screen panel of the help viewer.
struct ScreenPanel {
  int Size = 0;
  int Style = 0;
  std::optional<std::vector<Cell>> SavedArea;
  std::optional<std::vector<Cell>> PanelImage;
  WindowState OuterState{};
  WindowState InnerState{};
};

void OpenPanel(ScreenPanel& p, int x1, int y1, int x2, int y2, std::string_view title,
               Attribute title_attr, Attribute frame_attr, int style);
void ClosePanel(ScreenPanel& p);
void DrawPanelFrame(std::string_view title, std::string_view frame_set, Attribute title_attr,
                    Attribute frame_attr);

}  // namespace tui
