#pragma once

#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"

#include <utility>

namespace orvanta {

// Runs `body`; an engine error comes out as a DatabaseException carrying the engine's message
// (code "DATABASE_ERROR"), so the repositories answer it as a DatabaseFailure. A value the file's
// rules refused is left to the usual mapping, which tells the user in Arabic.
template <class Body>
auto withDatabaseErrors(Body&& body) -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const SqliteException& e) {
    if (e.refusedValue()) throw;
    throw DatabaseException(QString::fromStdString(e.engineMessage()));
  }
}

}  // namespace orvanta
