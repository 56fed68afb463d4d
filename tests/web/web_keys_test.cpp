#include "web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_device.h"

namespace web {
namespace {

using platform::Char;
using platform::Extended;
using platform::Key;
namespace scan = platform::scan;

struct Case {
  const char* name;
  std::string data;  // what xterm.js hands over
  std::vector<Key> keys;
};

TEST(WebKeys, WhatTheScreenSendsIsTheTerminalEditionsKeys) {
  const Case cases[] = {
      {"arrows, normal and application mode", "\033[A\033OB\033[C\033OD",
       {Extended(scan::kUp), Extended(scan::kDown), Extended(scan::kRight), Extended(scan::kLeft)}},
      {"Home, End, PgUp, PgDn, Insert, Delete", "\033[H\033[F\033OH\033[4~\033[5~\033[6~\033[2~\033[3~",
       {Extended(scan::kHome), Extended(scan::kEnd), Extended(scan::kHome), Extended(scan::kEnd),
        Extended(scan::kPgUp), Extended(scan::kPgDn), Extended(scan::kInsert), Extended(scan::kDelete)}},
      {"F1-F4 and F5-F10", "\033OP\033OS\033[15~\033[17~\033[21~",
       {Extended(scan::kF1), Extended(scan::kF1 + 3), Extended(scan::kF1 + 4), Extended(scan::kF1 + 5),
        Extended(scan::kF1 + 9)}},
      {"Enter, Backspace (DEL and BS), Tab, Esc alone", "\r\x7f\x08\t\033",
       {Char(platform::kEnter), Char(platform::kBackspace), Char(platform::kBackspace), Char(9), Char(platform::kEsc)}},
      {"typed or pasted Cyrillic as CP866", "Жё №", {Char(0x86), Char(0xF1), Char(' '), Char(0xFC)}},
      {"pasted line ends", "a\r\nb", {Char('a'), Char(platform::kEnter), Char(platform::kEnter), Char('b')}},
      {"Alt and a key: Esc, then the key", "\033x", {Char(platform::kEsc), Char('x')}},
      {"unknown sequences, controls, characters outside CP866 dropped",
       "\033[1;5A\033[200~\x01\xE2\x82\xAC\xF0\x9F\x98\x80z", {Char('z')}},
      {"broken UTF-8 dropped", "\xD0\xFFq", {Char('q')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeKeys(c.data), c.keys);
  }
}

}  // namespace
}  // namespace web
