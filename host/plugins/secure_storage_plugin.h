#pragma once

#include "core/platform/platform_channels.h"

namespace orvanta {

// The secure storage channel over the desktop's key store (the Secret Service through
// QtKeychain). The insecure fallback, which would write secrets to a plain file, is always off:
// without a key store every call fails with SecureStorageUnavailableException.
class SecureStoragePlugin : public SecureStorageChannel {
 public:
  explicit SecureStoragePlugin(QString service = QStringLiteral("Orvanta"));

  [[nodiscard]] QFuture<std::optional<QString>> read(const QString& key) override;
  [[nodiscard]] QFuture<void> write(const QString& key, const QString& value) override;
  [[nodiscard]] QFuture<void> remove(const QString& key) override;

 private:
  QString service_;
};

}  // namespace orvanta
