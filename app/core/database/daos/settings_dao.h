#pragma once

#include "core/database/tables/settings_table.h"

#include <optional>

namespace orvanta {

class AppDatabase;

// The key-value business settings; the only writer of the settings table. Worker only.
class SettingsDao {
 public:
  explicit SettingsDao(AppDatabase& db);

  [[nodiscard]] std::optional<SettingModel> getSetting(const QString& key) const;
  // The value, trimmed, as a whole number (an optional sign and decimal digits, or "0x" and
  // hexadecimal digits); the default for a missing row, a blank value or one that does not parse.
  [[nodiscard]] int64_t getIntSetting(const QString& key, int64_t defaultValue) const;
  // Writes the key, value, data type and updated_at now; synced_at is never written.
  void upsertSetting(const QString& key, const QString& value, const QString& dataType) const;

 private:
  AppDatabase& db_;
};

// The whole-number reading of a setting's text, or none.
[[nodiscard]] std::optional<int64_t> parseSettingInteger(QStringView text);

}  // namespace orvanta
