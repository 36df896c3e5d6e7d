#pragma once

#include "core/database/tender_split.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The one table that turns a stored `transactions` row into its signed effects on each book:
// money received by method, drawer cash, customer debt, revenue and the value a customer bought.
// Every ledger, report and screen that sums money reads rows through it; no other code decides
// the sign or the book of a row.
//
// Arguments are the row's stored values: type and payment method (the texts of
// transaction_kinds.h), amount A and tax T in piastres as stored, key and notes (none = no tag),
// and for a "mixed" row its tender parts (empty = the parts are missing). "return" and
// "package_refund" amounts may be stored with either sign: every negative effect uses the
// magnitude, so the stored sign never changes an effect. Types and methods outside the
// vocabulary give 0. Nothing fails except a stored amount whose magnitude does not fit in 64
// bits (ValidationException "MONEY_ARITHMETIC_OVERFLOW").
class MoneySemantics {
 public:
  MoneySemantics() = delete;

  // The amount net of its tax: |amount| − |tax| with the amount's sign, so a row whose amount and
  // tax were stored with different signs nets the same as one stored with equal signs.
  [[nodiscard]] static int64_t netOfTax(int64_t amount, int64_t tax);
  // Signed money received: positive in, negative out, 0 for "on_account".
  [[nodiscard]] static int64_t tenderEffect(const QString& type, int64_t amount, const QString& method);
  // The received money by method: one share per tender part of a "mixed" row with parts (the
  // part's amount with the sign of the received effect), else one share under the row's method;
  // nothing when the received effect is 0.
  [[nodiscard]] static std::vector<TenderShare> tenderShares(const QString& type, int64_t amount,
                                                             const std::vector<TenderShare>& parts,
                                                             const QString& method);
  // Signed change of the cash in the drawer.
  [[nodiscard]] static int64_t drawerEffect(int64_t amount, const std::optional<QString>& notes,
                                            const std::vector<TenderShare>& parts, const QString& method,
                                            const QString& type);
  // Signed change of customer debt (positive: the customer owes more).
  [[nodiscard]] static int64_t receivableEffect(const QString& type, int64_t amount, const QString& method);
  // Net revenue of counter sales and returns, dated by the row; 0 for settlement corrections.
  [[nodiscard]] static int64_t counterRevenueEffect(const QString& type, int64_t amount,
                                                    const std::optional<QString>& key, int64_t tax);
  // Net revenue removed by a settlement correction, dated by the correction.
  [[nodiscard]] static int64_t sessionCorrectionEffect(const QString& type, int64_t amount,
                                                       const std::optional<QString>& key, int64_t tax);
  [[nodiscard]] static int64_t datedRevenueEffect(const QString& type, int64_t amount,
                                                  const std::optional<QString>& key, int64_t tax);
  // Value of goods and play time bought by the customer.
  [[nodiscard]] static int64_t customerServiceValueEffect(const QString& type, int64_t amount);

  [[nodiscard]] static bool carriesProductCost(const QString& type);
  [[nodiscard]] static bool isSettlementCorrection(const QString& type, const std::optional<QString>& key);
  [[nodiscard]] static bool isSupplierPayment(const QString& type, const std::optional<QString>& notes);
  [[nodiscard]] static bool isInventoryPurchase(const QString& type, const std::optional<QString>& notes);
  [[nodiscard]] static bool isOperatingExpense(const QString& type, const std::optional<QString>& notes);
};

}  // namespace orvanta
