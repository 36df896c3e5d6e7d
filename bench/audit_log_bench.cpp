// The audit log's reads on a file of 1,000,000 audit rows, through the use case (the reader's
// right read afresh, the page read by position, rows mapped to entries), against hand-written
// SQL returning the same rows on the same file: the newest page with the count of matching rows; a page 10,000 rows deep under an
// action filter; and a CSV export of 100,000 matching rows, against the same query with the same
// bytes written by hand.

#include "core/database/app_database.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/audit/domain/services/audit_log_export.h"
#include "features/audit/domain/services/audit_log_text.h"
#include "features/audit/domain/usecases/audit_usecases.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

constexpr int64_t kAuditRows = 1000000;
// Newest first, with the id settling rows of equal time. A fixed order is what makes pages and CSV
// bytes comparable. The leading space lets it follow a filter or an empty string.
const char* const kOrder = " ORDER BY julianday(created_at) DESC, id DESC";

// The row count is part of the file name, so another kAuditRows value asks for a different file.
std::shared_ptr<AppDatabase> auditFile() {
  LoungeDataOptions options = yearsOfALounge(2000, 100);
  options.auditRows = kAuditRows;
  return generatedBenchFile(QStringLiteral("audit_%1.db").arg(kAuditRows), options);
}

// Shared by the benchmark lambdas through a shared_ptr, since they outlive the blocks in main that
// register them.
struct Bench {
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<GetAuditLogs> getAuditLogs;
  QString actor;
  QString folder;
};

size_t handWrittenPage(AppDatabase& d, const std::string& where, const SqlArgs& args, int offset) {
  SqlArgs all = args;
  // The offset's placeholder is the last one in the statement, so its value must follow the
  // filter's arguments.
  all.emplace_back(offset);
  return d.select("SELECT * FROM audit_logs " + where + kOrder + " LIMIT 100 OFFSET ?", all).size();
}

QString csvTime(const DateTime& t) {
  const DateTime::Fields f = t.fields();
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// The same CSV bytes as the export, from one query, written in one go.
int64_t handWrittenCsv(AppDatabase& d, const std::string& where, const SqlArgs& args, const QString& path) {
  // The heading has no line break after it; each row brings its own in front, so the file ends
  // without one. An extra break at the end would spoil the byte comparison.
  QString text = QStringLiteral("الوقت,المستخدم,الإجراء,نوع الكيان,معرف الكيان,التفاصيل");
  int64_t rows = 0;
  for (const SqlRow& row : d.select("SELECT * FROM audit_logs " + where + kOrder, args)) {
    const QString action = row[QStringLiteral("action")].toText();
    // An action name that is not recognised leaves this empty, and the row then gets the label of
    // AuditAction::create.
    const std::optional<AuditAction> known = auditActionFromName(action);
    const SqlValue& value = row[QStringLiteral("new_value")];
    // A null new_value gives an empty details field and is not handed to the JSON parser.
    const QString details = value.isNull() ? QString() : auditMapText(OrderedJson::parse(value.toText().toStdString()));
    const SqlValue& user = row[QStringLiteral("user_id")];
    const SqlValue& entity = row[QStringLiteral("entity_id")];
    text += QStringLiteral("\r\n") + csvField(csvTime(DateTime::fromStorageText(row[QStringLiteral("created_at")].toText()))) +
            QLatin1Char(',') + csvField(user.isNull() ? QStringLiteral("system") : user.toText()) + QLatin1Char(',') +
            csvField(auditActionExportLabel(known.value_or(AuditAction::create))) + QLatin1Char(',') +
            csvField(auditEntityTypeDisplayName(row[QStringLiteral("entity_type")].toText())) + QLatin1Char(',') +
            csvField(entity.isNull() ? QString() : entity.toText()) + QLatin1Char(',') + csvField(details);
    ++rows;
  }
  QFile file(path);
  // -1 cannot be mistaken for a row count, not even for an export of no rows.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
  file.write(text.toUtf8());
  file.close();
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Discards log records, so writing them does not add to the measured times or mix with the
  // printed figures.
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto s = std::make_shared<Bench>();
  s->db = auditFile();
  s->getAuditLogs = std::make_shared<GetAuditLogs>(std::make_shared<AuditRepositoryImpl>(*s->db),
                                                   std::make_shared<ActorAuthorizer>(*s->db));
  s->actor = s->db->run([](AppDatabase& d) {
                    // The use case checks the actor's right on each call, so the id must belong to
                    // an existing administrator. The file has to contain one, because the row is
                    // used without a test.
                    return d.selectOne("SELECT id FROM users WHERE role = 'admin' AND is_deleted = 0 LIMIT 1")->at(0).toText();
                  }).result();
  s->folder = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/audit_exports");
  QDir().mkpath(s->folder);

  // The newest page.
  {
    GetAuditLogsParams params;
    params.actorUserId = s->actor;
    // One call outside the measurement, so the printed line shows what is being compared.
    const auto page = s->getAuditLogs->call(params).result().value();
    std::printf("newest page: %zu entries of %lld\n", page.entries.size(), static_cast<long long>(*page.total));
    registerRatio("audit log, newest page / hand-written SQL (1,000,000 rows)", [s, params] {
      return RatioSides{[s, params] { (void)s->getAuditLogs->call(params).result(); },
                        [s] {
                          // The first page also answers how many entries match, as the screen's subtitle shows.
                          s->db->run([](AppDatabase& d) {
                                 (void)d.select("SELECT COUNT(*) FROM audit_logs", {});
                                 // Count and page run in the same job, matching the single
                                 // use-case call on the other side.
                                 return handWrittenPage(d, "", {}, 0);
                               }).waitForFinished();
                        }};
    }, RatioOptions{.repetitions = 7, .minSeconds = 0.5, .target = 2.0});
  }

  // A page 10,000 rows deep under an action filter: the position of the 10,000th entry is where
  // the screen's scrolling would have got to.
  {
    GetAuditLogsParams params;
    params.actorUserId = s->actor;
    params.action = AuditAction::login;
    std::optional<AuditLogPosition> after;
    // Walks down page by page, each end position becoming the next start; the first round has none
    // and begins at the newest entry. With 100 entries a page, 100 rounds pass 10,000 entries, the
    // offset used by the hand-written query.
    for (int i = 0; i < 100; ++i) {
      params.after = after;
      after = s->getAuditLogs->call(params).result().value().end();
    }
    params.after = after;
    const auto page = s->getAuditLogs->call(params).result().value();
    // Printed beside the use case's count, so a difference in page size would show before the
    // ratio is read.
    const size_t expected =
        s->db->run([](AppDatabase& d) { return handWrittenPage(d, "WHERE action = ?", {QStringLiteral("login")}, 10000); })
            .result();
    std::printf("page after 10,000 login entries: %zu entries (hand-written SQL: %zu)\n", page.entries.size(), expected);
    registerRatio("audit log, page 10,000 deep under an action filter / hand-written SQL OFFSET", [s, params] {
      // params already carries the position found by the walk, so a single page read is timed and
      // not the 100 calls before it.
      return RatioSides{[s, params] { (void)s->getAuditLogs->call(params).result(); },
                        [s] {
                          s->db->run([](AppDatabase& d) {
                                 // OFFSET makes SQLite step over the 10,000 skipped rows on each
                                 // run, while the use case continues from a known position.
                                 return handWrittenPage(d, "WHERE action = ?", {QStringLiteral("login")}, 10000);
                               }).waitForFinished();
                        }};
    }, RatioOptions{.repetitions = 7, .minSeconds = 0.5, .target = 2.0});
  }

  // A CSV export of 100,000 matching rows: login entries from the day that leaves that many.
  {
    // Offset 99999 counts from zero, so this is the time of the 100,000th newest login entry. Used
    // as an inclusive start it lets 100,000 rows match, plus any others that share exactly that
    // time.
    const QString start = s->db->run([](AppDatabase& d) {
                              return d.selectOne("SELECT created_at FROM audit_logs WHERE action = 'login'" +
                                                 std::string(kOrder) + " LIMIT 1 OFFSET 99999")->at(0).toText();
                            }).result();
    GetAuditLogsParams params;
    params.actorUserId = s->actor;
    params.action = AuditAction::login;
    params.startDate = DateTime::fromStorageText(start);
    const std::string where = "WHERE action = ? AND julianday(created_at) >= julianday(?)";
    // Takes the start date from params, so both sides filter from the same moment.
    const SqlArgs args = {QStringLiteral("login"), SqlValue(*params.startDate)};
    const QString baselinePath = s->folder + QStringLiteral("/by_hand.csv");
    const auto exported = exportAuditLogs(*s->getAuditLogs, params, AuditExportFormat::csv, s->folder, DateTime::local(2030, 1, 1));
    // Capturing by reference works because result() blocks until the job is done, while the locals
    // still exist.
    const int64_t byHand = s->db->run([&](AppDatabase& d) { return handWrittenCsv(d, where, args, baselinePath); }).result();
    QFile a(exported.value().path), b(baselinePath);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    // Compares the whole files once before timing. A "NO" is only printed and stops nothing, so
    // read this line before relying on the ratio.
    std::printf("CSV export: %lld rows (by hand: %lld), same bytes: %s\n", static_cast<long long>(exported.value().count),
                static_cast<long long>(byHand), a.readAll() == b.readAll() ? "yes" : "NO");
    QFile::remove(exported.value().path);
    registerRatio("audit log, CSV export of 100,000 rows / hand-written SQL and the same bytes", [s, params, where, args,
                                                                                                   baselinePath] {
      return RatioSides{[s, params] {
                          const auto outcome = exportAuditLogs(*s->getAuditLogs, params, AuditExportFormat::csv, s->folder,
                                                               DateTime::local(2030, 1, 1));
                          // Removes the export inside the timed side, so files do not pile up over
                          // the repetitions; the hand-written side truncates and rewrites one file
                          // instead.
                          QFile::remove(outcome.value().path);
                        },
                        [s, where, args, baselinePath] {
                          // The job refers to this lambda's captures, so waiting for it to finish
                          // is needed for their lifetime as well as for the timing.
                          s->db->run([&](AppDatabase& d) { return handWrittenCsv(d, where, args, baselinePath); })
                              .waitForFinished();
                        }};
    }, RatioOptions{.repetitions = 5, .minSeconds = 1.0, .target = 2.0});
  }
  // The blocks above prepare the data and register pairs; the lambdas' shared Bench keeps the
  // database open while they run.
  return runRatioBenchmarks(argc, argv);
}
