// The response plot as a PNG picture, for today's viewers: the same pixels
// as the PCX picture, 4-bit indexed with the standard 16-colour palette.
#pragma once

#include <string>

#include "picture/graphics_screen.h"
#include "picture/pcx.h"

namespace picture {

// Writes the whole screen to name.  0 on success; -1 when the file could not
// be created or written, in which case the incomplete file is removed and
// failure, when given, tells why.
int SavePng(const picture::GraphicsScreen& screen, const std::string& name, core::FileFailure* failure = nullptr);

}  // namespace picture
