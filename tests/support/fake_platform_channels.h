#pragma once

#include "core/platform/platform_channels.h"

#include <QList>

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

}  // namespace orvanta::testing
