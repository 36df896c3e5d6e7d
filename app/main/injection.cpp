/*
 * Fills one service registry with the whole application's parts, in three stages: the core
 * objects, the features' data side, then their presentation side. Each step is a plain call that
 * receives the same registry, so the sequence of lines is the sequence of registration. The two
 * feature blocks are not mirror images: some features appear in only one of them, and the order
 * differs in places.
 */
#include "main/injection.h"

#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "features/audit/data/audit_data_registration.h"
#include "features/audit/presentation/audit_presentation_registration.h"
#include "features/cafeteria/data/cafeteria_data_registration.h"
#include "features/cafeteria/presentation/cafeteria_presentation_registration.h"
#include "features/cash_register/data/cash_register_data_registration.h"
#include "features/cash_register/presentation/cash_register_presentation_registration.h"
#include "features/cloud_backup/data/cloud_backup_data_registration.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/dashboard/data/dashboard_data_registration.h"
#include "features/dashboard/presentation/dashboard_presentation_registration.h"
#include "features/data_import/data/data_import_data_registration.h"
#include "features/data_import/presentation/data_import_presentation_registration.h"
#include "features/inventory/data/inventory_data_registration.h"
#include "features/inventory/presentation/inventory_presentation_registration.h"
#include "features/pos/data/pos_data_registration.h"
#include "features/pos/presentation/pos_presentation_registration.h"
#include "features/purchasing/data/purchasing_data_registration.h"
#include "features/purchasing/presentation/purchasing_presentation_registration.h"
#include "features/receipts/data/receipts_data_registration.h"
#include "features/reports/data/reports_data_registration.h"
#include "features/reports/presentation/reports_presentation_registration.h"
#include "features/reservations/data/reservations_data_registration.h"
#include "features/reservations/presentation/reservations_presentation_registration.h"
#include "features/resources/data/resources_data_registration.h"
#include "features/resources/presentation/resources_presentation_registration.h"
#include "features/sales_history/data/sales_history_data_registration.h"
#include "features/sales_history/presentation/sales_history_presentation_registration.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/sessions/presentation/sessions_presentation_registration.h"
#include "features/settings/data/settings_data_registration.h"
#include "features/settings/presentation/settings_presentation_registration.h"
#include "features/tournaments/data/tournaments_data_registration.h"
#include "features/tournaments/presentation/tournaments_presentation_registration.h"
#include "features/users/data/users_data_registration.h"
#include "features/users/presentation/users_presentation_registration.h"

namespace orvanta {

// The registry is filled in place and nothing is returned. No exception is caught here: if one
// registration throws, the later ones do not run and the earlier ones have already been made in
// the caller's registry.
void initDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  // The only call that receives `core`; the registrations below are handed just the registry. It
  // stays first so that the core objects are registered before any feature's code runs.
  registerCoreDependencies(registry, core);
  // Every feature's repositories, data sources, use cases, hooks and ports, in their fixed order.
  registerUsersDataDependencies(registry);
  // A new feature's data registration belongs in this block, ahead of the first presentation call,
  // to keep the two stages apart.
  registerAuditDataDependencies(registry);
  registerCashRegisterDataDependencies(registry);
  // Receipts are registered here only; the presentation block has no call for them.
  registerReceiptsDataDependencies(registry);
  registerInventoryDataDependencies(registry);
  registerCustomersDataDependencies(registry);
  registerResourcesDataDependencies(registry);
  registerSessionsDataDependencies(registry);
  registerCafeteriaDataDependencies(registry);
  registerPurchasingDataDependencies(registry);
  registerReservationsDataDependencies(registry);
  registerTournamentsDataDependencies(registry);
  // Like receipts, cloud backup has a data registration and no presentation one.
  registerCloudBackupDataDependencies(registry);
  registerReportsDataDependencies(registry);
  registerPosDataDependencies(registry);
  registerSalesHistoryDataDependencies(registry);
  // Settings follow reports, point of sale and sales history here, but precede all three in the
  // presentation block. Neither block can be reordered by copying the other.
  registerSettingsDataDependencies(registry);
  registerDataImportDataDependencies(registry);
  // Ends the data stage, which makes nineteen calls. The presentation stage also makes nineteen,
  // but not for the same features: receipts and cloud backup drop out (19 - 2 = 17) and loyalty
  // and packages come in (17 + 2 = 19).
  registerDashboardDataDependencies(registry);
  // Then their state holders, profile parts and pages; nothing here registers data or domain
  // objects, so what exists does not depend on which pages were opened.
  registerUsersPresentationDependencies(registry);
  // From here on the data registrations of all features have been made, including those listed
  // late such as the dashboard's, so a presentation registration does not depend on its feature's
  // position in the data block.
  registerAuditPresentationDependencies(registry);
  registerCashRegisterPresentationDependencies(registry);
  registerInventoryPresentationDependencies(registry);
  registerCustomersPresentationDependencies(registry);
  // Loyalty and packages have no data call under their own names and no include named after them.
  // Their two functions are declared through one of the other headers, so an include that seems to
  // serve another feature may be needed for these lines to compile.
  registerLoyaltyPresentationDependencies(registry);
  registerPackagePresentationDependencies(registry);
  registerResourcesPresentationDependencies(registry);
  registerSessionsPresentationDependencies(registry);
  registerCafeteriaPresentationDependencies(registry);
  registerPurchasingPresentationDependencies(registry);
  registerReservationsPresentationDependencies(registry);
  registerTournamentsPresentationDependencies(registry);
  registerSettingsPresentationDependencies(registry);
  registerReportsPresentationDependencies(registry);
  registerPosPresentationDependencies(registry);
  registerSalesHistoryPresentationDependencies(registry);
  registerDataImportPresentationDependencies(registry);
  // The dashboard closes both blocks, so its registrations run after those of the other features
  // in the same stage.
  registerDashboardPresentationDependencies(registry);
}

}  // namespace orvanta
