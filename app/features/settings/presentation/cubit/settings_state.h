#pragma once

#include "features/receipts/domain/services/printer_adapter.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// Everything the settings screen shows and saves back together.
struct SettingsState {
  bool isLoading = false;
  std::optional<QString> error;  // the last refused or failed operation
  int64_t hourlyRate = 1000;     // piastres
  double taxRate = 0.0;          // a fraction, 0 to 1
  int64_t lowStockThreshold = 10;
  QString cafeName = QStringLiteral("Orvanta");
  bool enableNotifications = true;
  bool enableAutoBackup = true;
  bool autoPrintReceipts = true;
  int printerPaperWidthMm = 80;
  std::optional<QString> printerName;  // a network printer's address for escPosNetwork
  PrinterConnection printerConnection = PrinterConnection::driver;
  int failedPrintJobsCount = 0;  // counted up to 1000
  bool isPrintingTestReceipt = false;
  std::optional<QString> printStatusMessage;
  bool emailDeliveryEnabled = false;
  std::optional<QString> emailEndpointUrl;
  std::optional<QString> emailApiKey;
  std::optional<QString> emailFromAddress;
  bool whatsappDeliveryEnabled = false;
  std::optional<QString> whatsappEndpointUrl;
  std::optional<QString> whatsappAccessToken;
  std::optional<QString> whatsappSenderPhoneId;
  std::optional<QString> ownerEmail;
  std::optional<QString> ownerWhatsApp;
  bool dailyOwnerReportEnabled = false;
  int dailyOwnerReportHour = 23;
  int dailyOwnerReportMinute = 0;
  bool allowEmployeeReturns = false;

  // A copy to change: the error and the status line are never carried into a new state.
  [[nodiscard]] SettingsState next() const {
    SettingsState copy = *this;
    copy.error.reset();
    copy.printStatusMessage.reset();
    return copy;
  }

  friend bool operator==(const SettingsState&, const SettingsState&) = default;
};

}  // namespace orvanta
