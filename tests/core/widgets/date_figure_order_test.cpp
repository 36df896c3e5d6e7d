#include "core/backup/backup_messages.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_numbers.h"

#include "support/time_zone.h"
#include "support/visual_order.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>

namespace orvanta {
namespace {

using testing::LaidOutLine;

QStringList arabicDigits(std::initializer_list<const char*> parts) {
  QStringList out;
  for (const char* p : parts) out << toArabicDigits(QString::fromUtf8(p));
  return out;
}

// Where a date or time text stands: alone on an Arabic (right-to-left) line, inside an Arabic
// sentence, or on a left-to-right line (the kit's figure texts).
struct Placement {
  const char* what;
  Qt::LayoutDirection direction;
  QString before, after;
};

const Placement kPlacements[] = {
    {"alone on a right-to-left line", Qt::RightToLeft, {}, {}},
    {"inside an Arabic sentence", Qt::RightToLeft, QStringLiteral("آخر تعديل "), QStringLiteral(" بواسطة علي")},
    {"on a left-to-right line", Qt::LeftToRight, {}, {}},
};

// Wherever a date or time text is drawn, its parts stand in one order: a figure on the 24-hour
// clock reads left to right (year, month, day, hour, minute); a twelve-hour text is Arabic text,
// read from the right: the date, the time, then its suffix, each digit group left to right.
TEST(DateFigureOrder, DatesAndTimesReadInTheirWrittenOrderInLinesOfEitherDirection) {
  testing::ScopedTimeZone cairo("Africa/Cairo");
  const DateTime at = DateTime::local(2026, 12, 18, 17, 20);
  const QString pm = QStringLiteral("م");
  struct Form {
    const char* what;
    QString text;
    QStringList parts;         // in written order
    QStringList leftToRight;   // as drawn, from the left
  };
  const QStringList dateTime = arabicDigits({"2026", "12", "18", "17", "20"});
  const std::vector<Form> forms = {
      {"date", formatDate(at), arabicDigits({"2026", "12", "18"}), arabicDigits({"2026", "12", "18"})},
      {"time", formatTime(at), arabicDigits({"17", "20"}), arabicDigits({"17", "20"})},
      {"twelve-hour time", formatTime(at, true), arabicDigits({"05", "20"}) << pm,
       QStringList{pm} << arabicDigits({"05", "20"})},
      {"date and time", formatDateTime(at), dateTime, dateTime},
      {"twelve-hour date and time", formatDateTime(at, true), arabicDigits({"2026", "12", "18", "05", "20"}) << pm,
       QStringList{pm} << arabicDigits({"05", "20", "2026", "12", "18"})},
      {"ISO minute", formatIsoMinute(at), dateTime, dateTime},
      {"backup moment", backupDateText(at), dateTime, dateTime},
      {"period", joinFigures(formatDate(at), QStringLiteral(" – "), formatDate(at.addDays(14))),
       arabicDigits({"2026", "12", "18", "2027", "01", "01"}), arabicDigits({"2026", "12", "18", "2027", "01", "01"})},
  };
  const QFont font = QApplication::font();
  for (const Form& form : forms) {
    for (const Placement& p : kPlacements) {
      const QString line = drawnText(p.before + form.text + p.after, p.direction == Qt::RightToLeft);
      const LaidOutLine laid(line, font, p.direction);
      const std::vector<qreal> lefts = laid.leftsOf(form.parts);
      ASSERT_EQ(lefts.size(), static_cast<size_t>(form.parts.size())) << form.what;
      std::vector<std::pair<qreal, QString>> drawn;
      for (qsizetype i = 0; i < form.parts.size(); ++i) drawn.emplace_back(lefts[static_cast<size_t>(i)], form.parts[i]);
      std::sort(drawn.begin(), drawn.end());
      QStringList fromTheLeft;
      for (const auto& [left, part] : drawn) fromTheLeft << part;
      EXPECT_EQ(fromTheLeft, form.leftToRight) << form.what << ", " << p.what << ": " << form.text.toStdString();
    }
  }
}

// The words of the sentence around a figure keep their places: the sentence's start at the
// right, its end at the left.
TEST(DateFigureOrder, TheSentenceAroundAFigureKeepsItsOrder) {
  testing::ScopedTimeZone cairo("Africa/Cairo");
  const QString line = QStringLiteral("آخر تعديل ") + formatDateTime(DateTime::local(2026, 12, 18, 17, 20)) +
                       QStringLiteral(" بواسطة علي");
  const LaidOutLine laid(drawnText(line, true), QApplication::font(), Qt::RightToLeft);
  const std::vector<qreal> lefts =
      laid.leftsOf({QStringLiteral("تعديل"), toArabicDigits(QStringLiteral("2026")), QStringLiteral("بواسطة")});
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_GT(lefts[0], lefts[1]);
  EXPECT_GT(lefts[1], lefts[2]);
}

}  // namespace
}  // namespace orvanta
