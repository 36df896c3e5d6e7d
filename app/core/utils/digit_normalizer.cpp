/*
 * Turns typed text into a tidied string, an integer or a double, folding the digits first so that
 * the patterns and the C locale meet plain ASCII ones. Input that cannot be read gives an empty
 * optional, not an exception.
 */
#include "core/utils/digit_normalizer.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace orvanta {

std::optional<QString> normalizeOptionalDigits(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString folded = normalizeDigits(text->trimmed(), {.separators = false});
  if (folded.isEmpty()) return std::nullopt;
  return folded;
}

std::optional<int64_t> tryParseIntInput(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
  const QString folded = normalizeDigits(text).trimmed();
  if (!pattern.match(folded).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = QLocale::c().toLongLong(folded, &ok);
  // The pattern sets no limit on length, so "9223372036854775808" matches it and is refused here.
  if (!ok) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<double> tryParseDoubleInput(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  const QString folded = normalizeDigits(text).trimmed();
  if (!pattern.match(folded).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(folded, &ok);
  // "1e999" fits the pattern but exceeds a double's range.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace orvanta
