#pragma once

#include "core/platform/platform_channels.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The file in the data folder that the platform's preferences channel keeps the values in. A
// write replaces it through a hidden temporary beside it (replaceFileAtomically); the start-up
// removes the temporaries a killed write left (BackupService::removeInterruptedWork).
inline constexpr const char* kPreferencesFileName = "preferences.json";

// The key-value preferences of the process, held in memory and written through the preferences
// channel. Every value keeps its type: a typed read of a key that holds another type answers
// none, never a converted value. A write that the channel refuses is logged, leaves memory as it
// was on disk and answers false.
class PreferencesStore {
 public:
  explicit PreferencesStore(std::shared_ptr<PreferencesChannel> channel);

  // The one store of the process, loaded from the registered channel at the first call; later
  // calls answer the same store. Fails (with the channel's error) when the values cannot be read,
  // and the next call tries again.
  static QFuture<std::shared_ptr<PreferencesStore>> open();
  static void resetForTesting();

  [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
  [[nodiscard]] std::optional<int64_t> getInt(const QString& key) const;
  [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
  [[nodiscard]] std::optional<PreferenceValue> get(const QString& key) const;
  [[nodiscard]] bool containsKey(const QString& key) const;
  [[nodiscard]] QStringList keys() const;

  bool setBool(const QString& key, bool value) { return set(key, PreferenceValue(value)); }
  bool setInt(const QString& key, int64_t value) { return set(key, PreferenceValue(value)); }
  bool setDouble(const QString& key, double value) { return set(key, PreferenceValue(value)); }
  bool setString(const QString& key, const QString& value) { return set(key, PreferenceValue(value)); }
  bool setStringList(const QString& key, const QStringList& value) { return set(key, PreferenceValue(value)); }
  bool set(const QString& key, const PreferenceValue& value);
  bool remove(const QString& key);
  bool clear();

  // Reads every value again from the channel (after a restore replaced them).
  void reload();

 private:
  template <class T>
  std::optional<T> typed(const QString& key) const;
  bool commit(PreferenceMap next);

  std::shared_ptr<PreferencesChannel> channel_;
  mutable std::mutex mutex_;
  PreferenceMap values_;
};

}  // namespace orvanta
