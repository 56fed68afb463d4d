// The web edition: what the page's programs (the page's own and batch mode
// under node) have in place of the terminal edition's devices.
#pragma once

namespace web {

// Hands the modules the web edition's parts; called first thing in main().
void UseWebEdition();

}  // namespace web
