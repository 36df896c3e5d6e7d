#pragma once

#include <QString>
#include <QValidator>

namespace orvanta {

// Input filters shared by every numeric field.
class NumericInput {
 public:
  NumericInput() = delete;

  // Whole-number fields: keeps only ASCII, Arabic-Indic and Extended Arabic-Indic digits and
  // drops everything else as it is typed. One process-wide object, created on first use and
  // never destroyed; it holds no state, so every field may share it.
  [[nodiscard]] static const QValidator& wholeNumber();

  // What the filter leaves of a text.
  [[nodiscard]] static QString keepWholeNumberDigits(const QString& text);
};

}  // namespace orvanta
