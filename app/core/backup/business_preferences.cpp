/*
 * Reads, checks and writes the fixed set of settings that a backup carries. The functions that
 * handle whole sets walk the allowlist instead of their input, so unknown keys never pass and
 * results come out in list order. typedRead and typedWrite move single values between the store
 * and their typed form, and the problem functions hold the value limits. applyBusinessPreferences
 * checks everything before its first write, while restoreBusinessPreferenceSnapshot puts back an
 * earlier state, including keys that had no value.
 */
#include "core/backup/business_preferences.h"

#include "core/config/preferences_store.h"
#include "core/utils/money_entry_limit.h"
#include "core/utils/text_validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanta {

// The order here is the order of captured values. The array size must be changed with the list:
// too many entries do not compile, and too few leave an entry with a null key.
const std::array<AllowlistedPreference, 17> kBusinessPreferenceAllowlist = {{
    {"hourlyRatePiastres", PreferenceValueKind::integer, "Hourly rate in piastres."},
    {"hourlyRate", PreferenceValueKind::decimal, "Legacy hourly rate in EGP, still read when piastres are absent."},
    {"taxRate", PreferenceValueKind::decimal, "Tax fraction applied to sales."},
    {"lowStockThreshold", PreferenceValueKind::integer, "Low-stock alert threshold."},
    {"cafeName", PreferenceValueKind::text, "Café display name."},
    {"returns.allowEmployeeReturns", PreferenceValueKind::flag, "Whether employees may process returns."},
    {"owner.notifications.email", PreferenceValueKind::text, "Owner report email."},
    {"owner.notifications.whatsapp", PreferenceValueKind::text, "Owner report WhatsApp number."},
    {"owner.notifications.daily.enabled", PreferenceValueKind::flag, "Daily owner report toggle."},
    {"owner.notifications.daily.hour", PreferenceValueKind::integer, "Daily owner report hour."},
    {"owner.notifications.daily.minute", PreferenceValueKind::integer, "Daily owner report minute."},
    {"reports.delivery.email.enabled", PreferenceValueKind::flag, "Email report delivery toggle."},
    {"reports.delivery.email.endpointUrl", PreferenceValueKind::text, "Email report delivery endpoint."},
    {"reports.delivery.email.fromEmail", PreferenceValueKind::text, "Email report From address."},
    {"reports.delivery.whatsapp.enabled", PreferenceValueKind::flag, "WhatsApp report delivery toggle."},
    {"reports.delivery.whatsapp.endpointUrl", PreferenceValueKind::text, "WhatsApp report delivery endpoint."},
    {"reports.delivery.whatsapp.senderPhoneId", PreferenceValueKind::text, "WhatsApp sender phone id."},
}};

namespace {

QString keyOf(const AllowlistedPreference& entry) { return QString::fromLatin1(entry.key); }

// The value in the kind's own form (an integer under a decimal key becomes a decimal).
BusinessPreferenceValue normalised(PreferenceValueKind kind, const BusinessPreferenceValue& value) {
  // A whole number such as 15 becomes 15.0. Other values pass unchanged, even of the wrong type,
  // so callers check with acceptsPreferenceValue first.
  if (kind == PreferenceValueKind::decimal) {
    if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
  }
  return value;
}

// An absent key answers nullopt, but a value of the wrong type throws. During a backup that
// exception makes the whole backup fail instead of silently leaving the setting out.
std::optional<BusinessPreferenceValue> typedRead(const PreferencesStore& store, const AllowlistedPreference& entry) {
  const QString key = keyOf(entry);
  const std::optional<PreferenceValue> stored = store.get(key);
  if (!stored) return std::nullopt;
  const auto wrongType = [&] {
    return std::runtime_error("Preference " + key.toStdString() + " holds a value of another type");
  };
  switch (entry.kind) {
    case PreferenceValueKind::text:
      if (const auto* text = std::get_if<QString>(&*stored)) return *text;
      throw wrongType();
    case PreferenceValueKind::integer:
      if (const auto* whole = std::get_if<int64_t>(&*stored)) return *whole;
      throw wrongType();
    case PreferenceValueKind::decimal:
      if (const auto* number = std::get_if<double>(&*stored)) return *number;
      // A decimal setting may have been stored as a whole number, so both forms are read.
      if (const auto* whole = std::get_if<int64_t>(&*stored)) return static_cast<double>(*whole);
      throw wrongType();
    case PreferenceValueKind::flag:
      if (const auto* flag = std::get_if<bool>(&*stored)) return *flag;
      throw wrongType();
  }
  // Reached only when kind holds a value outside the enumeration.
  throw wrongType();
}

// Converts to the kind's own form before storing. A failed write throws, and writes made before it
// stay in the store.
void typedWrite(PreferencesStore& store, const AllowlistedPreference& entry, const BusinessPreferenceValue& value) {
  const QString key = keyOf(entry);
  const BusinessPreferenceValue typed = normalised(entry.kind, value);
  const PreferenceValue stored = std::visit([](const auto& v) { return PreferenceValue(v); }, typed);
  if (!store.set(key, stored)) throw std::runtime_error("Writing preference " + key.toStdString() + " failed");
}

// Works for both the map and the snapshot, which are sequences of pairs. The search is linear, and
// with duplicate keys the first one wins.
template <class Map>
auto findIn(const Map& map, const QString& key) {
  return std::find_if(map.begin(), map.end(), [&](const auto& item) { return item.first == key; });
}

}  // namespace

std::optional<QString> taxRateProblem(double fraction) {
  // NaN needs its own test because it compares false with both bounds. The bounds themselves are
  // allowed: 0.14 passes, while 14 is refused.
  if (std::isnan(fraction) || fraction < 0.0 || fraction > 1.0) return QStringLiteral("نسبة الضريبة يجب أن تكون بين 0 و 1");
  return std::nullopt;
}

// Zero and the limit itself are both accepted.
std::optional<QString> hourlyRateProblem(int64_t piastres) {
  if (piastres < 0) return QStringLiteral("سعر الساعة لا يمكن أن يكون سالبًا");
  if (piastres > kMoneyEntryLimit) return moneyEntryLimitMessage();
  return std::nullopt;
}

std::optional<QString> lowStockThresholdProblem(int64_t threshold) {
  if (threshold < 0) return QStringLiteral("حد المخزون المنخفض لا يمكن أن يكون سالبًا");
  // The largest accepted threshold is 2,147,483,647, the top of a signed 32-bit integer.
  if (threshold > std::numeric_limits<int32_t>::max()) return QStringLiteral("حد المخزون المنخفض كبير جدًا");
  return std::nullopt;
}

// Takes both parts together; a caller that has only one passes 0, which is valid, for the other.
std::optional<QString> ownerReportTimeProblem(int64_t hour, int64_t minute) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return QStringLiteral("وقت التقرير اليومي غير صحيح");
  return std::nullopt;
}

// Spaces and line breaks at either end are ignored for the check; the value itself is not changed.
std::optional<QString> businessNameProblem(const QString& name) {
  return controlCharactersProblem(name.trimmed(), QStringLiteral("اسم المتجر"));
}

// Judges ranges, not types: a value of the wrong type, or a key without a rule, answers no
// problem. Callers therefore need acceptsPreferenceValue as well.
std::optional<QString> businessPreferenceProblem(const QString& key, const BusinessPreferenceValue& value) {
  const auto* whole = std::get_if<int64_t>(&value);
  const auto* number = std::get_if<double>(&value);
  // Holds the number whether it came as a decimal or as a whole number, for the keys that take
  // either.
  const std::optional<double> decimal = number ? std::optional<double>(*number)
                                        : whole ? std::optional<double>(static_cast<double>(*whole))
                                                : std::nullopt;
  if (key == QLatin1String("taxRate") && decimal) return taxRateProblem(*decimal);
  if (key == QLatin1String("hourlyRatePiastres") && whole) return hourlyRateProblem(*whole);
  if (key == QLatin1String("hourlyRate") && decimal) {
    // Pounds, read as piastres when the piastres key is absent.
    const double piastres = std::round(*decimal * 100.0);
    // Must come before the cast below, since converting a double outside the range of int64_t is
    // undefined. A rate of 12.5 gives 1,250 piastres and goes on to the ordinary check.
    if (!std::isfinite(piastres) || std::abs(piastres) > static_cast<double>(kMoneyEntryLimit)) {
      // The two arguments only select the fitting message, negative or too large. NaN is not below
      // zero and so gets the second.
      return piastres < 0 ? hourlyRateProblem(-1) : hourlyRateProblem(kMoneyEntryLimit + 1);
    }
    return hourlyRateProblem(static_cast<int64_t>(piastres));
  }
  if (key == QLatin1String("lowStockThreshold") && whole) return lowStockThresholdProblem(*whole);
  // Hour and minute have separate keys and arrive one at a time, so each is checked with 0
  // standing in for the other.
  if (key == QLatin1String("owner.notifications.daily.hour") && whole) return ownerReportTimeProblem(*whole, 0);
  if (key == QLatin1String("owner.notifications.daily.minute") && whole) return ownerReportTimeProblem(0, *whole);
  if (key == QLatin1String("cafeName")) {
    if (const auto* text = std::get_if<QString>(&value)) return businessNameProblem(*text);
  }
  return std::nullopt;
}

// A whole number is accepted for a decimal key, but not the reverse: 10.0 is refused for an
// integer key.
bool acceptsPreferenceValue(PreferenceValueKind kind, const BusinessPreferenceValue& value) {
  switch (kind) {
    case PreferenceValueKind::text: return std::holds_alternative<QString>(value);
    case PreferenceValueKind::integer: return std::holds_alternative<int64_t>(value);
    case PreferenceValueKind::decimal:
      return std::holds_alternative<double>(value) || std::holds_alternative<int64_t>(value);
    case PreferenceValueKind::flag: return std::holds_alternative<bool>(value);
  }
  return false;
}

// Settings that are not stored are left out, unlike in a snapshot, where they are recorded as
// absent.
BusinessPreferenceMap captureBusinessPreferences(const PreferencesStore& store) {
  BusinessPreferenceMap values;
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) {
    if (auto value = typedRead(store, entry)) values.emplace_back(keyOf(entry), std::move(*value));
  }
  return values;
}

// Drops unknown keys and values of the wrong type without an error, and does not check ranges. A
// whole 0 under "taxRate" is kept as 0.0, while text under the same key is dropped.
BusinessPreferenceMap filterBusinessPreferences(const BusinessPreferenceMap& values) {
  BusinessPreferenceMap kept;
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) {
    const auto found = findIn(values, keyOf(entry));
    if (found == values.end() || !acceptsPreferenceValue(entry.kind, found->second)) continue;
    kept.emplace_back(found->first, normalised(entry.kind, found->second));
  }
  return kept;
}

// Has an entry for every allowlisted key, with nullopt for an absent one, so that a later restore
// knows which keys to remove.
BusinessPreferenceSnapshot snapshotBusinessPreferences(const PreferencesStore& store) {
  BusinessPreferenceSnapshot snapshot;
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) snapshot.emplace_back(keyOf(entry), typedRead(store, entry));
  return snapshot;
}

// Runs in two passes, so a false answer means nothing was written. A key missing from values keeps
// its stored value, whereas a key present without a value refuses the whole set.
bool applyBusinessPreferences(PreferencesStore& store, const BusinessPreferenceSnapshot& values) {
  std::vector<std::pair<const AllowlistedPreference*, BusinessPreferenceValue>> writes;
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) {
    const auto found = findIn(values, keyOf(entry));
    if (found == values.end()) continue;
    if (!found->second || !acceptsPreferenceValue(entry.kind, *found->second)) return false;
    // Needs the type check above it, because a value of the wrong type would show no problem here.
    if (businessPreferenceProblem(found->first, *found->second)) return false;
    writes.emplace_back(&entry, *found->second);
  }
  // A write can still fail here with an exception and leave the earlier ones in place; going back
  // then takes a snapshot made beforehand.
  for (const auto& [entry, value] : writes) typedWrite(store, *entry, value);
  return true;
}

// Applies no range check, so a value that was stored before goes back even if the limits would
// refuse it now. Keys that the snapshot does not mention are left alone.
void restoreBusinessPreferenceSnapshot(PreferencesStore& store, const BusinessPreferenceSnapshot& snapshot) {
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) {
    const auto found = findIn(snapshot, keyOf(entry));
    if (found == snapshot.end()) continue;
    // The key had no value when the snapshot was made, so one written since must be removed, not
    // merely overwritten.
    if (!found->second) {
      if (!store.remove(keyOf(entry))) throw std::runtime_error("Removing preference " + std::string(entry.key) + " failed");
    } else if (acceptsPreferenceValue(entry.kind, *found->second)) {
      typedWrite(store, entry, *found->second);
    }
  }
}

}  // namespace orvanta
