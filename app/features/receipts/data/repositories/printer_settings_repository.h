#pragma once

#include "features/receipts/domain/services/printer_adapter.h"

#include <memory>
#include <optional>

namespace orvanta {

class PreferencesStore;

// The receipt printer's four preference keys, read afresh for every print, and the business
// name printed on receipts.
class PrinterSettingsRepository {
 public:
  explicit PrinterSettingsRepository(std::shared_ptr<PreferencesStore> preferences);

  [[nodiscard]] PrinterSettings load() const;
  // Writes automatic printing, paper width, connection, then the trimmed name (a blank name
  // removes the key). False when the store refused a write.
  bool save(const PrinterSettings& settings) const;
  // The trimmed `cafeName`, or none while it is unset or a placeholder.
  [[nodiscard]] std::optional<QString> businessName() const;

  static constexpr const char* kPrinterName = "receipts.printerName";
  static constexpr const char* kAutoPrintEnabled = "receipts.autoPrintEnabled";
  static constexpr const char* kPaperWidthMm = "receipts.paperWidthMm";
  static constexpr const char* kConnection = "receipts.connection";

 private:
  std::shared_ptr<PreferencesStore> preferences_;
};

}  // namespace orvanta
