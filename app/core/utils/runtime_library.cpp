/*
 * Opens a shared library and looks up its functions by name, turning a loader failure into an
 * exception that carries the loader's own text.
 */
#include "core/utils/runtime_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace orvanta {

namespace {

std::string lastError() {
  const char* error = ::dlerror();
  return error != nullptr ? std::string(error) : std::string("unknown error");
}

}  // namespace

RuntimeLibrary::RuntimeLibrary(const char* soname) : soname_(soname) {
  // RTLD_NOW makes unresolved references fail here instead of at a later call.
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("Cannot load " + soname_ + ": " + lastError());
}

// Any earlier error is cleared first, so the reported text belongs to this lookup.
void* RuntimeLibrary::symbol(const char* name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) throw std::runtime_error(soname_ + " has no " + name + ": " + lastError());
  return address;
}

}  // namespace orvanta
