/*
 * Loads a library with dlopen and looks up its symbols by name, keeping failures as text.
 */
#include "core/shared_library.h"

#include <dlfcn.h>

namespace core {

SharedLibrary::SharedLibrary(const char* file_name) : file_name_(file_name) {
  handle_ = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message once read, so call it only once.
    const char* why = ::dlerror();
    load_error_ = why != nullptr ? why : std::string(file_name) + " cannot be loaded";
  }
}

void* SharedLibrary::Symbol(const char* symbol) {
  void* address = handle_ != nullptr ? ::dlsym(handle_, symbol) : nullptr;
  // Without a loaded library, the first name asked for is recorded here too.
  if (address == nullptr && missing_.empty()) missing_ = symbol;
  return address;
}

}  // namespace core
