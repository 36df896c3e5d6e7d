#pragma once

#include "core/database/app_database.h"
#include "core/error/exceptions.h"
#include "core/error/result.h"

namespace orvanta {

// One operation of the credit-terms and membership repositories on the database worker.
// Validation, permission and not-found refusals come back with their message and standard code,
// conflicts and database refusals with their own code (CUSTOMER_MERGED, CUSTOMER_ALIAS_CYCLE,
// MEMBERSHIP_ALREADY_ACTIVE, ...); an error of no known kind becomes UnexpectedFailure with
// `unexpected` as its whole message. Programming errors are not caught.
template <class T, class Body>
Future<T> runCustomerCreditOperation(AppDatabase& db, QString unexpected, Body body) {
  return db.run([unexpected = std::move(unexpected), body = std::move(body)](AppDatabase& d) mutable -> Result<T> {
    try {
      return Result<T>(body(d));
    } catch (const std::logic_error&) {
      throw;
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
  });
}

}  // namespace orvanta
