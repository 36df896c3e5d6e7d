#include "core/backup/delivery_preference_changes.h"

#include "core/config/preferences_store.h"

#include <utility>

namespace orvanta {

namespace {

// In allowlist order.
const std::pair<const char*, const char*> kWatched[] = {
    {"owner.notifications.email", "بريد المالك لاستلام التقارير"},
    {"owner.notifications.whatsapp", "رقم واتساب المالك لاستلام التقارير"},
    {"reports.delivery.email.endpointUrl", "عنوان خدمة إرسال التقارير بالبريد"},
    {"reports.delivery.whatsapp.endpointUrl", "عنوان خدمة إرسال التقارير عبر واتساب"},
};

}  // namespace

std::vector<DeliveryPreferenceChange> deliveryPreferenceChanges(const BusinessPreferenceMap& archive,
                                                                const PreferencesStore& store) {
  std::vector<DeliveryPreferenceChange> changes;
  for (const auto& [key, label] : kWatched) {
    const QString name = QString::fromLatin1(key);
    for (const auto& [archiveKey, value] : archive) {
      if (archiveKey != name) continue;
      const auto* incoming = std::get_if<QString>(&value);
      if (!incoming) break;  // the archive filter keeps texts only; nothing would be applied
      const std::optional<QString> current = store.getString(name);
      if (current.value_or(QString()) != *incoming) {
        changes.push_back({name, QString::fromUtf8(label), current, *incoming});
      }
      break;
    }
  }
  return changes;
}

}  // namespace orvanta
