#pragma once

#include "features/data_import/domain/repositories/data_import_repository.h"

#include <map>
#include <memory>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;
class ImportEntityHandler;

// The import over the three entity handlers, indexed by their kind.
//
// preview reads the file, maps its columns (given, or by the fields' aliases), reads the
// handler's snapshot once and classifies every row; it writes nothing. commit runs in one
// database transaction: the administrator check (the kind's right, then the role "admin"), the
// replay lookup by request id, a fresh snapshot, the re-check of the rows the preview accepted
// and their inserts through the handlers (each create operation's own transaction a savepoint
// of this one), then the "dataImported" audit row that records the counts under the request id.
//
// Failures: PermissionException and ValidationException keep their message and code; anything
// else is logged ("CSV import failed") and answered as UNEXPECTED_ERROR "فشل الاستيراد ولم يتم
// حفظ أي بيانات: " and the error's text. A failed commit leaves nothing behind, audit row included.
class DataImportRepositoryImpl final : public DataImportRepository {
 public:
  DataImportRepositoryImpl(std::shared_ptr<AppDatabase> db, const std::vector<std::shared_ptr<const ImportEntityHandler>>& handlers,
                           std::shared_ptr<const Clock> clock = nullptr);

  Future<ImportPreview> preview(const QByteArray& bytes, const std::optional<std::map<QString, int>>& mapping,
                                ImportEntity entity) override;
  Future<ImportResult> commit(const QString& actorUserId, const QSet<QString>& confirmedZeroCostKeys,
                              const ImportPreview& preview, const QString& requestId) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::map<ImportEntity, std::shared_ptr<const ImportEntityHandler>> handlers_;
  std::shared_ptr<const Clock> clock_;
};

// The automatic mapping: each field, in field order, takes the leftmost column not taken by an
// earlier field whose folded header equals one of its folded aliases.
[[nodiscard]] std::map<QString, int> autoImportMapping(const std::vector<ImportField>& fields, const QStringList& header);

}  // namespace orvanta
