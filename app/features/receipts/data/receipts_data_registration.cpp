/*
 * Registers the receipt printing objects as lazy factories, so the order of registration does not
 * matter and dependencies are looked up when an object is first requested.
 */
#include "features/receipts/data/receipts_data_registration.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

namespace orvanta {

// PreferencesStore and AppDatabase are not registered here, so the registry must be able to supply
// them by the first request.
void registerReceiptsDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<PrinterSettingsRepository>(
      [](ServiceRegistry& r) { return std::make_shared<PrinterSettingsRepository>(r.get<PreferencesStore>()); });
  // All three adapters share one settings repository, and callers asking for PrinterAdapter
  // receive the configured one that wraps the other two.
  registry.registerLazySingleton<PrinterAdapter>([](ServiceRegistry& r) {
    auto settings = r.get<PrinterSettingsRepository>();
    return std::make_shared<ConfiguredPrinterAdapter>(settings, std::make_shared<LocalCommandPrinterAdapter>(settings),
                                                      std::make_shared<EscPosPrinterAdapter>(settings));
  });
  // One instance matters: the flag for releasing abandoned jobs belongs to the repository, so a
  // second one would repeat the release while jobs may be printing.
  registry.registerLazySingleton<PrintJobRepository>([](ServiceRegistry& r) {
    return std::make_shared<PrintJobRepository>(r.get<AppDatabase>(), r.get<PrinterSettingsRepository>());
  });
  registry.registerLazySingleton<ReceiptPrintDispatcher>([](ServiceRegistry& r) {
    return std::make_shared<ReceiptPrintDispatcher>(r.get<PrintJobRepository>(), r.get<PrinterAdapter>());
  });
}

}  // namespace orvanta
