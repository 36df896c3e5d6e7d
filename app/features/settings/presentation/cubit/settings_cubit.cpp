/*
 * Loads the settings screen's values from several stores into one published state, and writes that
 * whole state back after each accepted change. A change is validated, published, then passed to a
 * save that first asks what the account may do, and for a limited right compares the state with
 * the stored values before writing. Writes run one after the other, local preferences and printer
 * first, then delivery settings, then the owner's report, with no rollback of those already made.
 * The printing actions share one busy flag and end by reading the failed-job count again.
 * Asynchronous steps hold a QPointer and test it before they touch the object, because it may be
 * destroyed while they wait.
 */
#include "features/settings/presentation/cubit/settings_cubit.h"

#include "core/backup/business_preferences.h"
#include "core/config/preferences_store.h"
#include "core/edition/app_edition.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/date_time.h"
#include "core/utils/money.h"
#include "core/utils/text_validation.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/receipts/domain/entities/receipt.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"
#include "features/reports/data/repositories/report_delivery_settings_repository.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"

#include <QPointer>

#include <cmath>

namespace orvanta {

namespace {

// These strings are the storage keys shared by loading, comparing and writing, so changing one
// makes the value already stored under the old name unreachable.
const QString kHourlyRatePiastres = QStringLiteral("hourlyRatePiastres");
// Read only when the piastre key holds nothing, and not written here: the first successful save
// stores the rate under the piastre key, which then takes precedence.
const QString kLegacyHourlyRate = QStringLiteral("hourlyRate");
const QString kTaxRate = QStringLiteral("taxRate");
const QString kLowStockThreshold = QStringLiteral("lowStockThreshold");
const QString kCafeName = QStringLiteral("cafeName");
const QString kEnableNotifications = QStringLiteral("enableNotifications");
const QString kEnableAutoBackup = QStringLiteral("enableAutoBackup");
const QString kAllowEmployeeReturns = QStringLiteral("returns.allowEmployeeReturns");

const QString kNoRight = QStringLiteral("ليس لديك صلاحية تعديل هذه الإعدادات");
const QString kPreferenceNotWritten = QStringLiteral("تعذر الكتابة في ملف الإعدادات");

// An operation's failure as the user reads it.
QString settingsFailureText(const std::exception& error) {
  // The application's own exceptions carry text meant for the user, so they are tried first; the
  // raw what() text is the last resort.
  if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->message();
  if (dynamic_cast<const PreferenceWriteFailed*>(&error)) return kPreferenceNotWritten;
  return QString::fromUtf8(error.what());
}

// Lets a preference setter that answers false stop the whole run of writes. It stays inside this
// file: writeSettings catches it and turns it into an error line and a false answer.
class SettingsWriteRefused : public std::runtime_error {
 public:
  SettingsWriteRefused() : std::runtime_error("preference write refused") {}
};

void settingsWrite(bool written) {
  if (!written) throw SettingsWriteRefused();
}

QString settingsTextOrEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// Trims and turns blank input into none, so a cleared field is stored as absent rather than as
// empty text: "  " gives none, " front " gives "front".
std::optional<QString> settingsOptionalText(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Wraps an immediate answer in a finished future, so that early exits have the same type as
// branches that wait for a store.
QFuture<bool> settingsAnswer(bool value) { return QtFuture::makeReadyFuture(value); }

}  // namespace

SettingsCubit::SettingsCubit(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// Gives the rate in piastres, from the current key if present, else converted from the older
// amount in pounds. A legacy 12.5 becomes 1250, and with neither key the default of 10 pounds
// becomes 1000.
int64_t SettingsCubit::storedHourlyRate() const {
  if (const std::optional<int64_t> piastres = deps_.preferences->getInt(kHourlyRatePiastres)) return *piastres;
  std::optional<double> pounds = deps_.preferences->getDouble(kLegacyHourlyRate);
  if (!pounds) {
    // The older key may hold a whole number that the double reader does not return, so it is read
    // once more as an integer before the default applies.
    if (const std::optional<int64_t> whole = deps_.preferences->getInt(kLegacyHourlyRate)) pounds = double(*whole);
  }
  return Money::fromEgp(pounds.value_or(10.0)).piastres();
}

// Counts by fetching the failed jobs with kFailedJobsCountLimit and taking the size of the list.
// The continuation touches no member, so it can run on whichever thread finishes the query.
QFuture<int> SettingsCubit::loadFailedPrintJobsCount() {
  return deps_.printJobs->failedJobs(kFailedJobsCountLimit)
      .then(QtFuture::Launch::Sync, [](const std::vector<PrintJobModel>& jobs) { return static_cast<int>(jobs.size()); });
}

// Reads the synchronous stores first, then the delivery settings, then the failed-job count and
// the owner's settings, and publishes everything in one go at the end. A failure on the way
// publishes an error line instead of part of the values.
QFuture<void> SettingsCubit::loadSettings() {
  // Each call takes a new number, and every later step compares its own with the member. If load 2
  // starts while load 1 waits, load 1 finds 1 != 2 and publishes neither values nor an error.
  const int load = ++loadNumber_;
  SettingsState loading = state().next();
  loading.isLoading = true;
  emitState(loading);

  auto fail = [this, load](const QString& text) {
    if (load != loadNumber_) return;
    SettingsState failed = state().next();
    failed.isLoading = false;
    failed.error = QStringLiteral("حدث خطأ: ") + text;
    emitState(failed);
  };

  // Taken after the loading state was published, so this copy has isLoading set and must have it
  // cleared before it is emitted.
  SettingsState values = state().next();
  try {
    values.hourlyRate = storedHourlyRate();
    const PreferencesStore& preferences = *deps_.preferences;
    // The fallbacks here must match those in changesSensitiveSetting. Were they to differ, a
    // setting never stored would look changed, and a limited account would be refused on every
    // save.
    values.taxRate = preferences.getDouble(kTaxRate).value_or(0.0);
    values.lowStockThreshold = preferences.getInt(kLowStockThreshold).value_or(10);
    values.cafeName = preferences.getString(kCafeName).value_or(QStringLiteral("Orvanta"));
    values.enableNotifications = preferences.getBool(kEnableNotifications).value_or(true);
    values.enableAutoBackup = preferences.getBool(kEnableAutoBackup).value_or(true);
    values.allowEmployeeReturns = preferences.getBool(kAllowEmployeeReturns).value_or(false);
    const PrinterSettings printer = deps_.printerSettings->load();
    values.autoPrintReceipts = printer.autoPrintEnabled;
    values.printerPaperWidthMm = printer.paperWidthMm;
    values.printerName = printer.printerName;
    values.printerConnection = printer.connection;
  } catch (const std::logic_error&) {
    // Logic errors mean a programming mistake and are not shown as a settings failure. At this
    // point they leave loadSettings directly, while later ones travel in the returned future.
    throw;
  } catch (const std::exception& error) {
    fail(settingsFailureText(error));
    return QtFuture::makeReadyFuture();
  }

  QPointer<SettingsCubit> self(this);
  // The final continuation receives only the job count, so the delivery settings read in the step
  // before reach it through this shared object.
  auto delivery = std::make_shared<ReportDeliverySettings>();
  return deps_.deliverySettings->load()
      .then(continuationContext(this),
            [this, self, delivery](const ReportDeliverySettings& loaded) -> QFuture<int> {
              // The captured this may dangle once the object is gone, so self is tested first. The
              // 0 only completes the chain, since the next step makes the same test and returns.
              if (!self) return QtFuture::makeReadyFuture(0);
              *delivery = loaded;
              return loadFailedPrintJobsCount();
            })
      .unwrap()
      .then(continuationContext(this), [this, self, load, values, delivery](int failedJobs) mutable {
        if (!self || load != loadNumber_) return;
        const OwnerNotificationSettings owner = deps_.ownerSettings->load();
        values.emailDeliveryEnabled = delivery->email.enabled;
        values.emailEndpointUrl = delivery->email.endpointUrl;
        values.emailApiKey = delivery->email.apiKey;
        values.emailFromAddress = delivery->email.fromEmail;
        values.whatsappDeliveryEnabled = delivery->whatsApp.enabled;
        values.whatsappEndpointUrl = delivery->whatsApp.endpointUrl;
        values.whatsappAccessToken = delivery->whatsApp.accessToken;
        values.whatsappSenderPhoneId = delivery->whatsApp.senderPhoneId;
        values.ownerEmail = owner.email;
        values.ownerWhatsApp = owner.whatsApp;
        values.dailyOwnerReportEnabled = owner.dailyEnabled;
        values.dailyOwnerReportHour = static_cast<int>(owner.dailyHour);
        values.dailyOwnerReportMinute = static_cast<int>(owner.dailyMinute);
        values.failedPrintJobsCount = failedJobs;
        values.isLoading = false;
        // The snapshot was taken before the waits, and a print may have started or ended since, so
        // the current flag replaces the old one. Otherwise a load could switch the busy mark off
        // during a print, or leave it on after one.
        values.isPrintingTestReceipt = state().isPrintingTestReceipt;
        // Set only after the load number was checked, so the remembered credentials belong to the
        // same load as the published ones. writeSettings compares against them to decide whether
        // to write a credential.
        loadedEmailApiKey_ = values.emailApiKey;
        loadedWhatsAppToken_ = values.whatsappAccessToken;
        emitState(values);
      })
      .onFailed(continuationContext(this), [self, fail](const std::exception& error) {
        // fail uses the bare this, so it may be called only once self is known to be alive.
        if (!self) return;
        if (dynamic_cast<const std::logic_error*>(&error)) throw;
        fail(settingsFailureText(error));
      });
}

// Publishes the error and answers false without writing. Callers return its result directly, which
// ends their operation.
QFuture<bool> SettingsCubit::refuse(const QString& error) {
  SettingsState refused = state().next();
  refused.error = error;
  emitState(refused);
  return settingsAnswer(false);
}

// Applies the change to a copy of the state and publishes it before any waiting. The save takes no
// values from here: writeSettings reads the state once the right is known, so a change published
// in the meantime is written along with this one.
template <class Change>
QFuture<bool> SettingsCubit::changeAndSave(Change change) {
  SettingsState changed = state().next();
  change(changed);
  emitState(changed);
  return saveSettings();
}

// Answers true when the state differs from storage in a value that needs the full right. The
// delivery settings are read afresh from their store, not taken from the last load. A new
// protected setting must be added to these comparisons, or a limited account could save a change
// to it.
QFuture<bool> SettingsCubit::changesSensitiveSetting() {
  QPointer<SettingsCubit> self(this);
  return deps_.deliverySettings->load().then(
      continuationContext(this), [this, self](const ReportDeliverySettings& stored) {
        if (!self) return false;
        const SettingsState& s = state();
        // None and empty text count as equal here, so a field stored as none and shown as "" does
        // not make a limited account's save look like a protected change.
        const auto differs = [](const std::optional<QString>& a, const std::optional<QString>& b) {
          return settingsTextOrEmpty(a) != settingsTextOrEmpty(b);
        };
        if (s.emailDeliveryEnabled != stored.email.enabled || differs(s.emailEndpointUrl, stored.email.endpointUrl) ||
            differs(s.emailApiKey, stored.email.apiKey) || differs(s.emailFromAddress, stored.email.fromEmail) ||
            s.whatsappDeliveryEnabled != stored.whatsApp.enabled ||
            differs(s.whatsappEndpointUrl, stored.whatsApp.endpointUrl) ||
            differs(s.whatsappAccessToken, stored.whatsApp.accessToken) ||
            differs(s.whatsappSenderPhoneId, stored.whatsApp.senderPhoneId)) {
          return true;
        }
        const PreferencesStore& preferences = *deps_.preferences;
        // Compares with the same reader and fallbacks that loading used, so an untouched value
        // matches exactly, including the tax rate, which is compared without a tolerance.
        return s.hourlyRate != storedHourlyRate() || s.taxRate != preferences.getDouble(kTaxRate).value_or(0.0) ||
               s.cafeName != preferences.getString(kCafeName).value_or(QStringLiteral("Orvanta")) ||
               s.enableAutoBackup != preferences.getBool(kEnableAutoBackup).value_or(true) ||
               s.allowEmployeeReturns != preferences.getBool(kAllowEmployeeReturns).value_or(false);
      });
}

// Every way of not getting an answer ends as no right: no function supplied, a future that fails,
// or a call that throws before it returns a future.
QFuture<SettingsRight> SettingsCubit::askSettingsRight() const {
  if (!deps_.settingsRight) return QtFuture::makeReadyFuture(SettingsRight::none);
  try {
    return deps_.settingsRight().onFailed([] { return SettingsRight::none; });
  } catch (...) {
    return QtFuture::makeReadyFuture(SettingsRight::none);
  }
}

// Asks for the right, then takes one of three paths: none is refused, full writes at once, and
// limited writes only if changesSensitiveSetting answers false. The inner future is unwrapped so
// that callers wait for the write itself, not just for the decision.
QFuture<bool> SettingsCubit::saveSettings() {
  QPointer<SettingsCubit> self(this);
  return askSettingsRight()
      .then(continuationContext(this),
            [this, self](SettingsRight right) -> QFuture<bool> {
              if (!self) return settingsAnswer(false);
              if (right == SettingsRight::none) return refuse(kNoRight);
              if (right == SettingsRight::full) return writeSettings();
              return changesSensitiveSetting()
                  .then(continuationContext(this),
                        [this, self](bool refusedChange) -> QFuture<bool> {
                          if (!self) return settingsAnswer(false);
                          if (refusedChange) return refuse(kNoRight);
                          return writeSettings();
                        })
                  .unwrap();
            })
      .unwrap();
}

// Writes every setting, changed or not, and stops at the first failure with the earlier writes
// kept. If the low-stock threshold is refused, for example, the hourly rate and tax rate are
// already stored while the café name and everything after it are not.
QFuture<bool> SettingsCubit::writeSettings() {
  // One copy serves the whole chain, so a change made while the asynchronous writes run cannot mix
  // into them.
  const SettingsState s = state();
  // Answers false as well as publishing the error, so it can serve directly as the result of the
  // failed save. It uses the bare this and needs a live object.
  auto failed = [this](const QString& text) {
    SettingsState next = state().next();
    next.error = QStringLiteral("فشل حفظ الإعدادات: ") + text;
    emitState(next);
    return false;
  };
  try {
    PreferencesStore& preferences = *deps_.preferences;
    settingsWrite(preferences.setInt(kHourlyRatePiastres, s.hourlyRate));
    settingsWrite(preferences.setDouble(kTaxRate, s.taxRate));
    settingsWrite(preferences.setInt(kLowStockThreshold, s.lowStockThreshold));
    settingsWrite(preferences.setString(kCafeName, s.cafeName));
    settingsWrite(preferences.setBool(kEnableNotifications, s.enableNotifications));
    settingsWrite(preferences.setBool(kEnableAutoBackup, s.enableAutoBackup));
    settingsWrite(preferences.setBool(kAllowEmployeeReturns, s.allowEmployeeReturns));
    settingsWrite(deps_.printerSettings->save(
        {s.autoPrintReceipts, s.printerPaperWidthMm, s.printerName, s.printerConnection}));
  } catch (const SettingsWriteRefused&) {
    return settingsAnswer(failed(kPreferenceNotWritten));
  }

  using Credential = ReportDeliverySettingsRepository::Credential;
  // Two absent values are equal, so a credential that loaded as none and was not edited is kept.
  // Unlike in changesSensitiveSetting, none and empty text differ here, so a field changed from
  // none to "" is written.
  const Credential emailKey = s.emailApiKey == loadedEmailApiKey_ ? Credential::keep : Credential::write;
  const Credential whatsAppToken = s.whatsappAccessToken == loadedWhatsAppToken_ ? Credential::keep : Credential::write;
  // The repositories are held by shared pointer and the values by copy, so the remaining writes do
  // not depend on this object still existing.
  auto delivery = deps_.deliverySettings;
  auto owner = deps_.ownerSettings;
  const WhatsAppDeliverySettings whatsApp{s.whatsappDeliveryEnabled, s.whatsappEndpointUrl, s.whatsappAccessToken,
                                          s.whatsappSenderPhoneId};
  const OwnerNotificationSettings ownerValues{s.ownerEmail, s.ownerWhatsApp, s.dailyOwnerReportEnabled,
                                              s.dailyOwnerReportHour, s.dailyOwnerReportMinute};
  QPointer<SettingsCubit> self(this);
  return delivery
      ->saveEmail({s.emailDeliveryEnabled, s.emailEndpointUrl, s.emailApiKey, s.emailFromAddress}, emailKey)
      .then(QtFuture::Launch::Sync,
            [delivery, whatsApp, whatsAppToken] { return delivery->saveWhatsApp(whatsApp, whatsAppToken); })
      .unwrap()
      .then(QtFuture::Launch::Sync, [owner, ownerValues] { return owner->save(ownerValues); })
      .unwrap()
      .then(continuationContext(this), [] { return true; })
      .onFailed(continuationContext(this), [self, failed](const std::exception& error) {
        // The key store's refusal reaches the caller as it is, with the earlier writes made.
        if (dynamic_cast<const CredentialStoreUnavailable*>(&error) || dynamic_cast<const std::logic_error*>(&error)) {
          throw;
        }
        // With the object gone there is no state to put the error in, so the save just answers
        // false.
        if (!self) return false;
        return failed(settingsFailureText(error));
      });
}

QFuture<bool> SettingsCubit::updateTaxRate(double rate) {
  // Checked before the change is published, so a refused rate leaves the state's rate as it was.
  if (auto problem = taxRateProblem(rate)) return refuse(*problem);
  return changeAndSave([rate](SettingsState& s) { s.taxRate = rate; });
}

QFuture<bool> SettingsCubit::toggleAutoBackup(bool value) {
  return changeAndSave([value](SettingsState& s) { s.enableAutoBackup = value; });
}

QFuture<bool> SettingsCubit::toggleEmployeeReturns(bool value) {
  return changeAndSave([value](SettingsState& s) { s.allowEmployeeReturns = value; });
}

QFuture<bool> SettingsCubit::toggleAutoPrintReceipts(bool value) {
  return changeAndSave([value](SettingsState& s) { s.autoPrintReceipts = value; });
}

QFuture<bool> SettingsCubit::updatePrinterName(const QString& name) {
  // The name goes to the print command as an argument, or is the printer's network address.
  if (auto problem = controlCharactersProblem(name.trimmed(), QStringLiteral("اسم الطابعة"))) return refuse(*problem);
  // Blank input is stored as none, which clears the printer name instead of keeping an empty one.
  return changeAndSave([name = settingsOptionalText(name)](SettingsState& s) { s.printerName = name; });
}

QFuture<bool> SettingsCubit::updateBusinessName(const QString& name) {
  // The checks and the stored value use the same trimmed text, so what passed the checks is
  // exactly what is saved.
  const QString trimmed = name.trimmed();
  if (isPlaceholderLoungeName(trimmed)) return refuse(QStringLiteral("أدخل اسم المتجر"));
  if (auto problem = businessNameProblem(trimmed)) return refuse(*problem);
  return changeAndSave([trimmed](SettingsState& s) { s.cafeName = trimmed; });
}

QFuture<bool> SettingsCubit::updatePrinterConnection(PrinterConnection connection) {
  return changeAndSave([connection](SettingsState& s) { s.printerConnection = connection; });
}

QFuture<bool> SettingsCubit::updatePrinterPaperWidth(int width) {
  // Only two paper widths are accepted: 72, for example, is refused rather than rounded to the
  // nearer one.
  if (width != 58 && width != 80) return refuse(QStringLiteral("عرض الورق يجب أن يكون 58 أو 80 مم"));
  return changeAndSave([width](SettingsState& s) { s.printerPaperWidthMm = width; });
}

// Validates, saves through changeAndSave, and touches the schedules only once the values are
// stored. The answer is false for a refusal or a failed save, while a schedule failure comes out
// as an exception in the future.
QFuture<bool> SettingsCubit::updateOwnerNotificationSettings(bool enabled, int hour, int minute, const QString& email,
                                                             const QString& whatsApp) {
  const QString trimmedEmail = email.trimmed();
  const QString trimmedWhatsApp = whatsApp.trimmed();
  // An address is required only while the report is on. Turning it off with both fields blank
  // passes and stores none for both.
  if (enabled && trimmedEmail.isEmpty() && trimmedWhatsApp.isEmpty()) {
    return refuse(QStringLiteral("أدخل إيميل أو واتساب لإرسال التقرير اليومي"));
  }
  // The time is checked even when the report is off, because the hour and minute are saved in
  // either case.
  if (auto problem = ownerReportTimeProblem(hour, minute)) return refuse(*problem);
  auto schedules = deps_.scheduledReports;
  auto clock = deps_.clock;
  // Capturing by reference is fine because changeAndSave runs this function before it returns. The
  // continuation below runs later and therefore captures copies.
  return changeAndSave([&](SettingsState& s) {
           s.ownerEmail = settingsOptionalText(trimmedEmail);
           s.ownerWhatsApp = settingsOptionalText(trimmedWhatsApp);
           s.dailyOwnerReportEnabled = enabled;
           s.dailyOwnerReportHour = hour;
           s.dailyOwnerReportMinute = minute;
         })
      .then(continuationContext(this),
            [schedules, clock, enabled, hour, minute, trimmedEmail, trimmedWhatsApp](bool saved) -> QFuture<bool> {
              if (!saved) return settingsAnswer(false);
              // Without a supplied clock the system time is used.
              const DateTime now = DateTime::fromQDateTime(clock ? clock->now() : QDateTime::currentDateTime());
              return schedules->syncOwnerDailyReports(enabled, hour, minute, now, trimmedEmail, trimmedWhatsApp)
                  .then(QtFuture::Launch::Sync, [](const Result<void>& synced) {
                    // The repository reports failure as a value, which the future would count as
                    // success. Throwing turns it into a failed future that the caller can tell
                    // from a plain false.
                    if (synced.isFailure()) throw DatabaseException(synced.failure().message());
                    return true;
                  });
            })
      .unwrap();
}

// Clears the busy flag and publishes the outcome together with the fresh count. The given success
// is the answer whether or not the count could be read.
QFuture<bool> SettingsCubit::endPrinting(bool success, std::optional<QString> status, std::optional<QString> error) {
  QPointer<SettingsCubit> self(this);
  auto finish = [this, self, success, status, error](std::optional<int> count) {
    if (!self) return false;
    SettingsState done = state().next();
    done.isPrintingTestReceipt = false;
    if (count) done.failedPrintJobsCount = *count;
    // Status and error are assigned even when they are none, so the text of an earlier operation
    // does not stay beside the new result.
    done.printStatusMessage = status;
    done.error = error;
    emitState(done);
    return success;
  };
  return loadFailedPrintJobsCount()
      .then(continuationContext(this), [finish](int count) { return finish(count); })
      .onFailed(continuationContext(this), [finish](const std::exception&) { return finish(std::nullopt); });
}

// Takes the finished future itself instead of using onFailed, because reporting the failure is
// asynchronous too: endPrinting returns a future, whereas an onFailed handler would have to give a
// plain bool.
QFuture<bool> SettingsCubit::printingFailureEnds(const QPointer<SettingsCubit>& self, QFuture<bool> done,
                                                const QString& prefix) {
  try {
    // The future has already finished, so this does not block; it gives the answer or rethrows the
    // stored exception into the handlers below.
    return settingsAnswer(done.result());
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    if (!self) return settingsAnswer(false);
    return endPrinting(false, std::nullopt, prefix + settingsFailureText(error));
  }
}

// Queues a small receipt as an ordinary print job and then dispatches that job by its id, so the
// test takes the same queue and dispatcher as the failed jobs that are retried. The busy flag is
// published first and cleared in endPrinting.
QFuture<bool> SettingsCubit::sendTestReceipt() {
  SettingsState printing = state().next();
  printing.isPrintingTestReceipt = true;
  emitState(printing);

  const QDateTime now = deps_.clock ? deps_.clock->now() : QDateTime::currentDateTime();
  ReceiptDocument document;
  // The millisecond time keeps the ids of successive tests apart.
  document.id = QStringLiteral("test-") + QString::number(now.toMSecsSinceEpoch());
  document.title = QStringLiteral("Test Receipt");
  document.createdAt = DateTime::fromQDateTime(now);
  document.items = {ReceiptLineItem{QStringLiteral("Printer test"), 1, 0, 0}};
  document.notes = QStringLiteral("Loading printer check");

  QPointer<SettingsCubit> self(this);
  auto dispatcher = deps_.dispatcher;
  return deps_.printJobs
      ->queueReceipt(document, QStringLiteral("printer-test"), QStringLiteral("test"), state().printerPaperWidthMm)
      .then(QtFuture::Launch::Sync,
            [dispatcher](const PrintJobModel& job) { return dispatcher->dispatchJob(job.id, true); })
      .unwrap()
      .then(continuationContext(this),
            [this, self](const std::optional<PrintDispatchResult>& result) -> QFuture<bool> {
              if (!self) return settingsAnswer(false);
              // An absent dispatch result counts as not printed. That outcome is shown as a status
              // message, while an exception in the chain becomes the error line through
              // printingFailureEnds.
              const bool printed = result && result->success;
              return endPrinting(printed,
                                 printed ? QStringLiteral("تم إرسال إيصال تجربة للطابعة")
                                         : QStringLiteral("فشل إرسال إيصال التجربة للطابعة"),
                                 std::nullopt);
            })
      .unwrap()
      .then(continuationContext(this), [this, self](QFuture<bool> done) {
        return printingFailureEnds(self, done, QStringLiteral("فشل اختبار الطباعة: "));
      })
      .unwrap();
}

// Puts the failed jobs back in the queue, then has the dispatcher work through the pending ones.
// It shares the busy flag with the test receipt.
QFuture<bool> SettingsCubit::retryFailedPrintJobs() {
  SettingsState printing = state().next();
  printing.isPrintingTestReceipt = true;
  emitState(printing);

  QPointer<SettingsCubit> self(this);
  auto jobs = deps_.printJobs;
  auto dispatcher = deps_.dispatcher;
  return jobs->failedJobs()
      .then(QtFuture::Launch::Sync,
            [jobs, dispatcher](const std::vector<PrintJobModel>& failed) {
              // One job after the other, then every pending job up to their number.
              QFuture<void> requeued = QtFuture::makeReadyFuture();
              for (const PrintJobModel& job : failed) {
                // Each requeue is chained to the one before, and if one fails, the remaining
                // requeues and the dispatch are skipped and the error reaches printingFailureEnds.
                // The id is copied because the list is not kept until the later steps run.
                requeued = requeued.then(QtFuture::Launch::Sync, [jobs, id = job.id] { return jobs->requeue(id); }).unwrap();
              }
              // Three failed jobs allow a dispatch of up to three. With none, the chain is already
              // finished and the dispatcher is still called, with 0.
              const int count = static_cast<int>(failed.size());
              return requeued
                  .then(QtFuture::Launch::Sync, [dispatcher, count] { return dispatcher->dispatchPending(count); })
                  .unwrap();
            })
      .unwrap()
      .then(continuationContext(this),
            [this, self](const PrintDispatchSummary& summary) -> QFuture<bool> {
              if (!self) return settingsAnswer(false);
              // One failure makes the answer false, though the message still gives the number
              // processed: 3 processed with 1 failed shows 3 and answers false.
              return endPrinting(summary.failed == 0,
                                 QStringLiteral("تمت إعادة محاولة ") + QString::number(summary.processed) +
                                     QStringLiteral(" إيصال"),
                                 std::nullopt);
            })
      .unwrap()
      .then(continuationContext(this), [this, self](QFuture<bool> done) {
        return printingFailureEnds(self, done, QStringLiteral("فشل إعادة الطباعة: "));
      })
      .unwrap();
}

}  // namespace orvanta
