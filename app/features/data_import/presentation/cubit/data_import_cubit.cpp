/*
 * Moves one import through its phases by emitting a new state at each step. openFile and loadFile
 * fill bytes_, and runPreview hands them to the repository; selectEntity and setColumn run it
 * again on the same bytes. The bytes, the confirmed zero-cost keys and the request id live outside
 * the state, so a step that replaces the preview has to renew or clear them as well.
 */
#include "features/data_import/presentation/cubit/data_import_cubit.h"

#include "core/utils/id_generator.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/data_import/data/csv_table_reader.h"
#include "features/data_import/domain/repositories/data_import_repository.h"
#include "features/data_import/domain/services/import_report.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

namespace {

const QString kImportSignInFirst = QStringLiteral("سجّل الدخول أولاً لإتمام الاستيراد");

QFuture<void> importStepDone() { return QtFuture::makeReadyFuture(); }

}  // namespace

// An empty `newRequestId` tests false, so the UUID source takes its place. An empty
// `currentUserId` is kept, and commit reads it as nobody signed in.
DataImportCubit::DataImportCubit(std::shared_ptr<DataImportRepository> repository, CurrentUserId currentUserId,
                                 RequestIdSource newRequestId)
    : repository_(std::move(repository)),
      currentUserId_(std::move(currentUserId)),
      newRequestId_(newRequestId ? std::move(newRequestId) : RequestIdSource([] { return newUuidV4(); })) {}

// Both callers have emptied bytes_ by then, so a later selectEntity finds nothing to preview.
void DataImportCubit::emitIdleWithError(const QString& error) {
  DataImportState next;
  next.entity = state().entity;
  next.errorMessage = error;
  emitState(next);
}

QFuture<void> DataImportCubit::openFile(const QString& path) {
  if (state().isBusy() || isClosed()) return importStepDone();
  // Numbers the read itself; runPreview takes a further number. If this is 4 and a reset makes it
  // 5 during the read, the handler sees 4 != 5 and leaves bytes_ alone.
  const uint64_t generation = ++previewGeneration_;
  bytes_.reset();
  confirmedZeroCostKeys_.clear();
  DataImportState reading;
  reading.phase = DataImportPhase::loadingPreview;
  reading.entity = state().entity;
  reading.fileName = QFileInfo(path).fileName();
  emitState(reading);
  QFuture<Result<QByteArray>> read = QtConcurrent::run([path] {
    return guardResult<QByteArray>(QStringLiteral("تعذر فتح الملف"), [&] { return readImportFile(path); });
  });
  // The preview the file leads to is started inside the handler; its future is handed on here.
  auto next = std::make_shared<QFuture<void>>(importStepDone());
  // `next` begins as a finished future, so a dropped or failed read ends here; after a good read
  // it holds the preview's future, and unwrap makes the caller wait for that too.
  return watch(std::move(read),
               [this, generation, next](Result<QByteArray> bytes) {
                 if (generation != previewGeneration_) return;
                 if (bytes.isFailure()) {
                   emitIdleWithError(bytes.failure().message());
                   return;
                 }
                 bytes_ = std::move(bytes).value();
                 *next = runPreview(std::nullopt);
               })
      .then(QtFuture::Launch::Sync, [next] { return *next; })
      .unwrap();
}

QFuture<void> DataImportCubit::loadFile(const QString& fileName, const QByteArray& bytes) {
  if (state().isBusy() || isClosed()) return importStepDone();
  bytes_ = bytes;
  DataImportState next;
  next.entity = state().entity;
  next.fileName = fileName;
  emitState(next);
  return runPreview(std::nullopt);
}

// The fresh state drops the old preview, result and error, but bytes_ stays, so the same file is
// checked under the new kind. No mapping goes along, as its keys name fields of the old kind.
QFuture<void> DataImportCubit::selectEntity(ImportEntity entity) {
  if (state().isBusy() || state().entity == entity || isClosed()) return importStepDone();
  DataImportState next;
  next.entity = entity;
  next.fileName = state().fileName;
  emitState(next);
  if (!bytes_) return importStepDone();
  return runPreview(std::nullopt);
}

// Edits a copy of the shown preview's mapping and sends the whole of it, so the other fields keep
// their columns.
QFuture<void> DataImportCubit::setColumn(const QString& fieldKey, std::optional<int> column) {
  if (state().phase != DataImportPhase::ready || !state().preview) return importStepDone();
  std::map<QString, int> mapping = state().preview->mapping();
  if (column) {
    mapping[fieldKey] = *column;
  } else {
    mapping.erase(fieldKey);
  }
  return runPreview(std::move(mapping));
}

// The old preview stays in the state while the new one loads, so the screen can keep it drawn. A
// failure gives up the bytes too, even after a mere column change: the file must be chosen again.
QFuture<void> DataImportCubit::runPreview(std::optional<std::map<QString, int>> mapping) {
  if (!bytes_ || isClosed()) return importStepDone();
  const uint64_t generation = ++previewGeneration_;
  confirmedZeroCostKeys_.clear();
  DataImportState loading = state();
  loading.phase = DataImportPhase::loadingPreview;
  loading.zeroCostConfirmed = false;
  loading.errorMessage.reset();
  emitState(loading);
  return watch(repository_->preview(*bytes_, mapping, state().entity), [this, generation](Result<ImportPreview> r) {
    if (generation != previewGeneration_) return;
    if (r.isFailure()) {
      bytes_.reset();
      emitIdleWithError(r.failure().message());
      return;
    }
    requestId_ = newRequestId_();
    DataImportState next = state();
    next.phase = DataImportPhase::ready;
    next.preview = std::move(r).value();
    next.result.reset();
    next.zeroCostConfirmed = false;
    next.errorMessage.reset();
    emitState(next);
  });
}

// Gathers the keys anew from the preview's rows; a key shared by two rows is held once. Returning
// early on an unchanged choice also keeps the request id.
void DataImportCubit::confirmZeroCost(bool confirmed) {
  const DataImportState& s = state();
  if (s.isBusy() || !s.preview || s.preview->requiresZeroCostConfirmationCount() == 0 ||
      confirmed == s.zeroCostConfirmed) {
    return;
  }
  confirmedZeroCostKeys_.clear();
  if (confirmed) {
    for (const ImportRow& row : s.preview->rows()) {
      if (row.status == ImportRowStatus::requiresZeroCostConfirmation && row.zeroCostKey) {
        confirmedZeroCostKeys_.insert(*row.zeroCostKey);
      }
    }
  }
  requestId_ = newRequestId_();
  DataImportState next = s;
  next.zeroCostConfirmed = confirmed;
  emitState(next);
}

// Without a user id the phase stays ready, so commit can be pressed again after signing in.
// Emitting the committing phase makes canCommit false, so a second press starts nothing.
QFuture<void> DataImportCubit::commit() {
  if (!state().canCommit() || isClosed()) return importStepDone();
  const std::optional<QString> userId = currentUserId_ ? currentUserId_() : std::nullopt;
  if (!userId || userId->trimmed().isEmpty()) {
    DataImportState next = state();
    next.errorMessage = kImportSignInFirst;
    emitState(next);
    return importStepDone();
  }
  DataImportState committing = state();
  committing.phase = DataImportPhase::committing;
  committing.errorMessage.reset();
  emitState(committing);
  // The handler needs no generation check: during a commit the other operations turn away, so it
  // finds the state the commit began with. After a failure the preview, keys and request id are
  // still there for a retry.
  return watch(repository_->commit(*userId, confirmedZeroCostKeys_, *state().preview, requestId_),
               [this](Result<ImportResult> r) {
                 DataImportState next = state();
                 if (r.isFailure()) {
                   next.phase = DataImportPhase::ready;
                   next.errorMessage = r.failure().message();
                 } else {
                   next.phase = DataImportPhase::done;
                   next.result = std::move(r).value();
                 }
                 emitState(next);
               });
}

// Allowed during a read or preview, whose late answer the new number shuts out; refused during a
// commit, whose answer still has to be shown.
void DataImportCubit::reset() {
  if (state().phase == DataImportPhase::committing) return;
  ++previewGeneration_;
  bytes_.reset();
  confirmedZeroCostKeys_.clear();
  DataImportState next;
  next.entity = state().entity;
  emitState(next);
}

QString DataImportCubit::reportText(ImportReportForm form) const {
  if (!state().result) return {};
  return buildImportReport(state().fileName, *state().result, form);
}

QFuture<Result<QString>> DataImportCubit::saveReport(const QString& folder, const DateTime& localTime) const {
  if (!state().result) {
    return QtFuture::makeReadyFuture(
        Result<QString>(ValidationFailure(QStringLiteral("لا يوجد تقرير لحفظه"), QStringLiteral("REPORT_MISSING"))));
  }
  // The task owns copies of the name and result, so a reset during the write cannot change what is
  // saved.
  return QtConcurrent::run([folder, fileName = state().fileName, result = *state().result, localTime] {
    return saveImportReport(folder, fileName, result, localTime);
  });
}

}  // namespace orvanta
