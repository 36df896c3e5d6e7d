/*
 * Builds an archive as one line of JSON, a newline and the payload, and takes such bytes apart
 * again. A version 3 payload comes from container(), manifestFor() describes it and archiveBytes()
 * joins the two; for a protected archive encrypt() comes in between, and the manifest then
 * describes the ciphertext. The builders do not validate their input, so a test can alter the JSON
 * or the bytes between any two steps.
 */
#pragma once

// Writes and reads backup archives by hand, without the program's encoder or decoder, so tests
// can craft broken archives and check written ones independently.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <openssl/evp.h>

#include <utility>
#include <vector>

namespace orvanta::testing {

using Json = nlohmann::ordered_json;
using Images = std::vector<std::pair<std::string, QByteArray>>;

inline QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
inline void putU32(QByteArray& out, uint32_t v) {
  out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16)).append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// Reads what putU32() wrote. The bytes go through unsigned char because a signed char of 0x80 or
// more would be sign-extended and spoil the upper bits. The caller makes sure that four bytes
// exist at `at`.
inline uint32_t getU32(const QByteArray& bytes, qsizetype at) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

// A product image name for `bytes`: its SHA-256 and ".png".
inline std::string imageName(const QByteArray& bytes, const std::string& prefix = {}) {
  return prefix + sha256Hex(bytes).toStdString() + ".png";
}

// The header takes 16 bytes: the 8-byte magic, the database length and the image count. The
// database follows, then for each image its name length, its byte length, the name and the bytes.
// A 68-character name with 22 bytes of image thus adds 8 + 68 + 22 = 98 bytes.
inline QByteArray container(const QByteArray& database, const Images& images) {
  QByteArray out("QRMEDIA3");
  putU32(out, static_cast<uint32_t>(database.size()));
  putU32(out, static_cast<uint32_t>(images.size()));
  out.append(database);
  for (const auto& [name, bytes] : images) {
    putU32(out, static_cast<uint32_t>(name.size()));
    putU32(out, static_cast<uint32_t>(bytes.size()));
    out.append(name.data(), static_cast<qsizetype>(name.size()));
    out.append(bytes);
  }
  return out;
}

// The hash is cut out of the name and not computed from the bytes: "resource_images/ab.png" gives
// "ab". An image stored under a wrong name therefore still gets an entry that agrees with itself.
inline Json mediaEntries(const Images& images) {
  Json entries = Json::array();
  for (const auto& [name, bytes] : images) {
    const std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    entries.push_back({{"name", name}, {"bytes", bytes.size()}, {"sha256", file.substr(0, file.find('.'))}});
  }
  return entries;
}

// A valid manifest for `payload` of the given version, with its media keys for version 3.
inline Json manifestFor(int version, const QByteArray& payload, const Images& images = {}) {
  Json m = Json::object();
  m["formatVersion"] = version;
  m["appVersion"] = "1.0.0";
  m["schemaVersion"] = 30;
  m["createdAt"] = "2026-03-14T10:00:00.000";
  // The hash and the length cover the payload exactly as stored, so for a protected archive the
  // caller passes the ciphertext.
  m["payloadSha256"] = sha256Hex(payload).toStdString();
  m["payloadBytes"] = payload.size();
  m["rowCounts"] = Json{{"t", 1}};
  m["kind"] = "manual";
  // For other versions the images are ignored and the manifest has no media keys at all.
  if (version == 3) {
    int64_t sum = 0;
    for (const auto& image : images) sum += image.second.size();
    m["mediaCount"] = images.size();
    m["mediaBytes"] = sum;
    m["mediaEntries"] = mediaEntries(images);
    m["missingMedia"] = Json::array();
    m["missingMediaCount"] = 0;
  }
  return m;
}

// The manifest's text; one that carries "manifestSha256" (as the program writes it) is sealed
// again over its edited text, the member last, as a careful editor of the file would.
inline QByteArray manifestLine(const Json& manifest) {
  if (!manifest.contains("manifestSha256")) return QByteArray::fromStdString(manifest.dump());
  Json unsealed = manifest;
  unsealed.erase("manifestSha256");
  const std::string text = unsealed.dump();
  // The closing brace is cut off and the member put in its place, so {"a":1} becomes
  // {"a":1,"manifestSha256":"..."}. The hash is taken over the text with its brace, before the
  // member was added.
  return QByteArray::fromStdString(text.substr(0, text.size() - 1) + ",\"manifestSha256\":\"" +
                                   sha256Hex(QByteArray::fromStdString(text)).toStdString() + "\"}");
}

// The first newline is the separator. The compact dump() contains none of its own, since a newline
// inside a JSON string is escaped.
inline QByteArray archiveBytes(const Json& manifest, const QByteArray& payload) {
  QByteArray out = manifestLine(manifest);
  out.append('\n');
  out.append(payload);
  return out;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// The ciphertext becomes the payload and the JSON goes under the manifest's "encryption" key. The
// authentication tag travels in that JSON as "mac", not at the end of the ciphertext.
struct Envelope {
  QByteArray ciphertext;
  Json encryption;
};

// AES-256-GCM with a PBKDF2-HMAC-SHA256 key, as a protected archive carries it.
inline Envelope encrypt(const QByteArray& plain, const QString& passphrase, int iterations = 1000,
                        QByteArray salt = QByteArray(16, 's'), QByteArray nonce = QByteArray(12, 'n')) {
  unsigned char key[32];
  const QByteArray secret = passphrase.toUtf8();
  PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                    static_cast<int>(salt.size()), iterations, EVP_sha256(), 32, key);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // GCM does not pad, so the ciphertext is exactly as long as the plain bytes.
  QByteArray out(plain.size(), '\0');
  int len = 0, fin = 0;
  // The first call only selects the cipher, because the nonce length has to be set before the key
  // and the nonce are given.
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, reinterpret_cast<const unsigned char*>(nonce.constData()));
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin);
  QByteArray tag(16, '\0');
  // The tag exists only after the final step, so it cannot be fetched any earlier.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
  EVP_CIPHER_CTX_free(ctx);
  Json encryption = {{"algorithm", "AES-256-GCM"},      {"kdf", "PBKDF2-HMAC-SHA256"},
                     {"iterations", iterations},        {"salt", salt.toBase64().toStdString()},
                     {"nonce", nonce.toBase64().toStdString()}, {"mac", tag.toBase64().toStdString()}};
  return {out, encryption};
}

// An archive split into its pieces, read by hand.
struct ReadArchive {
  Json manifest;
  QByteArray payload;
};

inline ReadArchive splitArchive(const QByteArray& bytes) {
  const qsizetype separator = bytes.indexOf('\n');
  return {Json::parse(bytes.left(separator).toStdString()), bytes.mid(separator + 1)};
}

struct ReadContainer {
  QByteArray database;
  Images images;
  bool wellFormed = false;
};

inline ReadContainer splitContainer(const QByteArray& payload) {
  ReadContainer out;
  // Sixteen bytes are needed before the two header fields at offsets 8 and 12 can be read.
  if (payload.size() < 16 || payload.left(8) != "QRMEDIA3") return out;
  const uint32_t d = getU32(payload, 8);
  const uint32_t n = getU32(payload, 12);
  qsizetype at = 16;
  out.database = payload.mid(at, d);
  at += d;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t l = getU32(payload, at);
    const uint32_t b = getU32(payload, at + 4);
    out.images.emplace_back(payload.mid(at + 8, l).toStdString(), payload.mid(at + 8 + l, b));
    at += 8 + l + b;
  }
  // True only if the lengths lead exactly to the end of the payload, with nothing left over.
  out.wellFormed = at == payload.size();
  return out;
}

}  // namespace orvanta::testing
