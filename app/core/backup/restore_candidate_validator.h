#pragma once

#include "core/backup/backup_problem.h"
#include "core/backup/restore_layout.h"

#include <optional>

namespace orvanta {

// Checks archives against this system before they are trusted. Here: the check of an archive
// the backup service has just written.
class RestoreCandidateValidator {
 public:
  explicit RestoreCandidateValidator(RestoreLayout layout) : layout_(std::move(layout)) {}
  virtual ~RestoreCandidateValidator() = default;

  // None when the archive decodes without a passphrase and its database passes the integrity
  // check; otherwise the problem. The database goes through R/.verify/payload.db, which is
  // removed on every path. Blocking; takes no lock (the caller holds it).
  [[nodiscard]] virtual std::optional<BackupProblem> verifyWrittenArchive(const QString& archive) const;

 private:
  RestoreLayout layout_;
};

}  // namespace orvanta
