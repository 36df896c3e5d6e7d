#include "core/backup/pending_restore_step.h"

#include "core/config/preferences_store.h"

namespace orvanta {

QFuture<RestoreBoot> applyPendingRestore(const QString& /*dataFolder*/, std::shared_ptr<PreferencesStore> /*preferences*/) {
  // The restore bootstrap (restore layout, operation lock, pending-restore store, validator and
  // a backup service without a database) plugs in here with the backup subsystem. Until then no
  // restore can have been prepared, so there is never one pending.
  return QtFuture::makeReadyFuture(RestoreBoot{});
}

}  // namespace orvanta
