/*
 * Exports audit rows from a database in a temporary folder to CSV and JSON, then compares the
 * resulting bytes with golden files. The fixture seeds an admin and builds the read use case;
 * tests insert rows straight into the table, call the export through `exportTo` and read the
 * written file back. The clock is passed in as a fixed value, so file names are predictable. Two
 * further tests check field quoting and display texts without a database.
 */
#include "core/utils/ordered_json.h"
#include "features/audit/domain/services/audit_log_export.h"
#include "features/audit/domain/services/audit_log_text.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/security/actor_authorizer.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/audit/domain/usecases/audit_usecases.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file, so callers
// check that the export succeeded before comparing bytes.
QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

class AuditExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    adminId_ = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
    // The repository and the authorizer share one database, so the role seeded above is the one
    // checked when the admin exports.
    getAuditLogs_ = std::make_shared<GetAuditLogs>(std::make_shared<AuditRepositoryImpl>(*db_),
                                                   std::make_shared<ActorAuthorizer>(*db_));
  }

  // Writes to the table directly, which lets a test fix the id, time and raw stored text. The
  // lambda captures the arguments by reference, so it must have run before this method returns.
  void insert(const QString& id, const QString& action, const QString& entityType, const DateTime& at,
              std::optional<QString> userId = {}, std::optional<QString> entityId = {},
              std::optional<QString> oldValue = {}, std::optional<QString> newValue = {}) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      AuditLogsCompanion row = AuditLogsCompanion::insert(id, action, entityType, at);
      row.userId = userId;
      row.entityId = entityId;
      row.oldValue = oldValue;
      row.newValue = newValue;
      (void)d.auditLogs().insert(row);
    });
  }

  void insertGoldenRows() {
    // Times fall from "a" to "c", which makes a, b, c the newest-first order. Row "a" brings a
    // comma, escaped quotes and nested JSON; "b" has no user or values and a trailing space in its
    // type; "c" holds texts starting with "=" and "-".
    insert(QStringLiteral("a"), QStringLiteral("cashDiscrepancy"), QStringLiteral("Session"),
           DateTime::local(2025, 3, 1, 8, 5, 9, 123, 456), adminId_, QStringLiteral("a,b"), QStringLiteral("{}"),
           QStringLiteral(R"({"note":"قال \"مرحبا\"","amount":150,"ok":true,"items":[1,"x"],"nested":{"a":null}})"));
    insert(QStringLiteral("b"), QStringLiteral("create"), QStringLiteral("transaction "), DateTime::local(2025, 3, 1, 8));
    insert(QStringLiteral("c"), QStringLiteral("delete"), QStringLiteral("product"), DateTime::local(2025, 3, 1, 7),
           std::nullopt, QStringLiteral("=cmd"), QStringLiteral(R"({"name":"-5"})"));
  }

  // Overwrites whatever actor the caller set with the admin. The fixed time 2026-01-02 03:04:05
  // becomes `20260102_030405` in the file name.
  Result<AuditExportOutcome> exportTo(const QString& folder, AuditExportFormat format, GetAuditLogsParams params = {}) {
    params.actorUserId = adminId_;
    return exportAuditLogs(*getAuditLogs_, params, format, folder, DateTime::local(2026, 1, 2, 3, 4, 5));
  }

  // The admin id is known only after seeding, so the golden files hold `{ADMIN}` in its place and
  // it is filled in here before the comparison.
  QByteArray golden(const char* name) const {
    QByteArray text = readAll(QStringLiteral(ORVANTA_AUDIT_GOLDEN_DIR "/") + QString::fromLatin1(name));
    return text.replace("{ADMIN}", adminId_.toUtf8());
  }

  // Keep this member first: members are destroyed in reverse order, so the use case and the
  // database handle are released before the folder they depend on.
  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<GetAuditLogs> getAuditLogs_;
  QString adminId_;
};

TEST_F(AuditExportTest, BothFormatsMatchTheirGoldenFilesByteForByte) {
  insertGoldenRows();
  const QString documents = folder_.file(QStringLiteral("home/Documents"));  // missing: created
  for (const auto& [format, name] : {std::pair{AuditExportFormat::csv, "audit_export.csv"},
                                     std::pair{AuditExportFormat::json, "audit_export.json"}}) {
    const auto outcome = exportTo(documents, format);
    ASSERT_TRUE(outcome.isOk()) << outcome.failure().message().toStdString();
    EXPECT_EQ(outcome.value().count, 3);
    EXPECT_EQ(outcome.value().path,
              documents + QStringLiteral("/audit_logs_20260102_030405.") + auditExportFormatName(format));
    EXPECT_EQ(readAll(outcome.value().path), golden(name)) << name;
  }
}

TEST_F(AuditExportTest, EveryMatchingEntryIsWrittenAndASecondExportTakesTheNextFreeName) {
  // With pages of 100 entries, 230 rows take three reads, so an export that stopped after the
  // first page would show in the count.
  for (int i = 0; i < 230; ++i) {
    insert(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("login"), QStringLiteral("user"),
           DateTime::local(2025, 1, 1).addSeconds(i));
  }
  // A different action, which the login filter has to keep out of the file.
  insert(QStringLiteral("other"), QStringLiteral("logout"), QStringLiteral("user"), DateTime::local(2025, 2, 1));
  const QString documents = folder_.file(QStringLiteral("Documents"));
  GetAuditLogsParams params;
  params.action = AuditAction::login;
  const auto first = exportTo(documents, AuditExportFormat::csv, params);
  // Same folder and same fixed second as the first export, so the base name is already taken and
  // the second file gets the suffix `_2`.
  const auto second = exportTo(documents, AuditExportFormat::csv, params);
  ASSERT_TRUE(first.isOk() && second.isOk());
  EXPECT_EQ(first.value().count, 230);
  EXPECT_EQ(second.value().path, documents + QStringLiteral("/audit_logs_20260102_030405_2.csv"));
  const QByteArray text = readAll(first.value().path);
  // 230 line breaks separate 231 lines: one header and 230 rows, with no break after the last row.
  EXPECT_EQ(text.count("\r\n"), 230);
  // The file ends with the oldest row, i = 0 at midnight. It has no user, so "system" is written,
  // and its missing values leave empty fields.
  EXPECT_TRUE(text.endsWith("2025-01-01 00:00:00,system,تسجيل دخول,مستخدم,,"));
  EXPECT_EQ(readAll(second.value().path), text);
  // Nothing but the two files: no temporary is left behind.
  EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(AuditExportTest, AFolderThatCannotBeWrittenFailsWithAnArabicReasonAndLeavesNothing) {
  insertGoldenRows();
  // A plain file stands where a parent folder would be needed, so creating `a-file/Documents` has
  // to fail.
  const QString blocker = folder_.file(QStringLiteral("a-file"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const auto notAFolder = exportTo(blocker + QStringLiteral("/Documents"), AuditExportFormat::csv);
  ASSERT_TRUE(notAFolder.isFailure());
  EXPECT_EQ(notAFolder.failure().message(), QStringLiteral("تعذر إنشاء مجلد المستندات"));
  // Even the superuser cannot create files in /proc.
  const auto readOnly = exportTo(QStringLiteral("/proc"), AuditExportFormat::json);
  // `/proc` already exists, so the folder step passes and the failure comes from writing, which
  // has its own message.
  ASSERT_TRUE(readOnly.isFailure());
  EXPECT_EQ(readOnly.failure().message(), QStringLiteral("لا يمكن الكتابة في مجلد المستندات"));
}

TEST_F(AuditExportTest, AnExportNeedsTheAuditRight) {
  insertGoldenRows();
  const QString employee = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  GetAuditLogsParams params;
  // Calls the export directly below, because `exportTo` would replace this actor with the admin.
  params.actorUserId = employee;
  const QString documents = folder_.file(QStringLiteral("Documents"));
  const auto outcome =
      exportAuditLogs(*getAuditLogs_, params, AuditExportFormat::csv, documents, DateTime::local(2026, 1, 2));
  ASSERT_TRUE(outcome.isFailure());
  EXPECT_EQ(outcome.failure().code(), QStringLiteral("PERMISSION_DENIED"));
  // A folder that does not exist also lists as empty, so this holds whether or not the folder was
  // created before the refusal.
  EXPECT_TRUE(QDir(documents).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(AuditCsvField, QuotesOnlyWhatNeedsItAndDisarmsFormulas) {
  // The apostrophe is added first and the quotes go around it: `=a,b` becomes `'=a,b` and then
  // `"'=a,b"`. Leading tabs and carriage returns are skipped when looking for a formula sign, so
  // `\t=1+2` gets an apostrophe while `\tplain` stays as it is. A carriage return forces quotes, a
  // tab does not. Full-width signs count as formula signs too.
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},         {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "\"line\nbreak\""}, {"cr\rhere", "\"cr\rhere\""}, {" lead", "\" lead\""},
      {"trail ", "\"trail \""},   {"=1+2", "'=1+2"},        {"+20", "'+20"},
      {"-5", "'-5"},              {"@sum", "'@sum"},        {"=a,b", "\"'=a,b\""},
      {"\t=1+2", "'\t=1+2"},      {"\r+1", "\"'\r+1\""},     {"\t\r-3", "\"'\t\r-3\""},
      {"\t@x", "'\t@x"},          {"＝1+2", "'＝1+2"},      {"＋5", "'＋5"},
      {"\tplain", "\tplain"},      {"a=1", "a=1"},            {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(csvField(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  }
}

TEST(AuditText, MapTextAndDisplayNames) {
  // "b" stands before "a" in the source, and the text must keep that order instead of sorting the
  // keys.
  const OrderedJson value = OrderedJson::parse(R"({"b":"نص","a":[1,2.5,null],"c":{"d":false}})");
  EXPECT_EQ(auditMapText(value), QStringLiteral("{b: نص, a: [1, 2.5, null], c: {d: false}}"));
  EXPECT_EQ(auditEntityTypeDisplayName(QStringLiteral("Session")), QStringLiteral("جلسة"));
  // A type without a display name comes back unchanged.
  EXPECT_EQ(auditEntityTypeDisplayName(QStringLiteral("transaction")), QStringLiteral("transaction"));
  EXPECT_EQ(auditActionExportLabel(AuditAction::roleChanged), QStringLiteral("تغيير دور"));
  EXPECT_EQ(auditActionExportLabel(AuditAction::create), QStringLiteral("إنشاء"));
  // The digits are Arabic-Indic, and a left-to-right mark (U+200E) stands on each side of the
  // space between date and time.
  EXPECT_EQ(auditTimeText(DateTime::local(2025, 3, 1, 8, 5, 9)), QStringLiteral("٢٠٢٥/٠٣/٠١\u200E \u200E٠٨:٠٥:٠٩"));
}

}  // namespace
}  // namespace orvanta
