// Keys of the page: what xterm.js hands over for each key press or paste (a
// UTF-8 string: characters, or the escape sequence of a special key), decoded
// into the character codes and scan codes the terminal edition delivers.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace web {

// Every key in the text, in order.  Characters are given as their CP866
// codes; characters the code page lacks, control characters and sequences of
// keys the program does not use are dropped.  An Esc followed by anything but
// a sequence (Alt and a key) is an Esc and then that key.
std::vector<platform::Key> DecodeKeys(std::string_view utf8);

}  // namespace web
