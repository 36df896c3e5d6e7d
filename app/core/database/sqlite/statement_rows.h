#pragma once

#include "core/database/sqlite/sqlite_connection.h"

namespace orvanta {

// Binds `args` to the cached `statement`, hands each row to `onRow` as it is stepped (no row
// object on the way), and resets the statement however the loop ends: a cached statement left
// mid-step would keep its read open.
template <class OnRow>
void eachRow(PreparedStatement& statement, const SqlArgs& args, OnRow&& onRow) {
  struct ResetOnExit {
    PreparedStatement& statement;
    ~ResetOnExit() { statement.reset(); }
  } resetOnExit{statement};
  statement.bindAll(args);
  while (statement.step()) onRow(statement);
}

}  // namespace orvanta
