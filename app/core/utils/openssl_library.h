#pragma once

// The functions of OpenSSL's libcrypto the program calls, from the library opened on first use.

#include "core/utils/runtime_library.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orvanta {

// Each function once: the table's fields and what opening the library resolves both come from it.
#define ORVANTA_OPENSSL_FUNCTIONS(X)                                                                  \
  X(EVP_sha256) X(EVP_aes_256_gcm) X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex)         \
  X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free)            \
  X(EVP_CIPHER_CTX_ctrl) X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate) X(EVP_DecryptFinal_ex)          \
  X(PKCS5_PBKDF2_HMAC) X(RAND_bytes) X(OPENSSL_cleanse)

struct OpenSslFunctions {
  ORVANTA_OPENSSL_FUNCTIONS(ORVANTA_RUNTIME_FUNCTION_FIELD)
};

// Opens libcrypto on the first call (from any thread); throws std::runtime_error when it cannot.
const OpenSslFunctions& openSsl();

// Fills `out` from the secure random source; false when the source failed or libcrypto could not
// be loaded.
[[nodiscard]] bool secureRandomBytes(unsigned char* out, int count) noexcept;

}  // namespace orvanta
