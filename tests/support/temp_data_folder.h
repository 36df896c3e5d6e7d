#pragma once

#include "core/database/app_database.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvanta::testing {

// A fresh data folder for one test, removed with it.
class TempDataFolder {
 public:
  TempDataFolder();

  [[nodiscard]] QString path() const { return dir_.path(); }
  [[nodiscard]] QString file(const QString& name) const { return dir_.filePath(name); }
  [[nodiscard]] QString databasePath() const { return file(QStringLiteral("velmora.db")); }

  // A database over velmora.db in this folder, opened (and created) by its first use.
  [[nodiscard]] std::shared_ptr<AppDatabase> openDatabase() const;

 private:
  QTemporaryDir dir_;
};

// Runs `work` on the database's worker and waits for its result; exceptions pass on.
template <class Work>
auto onWorker(AppDatabase& db, Work&& work) {
  auto future = db.run(std::forward<Work>(work));
  if constexpr (std::is_void_v<std::invoke_result_t<Work, AppDatabase&>>) {
    future.waitForFinished();  // rethrows what the work threw
  } else {
    return future.result();
  }
}

// Runs SQL directly on a file with its own short connection (fixtures of old files).
void executeOnFile(const QString& path, const std::string& sql);
int userVersionOfFile(const QString& path);

}  // namespace orvanta::testing
