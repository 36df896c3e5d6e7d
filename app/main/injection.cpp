#include "main/injection.h"

#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "features/cafeteria/presentation/cafeteria_presentation_registration.h"
#include "features/cash_register/presentation/di/cash_register_di.h"
#include "features/cloud_backup/data/cloud_backup_registration.h"
#include "features/receipts/data/receipts_registration.h"
#include "features/pos/data/pos_registration.h"
#include "features/pos/presentation/di/pos_di.h"
#include "features/pos/presentation/returns_page.h"
#include "features/reports/data/reports_registration.h"
#include "features/sales_history/data/sales_history_registration.h"
#include "features/sales_history/presentation/sales_history_page.h"
#include "features/inventory/presentation/di/inventory_di.h"
#include "features/customers/presentation/customers_registration.h"
#include "features/customers/presentation/loyalty_registration.h"
#include "features/customers/presentation/package_extensions.h"
#include "features/data_import/data/data_import_registration.h"
#include "features/data_import/presentation/data_import_presentation_registration.h"
#include "features/resources/presentation/di/resources_di.h"
#include "features/sessions/data/sessions_registration.h"
#include "features/sessions/presentation/di/sessions_di.h"
#include "features/sessions/presentation/sessions_corrections_registration.h"
#include "features/settings/presentation/backup_registration.h"
#include "features/users/presentation/users_registration.h"

namespace orvanta {

void initDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  registerCoreDependencies(registry, core);
  // The features' repositories, use cases and state holders follow here in their fixed order.
  registerUsersCoreDependencies(registry);
  registerCashRegisterCoreDependencies(registry);
  registerReceiptsDependencies(registry);
  registerInventoryCoreDependencies(registry);
  registerCustomersDependencies(registry);
  // Loyalty: its repository, use cases, state holder and profile part.
  registerLoyaltyDependencies(registry);
  // Prepaid packages: their repositories, hook, state holders and profile part.
  registerPackageDependencies(registry);
  // Then the registration routines of resources, sessions, cafeteria and purchasing, in that
  // order.
  registerResourcesDependencies(registry);
  registerSessionsCoreDependencies(registry);
  registerSessionsPresentationDependencies(registry);
  registerCafeteriaPresentationDependencies(registry);
  // The state holders of the tab void and settlement correction dialogs.
  registerSessionCorrectionsPresentationDependencies(registry);
  registerCloudBackupDependencies(registry);
  // The backup section of the settings screen.
  registerBackupSectionDependencies(registry);
  // The reports read the money ledgers: the accounting repository and its use case.
  registerReportsCoreDependencies(registry);
  // The point of sale's writes and reads, and the sales history over the money events.
  registerPosCoreDependencies(registry);
  registerPosPresentationDependencies(registry);
  registerPosPage();
  registerReturnsPresentation(registry);
  registerSalesHistoryCoreDependencies(registry);
  registerSalesHistoryPresentation(registry);
  // The CSV import over the inventory, customers and resources registered above.
  registerDataImportDependencies(registry);
  registerDataImportPresentation(registry);
}

}  // namespace orvanta
