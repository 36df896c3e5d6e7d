/*
 * Reverses the package usages named by a settlement's allocations, one ledger call per usage, and
 * only for a full reversal.
 */
#include "features/customers/domain/services/package_settlement_correction_hook.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/package_ledger.h"
#include "features/customers/domain/services/customer_audit.h"

namespace orvanta {

PackageSettlementCorrectionHook::PackageSettlementCorrectionHook(std::shared_ptr<AppDatabase> db,
                                                                 std::shared_ptr<const Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock)) {}

void PackageSettlementCorrectionHook::afterCorrection(const SettlementCorrectionContext& context) {
  // A reversal without allocations names no usages, so it ends here just like a credit note.
  if (context.correction.kind != SettlementCorrectionKind::reversal || !context.allocations) return;
  // Read once, so all usages reversed by one correction get the same time.
  const DateTime now = localNowOf(clock_);
  const PackageLedger ledger(*db_, clock_);
  for (const QString& usageId : context.allocations->packageUsageEntryIds) {
    ledger.reverseUsage(context.correction.employeeId, now, usageId);
  }
}

}  // namespace orvanta
