/*
 * Reads sessions by time or id and writes them whole. The database itself enforces one active
 * session per resource; both writes go through one wrapper that turns a breach of that rule into a
 * ConflictException, so callers need not know engine errors.
 */
#include "core/database/daos/sessions_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/error/exceptions.h"

namespace orvanta {

SessionsDao& AppDatabase::sessionsDao() { return dao<SessionsDao>(); }

namespace {

// The extended code alone does not tell which constraint failed, so the message must also name the
// index or its column.
bool isOneActiveSessionViolation(const SqliteException& e) {
  const std::string& message = e.engineMessage();
  return e.extendedCode() == 2067 && (message.find("idx_sessions_one_active") != std::string::npos ||
                                      message.find("sessions.resource_id") != std::string::npos);
}

template <class Write>
auto translatingActiveConflict(Write&& write) {
  try {
    return write();
  } catch (const SqliteException& e) {
    if (isOneActiveSessionViolation(e)) {
      throw ConflictException(QStringLiteral("An active session already exists for this resource"),
                              QStringLiteral("ACTIVE_SESSION_CONFLICT"));
    }
    // Other engine errors pass on unchanged, with their original type.
    throw;
  }
}

}  // namespace

SessionsDao::SessionsDao(AppDatabase& db) : db_(db) {}

std::vector<SessionModel> SessionsDao::getSessionsByDateRange(const DateTime& from, const DateTime& to) {
  const SqlCondition window = instantBetween("start_time", from, to);
  return db_.sessions().list("WHERE is_deleted = 0 AND " + window.sql + " ORDER BY " + newestFirst("start_time"),
                             window.args);
}

std::optional<SessionModel> SessionsDao::getSessionById(const QString& id) {
  return db_.sessions().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

// Finds a session even after its deletion, where getSessionById answers none.
std::optional<SessionModel> SessionsDao::getSessionByIdIncludingDeleted(const QString& id) {
  return db_.sessions().lookup("WHERE id = ?", {id});
}

int64_t SessionsDao::insertSession(const SessionsCompanion& row) {
  return translatingActiveConflict([&] { return db_.sessions().insert(row).value_or(0); });
}

// A replace can break the one-active rule just as an insert can, so it needs the same translation.
bool SessionsDao::updateSession(const SessionsCompanion& row) {
  return translatingActiveConflict([&] { return db_.sessions().replace(row); });
}

}  // namespace orvanta
