#pragma once

#include "core/error/result.h"
#include "features/data_import/domain/entities/import_models.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace orvanta {

// The CSV import: a preview that reads, maps and checks a file without writing, and a commit
// that stores the preview's good rows in one transaction under a request id. Both answer a
// Failure or a value and never throw.
class DataImportRepository {
 public:
  virtual ~DataImportRepository() = default;

  // `mapping` (field key to 0-based column) is used as given; none asks for automatic mapping.
  virtual Future<ImportPreview> preview(const QByteArray& bytes, const std::optional<std::map<QString, int>>& mapping,
                                        ImportEntity entity) = 0;
  // Administrators only. A request id committed before answers that commit's counts
  // (`isReplay`) and writes nothing.
  virtual Future<ImportResult> commit(const QString& actorUserId, const QSet<QString>& confirmedZeroCostKeys,
                                      const ImportPreview& preview, const QString& requestId) = 0;
};

}  // namespace orvanta
