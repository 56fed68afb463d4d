// Text files as the program keeps them: CP866 bytes, lines ended by CR LF.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// What a read error after the first bytes means to the reader.
enum class ReadError {
  kFails,         // the file counts as unreadable (a printout must not be cut short)
  kKeepWhatWasRead,  // the lines read up to then stand (the viewers)
};

// Reads a text file into lines; a line ends at LF, CR LF or a lone CR, and
// the line-end characters are not part of the line.  A last line without a line
// end counts.  nullopt when the file cannot be opened or read (errno tells
// why); a read error part of the way through as `on_error` says.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path,
                                                      ReadError on_error = ReadError::kFails);
// The same from an open descriptor, which stays open.
std::optional<std::vector<std::string>> ReadTextLines(int fd, ReadError on_error);

// Splits a byte buffer into lines by the same rule.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Appends one line and its CR LF.
void AppendLine(std::string& out, std::string_view line);

}  // namespace core

namespace core {

// Writes bytes to a new file (replacing one of the same name) or appends them.
// Returns the reason of a failure in the user's words, nothing on success.  An
// append is one write of all the bytes; when it falls short (a full disk) the
// file is cut back to its old length and the reason says so, so that the file
// never keeps half of what was appended.
std::optional<std::string> WriteFileBytes(const std::string& path, std::string_view bytes,
                                          bool append);

// The reason for an errno value, in Russian CP866 ("нет такого файла или каталога").
std::string DescribeError(int errno_value);

}  // namespace core
