#pragma once

#include "core/backup/backup_problem.h"
#include "core/backup/restore_layout.h"

#include <functional>
#include <optional>

namespace orvanta {

// Checks archives against this system before they are trusted. Here: the check of an archive
// the backup service has just written.
class RestoreCandidateValidator {
 public:
  explicit RestoreCandidateValidator(RestoreLayout layout) : layout_(std::move(layout)) {}
  virtual ~RestoreCandidateValidator() = default;

  // None when the archive decodes without a passphrase and its database passes the integrity
  // check; otherwise the problem. The archive was just written from the database file whose
  // integrity check `sourceIntegrity` answers (the caller may have run it while writing): the
  // payload's checksum, verified by the decoding, ties the archive's database to that file byte
  // for byte, so the check of that file is the check of the archive's database, and the decoding
  // keeps no copy of it. A decoding problem comes first. Blocking; takes no lock (the caller
  // holds it).
  [[nodiscard]] virtual std::optional<BackupProblem> verifyWrittenArchive(
      const QString& archive, const std::function<std::optional<BackupProblem>()>& sourceIntegrity) const;

 private:
  RestoreLayout layout_;
};

}  // namespace orvanta
