#pragma once

#include "core/database/app_database.h"

#include "support/posted_events.h"

namespace orvanta::testing {

// Lets `db` answer everything it was asked and the answers' continuations on this thread run,
// until neither asks anything more: a check after it sees whatever would ever follow.
inline void drainDatabase(AppDatabase& db) {
  // The worker runs in order, so an empty job finishes after every earlier one has answered.
  deliverPostedEvents([&db] { db.run([](AppDatabase&) {}).waitForFinished(); });
}

}  // namespace orvanta::testing
