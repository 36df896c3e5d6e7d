#include "core/utils/text_validation.h"

#include "core/error/exceptions.h"

namespace orvanta {

bool holdsControlCharacters(QStringView text, TextLines lines) {
  for (const QChar c : text) {
    // The line and paragraph separators (U+2028, U+2029) break a line as a line feed does, but
    // outside every line rule: a receipt or a CSV cell shows them as a blank or a broken row.
    const QChar::Category category = c.category();
    if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph) return true;
    if (category != QChar::Other_Control) continue;
    if (lines == TextLines::multi && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) continue;
    return true;
  }
  return false;
}

QString controlCharactersMessage(const QString& field) {
  return QStringLiteral("لا يُسمح برموز غير مرئية في ") + field;
}

std::optional<QString> controlCharactersProblem(QStringView text, const QString& field, TextLines lines) {
  if (!holdsControlCharacters(text, lines)) return std::nullopt;
  return controlCharactersMessage(field);
}

void refuseControlCharacters(const QString& text, const QString& field, TextLines lines) {
  if (holdsControlCharacters(text, lines)) throw ValidationException(controlCharactersMessage(field));
}

void refuseControlCharacters(const std::optional<QString>& text, const QString& field, TextLines lines) {
  if (text) refuseControlCharacters(*text, field, lines);
}

}  // namespace orvanta
