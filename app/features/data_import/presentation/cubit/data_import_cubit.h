#pragma once

#include "core/error/result.h"
#include "core/state/cubit.h"
#include "core/utils/date_time.h"
#include "features/data_import/domain/services/import_report.h"
#include "features/data_import/presentation/cubit/data_import_state.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvanta {

class DataImportRepository;

// The state holder of the import screen, one per opening: pick a file, choose the kind, correct
// the column mapping, confirm zero-cost rows, commit, start again.
//
// Only the newest preview request counts: every preview request and every reset is numbered, and
// an older answer (a late preview, a file read that a reset overtook) changes nothing. Nothing new
// starts while a file is read, a preview loads or a commit runs. A commit carries a request id
// that stays the same for one preview and one zero-cost choice, so pressing commit again after a
// lost answer or a failure is answered by the repository from the first commit instead of
// importing twice; the id changes with every new preview and every change of the zero-cost
// choice, and only then.
//
// Every operation answers a future that finishes once its outcome has been applied (or dropped),
// and never throws. User-interface thread only.
class DataImportCubit : public Cubit<DataImportState> {
 public:
  using CurrentUserId = std::function<std::optional<QString>()>;
  using RequestIdSource = std::function<QString()>;

  // `newRequestId` gives a new UUID v4 text when none is given.
  DataImportCubit(std::shared_ptr<DataImportRepository> repository, CurrentUserId currentUserId,
                  RequestIdSource newRequestId = {});

  // Reads the file at `path` off this thread (refusing one above the size limit before reading
  // it) and goes on as loadFile. A file that cannot be read leaves phase idle with its message.
  QFuture<void> openFile(const QString& path);
  QFuture<void> loadFile(const QString& fileName, const QByteArray& bytes);
  QFuture<void> selectEntity(ImportEntity entity);
  // `column` none leaves the field unmapped.
  QFuture<void> setColumn(const QString& fieldKey, std::optional<int> column);
  void confirmZeroCost(bool confirmed);
  QFuture<void> commit();
  void reset();

  // The plain-text report of the result shown (empty without one), for the screen and the
  // clipboard.
  [[nodiscard]] QString reportText(ImportReportForm form = ImportReportForm::copied) const;
  // Writes the result's CSV report into `folder` and answers the new file's path; a failure when
  // there is no result or the file cannot be written. Runs off this thread; changes no state.
  [[nodiscard]] QFuture<Result<QString>> saveReport(const QString& folder, const DateTime& localTime) const;

 private:
  QFuture<void> runPreview(std::optional<std::map<QString, int>> mapping);
  // The state with phase idle, the current kind, `error` and nothing else.
  void emitIdleWithError(const QString& error);

  std::shared_ptr<DataImportRepository> repository_;
  CurrentUserId currentUserId_;
  RequestIdSource newRequestId_;
  std::optional<QByteArray> bytes_;
  QString requestId_;
  QSet<QString> confirmedZeroCostKeys_;
  uint64_t previewGeneration_ = 0;
};

}  // namespace orvanta
