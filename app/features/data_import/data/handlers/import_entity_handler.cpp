/*
 * Holds the text rules and small result types shared by the handlers. Header folding serves column
 * matching, while name cleaning and checking serve the stored value.
 */
#include "features/data_import/data/handlers/import_entity_handler.h"

#include "core/utils/text_validation.h"

namespace orvanta {

ImportRowCheck ImportRowCheck::invalid(QStringList problems) {
  ImportRowCheck check;
  check.problems = std::move(problems);
  return check;
}

// what_ is built from message_, which works because message_ is declared first. Keeping the bytes
// as a member lets what() return a pointer that lasts as long as the exception.
ImportRowAbortedException::ImportRowAbortedException(QString message)
    : message_(std::move(message)), what_(message_.toUtf8()) {}

QString normalizeImportHeader(const QString& text) {
  const QString lower = text.toLower();
  QString folded;
  folded.reserve(lower.size());
  // A run of marks adds one blank: "Cost__Price*" becomes "cost price " here, and simplified()
  // then drops the trailing blank.
  bool inMarks = false;
  for (QChar c : lower) {
    if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(':')) {
      if (!inMarks) folded += QLatin1Char(' ');
      inMarks = true;
      continue;
    }
    inMarks = false;
    if (c == QChar(0x0623) || c == QChar(0x0625) || c == QChar(0x0622)) {
      folded += QChar(0x0627);  // أ إ آ to ا
    } else if (c == QChar(0x0649)) {
      folded += QChar(0x064A);  // ى to ي
    } else {
      folded += c;
    }
  }
  return folded.simplified();
}

QString cleanImportName(const QString& text) { return text.simplified(); }

void checkImportName(const QString& cell, const QString& name, int maxLength, QStringList& problems) {
  if (name.isEmpty()) {
    problems << QStringLiteral("الاسم مطلوب");
  } else if (name.size() > maxLength) {
    problems << QStringLiteral("الاسم أطول من الحد المسموح");
  }
  if (auto problem = controlCharactersProblem(cell, QStringLiteral("الاسم"))) problems << *problem;
}

}  // namespace orvanta
