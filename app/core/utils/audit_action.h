#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orvanta {

// The named kinds of audited action, stored in audit_logs.action by name; nothing stores the
// position. Writers also store lower snake-case action texts of their own.
#define ORVANTA_AUDIT_ACTIONS(X) \
  X(create)                      \
  X(update)                      \
  X(delete_)                     \
  X(login)                       \
  X(logout)                      \
  X(failedLogin)                 \
  X(permissionDenied)            \
  X(priceModification)           \
  X(cashDiscrepancy)             \
  X(sessionCancellation)         \
  X(productReturn)               \
  X(inventoryAdjustment)         \
  X(shiftOpened)                 \
  X(shiftClosed)                 \
  X(expenseRecorded)             \
  X(discountApplied)             \
  X(roleChanged)                 \
  X(accountLocked)               \
  X(accountUnlocked)             \
  X(settingsModified)            \
  X(suspiciousActivityDetected)  \
  X(backupCreated)               \
  X(backupFailed)                \
  X(preRestoreBackupCreated)     \
  X(restoreRequested)            \
  X(restoreSucceeded)            \
  X(restoreFailed)               \
  X(tabItemVoid)                 \
  X(tournamentRefund)            \
  X(settlementCorrection)        \
  X(dataImported)                \
  X(membershipGranted)           \
  X(membershipRevoked)           \
  X(creditTermsChanged)

// `delete` is a C++ keyword, so that member is spelled `delete_`; its stored name is "delete".
#define ORVANTA_AUDIT_ACTION_ENUMERATOR(name) name,
enum class AuditAction { ORVANTA_AUDIT_ACTIONS(ORVANTA_AUDIT_ACTION_ENUMERATOR) };
#undef ORVANTA_AUDIT_ACTION_ENUMERATOR

#define ORVANTA_AUDIT_ACTION_COUNT(name) +1
inline constexpr int kAuditActionCount = 0 ORVANTA_AUDIT_ACTIONS(ORVANTA_AUDIT_ACTION_COUNT);
#undef ORVANTA_AUDIT_ACTION_COUNT

[[nodiscard]] const std::array<AuditAction, kAuditActionCount>& allAuditActions();
// The stored name, e.g. "sessionCancellation".
[[nodiscard]] QString auditActionName(AuditAction action);
// The text form, "AuditAction." followed by the name.
[[nodiscard]] QString auditActionText(AuditAction action);
// The action whose name equals `name` exactly, or none.
[[nodiscard]] std::optional<AuditAction> auditActionFromName(QStringView name);

}  // namespace orvanta
