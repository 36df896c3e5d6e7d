/*
 * Maps each right to its stored name and label, and a stored name back to its right. Both texts
 * come from one constant table expanded from the header's list and indexed by the enumerator's
 * value. The way back uses a hash filled from that table on first use.
 */
#include "core/security/permission.h"

#include <QHash>

namespace orvanta {
namespace {

struct PermissionText {
  const char* name;
  const char* label;
};

#define ORVANTA_PERMISSION_TEXT(name, label) PermissionText{#name, label},
constexpr PermissionText kTexts[] = {ORVANTA_PERMISSIONS(ORVANTA_PERMISSION_TEXT)};
#undef ORVANTA_PERMISSION_TEXT

// Keeps indexing by an enumerator's value within the table.
static_assert(std::size(kTexts) == kPermissionCount);

const QHash<QString, Permission>& byName() {
  static const QHash<QString, Permission> table = [] {
    QHash<QString, Permission> t;
    for (Permission p : allPermissions()) t.insert(permissionName(p), p);
    return t;
  }();
  return table;
}

}  // namespace

const std::array<Permission, kPermissionCount>& allPermissions() {
  static const std::array<Permission, kPermissionCount> all = [] {
    std::array<Permission, kPermissionCount> a{};
    // The cast is valid since the enumerators run from 0 without gaps.
    for (int i = 0; i < kPermissionCount; ++i) a[static_cast<size_t>(i)] = static_cast<Permission>(i);
    return a;
  }();
  return all;
}

QString permissionName(Permission permission) {
  return QString::fromLatin1(kTexts[static_cast<size_t>(permission)].name);
}

QString permissionLabel(Permission permission) {
  return QString::fromUtf8(kTexts[static_cast<size_t>(permission)].label);
}

std::optional<Permission> permissionFromName(QStringView name) {
  const auto& table = byName();
  const auto it = table.constFind(name.toString());
  if (it == table.constEnd()) return std::nullopt;
  return *it;
}

PermissionGrants overridesFromStorage(const std::vector<std::pair<bool, QString>>& rows) {
  PermissionGrants grants;
  for (const auto& [granted, name] : rows) {
    // A later row for the same right wins: (true, "viewPos"), then (false, "viewPos") leaves
    // viewPos withdrawn.
    if (const auto p = permissionFromName(name)) grants[*p] = granted;
  }
  return grants;
}

}  // namespace orvanta
