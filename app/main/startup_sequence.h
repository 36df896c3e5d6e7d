#pragma once

#include "core/backup/restore_outcome.h"
#include "core/database/database_gate.h"
#include "core/edition/app_edition.h"
#include "core/error/result.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <exception>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace orvanta {

class AppDatabase;
class AppInstanceLock;
class PreferencesStore;
class RestoreProgress;
struct CoreDependencies;

// Start-up ended on a dead-end failure screen.
struct StartupFailure {
  QString title;
  QString message;
  friend bool operator==(const StartupFailure&, const StartupFailure&) = default;
};

// The database file was written by a newer schema: the schema-downgrade screen.
struct StartupSchemaBlocked {
  int storedVersion = 0;
  int supportedVersion = 0;
  QString appVersion;
  friend bool operator==(const StartupSchemaBlocked&, const StartupSchemaBlocked&) = default;
};

// Every gate passed and the registry is filled: the root application.
struct StartupReady {
  friend bool operator==(const StartupReady&, const StartupReady&) = default;
};

using StartupOutcome = std::variant<StartupFailure, StartupSchemaBlocked, StartupReady>;

// The operations start-up passes through, one per gate. `standard()` gives the real ones; tests
// replace single gates to provoke their failures.
struct StartupGates {
  std::function<QString()> resolveDataFolder;
  // The reason the folder takes no new file, or none (the real one writes a probe file).
  std::function<std::optional<QString>(const QString& folder)> checkDataFolderWritable;
  std::function<AppEdition()> resolveEdition;
  std::function<QFuture<std::shared_ptr<AppInstanceLock>>(const QString& folder, std::chrono::milliseconds timeout)>
      acquireInstanceLock;
  std::function<QFuture<std::shared_ptr<PreferencesStore>>()> openPreferences;
  std::function<QFuture<RestoreBoot>(const QString& folder, std::shared_ptr<PreferencesStore> preferences,
                                     std::shared_ptr<RestoreProgress> progress)>
      applyPendingRestore;
  std::function<QFuture<std::shared_ptr<AppDatabase>>(std::shared_ptr<AppDatabase> database,
                                                      SchemaBlockedCallback onBlocked, QObject* context)>
      openDatabase;
  std::function<void(const CoreDependencies& core)> fillRegistry;
  std::function<void()> startBackupScheduler;
  // Asks whether any account exists, without waiting, so that the answer is usually in when the
  // root application is built and its first route goes straight to sign-in or the first
  // administrator's screen. Optional; the router asks itself when nothing did.
  std::function<void()> startSignInCheck;
  std::function<QFuture<Result<void>>()> expireDuePackages;

  static StartupGates standard();
};

// The strict sequence from process start to the first screen, each gate awaited before the
// next: data folder, edition, instance lock, preferences, pending restore, database gate,
// registry, backup scheduler, the account check started, package expiry. A failing gate ends the sequence on its outcome;
// nothing after it runs. Runs on the thread that owns it, which must run an event loop.
class StartupSequence : public QObject {
  Q_OBJECT

 public:
  static constexpr auto kRelaunchWait = std::chrono::seconds(20);
  static QString relaunchFlag() { return QStringLiteral("--orvanta-relaunch"); }

  StartupSequence(QStringList arguments, StartupGates gates, QObject* parent = nullptr);

  // Starts the sequence; the future finishes with the screen it ended on.
  QFuture<StartupOutcome> run();

  // How far a pending restore has come; written off this thread while the restore runs.
  [[nodiscard]] std::shared_ptr<const RestoreProgress> restoreProgress() const { return restoreProgress_; }

 signals:
  // A restore is pending and its start is about to run (at once after a relaunch, else once the
  // instance lock is held): the window shows its progress until the sequence ends.
  void restoreStarting();
  // The database gate has been handed the database and runs on its worker; what the first screen
  // needs from the user-interface thread alone can be prepared until the sequence ends.
  void databaseOpening();

 private:
  void takeInstanceLock();
  void openPreferences();
  void applyPendingRestore();
  void openDatabase(std::shared_ptr<AppDatabase> restored, std::optional<RestoreOutcome> outcome);
  void fillRegistry(std::shared_ptr<AppDatabase> database, std::optional<RestoreOutcome> outcome);
  void expireDuePackages();
  void finish(StartupOutcome outcome);
  void fail(const QString& title, const QString& message);
  [[nodiscard]] bool restorePending() const;
  void announceRestore();

  QStringList arguments_;
  StartupGates gates_;
  QPromise<StartupOutcome> promise_;
  bool finished_ = false;
  QString folder_;
  AppEdition edition_ = AppEdition::lounge;
  std::shared_ptr<AppInstanceLock> lock_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<AppDatabase> database_;
  std::optional<std::pair<int, int>> blockedVersions_;
  std::shared_ptr<RestoreProgress> restoreProgress_;
  bool restoreAnnounced_ = false;
};

// Why the database would not open, in Arabic, for the start-up failure screen; the engine's
// own text is for the log only.
[[nodiscard]] QString databaseOpenFailureReason(const std::exception_ptr& error);

}  // namespace orvanta
