/*
 * Holds the state of one refund spread over the parts of a mixed payment. The controller keeps an
 * amount per part ordinal: reset() and setTotal() replace them with a proposed spread, setAmount()
 * changes one, and each path then validates and emits changed. Validation leaves either checked
 * entries or an error text, which validEntries() reads back. The inputs class keeps typed texts
 * apart from the amounts, so a text is rewritten only when it no longer reads as the amount held
 * for its part.
 */
#include "core/widgets/refund_allocation_controller.h"

#include "core/error/exceptions.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/money_entry.h"

#include <limits>

namespace orvanta {

int64_t RefundAllocationInputs::parse(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 0;
  const Result<Money> parsed = parseMoneyEntry(trimmed);
  if (parsed.isFailure()) return kUnreadable;  // also past the entry limit
  return parsed.value().piastres();
}

QString RefundAllocationInputs::text(int64_t amount) {
  return amount == 0 ? QString() : Money::fromPiastres(amount).format();
}

// The returned reference points into the map and stays valid when other ordinals are added, but a
// later edit() or sync() can change the text behind it.
const QString& RefundAllocationInputs::textOf(int64_t ordinal, const RefundAllocation& allocation) {
  auto it = texts_.find(ordinal);
  if (it == texts_.end()) {
    const auto found = allocation.find(ordinal);
    it = texts_.emplace(ordinal, text(found == allocation.end() ? 0 : found->second)).first;
  }
  return it->second;
}

int64_t RefundAllocationInputs::edit(int64_t ordinal, const QString& value) {
  texts_[ordinal] = value;
  return parse(value);
}

// Readings are compared, not texts: "5.0" stays while the allocation holds 500 and is rewritten
// when it becomes 300. Unreadable text reads as −1 and so stays while −1 is held for it.
void RefundAllocationInputs::sync(const RefundAllocation& allocation) {
  for (auto& [ordinal, typed] : texts_) {
    const auto found = allocation.find(ordinal);
    const int64_t wanted = found == allocation.end() ? 0 : found->second;
    if (parse(typed) != wanted) typed = text(wanted);
  }
}

QString RefundAllocationFigures::partLine(const RefundPartView& part) {
  return QStringLiteral("المدفوع ") + formatPiastresWithCurrency(part.paid) + QStringLiteral(" · المسترد ") +
         formatPiastresWithCurrency(part.refunded) + QStringLiteral(" · المتبقي ") +
         formatPiastresWithCurrency(part.remaining());
}

// With a total of 1000 and amounts 300, −1 and 200, the result is 500. Allocating more than the
// total gives a negative figure.
int64_t RefundAllocationFigures::unallocated(const RefundAllocation& allocation, int64_t total) {
  // Summed in 128 bits, so many large amounts cannot overflow before the result is brought back
  // into range.
  __int128 left = total;
  for (const auto& [ordinal, amount] : allocation) {
    if (amount >= 0) left -= amount;
  }
  if (left > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (left < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(left);
}

RefundAllocationController::RefundAllocationController(std::vector<RefundPartView> parts, int64_t total,
                                                       QObject* parent)
    : QObject(parent), parts_(std::move(parts)), total_(total) {
  // No one can be connected to changed yet, so the first state has to be read through the getters.
  reset();
}

std::vector<RefundAllocationEntry> RefundAllocationController::originals() const {
  std::vector<RefundAllocationEntry> result;
  for (const RefundPartView& part : parts_) result.push_back({part.paid, part.ordinal});
  return result;
}

RefundedPerPart RefundAllocationController::refundedPerPart() const {
  RefundedPerPart refunded;
  for (const RefundPartView& part : parts_) refunded[part.ordinal] = part.refunded;
  return refunded;
}

void RefundAllocationController::reset() {
  // Cleared first, so an ordinal missing from the new proposal does not keep its old amount.
  allocation_.clear();
  try {
    for (const auto& entry : TenderSplit::proposeRefundAllocation(originals(), refundedPerPart(), total_)) {
      allocation_[entry.ordinal] = entry.amount;
    }
  } catch (const ValidationException&) {
    // No spread fits (nothing left to refund, or more asked than remains): every part at 0, and
    // the validation below says why.
    for (const RefundPartView& part : parts_) allocation_[part.ordinal] = 0;
  }
  validate();
  emit changed();
}

// Amounts set by hand are dropped, since they were spread for the old total.
void RefundAllocationController::setTotal(int64_t total) {
  total_ = total;
  reset();
}

void RefundAllocationController::setAmount(int64_t ordinal, int64_t amount) {
  allocation_[ordinal] = amount;
  validate();
  emit changed();
}

// Each outcome clears the other: success removes the error, failure empties checked_, so stale
// entries never stand beside a new error.
void RefundAllocationController::validate() {
  std::vector<RefundAllocationEntry> entries;
  for (const auto& [ordinal, amount] : allocation_) entries.push_back({amount, ordinal});
  try {
    checked_ = TenderSplit::validateRefundAllocation(entries, refundedPerPart(), originals(), total_);
    error_.reset();
  } catch (const ValidationException& e) {
    checked_.clear();
    error_ = e.message();
  }
}

std::optional<std::vector<RefundAllocationEntry>> RefundAllocationController::validEntries() const {
  if (error_) return std::nullopt;
  return checked_;
}

}  // namespace orvanta
