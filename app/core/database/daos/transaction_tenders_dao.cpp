/*
 * Stores how a mixed payment was split and reads the split back, for one transaction or for many.
 * The part's place in the list becomes its ordinal, and that number ties the rest together: reads
 * sort by it, and refunds are summed under it. refundedPerPart reads the transactions table
 * instead, because a refund is a return row there and not a change to the tender row.
 */
#include "core/database/daos/transaction_tenders_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"

namespace orvanta {

TransactionTendersDao& AppDatabase::transactionTendersDao() { return dao<TransactionTendersDao>(); }

TransactionTendersDao::TransactionTendersDao(AppDatabase& db) : db_(db) {}

void TransactionTendersDao::insertParts(const QString& transactionId, const std::vector<TenderPart>& parts,
                                        const DateTime& at) const {
  std::vector<TransactionTendersCompanion> rows;
  rows.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const TenderPart& part = parts[i];
    // The same `at` fills both time columns, so all parts of one payment carry equal times.
    TransactionTendersCompanion row = TransactionTendersCompanion::insert(
        newUuidV4(), transactionId, static_cast<int64_t>(i), part.method,
        part.amount, at, at);
    row.received = part.received;
    // 500 received for a part of 320 stores change 180. A part without `received` stores null for
    // both, which keeps "no cash handed over" apart from a change of 0.
    row.change = part.received ? std::optional<int64_t>(checkedSubtractSignedInt64(
                                     *part.received, part.amount, QStringLiteral("cash received - tender part")))
                               : std::nullopt;
    rows.push_back(std::move(row));
  }
  db_.transactionTenders().batchInsert(rows);
}

QHash<QString, std::vector<TenderShare>> TransactionTendersDao::sharesFor(
    const std::vector<TransactionModel>& rows) const {
  std::vector<QString> mixedIds;
  for (const TransactionModel& row : rows) {
    // Other payment methods are dropped before the query, so they cost no placeholders.
    if (row.paymentMethod == PaymentMethod::mixed) mixedIds.push_back(row.id);
  }
  return sharesForIds(mixedIds);
}

QHash<QString, std::vector<TenderShare>> TransactionTendersDao::sharesForIds(
    const std::vector<QString>& mixedIds) const {
  QHash<QString, std::vector<TenderShare>> shares;
  // Slices keep the number of bound values per query bounded: 1200 ids take three queries of at
  // most 500.
  dao::forEachIdSlice(mixedIds, dao::kIdsPerSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    dao::appendArgs(args, slice);
    const std::vector<TransactionTenderModel> parts = db_.transactionTenders().list(
        "WHERE is_deleted = 0 AND transaction_id IN (" + dao::placeholders(slice.size()) + ") ORDER BY transaction_id, ordinal",
        args);
    // Rows arrive by ordinal within a transaction, so appending keeps that order. The entry is
    // created by its first part, hence no entry for an id without parts.
    for (const TransactionTenderModel& part : parts) shares[part.transactionId].push_back({part.method, part.amount});
  });
  return shares;
}

std::vector<TransactionTenderModel> TransactionTendersDao::forTransaction(const QString& transactionId) const {
  return db_.transactionTenders().list("WHERE transaction_id = ? AND is_deleted = 0 ORDER BY ordinal",
                                       {transactionId});
}

RefundedPerPart TransactionTendersDao::refundedPerPart(const QString& originalId) const {
  RefundedPerPart refunded;
  const auto rows = db_.select(
      "SELECT idempotency_key, amount FROM transactions WHERE original_sale_id = ? AND type = 'return' "
      "AND is_deleted = 0",
      {originalId});
  for (const SqlRow& row : rows) {
    const SqlValue& key = row.at(0);
    const std::optional<int64_t> ordinal =
        tenderPartOrdinal(key.isNull() ? std::nullopt : std::optional<QString>(key.toText()));
    // A return whose key names no part cannot be charged to one, so it is left out of the sums.
    if (!ordinal) continue;
    const QString what = QStringLiteral("refunded on tender part ") + QString::number(*ordinal);
    int64_t& sum = refunded[*ordinal];
    // Sums sizes, whatever the stored sign: returns of -300 and -200 on part 1 give 500. Both
    // steps are checked for overflow, and `what` names the part in the error.
    sum = checkedAddSignedInt64(sum, checkedAbsSignedInt64(row.at(1).toInt(), what), what);
  }
  return refunded;
}

}  // namespace orvanta
