#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvanta {

class AppDatabase;

enum class RestoreOutcomeKind { succeeded, failed, rolledBackFailed };

// What the user is told about a restore applied at start-up.
struct RestoreOutcome {
  RestoreOutcomeKind kind = RestoreOutcomeKind::failed;
  QString code;     // "RESTORE_SUCCEEDED" or the problem's code
  QString message;  // Arabic
  std::optional<DateTime> backupCreatedAt;  // success only
  std::optional<QString> recoveryArchive;   // success only

  friend bool operator==(const RestoreOutcome&, const RestoreOutcome&) = default;
};

// The answer of the start-up restore step: the database it opened and verified (only after a
// successful restore), the outcome (none when no restore was pending) and whether start-up must
// stop because the restore could be neither finished nor undone.
struct RestoreBoot {
  std::shared_ptr<AppDatabase> database;
  std::optional<RestoreOutcome> outcome;
  bool hardStop = false;
};

// Holds the start-up restore outcome until the first working screen takes it.
class RestoreOutcomeInbox {
 public:
  // `onTaken` runs once, when the outcome is taken (it clears the stored outcome record, so the
  // next start no longer tells it).
  explicit RestoreOutcomeInbox(std::optional<RestoreOutcome> outcome, std::function<void()> onTaken = {})
      : outcome_(std::move(outcome)), onTaken_(std::move(onTaken)) {}

  // The held outcome, once; later calls answer none.
  std::optional<RestoreOutcome> take() {
    std::optional<RestoreOutcome> taken = std::exchange(outcome_, std::nullopt);
    if (taken && onTaken_) std::exchange(onTaken_, {})();
    return taken;
  }
  [[nodiscard]] bool hasOutcome() const { return outcome_.has_value(); }

 private:
  std::optional<RestoreOutcome> outcome_;
  std::function<void()> onTaken_;
};

// Registered beside the inbox; carries nothing.
class RestoreOutcomeHolder {};

}  // namespace orvanta
