#pragma once

#include "core/utils/date_time.h"
#include "core/security/user_role.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// One local account as the domain sees it. Immutable by convention: changes are copies.
struct User {
  QString id;
  QString username;
  QString passwordHash;
  UserRole role = UserRole::employee;
  bool isActive = true;
  int64_t failedLoginAttempts = 0;
  std::optional<DateTime> lockedUntil;
  std::optional<DateTime> lastLoginAt;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  // The fields a copy may change; an absent member keeps the current value.
  struct Changes {
    std::optional<int64_t> failedLoginAttempts = std::nullopt;
    std::optional<std::optional<DateTime>> lockedUntil = std::nullopt;
  };
  [[nodiscard]] User copyWith(const Changes& changes) const;

  // Locked while lockedUntil lies after `now`.
  [[nodiscard]] bool isLockedAt(const DateTime& now) const;
  [[nodiscard]] bool isLocked() const { return isLockedAt(DateTime::now()); }

  friend bool operator==(const User&, const User&) = default;
};

void PrintTo(const User& user, std::ostream* os);

}  // namespace orvanta
