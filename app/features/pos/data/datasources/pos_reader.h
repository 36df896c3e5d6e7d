#pragma once

#include "core/database/tables/shifts_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/tender_split.h"
#include "features/pos/data/datasources/pos_planner.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The point of sale's queries. Worker only, inside the caller's transaction when one is open;
// engine errors pass up.
class PosReader {
 public:
  explicit PosReader(AppDatabase& db);

  [[nodiscard]] std::optional<TransactionModel> transaction(const QString& id) const;
  [[nodiscard]] std::optional<TransactionModel> transactionByIdempotencyKey(const QString& key) const;
  // A row's lines in the order they were written.
  [[nodiscard]] std::vector<TransactionItemModel> linesOf(const QString& transactionId) const;
  // A sale's lines sorted by id, the order its returns are allotted in.
  [[nodiscard]] std::vector<TransactionItemModel> saleLinesById(const QString& saleId) const;
  // What the earlier returns of the sale took back, read in one statement.
  [[nodiscard]] std::vector<PosPlanner::ReturnedUnits> earlierReturns(const QString& saleId) const;
  // The piastres earlier returns refunded on the sale (positive).
  [[nodiscard]] int64_t refundedBefore(const QString& saleId) const;
  // Units returned so far per sold line among `soldLineIds`.
  [[nodiscard]] std::map<QString, int64_t> returnedBefore(const std::vector<QString>& soldLineIds) const;
  // The rows a return under `key` wrote: for a mixed sale its part rows by ordinal, otherwise the
  // keyed row with its cash companion when there is one. Empty when none was written.
  [[nodiscard]] std::vector<TransactionModel> returnRowsByKey(const TransactionModel& sale, const QString& key) const;
  // An active or paused session that is not deleted.
  [[nodiscard]] bool sessionIsOpen(const QString& sessionId) const;
  [[nodiscard]] std::optional<ShiftModel> currentOpenShift() const;
  [[nodiscard]] bool productExists(const QString& productId) const;
  [[nodiscard]] bool loyaltyEntryExists(const QString& idempotencyKey) const;
  [[nodiscard]] std::vector<TransactionTenderModel> tenderParts(const QString& transactionId) const;
  [[nodiscard]] RefundedPerPart refundedPerPart(const QString& saleId) const;
  // The sales created from `start` to `end`, both included, newest first.
  [[nodiscard]] std::vector<TransactionModel> salesBetween(const DateTime& start, const DateTime& end) const;
  // The lines of `saleIds` by sale, in the order they were written, read in slices.
  [[nodiscard]] QHash<QString, std::vector<TransactionItemModel>> linesOfSales(const std::vector<QString>& saleIds) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
