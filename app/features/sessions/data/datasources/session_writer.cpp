/*
 * Passes a session's writes on to the DAOs and the transaction rows writer, and runs three narrow
 * UPDATE statements of its own where only a few columns may change.
 */
#include "features/sessions/data/datasources/session_writer.h"

#include "core/database/app_database.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/daos/sessions_dao.h"

namespace orvanta {

SessionWriter::SessionWriter(AppDatabase& db) : db_(db), rows_(db) {}

void SessionWriter::insertSession(const SessionsCompanion& row) const { db_.sessionsDao().insertSession(row); }

bool SessionWriter::updateSession(const SessionModel& row) const { return db_.sessionsDao().updateSession(row.toCompanion()); }

void SessionWriter::setResourceStatus(const QString& resourceId, const QString& status, const DateTime& now) const {
  db_.execute("UPDATE resources SET status = ?, updated_at = ? WHERE id = ? AND is_deleted = 0", {status, now, resourceId});
}

// The status test sits in the UPDATE itself, so a reservation already completed or in another
// state is left alone and a repeated call returns false.
bool SessionWriter::completeReservation(const QString& reservationId, const DateTime& now) const {
  db_.execute(
      "UPDATE reservations SET status = 'completed', updated_at = ?, synced_at = NULL "
      "WHERE id = ? AND status IN ('pending', 'confirmed')",
      {now, reservationId});
  // changes() reports on the latest statement, so no other write may run between the UPDATE and
  // this line.
  return db_.changes() == 1;
}

CustomerModel SessionWriter::upsertSessionCustomer(const QString& id, const QString& name,
                                                   const std::optional<QString>& phone) const {
  return db_.customersDao().upsertSessionCustomer(id, name, phone);
}

void SessionWriter::writeSettlement(const TransactionRow& row, const std::vector<TenderPart>& tenderParts) const {
  rows_.writeTransaction(row, tenderParts);
}

// Sets the notes alone and leaves updated_at as it was; an unknown id simply matches no row.
void SessionWriter::setSettlementNotes(const QString& settlementId, const QString& notes) const {
  db_.execute("UPDATE transactions SET notes = ? WHERE id = ?", {notes, settlementId});
}

void SessionWriter::recordCompletedSession(const QString& customerId, int64_t spent, int64_t playSeconds,
                                           const DateTime& at) const {
  db_.customersDao().recordCompletedSession(customerId, spent, playSeconds, at);
}

}  // namespace orvanta
