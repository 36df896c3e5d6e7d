#pragma once

#include "core/error/result.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLayout;

namespace orvanta {

class AppRouter;
class AppTextField;
class TableDef;

// What the resources screens share: the signed-in user's id and the snack bar after a row action.

// The failure's message, none for a success: what a state holder's change answers.
template <class T>
std::optional<QString> failureMessageOf(const Result<T>& result) {
  if (result.isOk()) return std::nullopt;
  return result.failure().message();
}

// What a state holder's change answers once `change` finishes: its failure message, or none after a
// success has started `holder->load()`. Runs on the holder's thread; once the holder is gone the
// answer still comes and nothing reloads.
template <class T, class Holder>
QFuture<std::optional<QString>> reloadOnSuccess(Holder* holder, QFuture<Result<T>> change) {
  return change.then(continuationContext(holder), [holder, alive = QPointer<QObject>(holder)](const Result<T>& result) {
    if (alive && result.isOk()) (void)holder->load();
    return failureMessageOf(result);
  });
}

// The same, answering only once the reload has finished.
template <class T, class Holder>
QFuture<std::optional<QString>> reloadedOnSuccess(Holder* holder, QFuture<Result<T>> change) {
  return change
      .then(continuationContext(holder),
            [holder, alive = QPointer<QObject>(holder)](const Result<T>& result) -> QFuture<std::optional<QString>> {
              if (!alive || result.isFailure()) return QtFuture::makeReadyFuture(failureMessageOf(result));
              return holder->load().then(QtFuture::Launch::Sync, [] { return std::optional<QString>(); });
            })
      .unwrap();
}

std::optional<QString> signedInUserId(AppRouter* router);

// A drop-down keyed `key` under its label, added to `into`. A long item is elided in it rather
// than widening the form.
QComboBox* labelledCombo(const QString& key, const QString& label, QWidget* parent, QLayout* into);

// Stops `field` at the length the column `column` of `table` stores, so a name never reaches the
// store longer than it can hold.
void limitToStoredLength(AppTextField* field, const TableDef& table, QStringView column);

// The success text in green for none, else the message in red, while `screen` is still open.
void reportRowActionOutcome(QWidget* screen, QFuture<std::optional<QString>> outcome,
                            const QString& success = QStringLiteral("تم التحديث"));

}  // namespace orvanta
