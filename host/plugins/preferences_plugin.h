#pragma once

#include "core/config/preferences_store.h"
#include "core/platform/platform_channels.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// The preferences channel over a typed JSON file, "preferences.json" in the data folder. Every
// value is stored with its type, so a value comes back as the type it was saved as:
//
//   {"format": "orvanta-preferences", "version": 1,
//    "values": {"taxRate": {"type": "int", "value": 1400}, ...}}
//
// Types: "bool", "int" (64-bit), "double", "string", "stringList". A save replaces the whole file
// crash-safely. A missing file holds no values; a file that does not read as this format, or
// that is larger than kMaxFileBytes, fails the load and is left untouched.
class PreferencesPlugin : public PreferencesChannel {
 public:
  // Far above what the program writes (a few kilobytes); a larger file is damaged.
  static constexpr int64_t kMaxFileBytes = 8 * 1024 * 1024;

  static QString fileName() { return QString::fromLatin1(kPreferencesFileName); }

  // The folder is asked for at the first load or save.
  explicit PreferencesPlugin(std::function<QString()> dataFolder);

  [[nodiscard]] PreferenceMap load() override;
  void save(const PreferenceMap& values) override;

  static QByteArray encode(const PreferenceMap& values);
  // Throws std::runtime_error naming what is wrong.
  static PreferenceMap decode(const QByteArray& bytes);

 private:
  QString path();

  std::function<QString()> dataFolder_;
  std::optional<QString> path_;
};

}  // namespace orvanta
