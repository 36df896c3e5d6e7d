/*
 * Works out what one stored row adds to or takes from each book, from the values passed in and
 * nothing else, so no call depends on an earlier one. The helpers at the top take magnitudes
 * through checked arithmetic. tenderEffect settles the sign of received money, tenderShares
 * spreads it over the parts, and drawerEffect keeps the cash shares. Revenue goes through
 * netMagnitude, and the key decides whether a return counts against counter sales or sessions.
 */
#include "core/database/money_semantics.h"

#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"

namespace orvanta {
namespace {

int64_t magnitude(int64_t amount) { return checkedAbsSignedInt64(amount, QStringLiteral("|stored amount|")); }

// Both signs are dropped before subtracting: −1140 with tax 140 gives 1000. A tax larger than the
// amount makes the result negative.
int64_t netMagnitude(int64_t amount, int64_t tax) {
  return checkedSubtractSignedInt64(magnitude(amount), checkedAbsSignedInt64(tax, QStringLiteral("|stored tax|")),
                                    QStringLiteral("|stored amount| - |tax|"));
}

bool notesBeginWith(const std::optional<QString>& notes, QLatin1String tag) { return notes && notes->startsWith(tag); }

}  // namespace

int64_t MoneySemantics::netOfTax(int64_t amount, int64_t tax) {
  const int64_t net = netMagnitude(amount, tax);
  return amount < 0 ? -net : net;
}

int64_t MoneySemantics::tenderEffect(const QString& type, int64_t amount, const QString& method) {
  // Comes before the type checks, so even a debt collection under this method counts as no money
  // received.
  if (method == PaymentMethod::onAccount) return 0;
  if (type == TransactionType::sale || type == TransactionType::sessionSettlement ||
      type == TransactionType::debtCollection || type == TransactionType::packageSale) {
    // These types keep their stored sign, unlike the returns below, so a sale stored as −500
    // counts as 500 paid out.
    return amount;
  }
  if (type == TransactionType::returnType || type == TransactionType::packageRefund) return -magnitude(amount);
  return 0;
}

std::vector<TenderShare> MoneySemantics::tenderShares(const QString& type, int64_t amount,
                                                      const std::vector<TenderShare>& parts, const QString& method) {
  const int64_t effect = tenderEffect(type, amount, method);
  if (effect == 0) return {};
  // A mixed row without parts falls through to one share under the mixed method itself, which
  // drawerEffect does not count as cash.
  if (method == PaymentMethod::mixed && !parts.empty()) {
    std::vector<TenderShare> shares;
    shares.reserve(parts.size());
    for (const TenderShare& part : parts) {
      const int64_t m = magnitude(part.amount);
      // The sign comes from the row: a return of 500 with parts 300 cash and 200 card gives −300
      // and −200, whatever signs the parts have.
      shares.push_back({part.method, effect < 0 ? -m : m});
    }
    return shares;
  }
  return {{method, effect}};
}

int64_t MoneySemantics::drawerEffect(int64_t amount, const std::optional<QString>& notes,
                                     const std::vector<TenderShare>& parts, const QString& method,
                                     const QString& type) {
  if (method == PaymentMethod::mixed) {
    int64_t cash = 0;
    for (const TenderShare& share : tenderShares(type, amount, parts, method)) {
      if (share.method == PaymentMethod::cash) {
        cash = checkedAddSignedInt64(cash, share.amount, QStringLiteral("cash tender parts"));
      }
    }
    return cash;
  }
  if (method != PaymentMethod::cash) return 0;
  // tenderEffect gives 0 for an expense, so cash spending has to be handled before the call below.
  if (type == TransactionType::expense) return isInventoryPurchase(type, notes) ? 0 : -magnitude(amount);
  return tenderEffect(type, amount, method);
}

int64_t MoneySemantics::receivableEffect(const QString& type, int64_t amount, const QString& method) {
  // Comes before the method check because a collection lowers the debt however it is paid: 300
  // collected in cash is −300 here and +300 in tenderEffect.
  if (type == TransactionType::debtCollection) return -magnitude(amount);
  if (method != PaymentMethod::onAccount) return 0;
  if (type == TransactionType::sale || type == TransactionType::sessionSettlement) return amount;
  if (type == TransactionType::returnType) return -magnitude(amount);
  return 0;
}

int64_t MoneySemantics::counterRevenueEffect(const QString& type, int64_t amount, const std::optional<QString>& key,
                                             int64_t tax) {
  // A correction is also a return, so without this exit datedRevenueEffect would take its net off
  // twice.
  if (isSettlementCorrection(type, key)) return 0;
  if (type == TransactionType::sale) return netOfTax(amount, tax);
  if (type == TransactionType::returnType) return -netMagnitude(amount, tax);
  return 0;
}

int64_t MoneySemantics::sessionCorrectionEffect(const QString& type, int64_t amount, const std::optional<QString>& key,
                                                int64_t tax) {
  return isSettlementCorrection(type, key) ? -netMagnitude(amount, tax) : 0;
}

int64_t MoneySemantics::datedRevenueEffect(const QString& type, int64_t amount, const std::optional<QString>& key,
                                           int64_t tax) {
  // At most one of the two is not 0.
  return counterRevenueEffect(type, amount, key, tax) + sessionCorrectionEffect(type, amount, key, tax);
}

int64_t MoneySemantics::customerServiceValueEffect(const QString& type, int64_t amount) {
  if (type == TransactionType::sale || type == TransactionType::sessionSettlement) return amount;
  if (type == TransactionType::returnType) return -magnitude(amount);
  return 0;
}

bool MoneySemantics::carriesProductCost(const QString& type) {
  return type == TransactionType::sale || type == TransactionType::returnType;
}

bool MoneySemantics::isSettlementCorrection(const QString& type, const std::optional<QString>& key) {
  return type == TransactionType::returnType && isSettlementCorrectionKey(key);
}

bool MoneySemantics::isSupplierPayment(const QString& type, const std::optional<QString>& notes) {
  return type == TransactionType::expense && notesBeginWith(notes, NoteTag::supplierPayment);
}

bool MoneySemantics::isInventoryPurchase(const QString& type, const std::optional<QString>& notes) {
  return type == TransactionType::expense && notesBeginWith(notes, NoteTag::inventoryPurchase);
}

bool MoneySemantics::isOperatingExpense(const QString& type, const std::optional<QString>& notes) {
  // An expense without notes matches neither tag and so counts as operating.
  return type == TransactionType::expense && !isSupplierPayment(type, notes) && !isInventoryPurchase(type, notes);
}

}  // namespace orvanta
