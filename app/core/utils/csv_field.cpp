#include "core/utils/csv_field.h"

namespace orvanta {

QString spreadsheetSafeText(const QString& text) {
  if (text.isEmpty()) return text;
  const QChar first = text.front();
  if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@')) {
    return QLatin1Char('\'') + text;
  }
  return text;
}

QString csvField(const QString& text) {
  QString field = spreadsheetSafeText(text);
  const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n')) ||
                      field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('"')) ||
                      field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
  if (!quoted) return field;
  field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + field + QLatin1Char('"');
}

}  // namespace orvanta
