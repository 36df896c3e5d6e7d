/*
 * Prints a receipt as an ESC/POS bitmap and chooses, print by print, between that way and the
 * print command. A job on the printing pool loads the settings, obtains a transport, draws,
 * encodes and sends, and a step that throws ends the job there.
 */
#include "features/receipts/data/services/escpos_printer_adapter.h"

#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"

#include <QtConcurrentRun>

namespace orvanta {

EscPosPrinterAdapter::EscPosPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                                           TransportFactory transport)
    : settings_(std::move(settings)), transport_(std::move(transport)) {}

QFuture<void> EscPosPrinterAdapter::print(const PrinterPrintRequest& request) {
  // Everything is captured by value, so the queued job outlives this adapter without touching it.
  return QtConcurrent::run(&printingPool(), [settings = settings_, transport = transport_, request] {
    EscPosPrinterAdapter(settings, transport).printNow(request);
  });
}

void EscPosPrinterAdapter::printNow(const PrinterPrintRequest& request) const {
  // Loaded once, so the check below and the transport work from the same settings.
  const PrinterSettings settings = settings_->load();
  // Switching automatic printing off stops only automatic jobs; a manual request still goes
  // through.
  if (!settings.autoPrintEnabled && !request.isManual) {
    throw PrinterAdapterException(kAutomaticPrintingOffMessage);
  }
  // The transport first: a missing address fails before anything is drawn.
  const std::shared_ptr<EscPosTransport> transport = transport_(settings);
  const MonoBitmap bitmap = rasterizer_.rasterizeNow(request.text, request.paperWidthMm);
  transport->send(encoder_.encode(bitmap), request.jobId);
}

std::shared_ptr<EscPosTransport> EscPosPrinterAdapter::defaultTransport(const PrinterSettings& settings) {
  if (settings.connection == PrinterConnection::escPosNetwork) {
    if (!settings.printerName) throw PrinterAdapterException(QStringLiteral("حدد الطابعة في إعدادات الطباعة"));
    return std::make_shared<TcpEscPosTransport>(*settings.printerName, 5000);
  }
  // Every connection other than `escPosNetwork` ends here; an empty printer name leaves the choice
  // of queue to `lp`.
  return std::make_shared<SpoolerEscPosTransport>(std::make_shared<PrintCommandRunner>(),
                                                  std::make_shared<SystemTempReceiptSpoolFileStore>(),
                                                  settings.printerName);
}

ConfiguredPrinterAdapter::ConfiguredPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                                                   std::shared_ptr<PrinterAdapter> localCommand,
                                                   std::shared_ptr<PrinterAdapter> escPos)
    : settings_(std::move(settings)), localCommand_(std::move(localCommand)), escPos_(std::move(escPos)) {}

QFuture<void> ConfiguredPrinterAdapter::print(const PrinterPrintRequest& request) {
  // Read on the caller's thread just to choose the adapter, which is handed the request alone.
  if (settings_->load().connection == PrinterConnection::driver) return localCommand_->print(request);
  return escPos_->print(request);
}

}  // namespace orvanta
