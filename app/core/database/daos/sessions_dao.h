#pragma once

#include "core/database/tables/sessions_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Timed play sessions. At most one session per resource is "active": the engine's partial
// unique index enforces it, so two starts that race cannot both win; the loser's write fails
// with ConflictException "ACTIVE_SESSION_CONFLICT". Every other engine error passes unchanged.
class SessionsDao {
 public:
  explicit SessionsDao(AppDatabase& db);

  // Not deleted, start_time from `from` to `to` (both included, stored text compared), newest
  // start first.
  std::vector<SessionModel> getSessionsByDateRange(const DateTime& from, const DateTime& to);
  // Not deleted.
  std::optional<SessionModel> getSessionById(const QString& id);
  // Deleted rows too: what money was taken on a session stays true after it is removed.
  std::optional<SessionModel> getSessionByIdIncludingDeleted(const QString& id);
  int64_t insertSession(const SessionsCompanion& row);
  // Replace of a whole row.
  bool updateSession(const SessionsCompanion& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
