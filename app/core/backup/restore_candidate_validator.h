#pragma once

#include "core/backup/backup_problem.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_candidate.h"
#include "core/backup/restore_layout.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class Clock;

// Checks archives against this system before they are trusted: the full validation and staging
// of a restore candidate, and the check of an archive the backup service has just written.
// Every database of an archive is opened with the connection hardened against its own schema
// code (defensive mode, untrusted schema, no extensions).
class RestoreCandidateValidator {
 public:
  using Progress = std::function<void(RestoreValidationStep step)>;

  // `clock` gives the moment of validation (the system time when null).
  explicit RestoreCandidateValidator(RestoreLayout layout, std::shared_ptr<Clock> clock = nullptr)
      : layout_(std::move(layout)), clock_(std::move(clock)) {}
  virtual ~RestoreCandidateValidator() = default;

  // Decodes the archive, checks its database as the archive held it, upgrades it to the current
  // schema, checks it again against a freshly created schema (triggers and views included) and
  // stages it with its images under a new restore id. Nothing of the live data is touched. Every
  // file of a failed attempt is removed. Blocking, and never throws: run it as a job of the
  // backup operation lock (the coordinator's review does).
  [[nodiscard]] RestoreAttempt<RestoreCandidate> validate(const QString& archive, const std::optional<QString>& passphrase,
                                                          const Progress& progress = {}) const;

  // None when the archive decodes without a passphrase and its database passes the integrity
  // check; otherwise the problem. The archive was just written from the database file whose
  // integrity check `sourceIntegrity` answers (the caller may have run it while writing): the
  // payload's checksum, verified by the decoding, ties the archive's database to that file byte
  // for byte, so the check of that file is the check of the archive's database, and the decoding
  // keeps no copy of it. A decoding problem comes first. Blocking; takes no lock (the caller
  // holds it).
  [[nodiscard]] virtual std::optional<BackupProblem> verifyWrittenArchive(
      const QString& archive, const std::function<std::optional<BackupProblem>()>& sourceIntegrity) const;

  // The fingerprint of a freshly created database; built once, then kept.
  [[nodiscard]] SchemaFingerprint referenceSchema() const;

  [[nodiscard]] const RestoreLayout& layout() const { return layout_; }

 private:
  RestoreCandidate validateOrThrow(const QString& archive, const std::optional<QString>& passphrase,
                                   const Progress& progress) const;

  RestoreLayout layout_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex referenceMutex_;
  mutable std::optional<SchemaFingerprint> reference_;
};

}  // namespace orvanta
