// The read-only viewer of reports and the results file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/paged_text.h"

namespace tui {

// Shows a text file a page at a time in a framed blue window until Esc.  A
// file that cannot be opened shows "File not exits".  Lines are kept up to 255
// characters and shown up to the window's width (77 columns); the rest is cut.
// A file on disk is read by pages as they are shown, so that a page costs the
// same at any size of the file; where a read fails, the text ends there.
void ShowTextFile(const std::string& file_name, std::string_view title);

// The same viewer over a file of `size` bytes read through source.
void ShowTextSource(TextSource& source, std::uint64_t size, std::string_view title);
// The same viewer over lines already in memory.
void ShowTextLines(const std::vector<std::string>& lines, std::string_view title);

}  // namespace tui
