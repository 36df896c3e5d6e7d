/*
 * Splits a session settlement in two stages. allocateSettlement works out the full net and tax of
 * the time and of each tab item, and paidShares then scales that result to the amount really paid.
 * Both rely on position: the weights go into the splitter in a fixed order and the shares are read
 * back by the same indexes.
 */
#include "features/sessions/domain/services/settlement_allocation.h"

#include "core/utils/invoice_calculator.h"

#include <algorithm>

namespace orvanta {

SettlementAllocation allocateSettlement(int64_t total, const std::vector<SettledPosCharge>& charges,
                                        const std::vector<SettledCafeteriaOrder>& orders, int64_t tax) {
  int64_t posAmount = 0;
  int64_t posTax = 0;
  for (const SettledPosCharge& c : charges) {
    posAmount += c.amount;
    posTax += c.tax;
  }
  int64_t cafeteriaTotal = 0;
  for (const SettledCafeteriaOrder& o : orders) cafeteriaTotal += o.total;

  // Point-of-sale items keep their own tax, so only the remainder is left for time and cafeteria,
  // never below zero.
  const int64_t otherTax = std::max<int64_t>(0, tax - posTax);
  SettlementAllocation result;
  // A charge's amount already includes its tax, so only the other tax is taken off. Total 1000,
  // charges 300 with tax 30, orders 200 and tax 100 leave other tax 70 and a time net of 430.
  result.timeNet = std::max<int64_t>(0, total - posAmount - cafeteriaTotal - otherTax);

  // Time sits at index 0, so order k finds its tax at k + 1. Weights 430 and 200 split a tax of 70
  // into 48 and 22.
  std::vector<int64_t> weights{result.timeNet};
  for (const SettledCafeteriaOrder& o : orders) weights.push_back(o.total);
  const std::vector<int64_t> taxShares = InvoiceCalculator::splitByWeight(otherTax, weights);
  result.timeTax = taxShares[0];

  for (const SettledPosCharge& c : charges) {
    for (const SettledPosLine& line : c.lines) result.lines[line.ref] = {line.net, line.tax};
  }
  for (size_t k = 0; k < orders.size(); ++k) {
    const SettledCafeteriaOrder& order = orders[k];
    std::vector<int64_t> itemTotals;
    for (const auto& item : order.items) itemTotals.push_back(item.second);
    const std::vector<int64_t> nets = InvoiceCalculator::splitByWeight(order.total, itemTotals);
    // The item tax follows the nets just computed, so the order's total must be split first.
    const std::vector<int64_t> taxes = InvoiceCalculator::splitByWeight(taxShares[k + 1], nets);
    for (size_t i = 0; i < order.items.size(); ++i) result.lines[order.items[i].first] = {nets[i], taxes[i]};
  }
  return result;
}

SettlementAllocations paidShares(const SettlementAllocation& allocation, int64_t paid,
                                 std::vector<SettlementLineSnapshot> lines) {
  std::vector<int64_t> weights{allocation.timeNet, allocation.timeTax};
  for (const SettlementLineSnapshot& line : lines) {
    const auto it = allocation.lines.find(line.ref);
    // A line the allocation does not know weighs nothing, but still takes its two slots so that
    // the indexes below stay aligned.
    const SettlementShare share = it == allocation.lines.end() ? SettlementShare{} : it->second;
    weights.push_back(share.net);
    weights.push_back(share.tax);
  }
  const std::vector<int64_t> shares = InvoiceCalculator::splitByWeight(paid, weights);
  SettlementAllocations snapshot;
  snapshot.timeNet = shares[0];
  snapshot.timeTax = shares[1];
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].net = shares[2 * i + 2];
    lines[i].tax = shares[2 * i + 3];
  }
  snapshot.lines = std::move(lines);
  return snapshot;
}

}  // namespace orvanta
