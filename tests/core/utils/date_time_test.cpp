/*
 * Checks how DateTime is written to storage text and read back, how it compares and how it is
 * displayed. Storage text has three decimals, or six when there are odd microseconds, and ends in
 * Z for UTC values or in a blank and an offset for local ones. Text that cannot be read, and a
 * value that cannot be written, throw DataMappingError. Where a result depends on local time, a
 * ScopedTimeZone is set up before the first local value is built.
 */
#include "core/utils/date_time.h"

#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::ScopedTimeZone;

TEST(DateTimeText, LocalTimesCarryTheZoneOffsetInForce) {
  ScopedTimeZone cairo("Africa/Cairo");
  struct Case {
    DateTime value;
    const char* text;
  };
  // The zone must already be set here, since DateTime::local takes its offset from it: +02:00 in
  // January, +03:00 in July. The last two arguments are milliseconds and microseconds, so 999 and
  // 1 are written as .999001.
  const Case cases[] = {
      {DateTime::local(2024, 1, 15, 9, 5, 7, 120), "2024-01-15T09:05:07.120 +02:00"},
      {DateTime::local(2024, 7, 15, 23, 59, 59, 999, 1), "2024-07-15T23:59:59.999001 +03:00"},  // summer time
      {DateTime::utc(2024, 1, 15, 7, 5, 7, 120), "2024-01-15T07:05:07.120Z"},
      {DateTime::utc(1969, 12, 31, 23, 59, 59, 998, 500), "1969-12-31T23:59:59.998500Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.toStorageText(), c.text);
    // Equality covers the zone kind too, so text with an offset must come back as local and text
    // with Z as UTC.
    const DateTime back = DateTime::fromStorageText(QString::fromLatin1(c.text));
    EXPECT_EQ(back, c.value) << c.text;
  }
}

TEST(DateTimeText, ReadingTurnsOffsetsIntoLocalTimeAndBareTextIntoUtc) {
  ScopedTimeZone kolkata("Asia/Kolkata");
  struct Case {
    const char* text;
    DateTime expected;
  };
  // The offset is taken off to find the instant: 10:00 at -01:30 is 11:30 UTC. The result is local
  // time whatever offset was written, and need not match Kolkata's +05:30. Decimals past the sixth
  // are dropped, not rounded: .123456789 gives 123 ms and 456 µs.
  const Case cases[] = {
      {"2024-03-01T10:00:00.000 +02:00", DateTime::utc(2024, 3, 1, 8).toLocal()},
      {"2024-03-01T10:00:00.000-0130", DateTime::utc(2024, 3, 1, 11, 30).toLocal()},
      {"2024-03-01T10:00:00+05", DateTime::utc(2024, 3, 1, 5).toLocal()},
      {"2024-03-01T10:00:00.000", DateTime::utc(2024, 3, 1, 10)},
      {"2024-03-01 10:00:00", DateTime::utc(2024, 3, 1, 10)},
      {"2024-03-01T10:00:00.123456789Z", DateTime::utc(2024, 3, 1, 10, 0, 0, 123, 456)},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTime::fromStorageText(QString::fromLatin1(c.text)), c.expected) << c.text;
  EXPECT_THROW((void)DateTime::fromStorageText(u"yesterday"), DataMappingError);
}

// Every impossible date, time or offset, and every instant outside the 64-bit microsecond range,
// is unreadable; the nearest readable neighbours still read.
TEST(DateTimeText, ImpossibleOrOutOfRangeStoredTextsAreUnreadable) {
  struct Case {
    const char* text;
    bool readable;
  };
  // A signed 64-bit count of microseconds reaches about 292,277 years either side of 1970, so it
  // ends within the years 294247 and -290308. A century year is a leap year only when 400 divides
  // it, hence 2000 but not 1900.
  const Case cases[] = {
      {"2024-02-30 10:00:00.000Z", false},
      {"2023-02-29 10:00:00.000Z", false},
      {"2024-02-29 10:00:00.000Z", true},
      {"1900-02-29 00:00:00.000Z", false},
      {"2000-02-29 00:00:00.000Z", true},
      {"2024-04-31 00:00:00.000 +02:00", false},
      {"2024-13-01 00:00:00.000Z", false},
      {"2024-01-01 24:00:00.000Z", false},
      {"2024-01-01 23:59:59.999999Z", true},
      {"2024-01-01 10:60:00.000Z", false},
      {"2024-01-01 10:00:60.000Z", false},
      {"2024-01-01 10:00:00.000 +99:99", false},
      {"2024-01-01 10:00:00.000 +02:60", false},
      {"2024-01-01 10:00:00.000 +24:00", false},
      {"2024-01-01 10:00:00.000 -23:59", true},
      {"294247-01-01 00:00:00.000Z", true},
      {"294248-01-01 00:00:00.000Z", false},
      {"-290307-01-01 00:00:00.000Z", true},
      {"-290308-01-01 00:00:00.000 +01:00", false},
      {"999999-12-31 23:59:59.999Z", false},
      {"-999999-01-01 00:00:00.000Z", false},
  };
  for (const Case& c : cases) {
    // Each text also in the written form, with "T" between date and time.
    QString written = QString::fromLatin1(c.text);
    // The first blank is the one between date and time; a blank before the offset stays as it is.
    const qsizetype blank = written.indexOf(QLatin1Char(' '));
    if (blank >= 0) written[blank] = QLatin1Char('T');
    for (const QString& text : {QString::fromLatin1(c.text), written}) {
      bool read = true;
      try {
        (void)DateTime::fromStorageText(text);
      } catch (const DataMappingError&) {
        read = false;
      }
      EXPECT_EQ(read, c.readable) << text.toStdString();
    }
  }
}

TEST(DateTimeText, AnOffsetOfPartMinutesCannotBeStored) {
  ScopedTimeZone cairo("Africa/Cairo");  // local mean time before 1900: +2:05:09
  // This offset has nine seconds that hours and minutes cannot express. Dropping them would shift
  // the instant when the text is read back, so writing throws.
  const DateTime old = DateTime::utc(1890, 1, 1, 12).toLocal();
  try {
    (void)old.toStorageText();
    FAIL() << "stored an offset of part minutes";
  } catch (const DataMappingError& e) {
    EXPECT_STREQ(e.what(), "Cannot be mapped to SQL: Invalid UTC offset 2:05:09.000000");
  }
}

TEST(DateTime, EqualityNeedsTheSameInstantAndZoneKind) {
  const DateTime t = DateTime::utc(2024, 5, 1, 12);
  EXPECT_EQ(t, t.toUtc());
  // toLocal keeps the instant and changes only the kind, which is enough to make the values
  // unequal.
  EXPECT_NE(t, t.toLocal());
  EXPECT_LT(t, t.addMicroseconds(1));
  // -1500 µs is -1.5 ms, which rounds down to -2; cutting toward zero would give -1.
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1500).millisecondsSinceEpoch(), -2);
}

TEST(DateTime, DisplayTextShowsMicrosecondsOnlyWhenPresent) {
  ScopedTimeZone cairo("Africa/Cairo");
  // Local values are displayed without an offset, while UTC ones keep their Z.
  EXPECT_EQ(DateTime::local(2024, 1, 2, 3, 4, 5, 6).toDisplayText(), "2024-01-02 03:04:05.006");
  EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7).toDisplayText(), "2024-01-02 03:04:05.006007Z");
  EXPECT_EQ(DateTime::local(2024, 1, 31).addDays(1).toDisplayText(), "2024-02-01 00:00:00.000");
}

}  // namespace
}  // namespace orvanta
