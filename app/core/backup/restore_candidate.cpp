/*
 * Works out which report-routing values an archive would change on this device, and maps the steps
 * of a running validation to text keys and percentages. The comparison walks the snapshot of
 * current values, not the archive, so the snapshot sets the order of the result. The step names
 * sit in one table that is read in both directions, while the percentages are a separate switch,
 * so a new step has to be added to both.
 */
#include "core/backup/restore_candidate.h"

#include "core/config/preferences_store.h"

#include <array>

namespace orvanta {

const QStringList& deliveryRoutingKeys() {
  static const QStringList keys = {
      QStringLiteral("owner.notifications.email"),          QStringLiteral("owner.notifications.whatsapp"),
      QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("reports.delivery.email.fromEmail"),
      QStringLiteral("reports.delivery.whatsapp.endpointUrl"), QStringLiteral("reports.delivery.whatsapp.senderPhoneId")};
  return keys;
}

std::vector<DeliverySettingChange> deliveryChangesOf(const BusinessPreferenceMap& incoming, const PreferencesStore& store) {
  return deliveryChangesOf(incoming, snapshotBusinessPreferences(store));
}

std::vector<DeliverySettingChange> deliveryChangesOf(const BusinessPreferenceMap& incoming,
                                                     const BusinessPreferenceSnapshot& current) {
  std::vector<DeliverySettingChange> changes;
  for (const auto& [key, now] : current) {
    if (!deliveryRoutingKeys().contains(key)) continue;
    const auto found = std::find_if(incoming.begin(), incoming.end(), [&wanted = key](const auto& entry) { return entry.first == wanted; });
    if (found == incoming.end()) continue;
    // An unset current value fails the first test, so whatever the archive brings counts as a
    // change; equal values are skipped.
    if (now && *now == found->second) continue;
    changes.push_back(DeliverySettingChange{key, now, found->second});
  }
  return changes;
}

namespace {
constexpr std::array<std::pair<RestoreValidationStep, const char*>, 7> kValidationSteps = {{
    {RestoreValidationStep::decoding, "decoding"},
    {RestoreValidationStep::checking, "checking"},
    {RestoreValidationStep::migrating, "migrating"},
    {RestoreValidationStep::comparing, "comparing"},
    {RestoreValidationStep::staging, "staging"},
    {RestoreValidationStep::hashing, "hashing"},
    {RestoreValidationStep::done, "done"},
}};
}  // namespace

QString restoreValidationStepKey(RestoreValidationStep step) {
  for (const auto& [value, key] : kValidationSteps) {
    if (value == step) return QString::fromLatin1(key);
  }
  return {};
}

// The match is exact and case-sensitive: "hashing" gives its step, "Hashing" or an empty key gives
// none.
std::optional<RestoreValidationStep> parseRestoreValidationStep(const QString& key) {
  for (const auto& [value, name] : kValidationSteps) {
    if (key == QLatin1String(name)) return value;
  }
  return std::nullopt;
}

int restoreValidationPercent(RestoreValidationStep step) {
  // Decoding streams and hashes the whole archive, and the checks read the whole database: the
  // shares follow what a large archive spends in each step.
  switch (step) {
    // A step's share is the gap to the next number: checking runs from 30 to 55, a quarter of the
    // whole.
    case RestoreValidationStep::decoding: return 0;
    case RestoreValidationStep::checking: return 30;
    case RestoreValidationStep::migrating: return 55;
    case RestoreValidationStep::comparing: return 65;
    case RestoreValidationStep::staging: return 85;
    case RestoreValidationStep::hashing: return 90;
    case RestoreValidationStep::done: return 100;
  }
  return 0;
}

}  // namespace orvanta
