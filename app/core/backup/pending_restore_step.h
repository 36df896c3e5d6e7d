#pragma once

#include "core/backup/restore_outcome.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class PreferencesStore;
class RestoreBootstrap;
class RestoreProgress;

// The start-up step that finishes or rolls back a prepared restore before anything opens the
// database, over its own private set of backup objects (layout, operation lock, marker store,
// validator, a backup service without a database). A pending restore runs on a pool thread;
// with none pending the step is done before this returns. `progress`, when given, tells how far
// it has come.
QFuture<RestoreBoot> applyPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences,
                                         std::shared_ptr<RestoreProgress> progress = nullptr);

// The same, blocking, with a chance to configure the bootstrap first (a crash test's step hook).
RestoreBoot runPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences,
                              const std::function<void(RestoreBootstrap&)>& configure,
                              std::shared_ptr<RestoreProgress> progress = nullptr);

}  // namespace orvanta
