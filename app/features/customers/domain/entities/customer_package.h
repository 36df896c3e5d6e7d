#pragma once

#include "core/database/ledgers/package_ledger.h"
#include "core/database/payment_method.h"
#include "core/security/approval_grants.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// A prepaid minute package on offer; archived (isActive false) ones are no longer sold. Piastres.
struct PackageDefinition {
  QString id;
  QString name;
  QString pricingPlanId;
  int64_t minutes = 0;
  int64_t price = 0;
  std::optional<int64_t> validityDays;  // none: no expiry
  bool isActive = true;

  friend bool operator==(const PackageDefinition&, const PackageDefinition&) = default;
};

// What the definition dialog submits.
struct PackageDefinitionInput {
  QString name;
  QString pricingPlanId;
  int64_t minutes = 0;
  int64_t price = 0;
  std::optional<int64_t> validityDays;

  friend bool operator==(const PackageDefinitionInput&, const PackageDefinitionInput&) = default;
};

// One sold package with its balance recomputed from the ledger.
struct CustomerPackage {
  QString id;
  QString customerId;
  QString nameSnapshot;
  QString pricingPlanId;
  QString pricingOptionNameSnapshot;
  int64_t totalMinutes = 0;
  int64_t pricePaid = 0;
  CustomerPackageStatus status = CustomerPackageStatus::active;
  int64_t usedMinutes = 0;
  int64_t remainingMinutes = 0;
  int64_t remainingValue = 0;
  QString saleTransactionId;
  DateTime createdAt;
  std::optional<DateTime> expiresAt;
  std::optional<PaymentMethodKind> paymentMethod;  // of the sale; none when its row is gone

  friend bool operator==(const CustomerPackage&, const CustomerPackage&) = default;
};

// One ledger entry of a package as its history shows it.
struct PackageHistoryEntry {
  QString id;
  QString kind;
  int64_t minutes = 0;
  int64_t value = 0;
  DateTime createdAt;
  std::optional<QString> sessionId;
  std::optional<QString> sourceEntryId;
  std::optional<QString> employeeId;

  friend bool operator==(const PackageHistoryEntry&, const PackageHistoryEntry&) = default;
};

struct PackageRefund {
  QString customerPackageId;
  QString transactionId;
  int64_t amount = 0;  // positive piastres paid back
  QString paymentMethod;

  friend bool operator==(const PackageRefund&, const PackageRefund&) = default;
};

// What a settlement reversal did to one package.
struct PackageReversalNotice {
  QString customerPackageId;
  QString packageName;
  int64_t minutes = 0;
  int64_t value = 0;
  CustomerPackageStatus status = CustomerPackageStatus::active;
  bool minutesReturned = false;
  QString message;

  friend bool operator==(const PackageReversalNotice&, const PackageReversalNotice&) = default;
};

struct PackageSaleRequest {
  QString customerId;
  QString definitionId;
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  QString requestId;

  friend bool operator==(const PackageSaleRequest&, const PackageSaleRequest&) = default;
};

// A manager's approval of a refund by another method than the sale's, with the grant the approver
// check issued for this package's refund.
struct PackageRefundApproval {
  QString approverId;
  QString reason;
  ApprovalGrant grant{};

  friend bool operator==(const PackageRefundApproval&, const PackageRefundApproval&) = default;
};

struct PackageRefundRequest {
  std::optional<PaymentMethodKind> paymentMethod;  // none: the sale's own method
  std::optional<PackageRefundApproval> approval;

  friend bool operator==(const PackageRefundRequest&, const PackageRefundRequest&) = default;
};

// A pricing plan the definition dialog offers: activity and plan names joined by " · ".
struct PackageOptionChoice {
  QString id;
  QString label;

  friend bool operator==(const PackageOptionChoice&, const PackageOptionChoice&) = default;
};

void PrintTo(const CustomerPackage& package, std::ostream* os);
void PrintTo(const PackageDefinition& definition, std::ostream* os);

}  // namespace orvanta
