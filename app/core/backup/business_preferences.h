#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

class PreferencesStore;

enum class PreferenceValueKind { text, integer, decimal, flag };

struct AllowlistedPreference {
  const char* key;
  PreferenceValueKind kind;
  const char* description;
};

// The business preferences that travel with a backup, in the fixed order every operation walks.
// Nothing outside this list is written into an archive or overwritten by a restore.
extern const std::array<AllowlistedPreference, 17> kBusinessPreferenceAllowlist;

using BusinessPreferenceValue = std::variant<QString, int64_t, double, bool>;
// Ordered maps, in allowlist order where they come from the store.
using BusinessPreferenceMap = std::vector<std::pair<QString, BusinessPreferenceValue>>;
using BusinessPreferenceSnapshot = std::vector<std::pair<QString, std::optional<BusinessPreferenceValue>>>;

// Whether `value` passes the kind's type test (an integer passes as a decimal).
[[nodiscard]] bool acceptsPreferenceValue(PreferenceValueKind kind, const BusinessPreferenceValue& value);

// The range rules of the business preferences, one set for the settings screen's saves and for a
// restore: the Arabic text of the rule a value breaks, or none. A key without rules passes, and so
// does a value of another type (the type test is acceptsPreferenceValue's).
[[nodiscard]] std::optional<QString> businessPreferenceProblem(const QString& key, const BusinessPreferenceValue& value);
// A fraction from 0 to 1; NaN is refused.
[[nodiscard]] std::optional<QString> taxRateProblem(double fraction);
// Piastres from 0 to the money entry limit.
[[nodiscard]] std::optional<QString> hourlyRateProblem(int64_t piastres);
// A count from 0 to 2,147,483,647.
[[nodiscard]] std::optional<QString> lowStockThresholdProblem(int64_t threshold);
// Hour 0 to 23, minute 0 to 59.
[[nodiscard]] std::optional<QString> ownerReportTimeProblem(int64_t hour, int64_t minute);
// No control characters in the trimmed name.
[[nodiscard]] std::optional<QString> businessNameProblem(const QString& name);

// Every allowlisted key the store holds, with its typed value. A stored value of another kind
// (a text under an integer key) throws std::runtime_error.
[[nodiscard]] BusinessPreferenceMap captureBusinessPreferences(const PreferencesStore& store);
// The allowlisted keys of `values` whose value passes their kind's test, in allowlist order, an
// integer under a decimal key turned into a decimal; everything else is dropped.
[[nodiscard]] BusinessPreferenceMap filterBusinessPreferences(const BusinessPreferenceMap& values);
// All 17 keys with their current value, or none where the store holds none.
[[nodiscard]] BusinessPreferenceSnapshot snapshotBusinessPreferences(const PreferencesStore& store);
// Validates every allowlisted key of `values` first (null, a wrong type or a value out of its
// range: false, nothing written), then writes them in allowlist order. A failed store write throws; earlier writes stay.
bool applyBusinessPreferences(PreferencesStore& store, const BusinessPreferenceSnapshot& values);
// Puts a snapshot back: null removes the key, a valid value is written, a missing key is left.
void restoreBusinessPreferenceSnapshot(PreferencesStore& store, const BusinessPreferenceSnapshot& snapshot);

}  // namespace orvanta
