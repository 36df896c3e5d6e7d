#include "core/utils/openssl_library.h"

#include "core/utils/runtime_library.h"

namespace orvanta {

const OpenSslFunctions& openSsl() {
  static const OpenSslFunctions functions = [] {
    const RuntimeLibrary library("libcrypto.so.3");
    OpenSslFunctions f{};
#define ORVANTA_RESOLVE(name) library.resolve(f.name, #name)
    ORVANTA_RESOLVE(EVP_sha256);
    ORVANTA_RESOLVE(EVP_aes_256_gcm);
    ORVANTA_RESOLVE(EVP_MD_CTX_new);
    ORVANTA_RESOLVE(EVP_MD_CTX_free);
    ORVANTA_RESOLVE(EVP_DigestInit_ex);
    ORVANTA_RESOLVE(EVP_DigestUpdate);
    ORVANTA_RESOLVE(EVP_DigestFinal_ex);
    ORVANTA_RESOLVE(EVP_CIPHER_CTX_new);
    ORVANTA_RESOLVE(EVP_CIPHER_CTX_free);
    ORVANTA_RESOLVE(EVP_CIPHER_CTX_ctrl);
    ORVANTA_RESOLVE(EVP_DecryptInit_ex);
    ORVANTA_RESOLVE(EVP_DecryptUpdate);
    ORVANTA_RESOLVE(EVP_DecryptFinal_ex);
    ORVANTA_RESOLVE(PKCS5_PBKDF2_HMAC);
    ORVANTA_RESOLVE(RAND_bytes);
    ORVANTA_RESOLVE(OPENSSL_cleanse);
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
