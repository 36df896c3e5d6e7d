#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class SecureStorageChannel;

// The system's one door to the operating system's key store, for secrets that must stay out of
// the preferences and out of backups. Keys are passed whole (the system's own begin with
// "vdq_"); values are texts. There is no fallback store of any kind.
//
// The first failure the key store reports on a read or a write blocks the service for the rest
// of the process: every later call answers at once that the store is unavailable, without
// reaching the key store again, and the block is logged once. A failed delete does not block.
// Faults that are not the key store's (programming errors) pass to the caller unchanged.
//
// User-interface thread. Calls already waiting on the key store when the service blocks still
// finish with the key store's own answer.
class SecureStorageService {
 public:
  // The process-wide instance over the registered secure storage channel, made on first use.
  static SecureStorageService& instance();

  explicit SecureStorageService(std::shared_ptr<SecureStorageChannel> keyStore);

  // The stored text, or none for a key without a value. Fails with
  // SecureStorageUnavailableException while blocked or when the key store fails.
  [[nodiscard]] QFuture<std::optional<QString>> readStrict(const QString& key);
  // As readStrict, with none for an unavailable store.
  [[nodiscard]] QFuture<std::optional<QString>> read(const QString& key);
  // True once stored; false while blocked or when the key store fails.
  [[nodiscard]] QFuture<bool> write(const QString& key, const QString& value);
  // True when the key has no value afterwards.
  [[nodiscard]] QFuture<bool> remove(const QString& key);

  [[nodiscard]] bool isBlocked() const { return *blocked_; }

 private:
  void block(const QString& reason);

  std::shared_ptr<SecureStorageChannel> keyStore_;
  // Shared with the continuations, which may outlive a test's instance.
  std::shared_ptr<bool> blocked_ = std::make_shared<bool>(false);
};

}  // namespace orvanta
