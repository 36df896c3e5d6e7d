#pragma once

#include "core/widgets/app_text_field.h"

#include <QString>

#include <functional>

class QWidget;

namespace orvanta {

// The small dialog of the settings page that edits one value, keyed "<key>-dialog" over the
// window of `context`: its field "<key>-field" labelled `label`, "حفظ" ("<key>-save"), enabled
// only while `check` gives no message (shown under the field), and "إلغاء" ("<key>-cancel").
// `done` gets the text after "حفظ", nothing otherwise.
void showValidatedEditDialog(QWidget* context, const QString& key, const QString& label, const QString& initial,
                             AppTextField::Keyboard keyboard, std::function<QString(const QString&)> check,
                             std::function<void(const QString&)> done);

}  // namespace orvanta
