#pragma once

#include "core/config/preferences_store.h"
#include "core/platform/platform_channels.h"

#include <QList>

#include <memory>
#include <stdexcept>

namespace orvanta::testing {

// Preferences kept in memory; `failSaves` makes every save throw, as a full disk would.
class InMemoryPreferencesChannel : public PreferencesChannel {
 public:
  PreferenceMap load() override { return values; }
  void save(const PreferenceMap& next) override {
    if (failSaves) throw std::runtime_error("disk full");
    values = next;
    ++saves;
  }

  PreferenceMap values;
  bool failSaves = false;
  int saves = 0;
};

// A preferences store over a fresh channel of its own in memory, for code that is handed one.
inline std::shared_ptr<PreferencesStore> memoryPreferences() {
  return std::make_shared<PreferencesStore>(std::make_shared<InMemoryPreferencesChannel>());
}

// Answers the connection kinds it is given, or fails when `error` is set.
class FakeConnectivityChannel : public ConnectivityChannel {
 public:
  QFuture<QList<ConnectivityKind>> checkConnectivity() override {
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    return QtFuture::makeReadyFuture(kinds);
  }

  QList<ConnectivityKind> kinds;
  QString error;
};

// Answers file dialogs with `chosen` (none: the user cancelled) and records what was asked;
// throws `error` when it is set, as a desktop without a file dialog would.
class FakeFileSelectionChannel : public FileSelectionChannel {
 public:
  QFuture<std::optional<QString>> pickDirectory(const QString& title, const QString& initialDirectory) override {
    lastTitle = title;
    lastInitialDirectory = initialDirectory;
    return answer();
  }
  QFuture<std::optional<QString>> pickFile(const QString& title, const QString& typeLabel, const QStringList& extensions,
                                           const QString& initialDirectory, const QString& acceptLabel = QString()) override {
    lastTitle = title;
    lastTypeLabel = typeLabel;
    lastExtensions = extensions;
    lastInitialDirectory = initialDirectory;
    lastAcceptLabel = acceptLabel;
    return answer();
  }

  std::optional<QString> chosen;
  QString error;
  int picks = 0;
  QString lastTitle;
  QString lastTypeLabel;
  QStringList lastExtensions;
  QString lastInitialDirectory;
  QString lastAcceptLabel;

 private:
  QFuture<std::optional<QString>> answer() {
    ++picks;
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    return QtFuture::makeReadyFuture(chosen);
  }
};

}  // namespace orvanta::testing
