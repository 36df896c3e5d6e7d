#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace orvanta::testing {

// The texts among `texts` that speak of what only a lounge does: sessions, the cafeteria,
// tournaments, play packages.
inline QStringList loungeWordsIn(const QStringList& texts) {
  static const QRegularExpression lounge(QStringLiteral("جلس|كافتيريا|بطول|باقة|باقات"));
  QStringList found;
  for (const QString& text : texts) {
    if (text.contains(lounge)) found << text;
  }
  return found;
}

}  // namespace orvanta::testing
