#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

// The expected failures of backup and restore: a stable upper-snake-case code that callers
// branch on and a short Arabic message. Thrown inside the backup code and handed back as a value
// across its public boundaries; screens show their own text for the code.
class BackupProblem : public std::exception {
 public:
  BackupProblem(QString code, QString message) : code_(std::move(code)), message_(std::move(message)), what_(code_.toStdString()) {}

  [[nodiscard]] const QString& code() const { return code_; }
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

  friend bool operator==(const BackupProblem& a, const BackupProblem& b) {
    return a.code_ == b.code_ && a.message_ == b.message_;
  }

  // FOREIGN_KEY_VIOLATION listing each table with its number of violating rows, in the order
  // given: "table (n)" joined with "، ".
  [[nodiscard]] static BackupProblem foreignKeys(const std::vector<std::pair<QString, int64_t>>& violations);

  // The problem with its fixed message for `code`; an unknown code gets RESTORE_FAILED's text.
  [[nodiscard]] static BackupProblem of(const QString& code);

  static const BackupProblem backupUnreadable, manifestTooLarge, manifestMalformed, formatUnknown, schemaTooNew,
      schemaTooOld, payloadTruncated, checksumMismatch, payloadNotSqlite, passphraseRequired, passphraseWrong,
      mediaInvalid, mediaTooLarge, mediaMissing, stagedTampered, backupFailed, restorePending, integrityFailed,
      userVersionMismatch, rowCountMismatch, schemaMismatch, migrationFailed, alreadyPending, markerInvalid,
      recoveryFailed, asideFailed, promoteFailed, readinessFailed, mediaIncomplete, restoreFailed, rollbackFailed,
      preferenceOutOfRange, diskFull;

 private:
  QString code_;
  QString message_;
  std::string what_;
};

void PrintTo(const BackupProblem& problem, std::ostream* os);

// Whether `error` is a write refused for want of room: ENOSPC or EDQUOT from the system, or the
// engine's SQLITE_FULL.
[[nodiscard]] bool isDiskFullError(const std::exception_ptr& error);

// The text of an exception for the log ("unknown error" for one that is no std::exception).
[[nodiscard]] QString describeException(std::exception_ptr error);

}  // namespace orvanta
