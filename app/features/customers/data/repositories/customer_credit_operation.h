#pragma once

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/failure_map.h"
#include "core/error/result.h"

namespace orvanta {

// The failure table of the credit-terms and membership repositories. Validation, permission
// and not-found refusals come back with their message and standard code, conflicts and database
// refusals with their own code (CUSTOMER_MERGED, CUSTOMER_ALIAS_CYCLE,
// MEMBERSHIP_ALREADY_ACTIVE, ...); an error of no known kind becomes UnexpectedFailure with
// `unexpected` as its whole message.
inline FailureMap customerCreditFailures(const QString& unexpected) {
  return FailureMap()
      .withStandardCode({Thrown::validation, Thrown::permission, Thrown::notFound})
      .keeping({Thrown::conflict, Thrown::database})
      .otherwise(FailureKind::Unexpected, FailureText::fixed(unexpected));
}

// One operation of those repositories on the database worker, failing by that table.
// Programming errors are not caught.
template <class T, class Body>
Future<T> runCustomerCreditOperation(AppDatabase& db, QString unexpected, Body body) {
  return runRepositoryOperation<T>(db, customerCreditFailures(unexpected), std::move(body));
}

}  // namespace orvanta
