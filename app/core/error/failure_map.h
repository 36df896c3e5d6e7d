#pragma once

#include "core/error/failures.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// What a body threw, as the rows of a failure table tell it apart. A derived kind counts as its
// base (a DuplicateCustomerPhoneException is a conflict); the later entries are wider and
// match the earlier ones too, so a row of them belongs after the rows it must not shadow.
enum class Thrown {
  validation,
  permission,
  conflict,
  notFound,
  database,
  cache,
  encryption,
  appException,  // any AppException
  refusedValue,  // a StorageError for a value the file's rules refused
  storage,       // any StorageError: the engine failed or refused a value
  programmingError,  // a std::logic_error
  any,           // anything at all
};

// How a row words the failure's message.
class FailureText {
 public:
  // The exception's message; the error text of anything that is not an AppException.
  static FailureText kept() { return FailureText(Form::kept, {}); }
  static FailureText fixed(QString text) { return FailureText(Form::fixed, std::move(text)); }
  // `prefix` and the error's message: an AppException's message, what() of the others.
  static FailureText after(QString prefix) { return FailureText(Form::afterMessage, std::move(prefix)); }
  // `prefix` and the error's text form: "AppException: <message> (code: <code>)", what() of the
  // others.
  static FailureText afterTextForm(QString prefix) { return FailureText(Form::afterTextForm, std::move(prefix)); }

  [[nodiscard]] QString of(const std::exception* error) const;

 private:
  enum class Form { kept, fixed, afterMessage, afterTextForm };
  FailureText(Form form, QString text) : form_(form), text_(std::move(text)) {}

  Form form_;
  QString text_;
};

// How a row chooses the failure's code.
class FailureCode {
 public:
  // The exception's code; the kind's standard code for anything that is not an AppException.
  static FailureCode kept() { return FailureCode(Form::kept, {}); }
  // The standard code of the failure's kind ("NOT_FOUND", "PERMISSION_DENIED", ...).
  static FailureCode standard() { return FailureCode(Form::standard, {}); }
  static FailureCode fixed(QString code) { return FailureCode(Form::fixed, {std::move(code)}); }
  // The exception's code, except that these codes become the kind's standard code.
  static FailureCode keptExcept(QStringList folded) { return FailureCode(Form::keptExcept, std::move(folded)); }

  [[nodiscard]] QString of(const std::exception* error, FailureKind kind) const;

 private:
  enum class Form { kept, standard, fixed, keptExcept };
  FailureCode(Form form, QStringList codes) : form_(form), codes_(std::move(codes)) {}

  Form form_;
  QStringList codes_;
};

// The developer log line a row writes, with the error's text as the record's error.
struct FailureLog {
  enum class Level { none, warning, error };
  Level level = Level::none;
  QString message;

  static FailureLog warning(QString message) { return {Level::warning, std::move(message)}; }
  static FailureLog error(QString message) { return {Level::error, std::move(message)}; }
};

// One row: what it catches, and the failure it answers with (none: the exception passes on
// unchanged).
struct FailureRow {
  Thrown thrown = Thrown::any;
  QStringList codes = {};                            // only exceptions carrying one of these codes
  bool (*when)(const std::exception&) = nullptr;     // only exceptions this accepts
  std::optional<FailureKind> kind = std::nullopt;
  FailureText message = FailureText::kept();
  FailureCode code = FailureCode::kept();
  FailureLog log = {};
};

// How one operation turns what its body threw into the failure its callers get (the failure
// table runRepositoryOperation and guardResult take): rows tried in the order they were added,
// the first that catches the error answering. What no row catches, and what a row lets pass, is
// rethrown. A repository's table never sees a programming error
// (guardResult rethrows a std::logic_error first); a data source's table sees everything its
// body threw and says itself whether a programming error passes. A feature keeps its refusals
// here as data (kinds, texts, codes, log lines), so every repository and data source reads its
// table the same way:
//
//   const FailureMap kLoyaltyFailures = FailureMap()
//       .keeping({Thrown::validation, Thrown::database})
//       .withStandardCode({Thrown::permission, Thrown::notFound})
//       .otherwise(FailureKind::Unexpected, FailureText::afterTextForm(QStringLiteral("فشل تنفيذ عملية الولاء: ")));
class FailureMap {
 public:
  FailureMap() = default;

  // The usual mapping: a programming error passes; each kind of the system's own exceptions
  // keeps its message and code (a cache error reads as a database failure, an encryption error
  // with "ENCRYPTION_ERROR"), and anything else is an UnexpectedFailure of `unexpectedPrefix`,
  // ": " and the error's message, kRefusedValueMessage for a value the storage refused (the
  // storage's own text names fields in English).
  static FailureMap usual(const QString& unexpectedPrefix);
  // The rows of the usual mapping before its answer to errors of no known kind, for a table that
  // answers those otherwise.
  static FailureMap usualKinds();

  // The failure of each kind's own kind, with the exception's message and code.
  [[nodiscard]] FailureMap keeping(std::initializer_list<Thrown> kinds, const FailureLog& log = {}) const;
  // The same with the kind's standard code in place of the exception's.
  [[nodiscard]] FailureMap withStandardCode(std::initializer_list<Thrown> kinds, const FailureLog& log = {}) const;
  // These kinds pass on unchanged (logged first when `log` says so).
  [[nodiscard]] FailureMap passing(std::initializer_list<Thrown> kinds, const FailureLog& log = {}) const;
  [[nodiscard]] FailureMap row(FailureRow row) const;
  // The last row: whatever no earlier row caught.
  [[nodiscard]] FailureMap otherwise(FailureKind kind, FailureText message, FailureCode code = FailureCode::standard(),
                                       const FailureLog& log = {}) const;

  // The failure of what was thrown; rethrows what the table does not map.
  Failure operator()(const std::exception_ptr& error) const;

 private:
  [[nodiscard]] FailureMap with(std::initializer_list<Thrown> kinds, bool keepCode, bool mapped,
                                  const FailureLog& log) const;

  // Shared, so a table copied into every operation's closure costs one count.
  std::shared_ptr<const std::vector<FailureRow>> rows_ = std::make_shared<const std::vector<FailureRow>>();
};

// Throws the AppException of the failure's kind with its message and code (a DatabaseFailure as a
// DatabaseException, ...). A kind without an exception of its own (authentication, network,
// unexpected) is a programming error.
[[noreturn]] void throwAsException(const Failure& failure);

// A data source's wrapping of what its callers do not tell apart: runs `body`; what `table` lets
// pass leaves unchanged, and anything else leaves as the exception of the failure the table
// makes of it (typically a DatabaseException of the operation's prefix, the error's text and
// its code). A table without a row for programming errors wraps them too.
template <class Body>
decltype(auto) wrappingErrors(const FailureMap& table, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    throwAsException(table(std::current_exception()));
  }
}

}  // namespace orvanta
