#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// A whole-percent discount (1..50) on the time charge of play sessions, active over
// [startsAt, expiresAt). Written once at grant, revoked at most once, never deleted.
struct CustomerMembership {
  QString id;
  QString customerId;  // the customer granted to, never a merged-away id
  int64_t discountPercent = 0;
  DateTime startsAt;
  DateTime expiresAt;  // exclusive
  QString createdBy;
  DateTime createdAt;
  QString reason;
  std::optional<DateTime> revokedAt;
  std::optional<QString> revokedBy;
  std::optional<QString> revokeReason;

  // Not revoked, and moment in [startsAt, expiresAt).
  [[nodiscard]] bool isActiveAt(const DateTime& moment) const;
  // The member discount of a time charge at `percent` (the percent stored on the session): the
  // remainder dropped, 0 for an amount or percent of 0 or less. Piastres.
  [[nodiscard]] static int64_t discountOn(int64_t amount, int64_t percent);

  friend bool operator==(const CustomerMembership&, const CustomerMembership&) = default;
};

}  // namespace orvanta
