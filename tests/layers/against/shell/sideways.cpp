// Runs sideways: shell and catalogue stand side by side.
#include "catalogue/transistor.h"
#include "tui/window.h"
