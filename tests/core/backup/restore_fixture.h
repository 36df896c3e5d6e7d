#pragma once

// Real archives for restore tests: a source data folder with a database holding products whose
// images lie in the managed folders, backed up by the program's own backup service.

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/restore_layout.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/backup/archive_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace orvanta::testing {

// Every entry of the restore area, relative to it, in name order, hidden files included.
inline QStringList restoreAreaEntries(const RestoreLayout& layout) {
  QStringList entries;
  QDirIterator it(layout.restoreDirectory(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(layout.restoreDirectory()).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

// The products in the database file, read straight from it.
inline int64_t productsIn(const QString& file) {
  SqliteConnection connection(file, true);
  return connection.select("SELECT COUNT(*) FROM products").front().at(0).toInt();
}

inline QString putImage(const QString& folder, const QByteArray& bytes) {
  QDir().mkpath(folder);
  const QString name = QString::fromStdString(imageName(bytes));
  writeBytes(QDir(folder).filePath(name), bytes);
  return name;
}

// Adds `products` products to the database, the first `images` of them with an image of their own.
inline void addProducts(AppDatabase& database, const RestoreLayout& layout, int products, int images, const QString& tag) {
  std::vector<QString> references;
  for (int i = 0; i < images; ++i) {
    const QByteArray bytes = (QStringLiteral("image %1 of %2").arg(i).arg(tag)).toUtf8().repeated(64);
    references.push_back(QStringLiteral("media/product_images/") + putImage(layout.productImagesDirectory(), bytes));
  }
  onWorker(database, [&](AppDatabase& db) {
    db.transaction([&] {
      const QString category = db.select("SELECT id FROM categories LIMIT 1").front().at(0).toText();
      for (int i = 0; i < products; ++i) {
        const SqlValue image = i < images ? SqlValue(references[static_cast<size_t>(i)]) : SqlValue();
        db.execute("INSERT INTO products (id, name, category_id, price, cost_price, image_url, created_at, updated_at) "
                   "VALUES (?, ?, ?, 100, 50, ?, '2026-03-14T10:00:00.000 +02:00', '2026-03-14T10:00:00.000 +02:00')",
                   {QStringLiteral("%1-%2").arg(tag).arg(i), QStringLiteral("منتج %1").arg(i), category, image});
      }
    });
  });
}

inline int64_t countRows(AppDatabase& database, const char* table) {
  return onWorker(database, [table](AppDatabase& db) {
    return db.select(std::string("SELECT COUNT(*) FROM ") + table).front().at(0).toInt();
  });
}

// A source folder whose database is backed up into an archive; the archive is the product.
class SourceArchive {
 public:
  // `prepare` runs on the source database before the backup.
  explicit SourceArchive(int products = 3, int images = 2,
                         const std::function<void(AppDatabase&)>& prepare = {},
                         const std::function<void(PreferencesStore&)>& preferences = {}) {
    auto database = folder_.openDatabase();
    onWorker(*database, [](AppDatabase& db) { (void)db.userVersion(); });
    addProducts(*database, layout_, products, images, QStringLiteral("src"));
    if (prepare) onWorker(*database, [&](AppDatabase& db) { prepare(db); });
    auto store = memoryPreferences();
    if (preferences) preferences(*store);
    auto lock = std::make_shared<BackupOperationLock>();
    auto clock = std::make_shared<test::FakeClock>();
    BackupService service(database, layout_, lock, store, std::make_shared<RestoreCandidateValidator>(layout_), clock);
    const BackupResult result = service.createBackup(layout_.defaultBackupDirectory(), DateTime::local(2026, 3, 14, 10, 30)).result();
    lock->waitForIdle();
    database->close();
    if (!result.succeeded || !result.file) {
      throw std::runtime_error("source backup failed: " + result.errorCode.value_or(QStringLiteral("?")).toStdString());
    }
    archive_ = *result.file;
  }

  [[nodiscard]] const QString& archive() const { return archive_; }
  [[nodiscard]] const RestoreLayout& layout() const { return layout_; }

 private:
  TempDataFolder folder_;
  RestoreLayout layout_{folder_.path()};
  QString archive_;
};

}  // namespace orvanta::testing
