#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One part of a split payment as the cashier entered it: method "cash", "card" or "eWallet",
// amount in piastres, and for a cash part the cash handed over, when typed.
struct TenderPart {
  QString method;
  int64_t amount = 0;
  std::optional<int64_t> received;

  friend bool operator==(const TenderPart&, const TenderPart&) = default;
};

// A payment method with a signed amount in piastres: the unit in which mixed payments are
// stored, summed and shown by method.
struct TenderShare {
  QString method;
  int64_t amount = 0;

  friend bool operator==(const TenderShare&, const TenderShare&) = default;
};

size_t qHash(const TenderShare& share, size_t seed = 0);

// A refund amount on one original tender part (by its ordinal); original parts travel in the
// same shape with their original amount.
struct RefundAllocationEntry {
  int64_t amount = 0;
  int64_t ordinal = 0;

  friend bool operator==(const RefundAllocationEntry&, const RefundAllocationEntry&) = default;
};

// Tender ordinal -> piastres already refunded on that part (positive).
using RefundedPerPart = std::map<int64_t, int64_t>;

void PrintTo(const TenderPart& part, std::ostream* os);
void PrintTo(const TenderShare& share, std::ostream* os);
void PrintTo(const RefundAllocationEntry& entry, std::ostream* os);

// The rules of a split payment and of spreading a refund back over its parts. Pure; every
// failure is a ValidationException with an Arabic message, code "TENDER_SPLIT_INVALID" for
// validate ("MONEY_ENTRY_TOO_LARGE" for cash received past kMoneyEntryLimit) and
// "REFUND_ALLOCATION_INVALID" for the refund checks.
class TenderSplit {
 public:
  TenderSplit() = delete;

  static constexpr const char* kTenderSplitInvalid = "TENDER_SPLIT_INVALID";
  static constexpr const char* kRefundAllocationInvalid = "REFUND_ALLOCATION_INVALID";

  // Two or more parts, each with a tender method and at least 1 piastre, cash received only on
  // a cash part, not below it and within the entry limit, at most one cash part, adding up to
  // `total`.
  static void validate(const std::vector<TenderPart>& parts, int64_t total);

  // The default spread: in proportion to what remains on each part, truncated, with the
  // leftover added from the last part backwards. One entry per original part, in their order.
  [[nodiscard]] static std::vector<RefundAllocationEntry> proposeRefundAllocation(
      const std::vector<RefundAllocationEntry>& originalParts, const RefundedPerPart& alreadyRefunded,
      int64_t refundAmount);

  // Checks a spread chosen by the cashier; gives its entries above 0, by ordinal.
  [[nodiscard]] static std::vector<RefundAllocationEntry> validateRefundAllocation(
      const std::vector<RefundAllocationEntry>& allocation, const RefundedPerPart& alreadyRefunded,
      const std::vector<RefundAllocationEntry>& originalParts, int64_t refundAmount);

  // What is left to refund on a part: its amount less what was refunded on it, never below 0.
  [[nodiscard]] static int64_t remainingOf(const RefundAllocationEntry& originalPart,
                                           const RefundedPerPart& alreadyRefunded);
};

}  // namespace orvanta
