#pragma once

#include "core/theme/app_text_styles.h"
#include "core/widgets/app_text.h"

#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::dialog_parts {

// A bare vertical stack for a dialog's body.
inline QWidget* column(QWidget* parent = nullptr, int spacing = 12) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

// A text that wraps over as many lines as it needs.
inline AppText* wrapping(const QString& text, const TextStyle& style) {
  auto* label = new AppText(text, style);
  label->setMaxLines(0);
  return label;
}

}  // namespace orvanta::dialog_parts
