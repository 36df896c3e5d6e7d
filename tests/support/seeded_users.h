#pragma once

#include "core/database/app_database.h"
#include "core/security/approval_grants.h"
#include "core/security/user_role.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta::testing {

// The password of every seeded account, and its hash, derived once per test program (a
// derivation takes 64 MiB and a noticeable fraction of a second).
inline const QString kSeedPassword = QStringLiteral("correct-horse-1");
[[nodiscard]] const QString& seedPasswordHash();

struct SeedUser {
  QString username;
  QString role = QStringLiteral("employee");  // stored as given
  bool isActive = true;
  bool isDeleted = false;
  std::optional<QString> passwordHash = std::nullopt;  // seedPasswordHash() when none
};

// Inserts the account straight into the users table and answers its id. Worker-safe: runs its
// own request and waits.
QString seedUser(AppDatabase& db, const SeedUser& user);

// The stored row read straight from the table (deleted rows included).
struct StoredUser {
  QString username;
  QString role;
  QString passwordHash;
  bool isActive = true;
  bool isDeleted = false;
  int64_t failedLoginAttempts = 0;
  std::optional<DateTime> lockedUntil;
};
[[nodiscard]] StoredUser storedUser(AppDatabase& db, const QString& id);

// Gives the account the seeded password and answers its user name.
QString giveSeedPassword(AppDatabase& db, const QString& id);

// The grant that the approver check issues from `grants` (the process's when none) when the
// account, given the seeded password, types it for `scope`; empty when the check refuses him.
[[nodiscard]] ApprovalGrant seededApprovalGrant(const std::shared_ptr<AppDatabase>& db, const QString& userId,
                                                const ApprovalScope& scope,
                                                std::shared_ptr<ApprovalGrants> grants = nullptr);

// Sets locked_until and the failure count of an account directly.
void setLockState(AppDatabase& db, const QString& id, int64_t failedAttempts, std::optional<DateTime> lockedUntil);

}  // namespace orvanta::testing
