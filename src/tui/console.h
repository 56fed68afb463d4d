// The console: the one text screen and keyboard of the program.  These free
// procedures act on the screen buffer and read keys from the attached device;
// the screen is shown whenever the program is about to wait for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "platform/screen_buffer.h"

namespace tui {

using platform::Attribute;
using platform::Cell;
using platform::Key;
using platform::Rect;

// Makes device the console's keyboard and display and resets the screen to the
// state a console starts in (blank, light grey on black, full-screen window).
void AttachConsole(platform::ConsoleDevice* device);
platform::ScreenBuffer& Screen();

void SetTextWindow(int x1, int y1, int x2, int y2);
Rect CurrentWindow();
void ClearWindow();
void MoveCursor(int x, int y);
int CursorColumn();
int CursorRow();
void SetForeground(int colour);
void SetBackground(int colour);
Attribute CurrentAttribute();
void SetAttribute(Attribute attr);
void WriteText(std::string_view text);
void WriteLine(std::string_view text = {});
void InsertRow();
void DeleteRow();
void ShowCursor(bool visible);

// Waits for a key and gives it whole: its character, or code 0 and the scan
// code of an extended key.
Key ReadKey();
// True when a key waits; never waits.  The key stays for the next ReadKey.
bool KeyWaiting();
// Echoed line input at the cursor (up to 126 characters; Backspace deletes one,
// Esc all, extended keys are ignored); Enter ends it and moves to the next row.
// Characters past the limit are read and dropped.
std::string ReadLine();
// The same, echoing only the first `shown` characters (a field's width):
// what is typed past them is kept (up to 126) but drawn nowhere.
std::string ReadLine(std::size_t shown);
// Reads keys until one with the given character code is read (extended keys
// never are).
void WaitForKey(std::uint8_t code);

// Cells of a screen rectangle, row by row; no cursor move, no scrolling.
std::vector<Cell> ReadCells(const Rect& rect);
void WriteCells(const Rect& rect, const std::vector<Cell>& cells);

}  // namespace tui
