#pragma once

#include "core/database/tender_split.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// One row of the money journal (`transactions`) as a sale, a walk-in sale, a session settlement,
// a return or a settlement correction writes it. Amounts in piastres as stored: a return's are
// negated. Created and updated at `at`; not synced, not deleted.
struct TransactionRow {
  QString id;
  QString type;
  int64_t amount = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  QString paymentMethod;
  QString employeeId;
  DateTime at;
  std::optional<QString> idempotencyKey = std::nullopt;
  std::optional<QString> sessionId = std::nullopt;
  std::optional<QString> shiftId = std::nullopt;
  std::optional<QString> originalSaleId = std::nullopt;
  std::optional<QString> customerId = std::nullopt;
  std::optional<DateTime> dueAt = std::nullopt;
  std::optional<QString> notes = std::nullopt;

  friend bool operator==(const TransactionRow&, const TransactionRow&) = default;
};

// One item line of a journal row (`transaction_items`), amounts as stored (a return's negated).
// A line returned from an earlier one names it in originalItemId.
struct TransactionItemRow {
  QString id;
  QString transactionId;
  QString productId;
  QString productName;
  int64_t quantity = 0;
  int64_t unitPrice = 0;
  int64_t total = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  DateTime at;
  std::optional<QString> originalItemId = std::nullopt;
  std::optional<int64_t> totalCostSnapshot = std::nullopt;
  std::optional<QString> costBasis = std::nullopt;

  friend bool operator==(const TransactionItemRow&, const TransactionItemRow&) = default;
};

// The one writer of sale and return rows with their items and tender parts. Worker only, inside
// the caller's transaction; engine errors and refused rows pass up unchanged, so the caller's
// transaction rolls back as a whole. A mixed payment's parts are written with ordinals 0, 1, ...
// in list order right after their row.
class TransactionRowsWriter {
 public:
  explicit TransactionRowsWriter(AppDatabase& db);

  void writeTransaction(const TransactionRow& row, const std::vector<TenderPart>& tenderParts = {}) const;
  // In list order.
  void writeTransactions(const std::vector<TransactionRow>& rows) const;
  // In one batch, in list order.
  void writeItems(const std::vector<TransactionItemRow>& items) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
