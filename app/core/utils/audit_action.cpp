/*
 * Converts audit actions to text and back, with a name table built from the ORVANTA_AUDIT_ACTIONS
 * list and indexed by the enumerator's value.
 */
#include "core/utils/audit_action.h"

namespace orvanta {
namespace {

#define ORVANTA_AUDIT_ACTION_NAME(name) #name,
constexpr const char* kNames[] = {ORVANTA_AUDIT_ACTIONS(ORVANTA_AUDIT_ACTION_NAME)};
#undef ORVANTA_AUDIT_ACTION_NAME

static_assert(std::size(kNames) == kAuditActionCount);

}  // namespace

const std::array<AuditAction, kAuditActionCount>& allAuditActions() {
  static const std::array<AuditAction, kAuditActionCount> all = [] {
    std::array<AuditAction, kAuditActionCount> a{};
    // Relies on the enumerators running from 0 without gaps.
    for (int i = 0; i < kAuditActionCount; ++i) a[static_cast<size_t>(i)] = static_cast<AuditAction>(i);
    return a;
  }();
  return all;
}

QString auditActionName(AuditAction action) {
  // `delete` is a C++ keyword, so the enumerator has an underscore that its name drops;
  // auditActionFromName therefore finds "delete", not "delete_".
  if (action == AuditAction::delete_) return QStringLiteral("delete");
  return QString::fromLatin1(kNames[static_cast<size_t>(action)]);
}

QString auditActionText(AuditAction action) { return QStringLiteral("AuditAction.") + auditActionName(action); }

std::optional<AuditAction> auditActionFromName(QStringView name) {
  for (AuditAction a : allAuditActions()) {
    if (auditActionName(a) == name) return a;
  }
  return std::nullopt;
}

}  // namespace orvanta
