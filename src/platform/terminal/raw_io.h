// Bytes to and from the terminal as they are: the frames, pictures, and the
// replies to the terminal's queries.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes all of bytes, waiting while the terminal is full; false when the
// terminal cannot be written to.
bool WriteToTerminal(int fd, std::string_view bytes);

// Reads what comes until complete(reply so far) holds or timeout_ms have
// passed; returns what arrived.
std::string ReadFromTerminal(int fd, int timeout_ms, const std::function<bool(std::string_view)>& complete);

}  // namespace platform
