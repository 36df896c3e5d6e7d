#pragma once

#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The sessions' inserts and updates: session and resource rows, the reservation a session
// completes, the settlement row with its tender parts and snapshot note, and the customer a
// session names or completes. Worker only, inside the caller's transaction; engine errors pass up.
class SessionWriter {
 public:
  explicit SessionWriter(AppDatabase& db);

  void insertSession(const SessionsCompanion& row) const;
  // False when no row has the id.
  bool updateSession(const SessionModel& row) const;
  // Writes the status and its stamp alone: the resource's pricing, which a full write checks
  // again, stays as stored. No row changes for a deleted resource.
  void setResourceStatus(const QString& resourceId, const QString& status, const DateTime& now) const;
  // Marks a pending or confirmed reservation completed; false when no such row changed.
  [[nodiscard]] bool completeReservation(const QString& reservationId, const DateTime& now) const;
  // The customer found by phone keeps its stored name; a new one is written under `id`.
  [[nodiscard]] CustomerModel upsertSessionCustomer(const QString& id, const QString& name,
                                                    const std::optional<QString>& phone) const;
  void writeSettlement(const TransactionRow& row, const std::vector<TenderPart>& tenderParts) const;
  void setSettlementNotes(const QString& settlementId, const QString& notes) const;
  void recordCompletedSession(const QString& customerId, int64_t spent, int64_t playSeconds, const DateTime& at) const;

 private:
  AppDatabase& db_;
  TransactionRowsWriter rows_;
};

}  // namespace orvanta
