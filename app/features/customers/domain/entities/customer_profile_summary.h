#pragma once

#include "features/customers/domain/entities/customer.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

struct CustomerProfileFacts;

struct CustomerPackageSnapshot {
  QString packageId;
  QString nameSnapshot;
  int64_t remainingMinutes = 0;
  QString status;
  std::optional<DateTime> expiresAt;

  friend bool operator==(const CustomerPackageSnapshot&, const CustomerPackageSnapshot&) = default;
};

struct CustomerSessionActivity {
  QString sessionId;
  QString resourceId;
  QString customerName;
  DateTime startTime;
  std::optional<DateTime> endTime;
  QString status;
  std::optional<int64_t> totalCost;  // none once money figures are removed

  friend bool operator==(const CustomerSessionActivity&, const CustomerSessionActivity&) = default;
};

struct CustomerPurchase {
  QString transactionId;
  DateTime createdAt;
  QString paymentMethod;
  std::optional<int64_t> amount;  // none once money figures are removed

  friend bool operator==(const CustomerPurchase&, const CustomerPurchase&) = default;
};

struct CustomerFinancialActivity {
  QString transactionId;
  QString type;
  int64_t amount = 0;
  QString paymentMethod;
  DateTime createdAt;
  std::optional<QString> originalSaleId;

  friend bool operator==(const CustomerFinancialActivity&, const CustomerFinancialActivity&) = default;
};

struct CustomerFinancials {
  int64_t serviceValue = 0;
  int64_t moneyPaid = 0;
  int64_t currentDebt = 0;
  bool creditEnabled = false;
  int64_t creditLimit = 0;
  int64_t availableCredit = 0;  // limit less debt, never below 0; 0 with credit off
  std::vector<CustomerFinancialActivity> activity;

  friend bool operator==(const CustomerFinancials&, const CustomerFinancials&) = default;
};

// What a customer's profile shows, over the whole merge family; `customer` is the survivor.
struct CustomerProfileSummary {
  Customer customer;
  int64_t completedVisits = 0;
  std::optional<DateTime> lastVisitAt;
  // The visits as a shop counts them: purchases and debt payments.
  int64_t shopVisits = 0;
  std::optional<DateTime> lastShopVisitAt;
  int64_t loyaltyBalance = 0;
  std::vector<CustomerPackageSnapshot> activePackages;
  std::vector<CustomerSessionActivity> recentSessions;
  std::vector<CustomerPurchase> recentPurchases;
  std::optional<CustomerFinancials> financials;  // none without the right to see money

  // The same summary with every amount removed: no financials, no session costs, no purchase
  // amounts. Idempotent.
  [[nodiscard]] CustomerProfileSummary withoutMoneyFigures() const;

  friend bool operator==(const CustomerProfileSummary&, const CustomerProfileSummary&) = default;
};

[[nodiscard]] CustomerProfileSummary profileSummaryFromFacts(const CustomerProfileFacts& facts);

struct GetCustomerProfileParams {
  QString actorId;
  QString customerId;

  friend bool operator==(const GetCustomerProfileParams&, const GetCustomerProfileParams&) = default;
};

}  // namespace orvanta
