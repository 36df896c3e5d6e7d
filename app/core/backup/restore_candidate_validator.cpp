#include "core/backup/restore_candidate_validator.h"

#include "core/backup/backup_archive.h"

namespace orvanta {

std::optional<BackupProblem> RestoreCandidateValidator::verifyWrittenArchive(
    const QString& archive, const std::function<std::optional<BackupProblem>()>& sourceIntegrity) const {
  const DecodeResult decoded = checkBackupArchive(archive, std::nullopt);
  if (const auto* problem = std::get_if<BackupProblem>(&decoded)) return *problem;
  return sourceIntegrity();
}

}  // namespace orvanta
