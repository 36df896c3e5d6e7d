#include "core/utils/name_order.h"

#include "core/utils/name_fold.h"

#include <QLocale>

namespace orvanta {

NaturalNameOrder::NaturalNameOrder() : collator_(QLocale(QLocale::Arabic, QLocale::Egypt)) {
  collator_.setNumericMode(true);
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

QString NaturalNameOrder::keyOf(const QString& name) {
  const QString decomposed = foldedName(name).normalized(QString::NormalizationForm_D);
  QString key;
  key.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    // Every decimal digit as its ASCII digit, so that numbers compare by value whatever their
    // script, whichever collation the platform gives.
    const int digit = c.digitValue();
    key += digit >= 0 && c.category() == QChar::Number_DecimalDigit ? QChar(static_cast<char16_t>(u'0' + digit)) : c;
  }
  return key;
}

}  // namespace orvanta
