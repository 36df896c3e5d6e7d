#pragma once

#include "core/backup/restore_outcome.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace orvanta {

class PreferencesStore;

// The start-up step that finishes or rolls back a prepared restore before anything opens the
// database, over its own private set of backup objects.
QFuture<RestoreBoot> applyPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences);

}  // namespace orvanta
