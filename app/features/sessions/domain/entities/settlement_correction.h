#pragma once

#include "core/database/ledgers/settlement_correction.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// The net and tax worth of some units of a bill line (piastres).
struct LineValuation {
  int64_t net = 0;
  int64_t tax = 0;

  friend bool operator==(const LineValuation&, const LineValuation&) = default;
};

// A bill line of a settlement that a correction may still credit or return to stock.
struct CorrectableLine {
  QString ref;  // transaction_items id of a tab product, or cafeteria_order_items id
  QString productId;
  QString name;
  int64_t quantity = 0;
  int64_t creditedQuantity = 0;   // paid back by earlier credit notes
  int64_t restockedQuantity = 0;  // returned to stock by earlier corrections of either kind
  int64_t unitPrice = 0;
  int64_t net = 0;  // the line's share of the settlement's net
  int64_t tax = 0;  // the line's share of the settlement's tax
  bool restockable = false;
  std::optional<int64_t> totalCostSnapshot;  // cost of the whole line when it left stock
  std::optional<QString> costBasis;

  // The worth of `units` more credited (counted from creditedQuantity) or returned (counted from
  // restockedQuantity) units. Successive valuations of one line add up to its net and tax; each
  // share is truncated and the last units carry the rest.
  [[nodiscard]] LineValuation creditFor(int64_t units) const;
  [[nodiscard]] LineValuation returnFor(int64_t units) const;

  friend bool operator==(const CorrectableLine&, const CorrectableLine&) = default;
};

// One tender part of a mixed settlement and what earlier corrections refunded on it.
struct SettlementTenderPart {
  int64_t ordinal = 0;
  QString method;  // "cash", "card" or "eWallet"
  int64_t amount = 0;
  int64_t refunded = 0;

  friend bool operator==(const SettlementTenderPart&, const SettlementTenderPart&) = default;
};

// A request for `quantity` units of the bill line `ref`.
struct CreditNoteLine {
  QString ref;
  int64_t quantity = 0;

  friend bool operator==(const CreditNoteLine&, const CreditNoteLine&) = default;
};

// The correction state of one settlement. Amounts are positive piastres; the remaining amount is
// amount − correctedAmount.
struct SettlementCorrectionSummary {
  QString sessionId;
  QString settlementId;
  int64_t amount = 0;  // money received, tax included
  int64_t tax = 0;
  int64_t correctedAmount = 0;  // over every correction row, refund rows included
  int64_t correctedTax = 0;
  std::vector<SettlementCorrection> corrections;  // oldest first
  QString paymentMethod;
  std::vector<CorrectableLine> lines;  // lines with units left to credit or to restock
  // Empty unless the settlement is "mixed" and the summary was read for display.
  std::vector<SettlementTenderPart> tenderParts;
  // Read for display only, for an "on_account" settlement with a customer: that customer's
  // current debt, which decides whether a correction pays money out of the drawer.
  std::optional<int64_t> customerDebt;

  [[nodiscard]] int64_t remaining() const { return amount - correctedAmount; }
  [[nodiscard]] bool hasReversal() const;
  [[nodiscard]] bool isFullyReversed() const;
  // Nothing left in money and not reversed yet: only a reversal can still undo what else the
  // settlement did (redeemed points, used prepaid minutes).
  [[nodiscard]] bool isReversalOnly() const;
  [[nodiscard]] bool isMixed() const { return !tenderParts.empty(); }
  [[nodiscard]] SettlementCorrectionStatus status() const;
  // The tax share of a money amount: all tax still left from the remaining amount on, else
  // a × tax ÷ amount rounded half up, at most what is left.
  [[nodiscard]] int64_t taxFor(int64_t moneyAmount) const;
  // The status once a correction of `moneyAmount` is written.
  [[nodiscard]] SettlementCorrectionStatus statusAfter(int64_t moneyAmount) const;

  friend bool operator==(const SettlementCorrectionSummary&, const SettlementCorrectionSummary&) = default;
};

// A correction written (or found again) and whether its receipt failed to print.
struct SettlementCorrectionResult {
  SettlementCorrection correction;
  bool receiptFailed = false;

  friend bool operator==(const SettlementCorrectionResult&, const SettlementCorrectionResult&) = default;
};

void PrintTo(const LineValuation& valuation, std::ostream* os);
void PrintTo(const CorrectableLine& line, std::ostream* os);

}  // namespace orvanta
