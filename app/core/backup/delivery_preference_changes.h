#pragma once

#include "core/backup/business_preferences.h"
#include "core/backup/restore_candidate.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class PreferencesStore;

// A report delivery endpoint or owner recipient that restoring an archive would change. The
// credentials of the delivery stay on this machine, so these values decide where the owner's
// reports go: the owner sees each change before confirming a restore.
struct DeliveryPreferenceChange {
  QString key;
  QString label;                   // Arabic
  std::optional<QString> current;  // none: not set here
  QString incoming;

  friend bool operator==(const DeliveryPreferenceChange&, const DeliveryPreferenceChange&) = default;
};

// The owner recipients and delivery endpoints that `archive` (the archive's allowlisted
// preferences) carries with another value than the store holds now, in allowlist order. A key
// the archive does not carry is left unchanged by a restore and is not listed.
[[nodiscard]] std::vector<DeliveryPreferenceChange> deliveryPreferenceChanges(const BusinessPreferenceMap& archive,
                                                                              const PreferencesStore& store);
// The same changes as a review lists them (a candidate's deliveryChanges), labelled.
[[nodiscard]] std::vector<DeliveryPreferenceChange> deliveryPreferenceChanges(
    const std::vector<DeliverySettingChange>& changes);

}  // namespace orvanta
