#pragma once

#include "core/utils/date_time.h"

#include <QString>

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
  explicit RestoreOutcomeInbox(std::optional<RestoreOutcome> outcome) : outcome_(std::move(outcome)) {}

  // The held outcome, once; later calls answer none.
  std::optional<RestoreOutcome> take() { return std::exchange(outcome_, std::nullopt); }
  [[nodiscard]] bool hasOutcome() const { return outcome_.has_value(); }

 private:
  std::optional<RestoreOutcome> outcome_;
};

// Registered beside the inbox; carries nothing.
class RestoreOutcomeHolder {};

}  // namespace orvanta
