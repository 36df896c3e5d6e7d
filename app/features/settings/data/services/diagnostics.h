#pragma once

#include "core/utils/app_version.h"
#include "core/utils/date_time.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class BackupPreferences;

// What a support request needs to know: versions and record counts, never business data.
struct DiagnosticsSnapshot {
  struct App {
    QString buildNumber;
    QString version;
    friend bool operator==(const App&, const App&) = default;
  };
  struct Platform {
    QString locale;  // the language tag: "ar", "ar-EG"
    QString os;      // the kernel family the program runs on: "linux"
    QString osVersion;
    friend bool operator==(const Platform&, const Platform&) = default;
  };
  struct Counts {
    int64_t customers = 0;
    int64_t products = 0;
    int64_t resources = 0;
    int64_t sessions = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
  };
  struct Database {
    Counts counts;
    std::optional<DateTime> lastBackupAt;
    int schemaVersion = 0;
    friend bool operator==(const Database&, const Database&) = default;
  };

  App app;
  Platform platform;
  Database database;

  friend bool operator==(const DiagnosticsSnapshot&, const DiagnosticsSnapshot&) = default;
};

// Gathers the snapshot: the package information, four whole-table counts sent to the database
// worker together, the system's version and the last successful backup. Catches nothing: any
// failing part fails the collection.
class DiagnosticsCollector {
 public:
  struct SystemInfo {
    std::function<PackageInfo()> package;  // readPackageInfo when empty
    std::function<QString()> osVersion;    // the system's product name and version when empty
  };

  DiagnosticsCollector(std::shared_ptr<AppDatabase> database, std::shared_ptr<BackupPreferences> backupPreferences,
                       SystemInfo system = {});

  [[nodiscard]] QFuture<DiagnosticsSnapshot> collect(const QString& localeTag) const;

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<BackupPreferences> backupPreferences_;
  SystemInfo system_;
};

// The report's twelve lines, free texts cleaned of line breaks and of anything that looks like a
// key, token, e-mail address, long hexadecimal string or telephone number.
class DiagnosticsReport {
 public:
  [[nodiscard]] static QString build(const DiagnosticsSnapshot& snapshot, const DateTime& now);
  [[nodiscard]] static QString redact(const QString& value);
};

}  // namespace orvanta
