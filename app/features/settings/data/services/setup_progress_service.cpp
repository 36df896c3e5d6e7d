/*
 * Works out how far a venue's setup has gone by combining four database checks with the printer
 * settings and the backup preferences, and stores the name and the dismissal. read() asks the
 * database in one task, then merges those answers with the preference values into a map from which
 * SetupProgressSnapshot answers. saveName() and dismiss() call the preferences store before they
 * return and report a refused write through the future instead of throwing. Nothing is cached
 * here, so a change shows only in a snapshot read after it.
 */
#include "features/settings/data/services/setup_progress_service.h"

#include "core/backup/backup_preferences.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/edition/app_edition.h"
#include "core/error/exceptions.h"
#include "core/utils/text_validation.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"

#include <algorithm>

namespace orvanta {

namespace {

// Carries the four answers found in the database task over to the continuation, which adds the
// three that come from settings.
struct StoredSteps {
  bool resources = false;
  bool pricing = false;
  bool products = false;
  bool staff = false;
};

// Dereferences the row without a test, so pass only SQL that yields a row even on empty tables, as
// EXISTS and COUNT do. The first column is the answer.
int64_t setupCount(AppDatabase& db, std::string_view sql) { return db.selectOne(sql)->at(0).toInt(); }

}  // namespace

QString setupStepTitle(SetupStep step) {
  switch (step) {
    case SetupStep::name: return QStringLiteral("اسم الصالة");
    case SetupStep::resources: return QStringLiteral("الأجهزة وأنواع الأنشطة");
    case SetupStep::pricing: return QStringLiteral("خيارات التسعير");
    case SetupStep::products: return QStringLiteral("القائمة والمنتجات");
    case SetupStep::printer: return QStringLiteral("الطابعة وطباعة تجربة");
    case SetupStep::staff: return QStringLiteral("المستخدمون والصلاحيات");
    case SetupStep::backup: return QStringLiteral("مكان النسخ الاحتياطي");
  }
  // Reached only for a value outside the enumeration. The switch has no default, which lets the
  // compiler warn when a new step lacks a title.
  return {};
}

QString setupStepKey(SetupStep step) {
  switch (step) {
    case SetupStep::name: return QStringLiteral("name");
    case SetupStep::resources: return QStringLiteral("resources");
    case SetupStep::pricing: return QStringLiteral("pricing");
    case SetupStep::products: return QStringLiteral("products");
    case SetupStep::printer: return QStringLiteral("printer");
    case SetupStep::staff: return QStringLiteral("staff");
    case SetupStep::backup: return QStringLiteral("backup");
  }
  return {};
}

// requiredComplete() takes its rule from here, so a step added to this test also holds back
// completion.
bool isSetupStepRequired(SetupStep step) {
  return step == SetupStep::name || step == SetupStep::resources || step == SetupStep::pricing;
}

SetupProgressSnapshot::SetupProgressSnapshot(std::map<SetupStep, bool> done, QString businessName)
    : done_(std::move(done)), businessName_(std::move(businessName)) {}

// A step missing from the map counts as not done, so a default-constructed snapshot has nothing
// done.
bool SetupProgressSnapshot::isDone(SetupStep step) const {
  const auto found = done_.find(step);
  return found != done_.end() && found->second;
}

// Counts the true entries, not the map's size: seven entries with only name and pricing true give
// 2.
int SetupProgressSnapshot::completed() const {
  return static_cast<int>(std::count_if(done_.begin(), done_.end(), [](const auto& entry) { return entry.second; }));
}

// Walks kSetupSteps instead of the map, so a required step that the map lacks still gives false.
// With just name, resources and pricing done this is true while completed() is 3.
bool SetupProgressSnapshot::requiredComplete() const {
  return std::all_of(kSetupSteps.begin(), kSetupSteps.end(),
                     [this](SetupStep step) { return !isSetupStepRequired(step) || isDone(step); });
}

SetupProgressService::SetupProgressService(std::shared_ptr<AppDatabase> database,
                                           std::shared_ptr<PreferencesStore> preferences,
                                           std::shared_ptr<PrinterSettingsRepository> printerSettings,
                                           std::shared_ptr<BackupPreferences> backupPreferences)
    : database_(std::move(database)),
      preferences_(std::move(preferences)),
      printerSettings_(std::move(printerSettings)),
      backupPreferences_(std::move(backupPreferences)) {}

QFuture<SetupProgressSnapshot> SetupProgressService::read() const {
  // The continuation captures these copies instead of `this`, so it can still run after the
  // service has been destroyed.
  auto preferences = preferences_;
  auto printerSettings = printerSettings_;
  auto backup = backupPreferences_;
  // The rows the resource, pricing, product and user lists show: not deleted (and for users,
  // active); the first administrator alone does not complete the staff step.
  return database_
      ->run([](AppDatabase& db) {
        StoredSteps steps;
        // EXISTS yields 0 or 1, so one matching row is enough however large the table is.
        steps.resources = setupCount(db, "SELECT EXISTS(SELECT 1 FROM resources WHERE is_deleted = 0)") != 0;
        steps.pricing = setupCount(db, "SELECT EXISTS(SELECT 1 FROM pricing_plans WHERE is_deleted = 0)") != 0;
        steps.products = setupCount(db, "SELECT EXISTS(SELECT 1 FROM products WHERE is_deleted = 0)") != 0;
        // Needs a count because the threshold is two: one active user gives false, two give true.
        steps.staff = setupCount(db, "SELECT COUNT(*) FROM users WHERE is_active = 1 AND is_deleted = 0") > 1;
        return steps;
      })
      .then(QtFuture::Launch::Sync, [preferences, printerSettings, backup](StoredSteps steps) {
        // Launched with Sync, this runs on the thread that finishes the database task, or on the
        // caller's if the task has already ended. Code added here must not assume the
        // user-interface thread.
        const std::optional<QString> name = printerSettings->businessName();
        const std::optional<QString> printer = printerSettings->load().printerName;
        const bool printerSet = printer && !printer->trimmed().isEmpty();
        // Either sign is enough: a folder that is more than blanks, or any recorded backup, even
        // with no folder chosen.
        const bool backupSet = !backup->directory().value_or(QString()).trimmed().isEmpty() ||
                               backup->lastBackupAt().has_value();
        std::map<SetupStep, bool> done{{SetupStep::name, name.has_value()},
                                       {SetupStep::resources, steps.resources},
                                       {SetupStep::pricing, steps.pricing},
                                       {SetupStep::products, steps.products},
                                       {SetupStep::printer, printerSet},
                                       {SetupStep::staff, steps.staff},
                                       {SetupStep::backup, backupSet}};
        return SetupProgressSnapshot(std::move(done), name.value_or(QString()));
      });
}

QFuture<void> SetupProgressService::saveName(const QString& name) const {
  const QString trimmed = name.trimmed();
  // Checks run on the trimmed text, which is also what gets stored. The first failing check
  // decides the error, and nothing is written until both have passed.
  if (isPlaceholderLoungeName(trimmed)) {
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(ValidationException(QStringLiteral("أدخل اسم الصالة"))));
  }
  if (auto problem = controlCharactersProblem(trimmed, QStringLiteral("اسم الصالة"))) {
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(ValidationException(*problem)));
  }
  if (!preferences_->setString(QStringLiteral("cafeName"), trimmed)) {
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(DatabaseException(QStringLiteral("تعذر حفظ اسم الصالة"))));
  }
  return QtFuture::makeReadyFuture();
}

// Clears only the pending flag and does not look at requiredComplete(), so whether an unfinished
// setup may be dismissed is for the caller to decide.
QFuture<void> SetupProgressService::dismiss() const {
  if (!preferences_->setBool(QString::fromLatin1(kPendingKey), false)) {
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(DatabaseException(QStringLiteral("تعذر حفظ الإعداد"))));
  }
  return QtFuture::makeReadyFuture();
}

}  // namespace orvanta
