#pragma once

// The functions of OpenSSL's libcrypto the program calls, from the library opened on first use.

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orvanta {

struct OpenSslFunctions {
  decltype(&::EVP_sha256) EVP_sha256;
  decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
  decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
  decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex;
  decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate;
  decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex;
  decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC;
  decltype(&::RAND_bytes) RAND_bytes;
  decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
};

// Opens libcrypto on the first call (from any thread); throws std::runtime_error when it cannot.
const OpenSslFunctions& openSsl();

// Fills `out` from the secure random source; false when the source failed or libcrypto could not
// be loaded.
[[nodiscard]] bool secureRandomBytes(unsigned char* out, int count) noexcept;

}  // namespace orvanta
