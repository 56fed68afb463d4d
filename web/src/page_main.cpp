// The page's program: the program's own start-up and main loop on the page's
// console device.  The page has mounted the browser's storage as the current
// folder (/tavik) before this runs; what the program writes there (results
// file, pictures) is kept by the page each time the program waits for a key.
#include <emscripten.h>
#include <unistd.h>

#include <clocale>
#include <exception>
#include <string>

#include "app/program.h"
#include "core/messages.h"
#include "edition.h"
#include "tui/console.h"
#include "web_device.h"

EM_JS(void, tavik_program_ended, (const char* failure), {
  Module.tavikPage.ended(failure ? UTF8ToString(failure) : "");
});

int main() {
  web::UseWebEdition();
  // The language the page's switch chose (TAVIK_LANG in the module's
  // environment), Russian unless it chose English.
  if (const auto language = core::LanguageOfEnvironment()) core::ChooseLanguage(*language);
  std::setlocale(LC_NUMERIC, "C");
  if (::chdir("/tavik") != 0) ::chdir("/");
  std::string failure;
  int code = 0;
  try {
    web::WebDevice device;
    tui::AttachConsole(&device);
    code = app::RunProgram();
    tui::AttachConsole(nullptr);
  } catch (const std::exception& e) {
    failure = e.what();
    code = 1;
  }
  tavik_program_ended(failure.empty() ? nullptr : failure.c_str());
  return code;
}
