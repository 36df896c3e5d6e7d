#pragma once

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_fixture.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"

#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace orvanta::testing {

// Every text and button under `root` has the height it needs at its width: nothing is squeezed
// or cut at the bottom.
inline void expectNothingSqueezed(QWidget* root, const std::string& where) {
  int checked = 0;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || (!qobject_cast<AppText*>(w) && !qobject_cast<QAbstractButton*>(w))) continue;
    const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
    EXPECT_GE(w->height(), needed) << where << ": " << w->metaObject()->className() << " "
                                   << w->objectName().toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 0) << where;
}

// The real backup objects of one data folder: database, service, preferences, scheduler and the
// restore coordinator.
class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_shared<PreferencesStore>(std::make_shared<InMemoryPreferencesChannel>());
    database = folder.openDatabase();
    onWorker(*database, [](AppDatabase& db) { (void)db.userVersion(); });
    validator = std::make_shared<RestoreCandidateValidator>(layout, clock);
    service = std::make_shared<BackupService>(database, layout, lock, store, validator, clock);
    preferences = std::make_shared<BackupPreferences>(store);
    scheduler = std::make_shared<BackupScheduler>(service, preferences, layout, clock, BackupSuccessCallback{});
    coordinator = std::make_shared<RestoreCoordinator>(layout, lock, std::make_shared<PendingRestoreStore>(layout), validator,
                                                       QPointer(scheduler.get()), store, database, clock);
  }
  void TearDown() override {
    lock->waitForIdle();
    database->close();
  }

  TempDataFolder folder;
  RestoreLayout layout{folder.path()};
  std::shared_ptr<BackupOperationLock> lock = std::make_shared<BackupOperationLock>();
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<PreferencesStore> store;
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<RestoreCandidateValidator> validator;
  std::shared_ptr<BackupService> service;
  std::shared_ptr<BackupPreferences> preferences;
  std::shared_ptr<BackupScheduler> scheduler;
  std::shared_ptr<RestoreCoordinator> coordinator;
};

// A protected (format 2) archive of a fresh database at `path`, its payload sealed with
// `passphrase` the way another installation seals it.
inline void writeProtectedArchive(const QString& path, const QString& passphrase) {
  TempDataFolder scratch;
  auto database = scratch.openDatabase();
  onWorker(*database, [](AppDatabase& db) { (void)db.userVersion(); });
  database->close();
  requireDeleteJournal(scratch.databasePath());
  const QByteArray plain = readBytes(scratch.databasePath());
  const Envelope envelope = encrypt(plain, passphrase);
  Json manifest = manifestFor(2, envelope.ciphertext);
  manifest["schemaVersion"] = AppDatabase::kSchemaVersion;
  Json counts = Json::object();
  for (const auto& [table, count] : readRowCounts(scratch.databasePath())) counts[table.toStdString()] = count;
  manifest["rowCounts"] = counts;
  manifest["encryption"] = envelope.encryption;
  writeBytes(path, archiveBytes(manifest, envelope.ciphertext));
}

// A right-to-left 1366×768 window in the canvas colour, shown.
inline void showCashierWindow(QWidget& window) {
  window.setLayoutDirection(Qt::RightToLeft);
  window.resize(1366, 768);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, AppColors::canvas);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.show();
}

// The window as a cashier sees it with `dialog` open over it: the window, its dimmed barrier and
// the dialog at its place. Written to <build>/screenshots/<name>.png.
inline QString saveDialogOverWindow(QWidget* window, QWidget* dialog, const QString& name) {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  QPixmap shot = window->grab();
  QPainter painter(&shot);
  painter.fillRect(shot.rect(), QColor(0, 0, 0, 80));
  painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), dialog->grab());
  painter.end();
  const QString folder = QStringLiteral(ORVANTA_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  shot.save(path);
  return path;
}

}  // namespace orvanta::testing
