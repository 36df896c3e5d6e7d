#include "core/backup/restore_candidate_validator.h"

#include "core/backup/backup_archive.h"
#include "core/backup/database_file_ops.h"

#include <QDir>

namespace orvanta {

std::optional<BackupProblem> RestoreCandidateValidator::verifyWrittenArchive(const QString& archive) const {
  QDir verify(layout_.verifyDirectory());
  verify.removeRecursively();
  if (!QDir().mkpath(verify.path())) throw BackupFileError("could not create folder", verify.path());
  const QString payload = verify.filePath(QStringLiteral("payload.db"));
  struct Cleanup {
    QDir folder;
    ~Cleanup() { folder.removeRecursively(); }
  } cleanup{verify};
  const DecodeResult decoded = decodeBackupArchiveToFile(archive, std::nullopt, payload);
  if (const auto* problem = std::get_if<BackupProblem>(&decoded)) return *problem;
  return integrityProblem(payload);
}

}  // namespace orvanta
