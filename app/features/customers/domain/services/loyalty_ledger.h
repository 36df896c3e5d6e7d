#pragma once

#include "core/utils/invoice_calculator.h"
#include "features/customers/domain/entities/loyalty.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
struct LoyaltyEntryModel;
struct TransactionModel;

// The entries of the returned transaction that a correction reduces, when the caller knows them.
struct LoyaltyReturnCorrection {
  std::optional<QString> earnEntryId;
  std::optional<QString> redeemEntryId;
  LoyaltyCorrectionScope scope = LoyaltyCorrectionScope::moneyRefund;
};

// Turns money a customer pays into points, checks and records points spent against a bill, and
// takes its share back when money is refunded. Stateless: built per command over the database and
// called on the worker inside the caller's transaction, so a refusal (a thrown AppException with
// its LOYALTY_... or CUSTOMER_MERGED code) rolls the caller's whole command back.
//
// Entries are only appended, each under a unique idempotency key: a repeated call finds the entry
// written the first time and writes nothing. Offsets ("reverse", "restore") top their running
// total up to a cumulative target, so successive partial refunds add up to the whole entry and
// never beyond it. Amounts in piastres.
//
// A transaction the ledger must read and cannot find is the caller's fault: NotFoundException
// "LOYALTY_TRANSACTION_NOT_FOUND", and the command fails.
class LoyaltyLedger {
 public:
  explicit LoyaltyLedger(AppDatabase& db) : db_(db) {}

  // Read on the first call and kept: a ledger serves one command, inside which nothing else
  // writes the programme's settings.
  [[nodiscard]] LoyaltySettings settings() const;
  // The earn entry of one money row just written, or none when it earns nothing. A new entry
  // takes `entryId` when one is given (a caller that named it beforehand), else a new id.
  std::optional<QString> earn(const QString& transactionId, const std::optional<QString>& entryId = std::nullopt) const;
  // The points a row of `type`, `amount` and `method` for `customerId` would earn under the
  // current settings, without reading or writing the row: 0 when the programme is off or the row
  // earns nothing. Throws as earn does when the rates are invalid.
  [[nodiscard]] int64_t earnablePoints(const QString& type, int64_t amount, const QString& method,
                                       const std::optional<QString>& customerId) const;
  // The value of `points` spent on a bill of `billTotal`; writes nothing.
  [[nodiscard]] int64_t redemptionValue(int64_t billTotal, const std::optional<QString>& customerId,
                                        int64_t points) const;
  // The quote spread again over the lines after a loyalty discount taken out of net and tax in
  // proportion. Throws std::invalid_argument when the lines cannot carry it.
  [[nodiscard]] static InvoiceQuote discountedInvoice(const InvoiceQuote& quote, const std::vector<int64_t>& lineTotals,
                                                      int64_t loyaltyDiscount);
  // The redeem entry of points spent on a transaction just written; none for 0 points. Trusts an
  // earlier redemptionValue of the same points in the same transaction. A new entry takes
  // `entryId` when one is given.
  std::optional<QString> redeem(const QString& transactionId, int64_t points, int64_t value,
                                const std::optional<QString>& entryId = std::nullopt) const;
  // Takes back earned points and gives back spent points in proportion to one return row.
  void correctReturn(const QString& returnTransactionId, const LoyaltyReturnCorrection& correction = {}) const;
  // Takes back the points a package sale earned, in proportion to the money refunded for it.
  void reversePackageRefund(const QString& refundTransactionId) const;
  // The earn entry ids and points of a collection allocation text; empty for any other reason.
  [[nodiscard]] static std::map<QString, int64_t> collectionAllocations(const std::optional<QString>& reason);
  // The reason of a reverse entry that takes points back from debt collections: the allocations
  // in the order given, compact JSON.
  [[nodiscard]] static QString collectionAllocationText(const std::vector<std::pair<QString, int64_t>>& allocations);

 private:
  [[nodiscard]] TransactionModel requireTransaction(const QString& id) const;
  [[nodiscard]] int64_t refunded(const TransactionModel& sale, const QString& refundType, bool discountWhenFree) const;
  void offset(const LoyaltyEntryModel& source, const TransactionModel& refund, const QString& kind,
              int64_t target) const;
  void insertOffset(const LoyaltyEntryModel& source, const TransactionModel& refund, const QString& kind,
                    int64_t points, const QString& key, const std::optional<QString>& reason) const;
  void reverseCollections(const TransactionModel& returnRow) const;
  [[nodiscard]] std::optional<LoyaltyEntryModel> entryByIdOrKey(const std::optional<QString>& id,
                                                               const QString& key) const;

  AppDatabase& db_;
  mutable std::optional<LoyaltySettings> settings_;
};

}  // namespace orvanta
