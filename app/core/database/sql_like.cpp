/*
 * Turns literal text into LIKE patterns by escaping it first and adding the unescaped wildcards
 * afterwards.
 */
#include "core/database/sql_like.h"

namespace orvanta {

QString escapeLike(QStringView text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString likePrefixPattern(QStringView prefix) { return escapeLike(prefix) + QLatin1Char('%'); }

QString likeContainsPattern(QStringView fragment) {
  return QLatin1Char('%') + escapeLike(fragment) + QLatin1Char('%');
}

}  // namespace orvanta
