#pragma once

#include "core/error/result.h"
#include "core/theme/app_text_styles.h"

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace orvanta {

class AppRouter;
class AppText;

// What the resources screens share: the one-line table cell, the signed-in user's id, and the
// snack bar after a row action.

// The failure's message, none for a success: what a state holder's change answers.
template <class T>
std::optional<QString> failureMessageOf(const Result<T>& result) {
  if (result.isOk()) return std::nullopt;
  return result.failure().message();
}

AppText* tableCell(const QString& text, const TextStyle& style, int width, QWidget* parent);

std::optional<QString> signedInUserId(AppRouter* router);

// Green "تم التحديث" for none, else the message in red, while `screen` is still open.
void reportRowActionOutcome(QWidget* screen, QFuture<std::optional<QString>> outcome);

}  // namespace orvanta
