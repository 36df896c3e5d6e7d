#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace orvanta {

class SecureStorageChannel;

// The 32-byte key that enciphered an account's backups, with its id.
class CloudKeyMaterial {
 public:
  // INVALID_REQUEST for a bad key id, KEY_UNAVAILABLE for a key that is not 32 bytes.
  CloudKeyMaterial(QString keyId, const QByteArray& key);
  [[nodiscard]] const QString& keyId() const { return keyId_; }
  [[nodiscard]] const QByteArray& key() const { return key_; }

 private:
  QString keyId_;
  QByteArray key_;
};

// Reads an account's cloud credential and key from the operating system's key store (the
// secure storage channel directly, not the system's own secure store service). Only reads.
// Blocking: call it off the user-interface thread; the channel itself is asked on the thread
// that owns the application object.
class CloudKeyStore {
 public:
  explicit CloudKeyStore(std::shared_ptr<SecureStorageChannel> channel) : channel_(std::move(channel)) {}

  // "vdq_cloud_cred_<accountId>": 64 lower-case hex digits, else UNAUTHORIZED.
  [[nodiscard]] QString readCredential(const QString& accountId) const;
  // "vdq_cloud_mk_<accountId>": {"key_id", "mk"}; any fault is KEY_UNAVAILABLE.
  [[nodiscard]] CloudKeyMaterial readMasterKey(const QString& accountId) const;

 private:
  [[nodiscard]] std::optional<QString> read(const QString& key) const;
  std::shared_ptr<SecureStorageChannel> channel_;
};

}  // namespace orvanta
