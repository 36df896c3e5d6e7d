#pragma once

#include "core/database/app_database.h"
#include "core/error/exceptions.h"
#include "core/error/result.h"

namespace orvanta {

// One repository operation: `body(AppDatabase&)` runs on the database worker (wrapping its own
// db.transaction where the operation writes), and what it throws comes back as a failure by the
// usual mapping, with `unexpectedPrefix` naming the operation in Arabic for errors of no known
// kind. Programming errors (std::logic_error) are not mapped.
//
//   return runRepositoryOperation<User>(*db_, QStringLiteral("فشل حفظ المستخدم"),
//                                       [user](AppDatabase& d) { return save(d, user); });
template <class T, class Body>
Future<T> runRepositoryOperation(AppDatabase& db, QString unexpectedPrefix, Body body) {
  return db.run([prefix = std::move(unexpectedPrefix), body = std::move(body)](AppDatabase& d) mutable {
    return guardResult<T>(prefix, [&]() { return body(d); });
  });
}

// The same with the repository's own failure table (see FailureTable) in place of the usual
// mapping, for refusals whose kind, message or code read otherwise there:
//
//   return runRepositoryOperation<Session>(*database_, voidFailure, [p](AppDatabase& d) { ... });
template <class T, FailureTable MapFailure, class Body>
Future<T> runRepositoryOperation(AppDatabase& db, MapFailure mapFailure, Body body) {
  return db.run([map = std::move(mapFailure), body = std::move(body)](AppDatabase& d) mutable {
    return guardResult<T>(map, [&]() { return body(d); });
  });
}

}  // namespace orvanta
