/*
 * Fetches the stored rows that selling and returning goods are checked against, and hands them
 * back as plain values for calculations done elsewhere. Lookups go either through a DAO, where a
 * ready query exists, or through SQL written here. A return is a transaction of type 'return' that
 * points at its sale through original_sale_id, while its lines may point at the sold line through
 * original_item_id. Returned quantities and amounts are read through ABS, so callers work with
 * positive numbers. No state is kept between calls, so a result is only as current as the moment
 * it was read.
 */
#include "features/pos/data/datasources/pos_reader.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/transaction_kinds.h"

#include <algorithm>

namespace orvanta {

PosReader::PosReader(AppDatabase& db) : db_(db) {}

std::optional<TransactionModel> PosReader::transaction(const QString& id) const {
  return db_.transactionsDao().getTransactionById(id);
}

std::optional<TransactionModel> PosReader::transactionByIdempotencyKey(const QString& key) const {
  return db_.transactionsDao().getTransactionByIdempotencyKey(key);
}

std::vector<TransactionItemModel> PosReader::linesOf(const QString& transactionId) const {
  return db_.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {transactionId});
}

// Sorted in memory by QString comparison, because PosPlanner::requestedUnits expects its lines
// ordered by id. Use linesOf when rowid order is wanted instead.
std::vector<TransactionItemModel> PosReader::saleLinesById(const QString& saleId) const {
  std::vector<TransactionItemModel> lines = db_.transactionItems().list("WHERE transaction_id = ?", {saleId});
  std::sort(lines.begin(), lines.end(),
            [](const TransactionItemModel& a, const TransactionItemModel& b) { return a.id < b.id; });
  return lines;
}

// Gives one entry per return line without summing, so two returns of the same line yield two
// entries.
std::vector<PosPlanner::ReturnedUnits> PosReader::earlierReturns(const QString& saleId) const {
  std::vector<PosPlanner::ReturnedUnits> out;
  for (const SqlRow& r : db_.select("SELECT ti.original_item_id, ti.product_id, ABS(ti.quantity) FROM transaction_items ti "
                                    "JOIN transactions t ON t.id = ti.transaction_id "
                                    "WHERE t.original_sale_id = ? AND t.type = 'return' AND t.is_deleted = 0",
                                    {saleId})) {
    // A null original_item_id stays nullopt rather than becoming an empty id, since the planner
    // spreads such units over the product's lines.
    out.push_back({r.at(0).isNull() ? std::nullopt : std::optional<QString>(r.at(0).toText()), r.at(1).toText(),
                   r.at(2).toInt()});
  }
  return out;
}

// An aggregate without GROUP BY yields one row even when nothing matches, so the result can be
// dereferenced directly, and COALESCE turns the missing sum into 0. Return rows of -300 and -200
// give 500.
int64_t PosReader::refundedBefore(const QString& saleId) const {
  return db_.selectOne("SELECT COALESCE(SUM(ABS(amount)), 0) FROM transactions "
                       "WHERE original_sale_id = ? AND type = 'return' AND is_deleted = 0",
                       {saleId})
      ->at(0)
      .toInt();
}

// Sums per sold line: return lines of -2 and -1 against the same id give 3. A line with no returns
// has no entry in the map, so a missing key means zero.
std::map<QString, int64_t> PosReader::returnedBefore(const std::vector<QString>& soldLineIds) const {
  std::map<QString, int64_t> returned;
  SqlArgs args;
  dao::appendArgs(args, soldLineIds);
  for (const SqlRow& r : db_.select("SELECT original_item_id, SUM(ABS(quantity)) FROM transaction_items WHERE original_item_id IN (" +
                                        dao::placeholders(soldLineIds.size()) + ") GROUP BY original_item_id",
                                    args)) {
    returned[r.at(0).toText()] = r.at(1).toInt();
  }
  return returned;
}

std::vector<TransactionModel> PosReader::returnRowsByKey(const TransactionModel& sale, const QString& key) const {
  std::vector<TransactionModel> rows;
  if (sale.paymentMethod == PaymentMethod::mixed) {
    const QString prefix = key + QStringLiteral(":t");
    // Comparing a substr takes the key literally, whereas LIKE would treat % or _ in it as
    // wildcards. For key "r1" the prefix is "r1:t", 4 characters long.
    for (TransactionModel& row : db_.transactions().list("WHERE is_deleted = 0 AND substr(idempotency_key, 1, ?) = ?",
                                                         {static_cast<int64_t>(prefix.size()), prefix})) {
      // The prefix alone could also match a longer key, so the parsed base must equal the key.
      // Requiring an ordinal here also makes the dereferences in the sort below valid.
      if (tenderPartBaseKey(row.idempotencyKey) == key && tenderPartOrdinal(row.idempotencyKey)) rows.push_back(std::move(row));
    }
    // Compares ordinals as numbers, so part 2 comes before part 10, which text order would
    // reverse.
    std::sort(rows.begin(), rows.end(), [](const TransactionModel& a, const TransactionModel& b) {
      return *tenderPartOrdinal(a.idempotencyKey) < *tenderPartOrdinal(b.idempotencyKey);
    });
  } else if (auto first = db_.transactions().lookup("WHERE idempotency_key = ? AND is_deleted = 0 AND type = 'return'", {key})) {
    // The row found by key goes first, because storedReturn takes the first row as the one holding
    // the lines.
    rows.push_back(*first);
    // The companion is found by an id derived from the first row's, and it must also name the same
    // original sale.
    if (auto companion = db_.transactions().lookup(
            "WHERE id = ? AND is_deleted = 0 AND type = 'return' AND COALESCE(original_sale_id, '') = ?",
            {returnCompanionId(first->id), first->originalSaleId.value_or(QString())})) {
      rows.push_back(*companion);
    }
  }
  return rows;
}

// A paused session still counts as open; a missing or deleted one does not.
bool PosReader::sessionIsOpen(const QString& sessionId) const {
  const std::optional<SessionModel> session = db_.sessionsDao().getSessionById(sessionId);
  return session && !session->isDeleted &&
         (session->status == QLatin1String("active") || session->status == QLatin1String("paused"));
}

std::optional<ShiftModel> PosReader::currentOpenShift() const { return db_.shiftsDao().getCurrentOpenShift(); }

bool PosReader::productExists(const QString& productId) const {
  return db_.productsDao().getProductById(productId).has_value();
}

bool PosReader::loyaltyEntryExists(const QString& idempotencyKey) const {
  return db_.loyaltyEntriesDao().getByIdempotencyKey(idempotencyKey).has_value();
}

std::vector<TransactionTenderModel> PosReader::tenderParts(const QString& transactionId) const {
  return db_.transactionTendersDao().forTransaction(transactionId);
}

RefundedPerPart PosReader::refundedPerPart(const QString& saleId) const {
  return db_.transactionTendersDao().refundedPerPart(saleId);
}

std::vector<TransactionModel> PosReader::salesBetween(const DateTime& start, const DateTime& end) const {
  std::vector<TransactionModel> sales;
  for (TransactionModel& row : db_.transactionsDao().getTransactionsByDateRange(start, end)) {
    if (row.type == TransactionType::sale) sales.push_back(std::move(row));
  }
  return sales;
}

// Queries slice by slice to bound the number of arguments in one statement. A sale without lines
// gets no entry.
QHash<QString, std::vector<TransactionItemModel>> PosReader::linesOfSales(const std::vector<QString>& saleIds) const {
  QHash<QString, std::vector<TransactionItemModel>> linesBySale;
  dao::forEachIdSlice(saleIds, dao::kIdsPerSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    dao::appendArgs(args, slice);
    for (TransactionItemModel& line :
         db_.transactionItems().list("WHERE transaction_id IN (" + dao::placeholders(slice.size()) + ") ORDER BY rowid", args)) {
      linesBySale[line.transactionId].push_back(std::move(line));
    }
  });
  return linesBySale;
}

}  // namespace orvanta
