/*
 * Checks the plain-text diagnostics report from both ends: how a snapshot becomes twelve lines
 * with secrets masked, and how the collector fills such a snapshot. The report tests use hand-made
 * values and need no database. The collector test joins a temporary database, an in-memory
 * preferences store and functions that stand for the package and system readers, then waits for
 * the returned future.
 */
#include "features/settings/data/services/diagnostics.h"

#include "core/backup/backup_preferences.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/printers.h"
#include "support/temp_data_folder.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

const QString kMasked = QStringLiteral("[محذوف]");

// The counts are customers, products, devices and sessions in that order, while the report prints
// devices first: 5, 12, 3, 40. The last backup time is left unset, so the report has to say that
// it is not available.
DiagnosticsSnapshot sampleSnapshot() {
  DiagnosticsSnapshot s;
  s.app = {QStringLiteral("42"), QStringLiteral("1.4.0")};
  s.platform = {QStringLiteral("ar-EG"), QStringLiteral("linux"), QStringLiteral("Debian GNU/Linux 12 (bookworm)")};
  s.database.counts = {3, 12, 5, 40};
  s.database.schemaVersion = 30;
  return s;
}

TEST(DiagnosticsReportTest, TwelveLinesInOrderWithUtcTimes) {
  DiagnosticsSnapshot snapshot = sampleSnapshot();
  const QStringList lines = DiagnosticsReport::build(snapshot, DateTime::utc(2026, 3, 14, 8, 5, 9, 120)).split('\n');
  const QStringList expected{
      QStringLiteral("التطبيق: Orvanta"),
      QStringLiteral("الإصدار: 1.4.0 (42)"),
      QStringLiteral("نظام التشغيل: linux"),
      QStringLiteral("إصدار النظام: Debian GNU/Linux 12 (bookworm)"),
      QStringLiteral("اللغة: ar-EG"),
      QStringLiteral("إصدار قاعدة البيانات: 30"),
      QStringLiteral("الأجهزة: 5"),
      QStringLiteral("المنتجات: 12"),
      QStringLiteral("العملاء: 3"),
      QStringLiteral("الجلسات: 40"),
      QStringLiteral("آخر نسخة احتياطية ناجحة: غير متاحة"),
      QStringLiteral("وقت إنشاء التقرير: 2026-03-14T08:05:09.120Z"),
  };
  EXPECT_EQ(lines, expected);

  // A local time two hours ahead of UTC moves back across midnight; microseconds give six digits.
  testing::ScopedTimeZone cairo("EET-2");
  // A POSIX zone string counts hours west of UTC, so "EET-2" is two hours ahead. 01:30 becomes
  // 23:30 the day before, and 250 microseconds print as .000250, while a time without microseconds
  // keeps three digits.
  snapshot.database.lastBackupAt = DateTime::local(2026, 3, 14, 1, 30, 0, 0, 250);
  // A line break inside a value would add a line to the report. It becomes a space, so the size is
  // still twelve and the fixed positions below hold.
  snapshot.app.version = QStringLiteral("1.4\n.0");
  const QStringList shifted = DiagnosticsReport::build(snapshot, DateTime::local(2026, 3, 14, 0, 15)).split('\n');
  ASSERT_EQ(shifted.size(), 12);
  EXPECT_EQ(shifted[1], QStringLiteral("الإصدار: 1.4 .0 (42)"));
  EXPECT_EQ(shifted[10], QStringLiteral("آخر نسخة احتياطية ناجحة: 2026-03-13T23:30:00.000250Z"));
  EXPECT_EQ(shifted[11], QStringLiteral("وقت إنشاء التقرير: 2026-03-13T22:15:00.000Z"));

  // A build without a build number reads as the about section shows it, with no empty brackets.
  snapshot.app.buildNumber = QString();
  EXPECT_EQ(DiagnosticsReport::build(snapshot, DateTime::utc(2026, 3, 14)).split('\n').at(1),
            QStringLiteral("الإصدار: 1.4 .0"));
}

TEST(DiagnosticsReportTest, RedactionMasksSecretsAndKeepsTheRest) {
  struct Case {
    QString in;
    QString out;
  };
  // 40 hex characters are masked and 31 are kept, so the limit lies between the two.
  const QString hex40(40, QLatin1Char('a'));
  const QString hex31 = QString(31, QLatin1Char('b'));
  // The cases come largely in pairs around a limit. Ten digits with spaces are masked, six are
  // not, and seven digits joined to letters stay. A masked token ends before the semicolon or
  // comma, which survives. "\r\n" gives two spaces because each character is replaced separately,
  // and Arabic-Indic digits count as digits.
  const Case cases[] = {
      {QStringLiteral("Ubuntu owner@lounge.example.com build"), QStringLiteral("Ubuntu ") + kMasked + QStringLiteral(" build")},
      {hex40, kMasked},
      {hex31, hex31},
      {QStringLiteral("call 010 123 4567 now"), QStringLiteral("call ") + kMasked + QStringLiteral(" now")},
      {QStringLiteral("code 123 456"), QStringLiteral("code 123 456")},
      {QStringLiteral("v1234567abc"), QStringLiteral("v1234567abc")},
      {QStringLiteral("Bearer abc.def; rest"), kMasked + QStringLiteral("; rest")},
      {QStringLiteral("x api-key=XYZ"), QStringLiteral("x ") + kMasked},
      {QStringLiteral("kqx-ab12,cd"), kMasked + QStringLiteral(",cd")},
      {QStringLiteral("eyJhbGci.eyJzdWIi.sig"), kMasked},
      {QStringLiteral("ar-EG"), QStringLiteral("ar-EG")},
      {QStringLiteral("a\r\nb\u2028c"), QStringLiteral("a  b c")},
      {QStringLiteral("٠١٠٢٣٤٥٦٧٨٩"), kMasked},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosticsReport::redact(c.in), c.out) << c.in.toStdString();
}

TEST(DiagnosticsCollectorTest, CountsEveryRowAndReadsTheLastBackup) {
  testing::TempDataFolder folder;
  auto database = folder.openDatabase();
  // One of the two customers is marked deleted, so a count that filtered such rows would give 1.
  testing::onWorker(*database, [](AppDatabase& db) {
    const QString when = QStringLiteral("2026-03-14T10:00:00.000 +02:00");
    db.execute("INSERT INTO customers (id, name, created_at, updated_at, is_deleted) VALUES ('c1', 'أ', ?, ?, 0), "
               "('c2', 'ب', ?, ?, 1)",
               {when, when, when, when});
  });
  auto preferences = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  auto backup = std::make_shared<BackupPreferences>(preferences);
  DiagnosticsCollector collector(database, backup,
                                 {[] { return PackageInfo{QStringLiteral("2.0.1"), QStringLiteral("77")}; },
                                  [] { return QStringLiteral("12"); }});
  DiagnosticsSnapshot snapshot = testing::await(collector.collect(QStringLiteral("ar")));
  EXPECT_EQ(snapshot.database.counts.customers, 2);  // deleted rows count too
  EXPECT_EQ(snapshot.database.counts.sessions, 0);
  EXPECT_EQ(snapshot.platform.os, QStringLiteral("linux"));
  EXPECT_EQ(snapshot.platform.locale, QStringLiteral("ar"));
  EXPECT_EQ(snapshot.app.version, QStringLiteral("2.0.1"));
  EXPECT_EQ(snapshot.database.schemaVersion, 30);
  EXPECT_FALSE(snapshot.database.lastBackupAt.has_value());

  // Written to the store that the backup preferences share, after the first collection. The second
  // one has to read it afresh.
  preferences->setString(QStringLiteral("backup.lastBackupAt"), QStringLiteral("2026-03-14T09:00:00.000Z"));
  snapshot = testing::await(collector.collect(QStringLiteral("ar")));
  ASSERT_TRUE(snapshot.database.lastBackupAt.has_value());
  // Compared in UTC, so the result does not depend on the time zone of the machine.
  EXPECT_EQ(snapshot.database.lastBackupAt->toUtc().toIso8601(), QStringLiteral("2026-03-14T09:00:00.000Z"));

  // A package that cannot be read fails the whole collection.
  DiagnosticsCollector broken(database, backup, {[]() -> PackageInfo { throw std::runtime_error("no package"); }, {}});
  // The exception thrown by the package reader travels through the future, and waiting for the
  // result throws it again with its type kept.
  EXPECT_THROW(testing::await(broken.collect(QStringLiteral("ar"))), std::runtime_error);
  database->close();
}

}  // namespace
}  // namespace orvanta
