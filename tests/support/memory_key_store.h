/*
 * Answers reads, writes and removals from a map, through futures that are already finished when
 * returned. Failures travel in the future too, so a caller meets them where it takes the result,
 * not at the call.
 */
#pragma once

#include "core/platform/platform_channels.h"

#include <map>
#include <stdexcept>

namespace orvanta::testing {

// A key store held in memory; with `unavailable` every call fails, as a locked keyring does.
class MemorySecureStorageChannel : public SecureStorageChannel {
 public:
  QFuture<std::optional<QString>> read(const QString& key) override {
    if (unavailable) return locked<std::optional<QString>>();
    const auto found = values.find(key);
    // A missing key is a successful read of nothing, unlike the failed future of a locked store.
    return QtFuture::makeReadyFuture(found == values.end() ? std::optional<QString>() : std::optional(found->second));
  }
  QFuture<void> write(const QString& key, const QString& value) override {
    // Counted before the availability check, so refused attempts count as well.
    ++writes;
    if (unavailable) return locked<void>();
    values[key] = value;
    return QtFuture::makeReadyFuture();
  }
  QFuture<void> remove(const QString& key) override {
    ++removes;
    if (unavailable) return locked<void>();
    values.erase(key);
    return QtFuture::makeReadyFuture();
  }

  std::map<QString, QString> values;
  bool unavailable = false;
  int writes = 0;
  int removes = 0;

 private:
  template <class T>
  static QFuture<T> locked() {
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error("locked")));
  }
};

}  // namespace orvanta::testing
