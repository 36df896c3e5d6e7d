#pragma once

#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tender_split.h"

#include <QHash>
#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// The parts of "mixed" payments (`transaction_tenders`). Runs on the database worker inside the
// caller's transaction; soft-deleted parts are left out of every read.
class TransactionTendersDao {
 public:
  explicit TransactionTendersDao(AppDatabase& db);

  // One row per part, ordinals 0, 1, ... in list order, in one batch; call after the split was
  // validated. A cash part with `received` stores change = received − amount.
  void insertParts(const QString& transactionId, const std::vector<TenderPart>& parts, const DateTime& at) const;
  // Transaction id -> its parts in ordinal order, for the "mixed" rows among `rows`. Rows that are
  // not "mixed", or have no stored parts, have no entry. One query per 500 mixed rows.
  [[nodiscard]] QHash<QString, std::vector<TenderShare>> sharesFor(const std::vector<TransactionModel>& rows) const;
  // The same for ids already known to be "mixed" rows.
  [[nodiscard]] QHash<QString, std::vector<TenderShare>> sharesForIds(const std::vector<QString>& mixedIds) const;
  // The stored parts of one transaction, ordinal ascending.
  [[nodiscard]] std::vector<TransactionTenderModel> forTransaction(const QString& transactionId) const;
  // Tender ordinal -> amount already refunded on it, from the "return" rows of `originalId` that
  // were written per part (their key ends in ":t" and the ordinal).
  [[nodiscard]] RefundedPerPart refundedPerPart(const QString& originalId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
