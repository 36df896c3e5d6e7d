/*
 * Checks the receipt of an ended session in two ways. The first test calls the builder directly on
 * a hand-filled session and compares the figures it prints. The others put a repository with a
 * print queue and dispatcher in place of the fixture's, end a session, and watch the stored job
 * move on after the end has answered. The printer is the part that varies: one that throws and one
 * that holds its receipt until released.
 */
#include "core/config/preferences_store.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/receipts/support/printer_fixture.h"
#include "features/sessions/domain/services/session_receipt_builder.h"

#include "core/database/tables/print_jobs_table.h"
#include "features/sessions/data/session_fixture.h"
#include "support/fake_platform_channels.h"

#include <QtConcurrentRun>

#include <gtest/gtest.h>

#include <QTest>

namespace orvanta {
namespace {

TEST(SessionReceipt, printsTheTimeLineWithoutTheLoyaltyDiscount) {
  Session s;
  s.id = QStringLiteral("s-1");
  s.customerName = QStringLiteral("عضو");
  s.endTime = DateTime::utc(2026, 3, 14, 11, 0);
  s.totalCost = 3449;
  // The 20 seconds over 35 minutes are there to be dropped: the notes say 35 minutes.
  s.accumulatedTime = std::chrono::seconds(35 * 60 + 20);
  const ReceiptDocument doc = buildSessionReceipt({s, 60, 225, 10, QStringLiteral("card"), 424, std::nullopt,
                                                  QStringLiteral("cashier")});
  EXPECT_EQ(doc.title, QStringLiteral("إيصال جلسة"));
  ASSERT_EQ(doc.items.size(), 1u);
  // The expected time price agrees with the total worked backwards: 3449 less 424 tax is 3025, and
  // adding back the 225 membership discount gives 3250.
  EXPECT_EQ(doc.items[0], (ReceiptLineItem{QStringLiteral("وقت اللعب"), 1, 3250, 3250}));
  EXPECT_EQ(doc.subtotal, 3250);
  EXPECT_EQ(doc.discount, 225);
  EXPECT_EQ(doc.tax, 424);
  EXPECT_EQ(doc.total, 3449);
  EXPECT_EQ(doc.notes, QStringLiteral("المدة: 35 دقيقة"));
  ASSERT_GE(doc.details.size(), 2u);
  EXPECT_EQ(doc.details[0], (ReceiptDetail{QStringLiteral("خصم العضوية"), QStringLiteral("10%")}));
  EXPECT_EQ(doc.details[1], (ReceiptDetail{QStringLiteral("مغطى من الباقة"), QStringLiteral("١:٠٠")}));

  // Paid wholly by points: a line of 0, tax 0, total 0.
  s.totalCost = 0;
  const ReceiptDocument free = buildSessionReceipt({s, 0, 0, 0, QStringLiteral("cash"), 0, std::nullopt, std::nullopt});
  EXPECT_EQ(free.items[0].total, 0);
  EXPECT_EQ(free.total, 0);
}

class SessionEndReceipt : public testing::SessionFixture {};

// A printer that is out of paper.
class JammedPrinter final : public PrinterAdapter {
 public:
  // The throw happens inside the concurrent task, so the call itself returns normally and the
  // error travels in the future to whoever waits on it.
  QFuture<void> print(const PrinterPrintRequest&) override {
    return QtConcurrent::run([] { throw PrinterAdapterException(QStringLiteral("نفد الورق")); });
  }
};

// The receipt is queued after the commit; a printer that fails leaves the job for a
// retry and the end stays successful.
TEST_F(SessionEndReceipt, aPrinterFailureNeverFailsTheEnd) {
  auto prefs = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  auto settings = std::make_shared<PrinterSettingsRepository>(prefs);
  auto jobs = std::make_shared<PrintJobRepository>(db, settings);
  auto dispatcher = std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<JammedPrinter>());
  // The repository must be replaced before start(), so that the session is ended through the queue
  // and the jammed printer.
  repository = std::make_shared<SessionRepositoryImpl>(db, audit, taxPolicy, jobs, dispatcher, clock);

  const Session s = start();
  clock->advanceSeconds(61);
  EndSessionParams p;
  p.sessionId = s.id;
  p.employeeId = employee;
  // Card payment lets the session end without an open shift, which keeps the printer as the one
  // thing that goes wrong.
  p.paymentMethod = QStringLiteral("card");
  const Result<Session> r = repository->endSession(p).result();
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  std::optional<PrintJobModel> job;
  // The print goes on after the end answered.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The job is read from the database on every poll, and the lookup may still find nothing,
    // hence the check of job before its status.
    job = sync([&](AppDatabase& d) { return d.printJobs().lookup("WHERE source_id = ?", {s.id}); });
    return job && job->status == "failed";
  }, 10000));
  EXPECT_EQ(job->sourceType, "session");
  EXPECT_TRUE(job->payload.contains(QStringLiteral("وقت اللعب")));
}

TEST_F(SessionEndReceipt, theEndAnswersWhileThePrinterStillHoldsItsReceipt) {
  auto prefs = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  auto jobs = std::make_shared<PrintJobRepository>(db, std::make_shared<PrinterSettingsRepository>(prefs));
  auto held = std::make_shared<testing::HeldPrinter>();
  repository = std::make_shared<SessionRepositoryImpl>(db, audit, taxPolicy, jobs,
                                                       std::make_shared<ReceiptPrintDispatcher>(jobs, held), clock);
  const Session s = start();
  clock->advanceSeconds(61);
  EndSessionParams p;
  p.sessionId = s.id;
  p.employeeId = employee;
  p.paymentMethod = QStringLiteral("card");
  // The future is kept and polled with a limit, because calling result() here would block the test
  // for good if the end did wait for the printer.
  QFuture<Result<Session>> ended = repository->endSession(p);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.isFinished(); }, 5000)) << "the end waited for the printer";
  EXPECT_TRUE(ended.result().isOk());
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }));
  // Released after the end has been checked, so the job can reach printed.
  held->release();
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const auto job = sync([&](AppDatabase& d) { return d.printJobs().lookup("WHERE source_id = ?", {s.id}); });
    return job && job->status == "printed";
  }, 10000));
}

}  // namespace
}  // namespace orvanta
