#pragma once

namespace orvanta {

class ServiceRegistry;

// The print queue and its printers, each a lazily created single instance: PrinterSettingsRepository,
// PrinterAdapter (a ConfiguredPrinterAdapter), PrintJobRepository and ReceiptPrintDispatcher.
void registerReceiptsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
