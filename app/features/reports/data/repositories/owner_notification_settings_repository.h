#pragma once

#include "features/reports/domain/entities/report_delivery_settings.h"

#include <QFuture>

#include <memory>

namespace orvanta {

class PreferencesStore;

// The owner's daily-report settings in the preferences ("owner.notifications.*"). The settings
// screen loads them when it opens and saves them with the user's save; saving does not touch the
// schedules (ScheduledReportRepository::syncOwnerDailyReports does, after a save).
class OwnerNotificationSettingsRepository {
 public:
  explicit OwnerNotificationSettingsRepository(std::shared_ptr<PreferencesStore> preferences);

  // Absent keys read as: no e-mail, no WhatsApp, daily report off, 23:00.
  [[nodiscard]] OwnerNotificationSettings load() const;
  // Writes e-mail, WhatsApp (blank ones removed), the switch, the hour and the minute, in that
  // order; fails with PreferenceWriteFailed at the first key the store refuses.
  [[nodiscard]] QFuture<void> save(const OwnerNotificationSettings& settings) const;

 private:
  std::shared_ptr<PreferencesStore> preferences_;
};

}  // namespace orvanta
