#pragma once

#include "core/database/tables/transactions_table.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Reads and writes of `transactions`, the money journal. Runs on the database worker inside the
// caller's transaction; reads leave soft-deleted rows out unless they say otherwise. Constraint
// violations and engine errors pass up unchanged.
class TransactionsDao {
 public:
  static constexpr const char* kIdempotencyKeyVoided = "IDEMPOTENCY_KEY_VOIDED";

  explicit TransactionsDao(AppDatabase& db);

  // The "session_charge" rows of a session, newest first.
  [[nodiscard]] std::vector<TransactionModel> getSessionChargesBySessionId(const QString& sessionId) const;
  [[nodiscard]] std::optional<TransactionModel> getTransactionById(const QString& id) const;
  // The row a repeated command wrote under `key`, or none. The key is unique over every row, so a
  // voided (soft-deleted) row still holds it: finding one throws ConflictException
  // "IDEMPOTENCY_KEY_VOIDED" rather than let the command write again into the unique index.
  [[nodiscard]] std::optional<TransactionModel> getTransactionByIdempotencyKey(const QString& key) const;
  // Rows created from `start` to `end`, both included, compared as instants; newest first.
  [[nodiscard]] std::vector<TransactionModel> getTransactionsByDateRange(const DateTime& start,
                                                                         const DateTime& end) const;
  // The new row's row id.
  int64_t insertTransaction(const TransactionsCompanion& row) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
