#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The date rules of on-account credit, kept apart on purpose:
// - a due date is the charge's own wall-clock time N calendar days on (addCalendarDays);
// - aging counts calendar dates and ignores the time of day (calendarDaysBetween).

// `days` calendar days after `time` at the same wall-clock time, in `time`'s own zone (local stays
// local, UTC stays UTC); an overflowing day runs on into the next months (31 January + 30 days is
// 2 March). Microseconds below the millisecond are dropped.
[[nodiscard]] DateTime addCalendarDays(const DateTime& time, int days);
// Whole days from the calendar date of `from` to that of `to`, each in its own zone; negative
// when `to` is the earlier date. 23:59 to 00:01 of the next day is 1.
[[nodiscard]] int64_t calendarDaysBetween(const DateTime& from, const DateTime& to);

enum class AgingBucket { notDue, days1to30, days31to60, days61to90, over90 };

// "AgingBucket." followed by the value's name.
[[nodiscard]] QString agingBucketText(AgingBucket bucket);
// The bucket of a charge due at `dueAt` as of `now`: none or not yet past its due date is notDue.
[[nodiscard]] AgingBucket agingBucketAt(const std::optional<DateTime>& dueAt, const DateTime& now);

// One money row's effect on a customer's debt: `change` > 0 is a charge, < 0 a payment or an
// on-account refund; never 0. Piastres.
struct DebtEvent {
  QString id;
  DateTime occurredAt;
  int64_t change = 0;
  std::optional<DateTime> dueAt;

  friend bool operator==(const DebtEvent&, const DebtEvent&) = default;
};

// A charge not yet paid off: `remaining` (at least 1 piastre) of it is still owed.
struct OpenCharge {
  QString transactionId;
  DateTime createdAt;
  std::optional<DateTime> dueAt;
  int64_t remaining = 0;
  AgingBucket bucket = AgingBucket::notDue;

  friend bool operator==(const OpenCharge&, const OpenCharge&) = default;
};

// A customer's open debt by how far past due each open charge is. Payments are not matched to
// charges: their sum pays the oldest charges first. `buckets` holds only buckets with an open
// amount, in the order first filled; `openCharges` is oldest first. Piastres.
class DebtAging {
 public:
  DebtAging() = default;

  // Pure. Charges in creation order (ties by id); the pool of every payment and refund, whenever
  // made, pays them off from the oldest.
  [[nodiscard]] static DebtAging fromEvents(const std::vector<DebtEvent>& events, const DateTime& now);

  [[nodiscard]] const std::vector<std::pair<AgingBucket, int64_t>>& buckets() const { return buckets_; }
  [[nodiscard]] const std::vector<OpenCharge>& openCharges() const { return openCharges_; }
  [[nodiscard]] int64_t amountIn(AgingBucket bucket) const;
  [[nodiscard]] int64_t totalDebt() const;
  // totalDebt less the notDue amount.
  [[nodiscard]] int64_t overdueAmount() const { return totalDebt() - amountIn(AgingBucket::notDue); }
  // The earliest due date among the open charges past due; charges without one never count.
  [[nodiscard]] std::optional<DateTime> oldestOverdueDueAt() const;

  friend bool operator==(const DebtAging&, const DebtAging&) = default;

 private:
  std::vector<std::pair<AgingBucket, int64_t>> buckets_;
  std::vector<OpenCharge> openCharges_;
};

// A customer (the merge family's survivor) with debt past its due date.
struct OverdueCustomer {
  QString customerId;
  QString name;
  std::optional<QString> phone;
  int64_t overdueAmount = 0;
  DateTime oldestOverdueDueAt;

  friend bool operator==(const OverdueCustomer&, const OverdueCustomer&) = default;
};

}  // namespace orvanta
