/*
 * Turns raw differences in delivery settings into rows the owner can read. The overload taking an
 * archive and a store gets the differences from deliveryChangesOf and hands them to the other
 * overload, which builds one row per difference in the same order, adding a label and rendering
 * the values as text. Nothing is filtered, stored or written here.
 */
#include "core/backup/delivery_preference_changes.h"

#include "core/config/preferences_store.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace orvanta {

namespace {

// Every key of deliveryRoutingKeys(), with what it means to the owner.
const std::pair<const char*, const char*> kLabels[] = {
    {"owner.notifications.email", "بريد المالك لاستلام التقارير"},
    {"owner.notifications.whatsapp", "رقم واتساب المالك لاستلام التقارير"},
    {"reports.delivery.email.endpointUrl", "عنوان خدمة إرسال التقارير بالبريد"},
    {"reports.delivery.email.fromEmail", "البريد الذي تُرسل منه التقارير"},
    {"reports.delivery.whatsapp.endpointUrl", "عنوان خدمة إرسال التقارير عبر واتساب"},
    {"reports.delivery.whatsapp.senderPhoneId", "رقم واتساب الذي تُرسل منه التقارير"},
};

// A key without an entry in kLabels is shown as itself, so its change still appears in the list.
QString labelOf(const QString& key) {
  for (const auto& [name, label] : kLabels) {
    if (key == QLatin1String(name)) return QString::fromUtf8(label);
  }
  return key;
}

QString preferenceText(const BusinessPreferenceValue& value) {
  return std::visit(
      [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        // The bool branch has to precede the numeric one: QString::number would take true as an
        // integer and show 1.
        if constexpr (std::is_same_v<V, QString>) {
          return v;
        } else if constexpr (std::is_same_v<V, bool>) {
          return v ? QStringLiteral("نعم") : QStringLiteral("لا");
        } else {
          return QString::number(v);
        }
      },
      value);
}

}  // namespace

std::vector<DeliveryPreferenceChange> deliveryPreferenceChanges(const std::vector<DeliverySettingChange>& changes) {
  std::vector<DeliveryPreferenceChange> labelled;
  labelled.reserve(changes.size());
  for (const DeliverySettingChange& change : changes) {
    // An unset current value stays none instead of becoming empty text, which keeps "not set here"
    // distinct from "set to nothing".
    labelled.push_back({change.key, labelOf(change.key),
                        change.current ? std::optional<QString>(preferenceText(*change.current)) : std::nullopt,
                        preferenceText(change.incoming)});
  }
  return labelled;
}

std::vector<DeliveryPreferenceChange> deliveryPreferenceChanges(const BusinessPreferenceMap& archive,
                                                                const PreferencesStore& store) {
  return deliveryPreferenceChanges(deliveryChangesOf(archive, store));
}

}  // namespace orvanta
