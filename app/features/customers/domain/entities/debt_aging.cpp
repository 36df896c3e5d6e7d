/*
 * Ages a customer's debt from its money events. Payments and refunds are summed into one pool,
 * which is spent on the charges from oldest to newest; what stays unpaid becomes open charges,
 * each placed in a bucket by calendar days past due. The totals are read from the buckets and the
 * oldest overdue date from the open charges, so both must be filled together.
 */
#include "features/customers/domain/entities/debt_aging.h"

#include "core/utils/money.h"

#include <QDate>

#include <algorithm>

namespace orvanta {

DateTime addCalendarDays(const DateTime& time, int days) {
  const DateTime shifted = time.addDays(days);
  const int64_t micros = shifted.microsecondsSinceEpoch();
  // The second modulo keeps the remainder in 0..999 before the epoch too: -1 gives 999, so the
  // time moves back to -1000 and not forward to 0.
  const int64_t dropped = ((micros % 1000) + 1000) % 1000;
  return shifted.addMicroseconds(-dropped);
}

int64_t calendarDaysBetween(const DateTime& from, const DateTime& to) {
  const DateTime::Fields a = from.fields();
  const DateTime::Fields b = to.fields();
  return QDate(a.year, a.month, a.day).daysTo(QDate(b.year, b.month, b.day));
}

QString agingBucketText(AgingBucket bucket) {
  switch (bucket) {
    case AgingBucket::notDue: return QStringLiteral("AgingBucket.notDue");
    case AgingBucket::days1to30: return QStringLiteral("AgingBucket.days1to30");
    case AgingBucket::days31to60: return QStringLiteral("AgingBucket.days31to60");
    case AgingBucket::days61to90: return QStringLiteral("AgingBucket.days61to90");
    case AgingBucket::over90: return QStringLiteral("AgingBucket.over90");
  }
  return {};
}

AgingBucket agingBucketAt(const std::optional<DateTime>& dueAt, const DateTime& now) {
  if (!dueAt) return AgingBucket::notDue;
  // Only dates count: due today gives 0 and is notDue, 30 days late is still days1to30, 31 is
  // days31to60.
  const int64_t days = calendarDaysBetween(*dueAt, now);
  if (days <= 0) return AgingBucket::notDue;
  if (days <= 30) return AgingBucket::days1to30;
  if (days <= 60) return AgingBucket::days31to60;
  if (days <= 90) return AgingBucket::days61to90;
  return AgingBucket::over90;
}

DebtAging DebtAging::fromEvents(const std::vector<DebtEvent>& events, const DateTime& now) {
  std::vector<const DebtEvent*> charges;
  int64_t pool = 0;
  for (const DebtEvent& e : events) {
    if (e.change > 0) {
      charges.push_back(&e);
    } else if (e.change < 0) {
      // The change is negative, so subtracting it grows the pool: 0 less -300 is 300.
      pool = checkedSubtractSignedInt64(pool, e.change, QStringLiteral("debt aging payments"));
    }
  }
  // The order decides which charges the pool pays off; the id settles equal times, so the result
  // does not hang on the input order.
  std::stable_sort(charges.begin(), charges.end(), [](const DebtEvent* a, const DebtEvent* b) {
    if (a->occurredAt != b->occurredAt) return a->occurredAt < b->occurredAt;
    return a->id < b->id;
  });
  DebtAging aging;
  for (const DebtEvent* charge : charges) {
    // With a pool of 150 and charges of 100 and 200, the first is paid in full and skipped, and
    // the second keeps 150 open. Any pool left after the last charge is dropped, so the debt never
    // goes below 0.
    const int64_t applied = std::min(pool, charge->change);
    pool -= applied;
    const int64_t remaining = charge->change - applied;
    if (remaining == 0) continue;
    const AgingBucket bucket = agingBucketAt(charge->dueAt, now);
    auto slot = std::find_if(aging.buckets_.begin(), aging.buckets_.end(),
                             [bucket](const auto& entry) { return entry.first == bucket; });
    if (slot == aging.buckets_.end()) {
      aging.buckets_.emplace_back(bucket, remaining);
    } else {
      slot->second = checkedAddSignedInt64(slot->second, remaining, QStringLiteral("debt aging bucket"));
    }
    aging.openCharges_.push_back({charge->id, charge->occurredAt, charge->dueAt, remaining, bucket});
  }
  return aging;
}

int64_t DebtAging::amountIn(AgingBucket bucket) const {
  for (const auto& [b, amount] : buckets_) {
    if (b == bucket) return amount;
  }
  return 0;
}

int64_t DebtAging::totalDebt() const {
  int64_t total = 0;
  for (const auto& entry : buckets_) total = checkedAddSignedInt64(total, entry.second, QStringLiteral("debt aging total"));
  return total;
}

std::optional<DateTime> DebtAging::oldestOverdueDueAt() const {
  std::optional<DateTime> oldest;
  for (const OpenCharge& c : openCharges_) {
    if (c.bucket == AgingBucket::notDue || !c.dueAt) continue;
    if (!oldest || *c.dueAt < *oldest) oldest = c.dueAt;
  }
  return oldest;
}

}  // namespace orvanta
