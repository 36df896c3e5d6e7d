/*
 * Decides which Failure a thrown error becomes by walking a table of rows in order. For each row,
 * rowCatches tests the type, the codes and the extra predicate; the first match is logged, then
 * either answered or rethrown. The builder methods return a new table with rows appended, so a
 * table already handed out does not change. throwAsException goes the other way, from a Failure
 * back to an exception, and wrappingErrors in the header joins both directions.
 */
#include "core/error/failure_map.h"

#include "core/error/exceptions.h"
#include "core/error/storage_error.h"
#include "core/utils/logger.h"

#include <QVariantMap>

#include <stdexcept>

namespace orvanta {

namespace {

const AppException* appExceptionOf(const std::exception* error) { return dynamic_cast<const AppException*>(error); }

// A null error stands for a thrown object that is not a std::exception. dynamic_cast of null gives
// null, so such an object matches no kind but any.
bool catches(Thrown thrown, const std::exception* error) {
  switch (thrown) {
    case Thrown::validation: return dynamic_cast<const ValidationException*>(error) != nullptr;
    case Thrown::permission: return dynamic_cast<const PermissionException*>(error) != nullptr;
    case Thrown::conflict: return dynamic_cast<const ConflictException*>(error) != nullptr;
    case Thrown::notFound: return dynamic_cast<const NotFoundException*>(error) != nullptr;
    case Thrown::database: return dynamic_cast<const DatabaseException*>(error) != nullptr;
    case Thrown::cache: return dynamic_cast<const CacheException*>(error) != nullptr;
    case Thrown::encryption: return dynamic_cast<const EncryptionException*>(error) != nullptr;
    case Thrown::appException: return appExceptionOf(error) != nullptr;
    case Thrown::refusedValue: {
      const auto* storage = dynamic_cast<const StorageError*>(error);
      return storage != nullptr && storage->refusedValue();
    }
    case Thrown::storage: return dynamic_cast<const StorageError*>(error) != nullptr;
    case Thrown::programmingError: return dynamic_cast<const std::logic_error*>(error) != nullptr;
    case Thrown::any: return true;
  }
  return false;
}

// The failure kind that answers an exception kind of its own.
FailureKind ownKind(Thrown thrown) {
  switch (thrown) {
    case Thrown::validation: return FailureKind::Validation;
    case Thrown::permission: return FailureKind::Permission;
    case Thrown::conflict: return FailureKind::Conflict;
    case Thrown::notFound: return FailureKind::NotFound;
    case Thrown::database:
    case Thrown::cache: return FailureKind::Database;
    case Thrown::encryption: return FailureKind::Encryption;
    case Thrown::appException:
    case Thrown::refusedValue:
    case Thrown::storage:
    case Thrown::programmingError:
    case Thrown::any: break;
  }
  // Passing a mixed kind such as storage to keeping or withStandardCode ends here while the table
  // is being built. Those kinds need row or otherwise, where the caller names the failure kind.
  throw std::logic_error("A failure table row of a mixed kind needs its failure kind");
}

bool rowCatches(const FailureRow& row, const std::exception* error) {
  if (!catches(row.thrown, error)) return false;
  // A row with codes needs an AppException, as other errors have no code to compare.
  if (!row.codes.isEmpty()) {
    const AppException* app = appExceptionOf(error);
    if (app == nullptr || !row.codes.contains(app->code())) return false;
  }
  // The predicate takes a reference, so a row that has one never matches a null error.
  return row.when == nullptr || (error != nullptr && row.when(*error));
}

QString plainText(const std::exception* error) {
  if (const AppException* app = appExceptionOf(error)) return app->message();
  return error != nullptr ? QString::fromUtf8(error->what()) : QStringLiteral("unknown error");
}

void writeLog(const FailureLog& log, const std::exception* error) {
  switch (log.level) {
    case FailureLog::Level::none: return;
    case FailureLog::Level::warning: Logger::warning(log.message, plainText(error)); return;
    case FailureLog::Level::error: Logger::error(log.message, plainText(error)); return;
  }
}

Failure answer(const FailureRow& row, const std::exception* error) {
  const FailureKind kind = *row.kind;
  QString message = row.message.of(error);
  QString code = row.code.of(error, kind);
  // A derived conflict keeps what it carries beyond its texts.
  if (kind == FailureKind::Conflict) {
    // The customer id is attached even when the row replaces the code. With the standard code the
    // failure reads CONFLICT, and isDuplicateCustomerPhoneFailure does not recognise it.
    if (const auto* phone = dynamic_cast<const DuplicateCustomerPhoneException*>(error)) {
      return Failure(kind, std::move(message), std::move(code), QVariantMap{{QStringLiteral("customerId"), phone->customerId()}});
    }
  }
  return Failure(kind, std::move(message), std::move(code));
}

}  // namespace

QString FailureText::of(const std::exception* error) const {
  switch (form_) {
    case Form::kept: return plainText(error);
    case Form::fixed: return text_;
    case Form::afterMessage: return text_ + plainText(error);
    case Form::afterTextForm: {
      if (const AppException* app = appExceptionOf(error)) return text_ + app->toString();
      return text_ + plainText(error);
    }
  }
  return text_;
}

QString FailureCode::of(const std::exception* error, FailureKind kind) const {
  const AppException* app = appExceptionOf(error);
  switch (form_) {
    case Form::kept: return app != nullptr ? app->code() : standardCode(kind);
    case Form::standard: return standardCode(kind);
    case Form::fixed: return codes_.value(0);
    case Form::keptExcept:
      // With keptExcept of DUPLICATE_PHONE and a Conflict kind, DUPLICATE_PHONE turns into
      // CONFLICT while another code stays. An error without a code gets the standard one.
      return app != nullptr && !codes_.contains(app->code()) ? app->code() : standardCode(kind);
  }
  return standardCode(kind);
}

// An AppException outside these kinds, such as SchemaDowngradeException, matches no row here and
// falls to whatever row is added after them.
FailureMap FailureMap::usualKinds() {
  return FailureMap()
      .passing({Thrown::programmingError})
      .keeping({Thrown::validation, Thrown::permission, Thrown::conflict, Thrown::notFound, Thrown::database,
                Thrown::cache})
      .withStandardCode({Thrown::encryption});
}

FailureMap FailureMap::usual(const QString& unexpectedPrefix) {
  // The refusedValue row must precede otherwise, whose any would catch the storage error first and
  // put its own text in the message.
  return usualKinds()
      .row({.thrown = Thrown::refusedValue,
            .kind = FailureKind::Unexpected,
            .message = FailureText::fixed(unexpectedPrefix + QStringLiteral(": ") + kRefusedValueMessage),
            .code = FailureCode::standard()})
      .otherwise(FailureKind::Unexpected, FailureText::after(unexpectedPrefix + QStringLiteral(": ")));
}

FailureMap FailureMap::with(std::initializer_list<Thrown> kinds, bool keepCode, bool mapped,
                                const FailureLog& log) const {
  // Copies the rows instead of adding to the shared vector, which other copies of this table may
  // also hold.
  auto rows = std::make_shared<std::vector<FailureRow>>(*rows_);
  for (const Thrown thrown : kinds) {
    // A row left without a kind is the mark for passing the error on; keepCode then has no effect.
    FailureRow row{.thrown = thrown, .log = log};
    if (mapped) {
      row.kind = ownKind(thrown);
      row.code = keepCode ? FailureCode::kept() : FailureCode::standard();
    }
    rows->push_back(std::move(row));
  }
  FailureMap next;
  next.rows_ = std::move(rows);
  return next;
}

FailureMap FailureMap::keeping(std::initializer_list<Thrown> kinds, const FailureLog& log) const {
  return with(kinds, true, true, log);
}

FailureMap FailureMap::withStandardCode(std::initializer_list<Thrown> kinds, const FailureLog& log) const {
  return with(kinds, false, true, log);
}

FailureMap FailureMap::passing(std::initializer_list<Thrown> kinds, const FailureLog& log) const {
  return with(kinds, true, false, log);
}

FailureMap FailureMap::row(FailureRow row) const {
  auto rows = std::make_shared<std::vector<FailureRow>>(*rows_);
  rows->push_back(std::move(row));
  FailureMap next;
  next.rows_ = std::move(rows);
  return next;
}

FailureMap FailureMap::otherwise(FailureKind kind, FailureText message, FailureCode code,
                                     const FailureLog& log) const {
  return row({.thrown = Thrown::any, .kind = kind, .message = std::move(message), .code = std::move(code), .log = log});
}

Failure FailureMap::operator()(const std::exception_ptr& error) const {
  // Everything is read inside the handlers, while the caught object is in hand.
  auto mapCaught = [this](const std::exception* caught) -> Failure {
    for (const FailureRow& row : *rows_) {
      if (!rowCatches(row, caught)) continue;
      // Logging comes before the kind check so that a passing row can log too.
      writeLog(row.log, caught);
      // A bare throw works inside the lambda because it is called only from the handlers below,
      // while the error is still being handled. It rethrows the original object with its derived
      // type; with no error in hand it would terminate the program.
      if (!row.kind) throw;
      return answer(row, caught);
    }
    throw;
  };
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return mapCaught(&caught);
  } catch (...) {
    return mapCaught(nullptr);
  }
}

// Carries over the message and code but not the details. The type can change on a round trip: a
// CacheException with its default code, kept by the usual table, becomes a Database failure and
// leaves here as a DatabaseException that still has the code CACHE_ERROR.
void throwAsException(const Failure& failure) {
  const QString& message = failure.message();
  const QString& code = failure.code();
  switch (failure.kind()) {
    case FailureKind::Validation: throw ValidationException(message, code);
    case FailureKind::Database: throw DatabaseException(message, code);
    case FailureKind::NotFound: throw NotFoundException(message, code);
    case FailureKind::Conflict: throw ConflictException(message, code);
    case FailureKind::Permission: throw PermissionException(message, code);
    case FailureKind::Encryption: throw EncryptionException(message, code);
    case FailureKind::Authentication:
    case FailureKind::Network:
    case FailureKind::Unexpected: break;
  }
  throw std::logic_error("No exception kind carries this failure");
}

}  // namespace orvanta
