/*
 * Loads libcrypto at run time into one shared function table and draws random bytes through it.
 */
#include "core/utils/openssl_library.h"

namespace orvanta {

const OpenSslFunctions& openSsl() {
  // If loading throws, the static stays uninitialised and the next call tries again.
  static const OpenSslFunctions functions = [] {
    const RuntimeLibrary library("libcrypto.so.3");
    OpenSslFunctions f{};
#define ORVANTA_RESOLVE(name) library.resolve(f.name, #name);
    ORVANTA_OPENSSL_FUNCTIONS(ORVANTA_RESOLVE)
#undef ORVANTA_RESOLVE
    return f;
  }();
  return functions;
}

bool secureRandomBytes(unsigned char* out, int count) noexcept {
  try {
    return openSsl().RAND_bytes(out, count) == 1;
  } catch (...) {
    return false;
  }
}

}  // namespace orvanta
