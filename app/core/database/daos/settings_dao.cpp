/*
 * Reads and upserts rows of the settings table and turns their text into integers. getIntSetting
 * takes the row from getSetting and the number from parseSettingInteger, so a missing row and
 * unreadable text both end in the caller's default.
 */
#include "core/database/daos/settings_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

SettingsDao& AppDatabase::settingsDao() { return dao<SettingsDao>(); }

SettingsDao::SettingsDao(AppDatabase& db) : db_(db) {}

std::optional<SettingModel> SettingsDao::getSetting(const QString& key) const {
  return db_.settings().lookup("WHERE \"key\" = ?", {key});
}

int64_t SettingsDao::getIntSetting(const QString& key, int64_t defaultValue) const {
  const auto row = getSetting(key);
  if (!row) return defaultValue;
  return parseSettingInteger(row->value).value_or(defaultValue);
}

void SettingsDao::upsertSetting(const QString& key, const QString& value, const QString& dataType) const {
  db_.settings().upsert(SettingsCompanion::insert(key, value, dataType, DateTime::now()));
}

std::optional<int64_t> parseSettingInteger(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Compares code units, so only ASCII digits pass: "1 000", "+-5" and digits of other scripts
  // give none.
  const auto onlyDigits = [](QStringView s, bool hex) {
    if (s.isEmpty()) return false;
    for (const QChar c : s) {
      const char16_t u = c.unicode();
      const bool decimal = u >= u'0' && u <= u'9';
      const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
      if (!decimal && !(hex && hexLetter)) return false;
    }
    return true;
  };
  bool ok = false;
  // A bare "0x" or a signed "-0x10" misses this branch and is refused below, at the "x". "0x1F"
  // gives 31.
  if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
    if (!onlyDigits(t.mid(2), true)) return std::nullopt;
    const qlonglong v = t.mid(2).toLongLong(&ok, 16);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
  }
  const QStringView digits = (t[0] == u'+' || t[0] == u'-') ? t.mid(1) : t;
  if (!onlyDigits(digits, false)) return std::nullopt;
  // Parses with the sign still on, so the lowest int64 value fits; beyond the range ok is false.
  const qlonglong v = t.toLongLong(&ok, 10);
  return ok ? std::optional<int64_t>(v) : std::nullopt;
}

}  // namespace orvanta
