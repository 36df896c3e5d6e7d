#pragma once

#include <string>

namespace orvanta {

// A system library opened the first time the program needs it rather than when the program
// starts, where loading and relocating it would add to every start: OpenSSL's libcrypto (backups,
// approvals, password salts) and libxlsxwriter (spreadsheet exports). Opened once and never
// closed.
class RuntimeLibrary {
 public:
  // `soname` is the library's versioned file name ("libcrypto.so.3"); throws std::runtime_error
  // naming it when it cannot be loaded.
  explicit RuntimeLibrary(const char* soname);

  // Points `target` at the library's function `name`; throws std::runtime_error when the library
  // has no such function.
  template <class Function>
  void resolve(Function*& target, const char* name) const {
    target = reinterpret_cast<Function*>(symbol(name));
  }

 private:
  [[nodiscard]] void* symbol(const char* name) const;

  std::string soname_;
  void* handle_ = nullptr;
};

}  // namespace orvanta

// A field of a library's table of functions, typed after the function's own declaration.
#define ORVANTA_RUNTIME_FUNCTION_FIELD(name) decltype(&::name) name = nullptr;
