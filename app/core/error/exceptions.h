#pragma once

#include "core/error/failures.h"
#include "core/error/result.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace orvanta {

// Base of every exception the system's own code throws. Data sources and DAOs throw these;
// repositories turn them into failures (failureFromException). Engine errors (SqliteException)
// and programming errors are not AppExceptions.
class AppException : public std::exception {
 public:
  AppException(QString message, QString code);

  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const QString& code() const { return code_; }

  // "AppException: <message> (code: <code>)"
  [[nodiscard]] virtual QString toString() const;
  [[nodiscard]] const char* what() const noexcept override;

 private:
  QString message_;
  QString code_;
  mutable QByteArray what_;
};

#define ORVANTA_DECLARE_APP_EXCEPTION(Name, defaultCode)                                   \
  class Name : public AppException {                                                       \
   public:                                                                                 \
    explicit Name(QString message, QString code = QStringLiteral(defaultCode))             \
        : AppException(std::move(message), std::move(code)) {}                             \
  };

ORVANTA_DECLARE_APP_EXCEPTION(ValidationException, "VALIDATION_ERROR")
ORVANTA_DECLARE_APP_EXCEPTION(DatabaseException, "DATABASE_ERROR")
ORVANTA_DECLARE_APP_EXCEPTION(ConflictException, "CONFLICT")
ORVANTA_DECLARE_APP_EXCEPTION(NotFoundException, "NOT_FOUND")
ORVANTA_DECLARE_APP_EXCEPTION(PermissionException, "PERMISSION_DENIED")
ORVANTA_DECLARE_APP_EXCEPTION(EncryptionException, "ENCRYPTION_ERROR")
ORVANTA_DECLARE_APP_EXCEPTION(CacheException, "CACHE_ERROR")
ORVANTA_DECLARE_APP_EXCEPTION(ServerException, "SERVER_ERROR")

#undef ORVANTA_DECLARE_APP_EXCEPTION

// A phone that another active customer already holds; `customerId` names that customer so the
// screen can offer to open it.
class DuplicateCustomerPhoneException : public ConflictException {
 public:
  DuplicateCustomerPhoneException(QString message, QString customerId)
      : ConflictException(std::move(message), QStringLiteral("DUPLICATE_PHONE")), customerId_(std::move(customerId)) {}

  [[nodiscard]] const QString& customerId() const { return customerId_; }

 private:
  QString customerId_;
};

class SecureStorageUnavailableException : public AppException {
 public:
  SecureStorageUnavailableException();
};

// The database file was written by a newer schema than this build supports.
class SchemaDowngradeException : public AppException {
 public:
  SchemaDowngradeException(int storedVersion, int supportedVersion);

  [[nodiscard]] int storedVersion() const { return storedVersion_; }
  [[nodiscard]] int supportedVersion() const { return supportedVersion_; }

  // "SchemaDowngradeException: stored schema v<stored> is newer than supported v<supported>"
  [[nodiscard]] QString toString() const override;

  // Rebuilds the exception from what a background worker reported: the exception itself, or
  // its text form. Anything else gives nullptr.
  static std::unique_ptr<SchemaDowngradeException> fromRemoteCause(const std::exception_ptr& cause);
  static std::unique_ptr<SchemaDowngradeException> fromRemoteCause(const QString& text);

 private:
  int storedVersion_;
  int supportedVersion_;
};

// Maps whatever a repository's body threw onto a failure by the usual table: the exception's
// message and code kept; any other exception becoming an UnexpectedFailure whose message is
// `unexpectedPrefix`, ": " and the error text, or for a value the storage refused
// (StorageError::refusedValue) `unexpectedPrefix`, ": " and kRefusedValueMessage, so no English
// text of the storage reaches a user. Programming errors (std::logic_error) are rethrown, not
// mapped.
Failure failureFromException(const std::exception_ptr& error, const QString& unexpectedPrefix);

// The text of an error for a message: an AppException's message, a standard exception's what(),
// else "unknown error".
QString errorText(const std::exception_ptr& error);

// A failure table: what a body threw (never a std::logic_error), as the failure its callers get.
// It may log, and it rethrows what it does not map.
template <class MapFailure>
concept FailureTable = std::is_invocable_r_v<Failure, MapFailure&, const std::exception_ptr&>;

// Runs `body` and returns its value (or the Result it answers with), or the failure `mapFailure`
// makes of what it threw. Programming errors (std::logic_error) are rethrown, not mapped.
template <class T, FailureTable MapFailure, class Body>
Result<T> guardResult(MapFailure& mapFailure, Body&& body) {
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Body&>, Result<T>>) {
      return body();
    } else if constexpr (std::is_void_v<T>) {
      body();
      return Result<void>::ok();
    } else {
      return Result<T>(body());
    }
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    return Result<T>(mapFailure(std::current_exception()));
  }
}

// Runs `body` and returns its value, or the failure its exception maps to by the usual table.
template <class T, class Body>
Result<T> guardResult(const QString& unexpectedPrefix, Body&& body) {
  auto usual = [&unexpectedPrefix](const std::exception_ptr& error) {
    return failureFromException(error, unexpectedPrefix);
  };
  return guardResult<T>(usual, std::forward<Body>(body));
}

}  // namespace orvanta
