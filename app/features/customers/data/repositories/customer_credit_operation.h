#pragma once

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/result.h"

namespace orvanta {

// The failure table of the credit-terms and membership repositories. Validation, permission
// and not-found refusals come back with their message and standard code, conflicts and database
// refusals with their own code (CUSTOMER_MERGED, CUSTOMER_ALIAS_CYCLE,
// MEMBERSHIP_ALREADY_ACTIVE, ...); an error of no known kind becomes UnexpectedFailure with
// `unexpected` as its whole message.
inline Failure customerCreditFailure(const std::exception_ptr& error, const QString& unexpected) {
  try {
    std::rethrow_exception(error);
  } catch (const ValidationException& e) {
    return ValidationFailure(e.message());
  } catch (const PermissionException& e) {
    return PermissionFailure(e.message());
  } catch (const NotFoundException& e) {
    return NotFoundFailure(e.message());
  } catch (const ConflictException& e) {
    return ConflictFailure(e.message(), e.code());
  } catch (const DatabaseException& e) {
    return DatabaseFailure(e.message(), e.code());
  } catch (...) {
    return UnexpectedFailure(unexpected);
  }
}

// One operation of those repositories on the database worker, failing by that table.
// Programming errors are not caught.
template <class T, class Body>
Future<T> runCustomerCreditOperation(AppDatabase& db, QString unexpected, Body body) {
  return runRepositoryOperation<T>(
      db,
      [unexpected = std::move(unexpected)](const std::exception_ptr& error) {
        return customerCreditFailure(error, unexpected);
      },
      std::move(body));
}

}  // namespace orvanta
