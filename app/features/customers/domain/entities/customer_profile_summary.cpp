/*
 * Turns the facts gathered for a customer into the summary a profile shows, and can strip the
 * money from such a summary. The building step copies the facts, derives the available credit and
 * fills in every amount. Hiding amounts is a separate later step that works on a copy, so the full
 * summary stays intact.
 */
#include "features/customers/domain/entities/customer_profile_summary.h"

#include "core/database/daos/customers_dao.h"

#include <algorithm>

namespace orvanta {

CustomerProfileSummary CustomerProfileSummary::withoutMoneyFigures() const {
  CustomerProfileSummary copy = *this;
  for (auto& session : copy.recentSessions) session.totalCost.reset();
  for (auto& purchase : copy.recentPurchases) purchase.amount.reset();
  // Dropping the whole block also removes the debt, the credit terms and the activity list, not
  // just single amounts.
  copy.financials.reset();
  return copy;
}

CustomerProfileSummary profileSummaryFromFacts(const CustomerProfileFacts& facts) {
  CustomerProfileSummary summary;
  summary.customer = customerFromRow(facts.customer);
  summary.completedVisits = facts.completedVisits;
  summary.lastVisitAt = facts.lastCompletedVisitAt;
  summary.shopVisits = facts.shop.visits;
  summary.lastShopVisitAt = facts.shop.lastVisitAt;
  summary.loyaltyBalance = facts.loyaltyBalance;
  for (const auto& p : facts.activePackages) {
    summary.activePackages.push_back({p.packageId, p.name, p.remainingMinutes, p.status, p.expiresAt});
  }
  for (const auto& s : facts.recentSessions) {
    summary.recentSessions.push_back(
        {s.id, s.resourceId, s.customerName, s.startTime, s.endTime, s.status, s.totalCost});
  }
  for (const auto& t : facts.recentSales) {
    summary.recentPurchases.push_back({t.id, t.createdAt, t.paymentMethod, t.amount});
  }
  CustomerFinancials money;
  money.serviceValue = facts.serviceValue;
  money.moneyPaid = facts.moneyPaid;
  money.currentDebt = facts.debt;
  money.creditEnabled = summary.customer.creditEnabled;
  money.creditLimit = summary.customer.creditLimit;
  // A limit of 5000 with a debt of 7000 gives 0, not -2000.
  money.availableCredit = money.creditEnabled ? std::max<int64_t>(0, money.creditLimit - money.currentDebt) : 0;
  for (const auto& t : facts.recentTransactions) {
    money.activity.push_back({t.id, t.type, t.amount, t.paymentMethod, t.createdAt, t.originalSaleId});
  }
  // Set whatever the reader's rights are; withoutMoneyFigures has to be applied for a reader who
  // may not see money.
  summary.financials = std::move(money);
  return summary;
}

}  // namespace orvanta
