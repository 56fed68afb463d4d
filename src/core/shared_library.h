// A library of the system that the program loads when a feature first needs
// it, not at start-up (libpng, zlib, libcups, SDL2, libsixel), so that the
// program starts without them and works on without the feature.
//
// Each user keeps a struct of the functions it needs with a member
//   void Bind(SharedLibrary& library);
// that looks them up with library.Resolve(...), and asks for it with
// LoadOnFirstUse<Struct>("libname.so.N"): the first call loads the library and
// binds the functions, every later one returns the same struct.
#pragma once

#include <string>

namespace core {

class SharedLibrary {
 public:
  // Loads the library (its symbols kept to itself); it stays loaded for the
  // rest of the run.
  explicit SharedLibrary(const char* file_name);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const char* file_name() const { return file_name_; }
  // Why the library could not be loaded, in the loader's words; empty when it was.
  const std::string& load_error() const { return load_error_; }

  // Sets function to the library's symbol of that name; false when the
  // library is not loaded or lacks it.
  template <typename F>
  bool Resolve(const char* symbol, F& function) {
    function = reinterpret_cast<F>(Symbol(symbol));
    return function != nullptr;
  }
  // The first symbol Resolve did not find; empty when none.
  const std::string& missing() const { return missing_; }

 private:
  void* Symbol(const char* symbol);

  const char* file_name_;
  void* handle_ = nullptr;
  std::string load_error_;
  std::string missing_;
};

// The functions of one library, loaded and bound by the first call (also when
// two threads ask at once) and kept for the rest of the run.
template <typename Functions>
const Functions& LoadOnFirstUse(const char* file_name) {
  static const Functions functions = [](const char* name) {
    Functions bound{};
    SharedLibrary library(name);
    bound.Bind(library);
    return bound;
  }(file_name);
  return functions;
}

}  // namespace core
