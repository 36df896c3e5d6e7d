#pragma once

#include <QFuture>
#include <QString>

#include <array>
#include <map>
#include <memory>

namespace orvanta {

class AppDatabase;
class BackupPreferences;
class PreferencesStore;
class PrinterSettingsRepository;

// The preparation steps of a new venue, in checklist order. The first three are required.
enum class SetupStep { name, resources, pricing, products, printer, staff, backup };

inline constexpr std::array<SetupStep, 7> kSetupSteps{SetupStep::name,    SetupStep::resources, SetupStep::pricing,
                                                      SetupStep::products, SetupStep::printer, SetupStep::staff,
                                                      SetupStep::backup};

[[nodiscard]] QString setupStepTitle(SetupStep step);
// The step's enumeration name ("pricing"), used in element keys.
[[nodiscard]] QString setupStepKey(SetupStep step);
[[nodiscard]] bool isSetupStepRequired(SetupStep step);

// One read of which steps are done, and the stored venue name (empty while it is a placeholder).
class SetupProgressSnapshot {
 public:
  SetupProgressSnapshot() = default;
  SetupProgressSnapshot(std::map<SetupStep, bool> done, QString businessName);

  [[nodiscard]] const std::map<SetupStep, bool>& done() const { return done_; }
  [[nodiscard]] const QString& businessName() const { return businessName_; }
  [[nodiscard]] bool isDone(SetupStep step) const;
  [[nodiscard]] int completed() const;
  [[nodiscard]] bool requiredComplete() const;

  friend bool operator==(const SetupProgressSnapshot&, const SetupProgressSnapshot&) = default;

 private:
  std::map<SetupStep, bool> done_;
  QString businessName_;
};

// Reads the venue's setup progress from the data and the preferences, stores the venue name and
// clears "setup_wizard_pending". The database part of a read is one request to the worker.
class SetupProgressService {
 public:
  SetupProgressService(std::shared_ptr<AppDatabase> database, std::shared_ptr<PreferencesStore> preferences,
                       std::shared_ptr<PrinterSettingsRepository> printerSettings,
                       std::shared_ptr<BackupPreferences> backupPreferences);

  [[nodiscard]] QFuture<SetupProgressSnapshot> read() const;
  // Fails with ValidationException "أدخل اسم الصالة" for a placeholder name and with
  // DatabaseException "تعذر حفظ اسم الصالة" when the store refuses the write.
  [[nodiscard]] QFuture<void> saveName(const QString& name) const;
  // Fails with DatabaseException "تعذر حفظ الإعداد" when the store refuses the write.
  [[nodiscard]] QFuture<void> dismiss() const;

  static constexpr const char* kPendingKey = "setup_wizard_pending";

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<PrinterSettingsRepository> printerSettings_;
  std::shared_ptr<BackupPreferences> backupPreferences_;
};

}  // namespace orvanta
