#pragma once

#include "features/data_import/domain/entities/import_models.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta {

class AppDatabase;

// A handler's verdict on one row. The row is invalid exactly when `key` is absent; then `values`
// is empty. `values` holds what the handler's insert stores, under the handler's own keys.
struct ImportRowCheck {
  bool needsZeroCostConfirmation = false;
  QStringList problems;
  std::optional<QString> key;
  QVariantMap values;

  [[nodiscard]] bool isValid() const { return key.has_value(); }
  friend bool operator==(const ImportRowCheck&, const ImportRowCheck&) = default;

  [[nodiscard]] static ImportRowCheck invalid(QStringList problems);
};

// Thrown by an insert to refuse one row while the import goes on; `message` is the Arabic text
// shown for the row. Any other exception from an insert ends the whole import.
class ImportRowAbortedException : public std::exception {
 public:
  explicit ImportRowAbortedException(QString message);
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// One kind of importable record: its columns, a snapshot of what the database already holds, the
// check of one row against that snapshot, and the insert of an accepted row through the owning
// feature's own create operation (so that feature's validation, stock valuation and audit rows
// apply to imported records as to typed ones).
//
// Threads: loadSnapshot and insert run on the database worker, inside the caller's transaction
// where it has one; check is pure. Handlers hold no mutable state.
class ImportEntityHandler {
 public:
  virtual ~ImportEntityHandler() = default;

  [[nodiscard]] virtual ImportEntity entity() const = 0;
  [[nodiscard]] virtual const std::vector<ImportField>& fields() const = 0;
  // Database errors pass up unchanged.
  [[nodiscard]] virtual std::shared_ptr<const ImportSnapshot> loadSnapshot(AppDatabase& db) const = 0;
  // `snapshot` comes from this handler's loadSnapshot.
  [[nodiscard]] virtual ImportRowCheck check(const ImportCells& cells, const ImportSnapshot& snapshot) const = 0;
  // Stores the row of a valid check. Throws ImportRowAbortedException to refuse only this row.
  virtual void insert(AppDatabase& db, const ImportRowCheck& check, const QString& actorUserId) const = 0;
};

// The base of a handler over its own snapshot type.
template <class Snapshot>
class TypedImportEntityHandler : public ImportEntityHandler {
 public:
  [[nodiscard]] std::shared_ptr<const ImportSnapshot> loadSnapshot(AppDatabase& db) const final {
    return std::make_shared<const Snapshot>(readSnapshot(db));
  }
  [[nodiscard]] ImportRowCheck check(const ImportCells& cells, const ImportSnapshot& snapshot) const final {
    return checkRow(cells, static_cast<const Snapshot&>(snapshot));
  }

 protected:
  [[nodiscard]] virtual Snapshot readSnapshot(AppDatabase& db) const = 0;
  [[nodiscard]] virtual ImportRowCheck checkRow(const ImportCells& cells, const Snapshot& snapshot) const = 0;
};

// A header text folded for matching against alias lists: lower-cased, runs of "*", "_", "-" and
// ":" made one blank, أ إ آ made ا and ى made ي, white-space runs made one blank, trimmed.
[[nodiscard]] QString normalizeImportHeader(const QString& text);

// A name cell cleaned for storing: trimmed, white-space runs made one blank, letter case kept.
[[nodiscard]] QString cleanImportName(const QString& text);

// The problems of a name of at most `maxLength` UTF-16 code units ("الاسم مطلوب", "الاسم أطول من
// الحد المسموح", and the refusal of control characters), appended to `problems`. Control
// characters are looked for in `cell`, the text as read: cleaning turns a tab or a line separator
// into a blank.
void checkImportName(const QString& cell, const QString& name, int maxLength, QStringList& problems);

// Runs a create operation's future that finishes inside the caller's work on the database worker
// (its `run` runs inline there) and answers its result. A future still running here would wait
// for the worker that is running this very code, so it is a programming error.
template <class Future>
auto finishedOnWorker(Future future) {
  if (!future.isFinished()) throw std::logic_error("An import insert did not finish on the database worker");
  return future.result();
}

}  // namespace orvanta
