// <poll.h> of the Windows build: the stand-in is in core/windows/posix.h.
#pragma once
#include "core/windows/posix.h"
