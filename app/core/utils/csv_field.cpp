#include "core/utils/csv_field.h"

namespace orvanta {

namespace {
// Spreadsheets skip leading tabs and carriage returns and read the full-width signs as their
// ASCII forms, so "\t=1+2" and "＝1+2" open as formulas too.
bool opensAsFormula(const QString& field) {
  qsizetype first = 0;
  while (first < field.size() && (field[first] == QLatin1Char('\t') || field[first] == QLatin1Char('\r'))) ++first;
  if (first == field.size()) return false;
  const char16_t c = field[first].unicode();
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\uFF1D' || c == u'\uFF0B';
}
}  // namespace

QString spreadsheetSafeText(const QString& text) {
  return opensAsFormula(text) ? QLatin1Char('\'') + text : text;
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
