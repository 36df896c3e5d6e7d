/*
 * Checks how a payment is split among tender methods and how a refund is spread back over those
 * parts. validate covers the payment; for a refund, proposeRefundAllocation suggests amounts and
 * validateRefundAllocation checks an allocation, both limited by what remainingOf says each part
 * has left. No state is kept between calls, and a rule broken here ends in a ValidationException.
 */
#include "core/database/tender_split.h"

#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/money_entry_limit.h"

#include <QHashFunctions>

#include <algorithm>
#include <set>

namespace orvanta {
namespace {

[[noreturn]] void splitInvalid(const char16_t* message) {
  throw ValidationException(QString::fromUtf16(message), QString::fromLatin1(TenderSplit::kTenderSplitInvalid));
}

// Carries a different code from splitInvalid, so callers can tell a bad refund from a bad split.
[[noreturn]] void refundInvalid(const char16_t* message) {
  throw ValidationException(QString::fromUtf16(message), QString::fromLatin1(TenderSplit::kRefundAllocationInvalid));
}

bool isTenderMethod(const QString& method) {
  return std::any_of(std::begin(PaymentMethod::tenderMethods), std::end(PaymentMethod::tenderMethods),
                     [&](QLatin1String m) { return method == m; });
}

}  // namespace

// Qt's hash containers find this overload through the namespace of TenderShare.
size_t qHash(const TenderShare& share, size_t seed) {
  return qHashMulti(seed, share.method, static_cast<qint64>(share.amount));
}

// GoogleTest calls PrintTo to show a value in a failure message.
void PrintTo(const TenderPart& part, std::ostream* os) {
  *os << "TenderPart(" << part.method.toStdString() << ", " << part.amount;
  if (part.received) *os << ", received " << *part.received;
  *os << ")";
}

void PrintTo(const TenderShare& share, std::ostream* os) {
  *os << "TenderShare(" << share.method.toStdString() << ", " << share.amount << ")";
}

void PrintTo(const RefundAllocationEntry& entry, std::ostream* os) {
  *os << "{ordinal " << entry.ordinal << ", amount " << entry.amount << "}";
}

// Every part is at least 1 and there are at least two, so a total below 2 can never pass.
void TenderSplit::validate(const std::vector<TenderPart>& parts, int64_t total) {
  if (parts.size() < 2) splitInvalid(u"الدفع المختلط يحتاج جزأين على الأقل");
  int cashParts = 0;
  // 128 bits keep the sum of many int64 amounts from wrapping round to a false match with total.
  __int128 sum = 0;
  for (const TenderPart& part : parts) {
    if (!isTenderMethod(part.method)) splitInvalid(u"طريقة دفع غير مسموحة في الدفع المختلط");
    if (part.amount < 1) splitInvalid(u"كل جزء من الدفع المختلط يجب أن يكون أكبر من صفر");
    if (part.method == PaymentMethod::cash) {
      if (part.received && *part.received < part.amount) splitInvalid(u"المبلغ المستلم أقل من الجزء النقدي");
      // The cash handed over is typed at the till and stored with the part.
      requireWithinMoneyEntryLimit({part.received});
      ++cashParts;
    } else if (part.received) {
      splitInvalid(u"المبلغ المستلم يخص الدفع النقدي فقط");
    }
    sum += part.amount;
  }
  if (cashParts > 1) splitInvalid(u"يُسمح بجزء نقدي واحد فقط في الدفع المختلط");
  if (sum != total) splitInvalid(u"مجموع أجزاء الدفع لا يساوي إجمالي الفاتورة");
}

// A part missing from the map has had nothing refunded. The result is clamped at 0, so a part
// refunded beyond its amount does not reduce the room of the others.
int64_t TenderSplit::remainingOf(const RefundAllocationEntry& originalPart, const RefundedPerPart& alreadyRefunded) {
  const auto found = alreadyRefunded.find(originalPart.ordinal);
  const __int128 refunded = found == alreadyRefunded.end() ? 0 : found->second;
  const __int128 remaining = static_cast<__int128>(originalPart.amount) - refunded;
  return remaining > 0 ? static_cast<int64_t>(remaining) : 0;  // at most the part's amount
}

// Shares the refund in proportion to what is left, rounding down, then hands out the rest from the
// last part backwards. With 700 and 300 left and a refund of 333, the shares are 233 and 99; the
// leftover 1 goes to the second part, giving 233 and 100. Used-up parts stay in the result with
// amount 0.
std::vector<RefundAllocationEntry> TenderSplit::proposeRefundAllocation(
    const std::vector<RefundAllocationEntry>& originalParts, const RefundedPerPart& alreadyRefunded,
    int64_t refundAmount) {
  std::vector<int64_t> remaining;
  remaining.reserve(originalParts.size());
  __int128 totalRemaining = 0;
  for (const RefundAllocationEntry& part : originalParts) {
    remaining.push_back(remainingOf(part, alreadyRefunded));
    totalRemaining += remaining.back();
  }
  // Passing this also means totalRemaining is above 0, which the division below relies on.
  if (refundAmount <= 0 || refundAmount > totalRemaining) {
    refundInvalid(u"مبلغ الاسترداد يتجاوز المتبقي القابل للاسترداد");
  }
  std::vector<RefundAllocationEntry> out;
  out.reserve(originalParts.size());
  int64_t given = 0;
  for (size_t i = 0; i < originalParts.size(); ++i) {
    // Multiplying before dividing keeps precision, and the product may need more than 64 bits. No
    // share exceeds remaining[i], as refundAmount is at most totalRemaining.
    const auto share = static_cast<int64_t>(static_cast<__int128>(refundAmount) * remaining[i] / totalRemaining);
    out.push_back({share, originalParts[i].ordinal});
    given += share;  // never above refundAmount
  }
  int64_t leftover = refundAmount - given;
  // Each part takes no more than its free room. The rooms together cover the leftover, so it
  // reaches 0 before the parts run out.
  for (size_t k = out.size(); leftover > 0 && k-- > 0;) {
    const int64_t add = std::min(leftover, remaining[k] - out[k].amount);
    out[k].amount += add;
    leftover -= add;
  }
  return out;
}

// Accepts entries in any order and with zero amounts, and returns just the positive ones sorted by
// ordinal.
std::vector<RefundAllocationEntry> TenderSplit::validateRefundAllocation(
    const std::vector<RefundAllocationEntry>& allocation, const RefundedPerPart& alreadyRefunded,
    const std::vector<RefundAllocationEntry>& originalParts, int64_t refundAmount) {
  std::map<int64_t, const RefundAllocationEntry*> byOrdinal;
  for (const RefundAllocationEntry& part : originalParts) byOrdinal.emplace(part.ordinal, &part);
  std::set<int64_t> seen;
  __int128 sum = 0;
  for (const RefundAllocationEntry& entry : allocation) {
    const auto original = byOrdinal.find(entry.ordinal);
    if (original == byOrdinal.end()) refundInvalid(u"جزء الدفع المحدد غير موجود في الفاتورة الأصلية");
    // Each entry is compared with the remainder on its own, so without this two entries of 300
    // could both pass against one part with 300 left.
    if (!seen.insert(entry.ordinal).second) refundInvalid(u"جزء الدفع مكرر في توزيع الاسترداد");
    if (entry.amount < 0) refundInvalid(u"مبلغ الاسترداد لا يمكن أن يكون سالباً");
    if (entry.amount > remainingOf(*original->second, alreadyRefunded)) {
      refundInvalid(u"مبلغ الاسترداد يتجاوز المتبقي في جزء الدفع");
    }
    sum += entry.amount;
  }
  if (sum != refundAmount) refundInvalid(u"مجموع توزيع الاسترداد لا يساوي مبلغ الاسترداد");
  std::vector<RefundAllocationEntry> kept;
  std::copy_if(allocation.begin(), allocation.end(), std::back_inserter(kept),
               [](const RefundAllocationEntry& e) { return e.amount > 0; });
  std::sort(kept.begin(), kept.end(),
            [](const RefundAllocationEntry& a, const RefundAllocationEntry& b) { return a.ordinal < b.ordinal; });
  // Reached when refundAmount is 0 and the allocation is empty or all zeros, since the sum check
  // lets that through.
  if (kept.empty()) refundInvalid(u"يجب استرداد مبلغ أكبر من صفر على جزء واحد على الأقل");
  return kept;
}

}  // namespace orvanta
