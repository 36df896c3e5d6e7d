#pragma once

#include "core/backup/restore_outcome.h"
#include "core/edition/app_edition.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class PreferencesStore;
class ServiceRegistry;

// What start-up hands to the registry once the database gate has passed.
struct CoreDependencies {
  AppEdition edition = AppEdition::lounge;
  QString applicationSupport;
  std::shared_ptr<PreferencesStore> preferences;
  std::shared_ptr<AppDatabase> database;
  std::optional<RestoreOutcome> restoreOutcome;
};

// Registers the core objects, in their fixed order: the preferences store, the edition, the
// database and the two restore hand-over objects as single instances (the only objects that
// exist afterwards), then the backup and restore objects, the data access objects, and the
// network and sync skeleton as lazy single instances. Remembers the support folder first.
void registerCoreDependencies(ServiceRegistry& registry, const CoreDependencies& core);

// The support folder remembered by registerCoreDependencies. Throws std::logic_error
// "init was called without applicationSupportDirectory" before that.
QString requireApplicationSupport();
void forgetApplicationSupportForTesting();

}  // namespace orvanta
