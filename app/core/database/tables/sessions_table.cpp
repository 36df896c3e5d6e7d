/*
 * Defines the sessions table, gives AppDatabase a typed handle to it and builds the companion for
 * a new session.
 */
#include "core/database/tables/sessions_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Sessions, "sessions", ORVANTA_SESSIONS_COLUMNS, )

TableHandle<Sessions> AppDatabase::sessions() { return table<Sessions>(); }

// Carries no pricing: unless the caller sets the locked fields on the result, rate and minimum
// charge stay 0.
SessionsCompanion SessionsCompanion::insert(QString id, QString resourceId, QString customerName,
                                            DateTime startTime, QString status, DateTime createdAt,
                                            DateTime updatedAt) {
  SessionsCompanion c;
  c.id = std::move(id);
  c.resourceId = std::move(resourceId);
  c.customerName = std::move(customerName);
  c.startTime = startTime;
  c.status = std::move(status);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
