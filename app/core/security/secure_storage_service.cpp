/*
 * Passes reads, writes and deletes to the key store channel and turns its failures into the
 * answers the callers get. Reads and writes first check a shared blocked flag, and their
 * continuations set it when the key store fails; a delete checks the flag but leaves it as it was.
 * The continuations take the finished future instead of its value, so they run after a failure too
 * and can sort it with keyStoreFailure. They capture the flag or the channel by shared pointer and
 * not the service, so a service destroyed meanwhile does them no harm.
 */
#include "core/security/secure_storage_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform_channels.h"
#include "core/utils/logger.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace orvanta {

namespace {

// The class name of what the key store failed with, for the block reason.
QString errorTypeName(const std::exception_ptr& error) {
  // An exception_ptr cannot be inspected directly, so it is thrown again to reach the object and
  // its dynamic type.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : typeid(e).name());
    // __cxa_demangle allocates its result with malloc, so it is released with free, which accepts
    // the null of a failed call.
    std::free(demangled);
    // Keeps what follows the last "::", so "std::runtime_error" becomes "runtime_error".
    return name.section(QStringLiteral("::"), -1);
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

// The key store's own failure, or a rethrow of anything else (a programming error).
std::exception_ptr keyStoreFailure() {
  // Call this only inside a catch block: elsewhere there is no current exception, and rethrowing a
  // null pointer is undefined.
  std::exception_ptr error = std::current_exception();
  try {
    std::rethrow_exception(error);
  } catch (const std::logic_error&) {
    // Leaves the calling continuation as well, so its future fails with this error and the store
    // does not become blocked.
    throw;
  } catch (...) {
    return error;
  }
}

void blockStore(bool& blocked, const QString& reason) {
  // Tests the flag before it is set; the other way round the block would not be logged.
  if (!blocked) Logger::error(QStringLiteral("SecureStorage blocked for this session: ") + reason);
  blocked = true;
}

template <class T>
QFuture<T> ready(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

}  // namespace

SecureStorageService& SecureStorageService::instance() {
  static SecureStorageService service(PlatformChannels::instance().get<SecureStorageChannel>());
  return service;
}

SecureStorageService::SecureStorageService(std::shared_ptr<SecureStorageChannel> keyStore)
    : keyStore_(std::move(keyStore)) {}

void SecureStorageService::block(const QString& reason) { blockStore(*blocked_, reason); }

QFuture<std::optional<QString>> SecureStorageService::readStrict(const QString& key) {
  if (*blocked_) {
    return QtFuture::makeExceptionalFuture<std::optional<QString>>(
        std::make_exception_ptr(SecureStorageUnavailableException()));
  }
  // Launch::Sync runs the continuation in the thread that completes the key store's future, or at
  // once if it is already complete.
  return keyStore_->read(key).then(QtFuture::Launch::Sync,
                                   [blocked = blocked_, key](QFuture<std::optional<QString>> done) {
                                     try {
                                       return done.result();
                                     } catch (...) {
                                       const auto error = keyStoreFailure();
                                       blockStore(*blocked, QStringLiteral("read failed for ") + key + QStringLiteral(" (") +
                                                                errorTypeName(error) + QStringLiteral(")"));
                                       throw SecureStorageUnavailableException();
                                     }
                                   });
}

QFuture<std::optional<QString>> SecureStorageService::read(const QString& key) {
  return readStrict(key).then(QtFuture::Launch::Sync, [](QFuture<std::optional<QString>> done) {
    try {
      return done.result();
    } catch (const SecureStorageUnavailableException&) {
      // Only unavailability becomes an empty answer; a programming error still reaches the caller
      // through the future.
      return std::optional<QString>();
    }
  });
}

QFuture<bool> SecureStorageService::write(const QString& key, const QString& value) {
  if (*blocked_) {
    Logger::error(QStringLiteral("SecureStorage write refused while blocked: ") + key);
    return ready(false);
  }
  return keyStore_->write(key, value).then(QtFuture::Launch::Sync, [blocked = blocked_, key](QFuture<void> done) {
    try {
      // Throws the stored exception if the write failed; a QFuture<void> has no result to ask for.
      done.waitForFinished();
      return true;
    } catch (...) {
      const auto error = keyStoreFailure();
      blockStore(*blocked, QStringLiteral("write failed for ") + key + QStringLiteral(" (") + errorTypeName(error) +
                               QStringLiteral(")"));
      return false;
    }
  });
}

QFuture<bool> SecureStorageService::remove(const QString& key) {
  if (*blocked_) {
    Logger::error(QStringLiteral("SecureStorage delete refused while blocked: ") + key);
    return ready(false);
  }
  auto keyStore = keyStore_;
  // The second lookup below may run after the service is gone, so the channel is kept alive by a
  // copy.
  return keyStore_->remove(key)
      .then(QtFuture::Launch::Sync,
            [keyStore, key](QFuture<void> done) -> QFuture<bool> {
              try {
                done.waitForFinished();
                return ready(true);
              } catch (...) {
                // Fetched before the new lookup starts, because the log line further down needs
                // the first error and not that of the lookup.
                const auto deleteError = keyStoreFailure();
                // The entry may be gone although the key store reported trouble: look again.
                return keyStore->read(key).then(
                    QtFuture::Launch::Sync, [key, deleteError](QFuture<std::optional<QString>> check) {
                      bool gone = false;
                      // Stays false if the lookup fails too: a delete that cannot be confirmed is
                      // reported as failed.
                      try {
                        gone = !check.result().has_value();
                      } catch (...) {
                        (void)keyStoreFailure();
                      }
                      if (!gone) {
                        Logger::error(QStringLiteral("SecureStorage delete failed for key: ") + key,
                                      errorText(deleteError));
                      }
                      return gone;
                    });
              }
            })
      .unwrap();
}

}  // namespace orvanta
