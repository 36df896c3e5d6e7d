#pragma once

#include "core/database/ledgers/managerial_accounting_report.h"

namespace orvanta {

// Everything the report is computed from.
struct AccountingReportInputs {
  DateTime start;         // inclusive
  DateTime exclusiveEnd;  // exclusive
  std::vector<AccountingTransaction> transactions;
  int64_t inventoryGains = 0;
  int64_t inventoryLosses = 0;
  int64_t inventoryGainLossIntegrityIssueCount = 0;
  int64_t unknownCostLineCount = 0;
  int64_t phaseACostLineCount = 0;
  int64_t verifiedCostLineCount = 0;
  int64_t estimatedCostLineCount = 0;
  InventoryValuationCoverage coverage;
  int64_t supplierPayables = 0;
};

// Folds a period's accounting transactions into the report. Pure; sums are checked, so an
// overflow is a ValidationException "MONEY_ARITHMETIC_OVERFLOW", never a wrapped figure.
//
// A "session" transaction carries in `tenderShares` the money its settlement rows actually
// took, each row by its own amount and tender parts, already signed; a session without a
// settlement row has none, so it adds revenue and tax but no cash.
class AccountingReportCalculator {
 public:
  [[nodiscard]] ManagerialAccountingReport calculate(const AccountingReportInputs& inputs) const;

  // The signed money by method that one accounting transaction moved.
  [[nodiscard]] static std::vector<TenderShare> tenderSharesOf(const AccountingTransaction& t);
};

// Accounting types beyond the stored transaction types.
namespace AccountingType {
inline constexpr QLatin1String tournamentFee{"tournament_fee"};
inline constexpr QLatin1String session{"session"};
inline constexpr QLatin1String sessionCorrection{"session_correction"};
inline constexpr QLatin1String supplierPayment{"supplier_payment"};
inline constexpr QLatin1String inventoryPurchase{"inventory_purchase"};
inline constexpr QLatin1String unrecordedMethod{"unrecorded"};
}  // namespace AccountingType

}  // namespace orvanta
