#pragma once

#include "features/receipts/data/services/escpos/escpos_encoder.h"
#include "features/receipts/data/services/escpos/escpos_transport.h"
#include "features/receipts/data/services/escpos/receipt_rasterizer.h"
#include "features/receipts/domain/services/printer_adapter.h"

#include <functional>
#include <memory>

namespace orvanta {

class PrinterSettingsRepository;

// The receipt as a one-bit raster in ESC/POS, over TCP or through the system spooler.
class EscPosPrinterAdapter final : public PrinterAdapter {
 public:
  // Picks the transport for the settings of this print; may throw (no printer named).
  using TransportFactory = std::function<std::shared_ptr<EscPosTransport>(const PrinterSettings&)>;

  explicit EscPosPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                                TransportFactory transport = defaultTransport);

  [[nodiscard]] QFuture<void> print(const PrinterPrintRequest& request) override;
  // Blocking form of `print`, for a pool thread.
  void printNow(const PrinterPrintRequest& request) const;

  // The network connection needs a printer address ("حدد الطابعة في إعدادات الطباعة"); the
  // spooler prints to the named CUPS queue, or the default one.
  static std::shared_ptr<EscPosTransport> defaultTransport(const PrinterSettings& settings);

 private:
  std::shared_ptr<PrinterSettingsRepository> settings_;
  TransportFactory transport_;
  ReceiptRasterizer rasterizer_;
  EscPosEncoder encoder_;
};

// The registered PrinterAdapter: per print, the print command for the "driver" connection, else
// ESC/POS, so a settings change takes effect with the next print.
class ConfiguredPrinterAdapter final : public PrinterAdapter {
 public:
  ConfiguredPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                           std::shared_ptr<PrinterAdapter> localCommand, std::shared_ptr<PrinterAdapter> escPos);

  [[nodiscard]] QFuture<void> print(const PrinterPrintRequest& request) override;

 private:
  std::shared_ptr<PrinterSettingsRepository> settings_;
  std::shared_ptr<PrinterAdapter> localCommand_;
  std::shared_ptr<PrinterAdapter> escPos_;
};

}  // namespace orvanta
