#pragma once

#include "core/error/result.h"
#include "core/widgets/app_text_field.h"

#include <QFuture>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace orvanta::testing {

// A repository answer that is already in.
template <class T>
Future<T> ready(Result<T> value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

// The field whose line edit carries `key`.
inline AppTextField* fieldOf(QWidget* root, const QString& key) {
  for (AppTextField* field : root->findChildren<AppTextField*>()) {
    if (field->lineEdit()->objectName() == key) return field;
  }
  return nullptr;
}

}  // namespace orvanta::testing
