#pragma once

#include "core/state/cubit.h"
#include "features/reports/domain/entities/report_delivery_settings.h"
#include "features/settings/presentation/cubit/settings_state.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvanta {

class Clock;
class OwnerNotificationSettingsRepository;
class PreferencesStore;
class PrintJobRepository;
class PrinterSettingsRepository;
class ReceiptPrintDispatcher;
class ReportDeliverySettingsRepository;
class ScheduledReportRepository;

// What the signed-in account may save, read from the stored account at each save (not from the
// role remembered at sign-in).
enum class SettingsRight {
  none,     // no active account (gone, deactivated, deleted) or it could not be read: nothing is saved
  limited,  // without the settings right: only the values anyone may change
  full,
};

// The state holder of the settings screen, one per opening. Each change publishes its value at
// once and then writes the whole state back: the business preferences, the printer settings, the
// report delivery settings and the owner's daily report. A user without the settings right may
// change the printer, the owner's report, the low-stock threshold and the notifications only; a
// change of anything else is refused without writing, and an account that is no longer active
// saves nothing. Delivery credentials are written only when
// they differ from what the last load read, so a credential the key store could not give at load
// is never deleted by a later save. Loads are numbered: an older load's answer never wins.
// User-interface thread only.
class SettingsCubit : public Cubit<SettingsState> {
 public:
  struct Dependencies {
    std::shared_ptr<PreferencesStore> preferences;
    std::function<QFuture<SettingsRight>()> settingsRight;  // asked at each save
    std::shared_ptr<PrinterSettingsRepository> printerSettings;
    std::shared_ptr<ReportDeliverySettingsRepository> deliverySettings;
    std::shared_ptr<OwnerNotificationSettingsRepository> ownerSettings;
    std::shared_ptr<ScheduledReportRepository> scheduledReports;
    std::shared_ptr<PrintJobRepository> printJobs;
    std::shared_ptr<ReceiptPrintDispatcher> dispatcher;
    std::shared_ptr<const Clock> clock;
  };

  static constexpr int kFailedJobsCountLimit = 1000;

  explicit SettingsCubit(Dependencies dependencies);

  QFuture<void> loadSettings();
  QFuture<bool> updateTaxRate(double rate);
  QFuture<bool> toggleAutoBackup(bool value);
  QFuture<bool> toggleEmployeeReturns(bool value);
  QFuture<bool> toggleAutoPrintReceipts(bool value);
  QFuture<bool> updatePrinterName(const QString& name);
  // The business name the receipts print (`cafeName`), trimmed; a placeholder name is refused.
  // The retail edition sets it here, the lounge through the setup wizard.
  QFuture<bool> updateBusinessName(const QString& name);
  QFuture<bool> updatePrinterConnection(PrinterConnection connection);
  QFuture<bool> updatePrinterPaperWidth(int width);
  // Saves, then brings the owner's daily report schedules in line; a schedule failure fails the
  // future with the values already saved.
  QFuture<bool> updateOwnerNotificationSettings(bool enabled, int hour, int minute, const QString& email,
                                                const QString& whatsApp);
  QFuture<bool> sendTestReceipt();
  QFuture<bool> retryFailedPrintJobs();

 private:
  template <class Change>
  QFuture<bool> changeAndSave(Change change);
  QFuture<bool> refuse(const QString& error);
  QFuture<bool> saveSettings();
  QFuture<SettingsRight> askSettingsRight() const;
  QFuture<bool> writeSettings();
  QFuture<bool> changesSensitiveSetting();
  QFuture<int> loadFailedPrintJobsCount();
  [[nodiscard]] int64_t storedHourlyRate() const;
  // Ends a printing operation: the count read again, then `finish`; a count that cannot be read
  // keeps the last one.
  QFuture<bool> endPrinting(bool success, std::optional<QString> status, std::optional<QString> error);
  // The printing operation's answer, or for a failure the error line `prefix` and its text.
  QFuture<bool> printingFailureEnds(const QPointer<SettingsCubit>& self, QFuture<bool> done, const QString& prefix);

  Dependencies deps_;
  int loadNumber_ = 0;
  // The credentials as the last applied load read them.
  std::optional<QString> loadedEmailApiKey_;
  std::optional<QString> loadedWhatsAppToken_;
};

}  // namespace orvanta
