/*
 * Inserts journal rows and reads them by id, session, time range or idempotency key. A command
 * that may be repeated looks its key up first and inserts only when none is found. The other reads
 * treat a deleted row as absent, but the key lookup reports it as a conflict.
 */
#include "core/database/daos/transactions_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/error/exceptions.h"

namespace orvanta {

TransactionsDao& AppDatabase::transactionsDao() { return dao<TransactionsDao>(); }

TransactionsDao::TransactionsDao(AppDatabase& db) : db_(db) {}

std::vector<TransactionModel> TransactionsDao::getSessionChargesBySessionId(const QString& sessionId) const {
  return db_.transactions().list(
      "WHERE session_id = ? AND type = 'session_charge' AND is_deleted = 0 ORDER BY " + newestFirst("created_at"),
      {sessionId});
}

std::optional<TransactionModel> TransactionsDao::getTransactionById(const QString& id) const {
  return db_.transactions().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

std::optional<TransactionModel> TransactionsDao::getTransactionByIdempotencyKey(const QString& key) const {
  // No is_deleted condition here: with one, a voided row would look like a free key and the insert
  // would then hit the unique index.
  std::optional<TransactionModel> row = db_.transactions().lookup("WHERE idempotency_key = ?", {key});
  if (row && row->isDeleted) {
    throw ConflictException(QStringLiteral("هذه العملية سُجّلت من قبل ثم أُلغيت، ولا يمكن تكرارها بالطلب نفسه. "
                                           "ابدأ عملية جديدة"),
                            QString::fromLatin1(kIdempotencyKeyVoided));
  }
  return row;
}

std::vector<TransactionModel> TransactionsDao::getTransactionsByDateRange(const DateTime& start,
                                                                          const DateTime& end) const {
  const SqlCondition window = instantBetween("created_at", start, end);
  // The condition and its arguments come as a pair; the text around them adds no placeholder, so
  // window.args fits as it stands.
  return db_.transactions().list("WHERE is_deleted = 0 AND " + window.sql + " ORDER BY " + newestFirst("created_at"),
                                 window.args);
}

int64_t TransactionsDao::insertTransaction(const TransactionsCompanion& row) const {
  return db_.transactions().insert(row).value_or(0);
}

}  // namespace orvanta
