/*
 * Follows print jobs through the queue: PrintJobRepository stores a receipt as rendered text in
 * print_jobs, and ReceiptPrintDispatcher claims a job, hands it to a PrinterAdapter and records
 * how it ended. A job starts as queued, is processing while claimed, and ends as printed or
 * failed; requeueing a failed job makes it retry, which can be claimed again. Most tests use a
 * recording printer that fails on demand, while others run the real adapters against a fake lp
 * command or fake network printers. Each test has its own fixture with database, settings and
 * printer.
 */
#include "core/database/daos/print_jobs_dao.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos/escpos_encoder.h"
#include "features/receipts/data/services/escpos/escpos_transport.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "features/receipts/support/cola_receipt.h"
#include "features/receipts/support/printer_fixture.h"
#include "support/dao_fixture.h"
#include "support/log_capture.h"

#include <QRegularExpression>
#include <QtConcurrentRun>

#include <mutex>

namespace orvanta {
namespace {

using testing::await;

// Records what it was asked to print; fails with `failWith` while it is set; runs `during` while
// printing.
class RecordingPrinter : public PrinterAdapter {
 public:
  QFuture<void> print(const PrinterPrintRequest& request) override {
    {
      // The request is recorded before the outcome is known, so failed prints count in `requests`
      // too.
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    // On a pool thread, as the real adapters print.
    return QtConcurrent::run([during = during, failWith = failWith, failOther = failOther] {
      if (during) during();
      if (failWith) throw PrinterAdapterException(*failWith);
      if (failOther) throw std::runtime_error("paper jam");
    });
  }
  std::mutex mutex;
  std::vector<PrinterPrintRequest> requests;
  std::optional<QString> failWith;
  bool failOther = false;
  std::function<void()> during;
};

class PrintQueueTest : public testing::DaoTest {
 protected:
  PrintJobModel job(const QString& id) {
    // The job has to exist: the optional is dereferenced without a check.
    return *sync([&](AppDatabase& d) { return d.printJobsDao().getPrintJobById(id); });
  }
  // Without a width the job takes the paper width from the printer settings; a given width
  // overrides it.
  PrintJobModel queue(const QString& sourceId, const QString& type = QStringLiteral("sale"),
                      std::optional<int> mm = std::nullopt) {
    return await(jobs->queueReceipt(testing::colaReceipt(), sourceId, type, mm));
  }
  // A dispatcher over the adapters the application registers.
  ReceiptPrintDispatcher withRealPrinters() {
    return {jobs, std::make_shared<ConfiguredPrinterAdapter>(prefs.settings,
                                                             std::make_shared<LocalCommandPrinterAdapter>(prefs.settings),
                                                             std::make_shared<EscPosPrinterAdapter>(prefs.settings))};
  }
  int countJobs() {
    return static_cast<int>(sync([](AppDatabase& d) { return d.select("SELECT id FROM print_jobs"); }).size());
  }

  // The order of these members matters, since they are initialised from top to bottom: the
  // repository needs the settings, and the dispatcher needs both the repository and the printer.
  testing::PrinterPreferences prefs;
  std::shared_ptr<PrintJobRepository> jobs = std::make_shared<PrintJobRepository>(db, prefs.settings);
  std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
  ReceiptPrintDispatcher dispatcher{jobs, printer};
};

TEST_F(PrintQueueTest, AQueuedJobHoldsTheRenderedTextAndPrintsOnce) {
  prefs.store->setString(QStringLiteral("cafeName"), QStringLiteral("Game Hub"));
  prefs.use(PrinterConnection::driver, std::nullopt, true, 58);
  const PrintJobModel queued = queue(QStringLiteral("sale-1"));
  EXPECT_EQ(queued.id.size(), 36);
  EXPECT_EQ(queued.status, "queued");
  EXPECT_EQ(queued.paperWidthMm, 58);
  EXPECT_EQ(queued.attempts, 0);
  // The text is rendered when the job is queued, with the café name and width of that moment, and
  // printing later sends this stored payload.
  EXPECT_EQ(queued.payload, ReceiptRenderer().renderText(testing::colaReceipt(), QStringLiteral("Game Hub"), 58));
  EXPECT_EQ(queue(QStringLiteral("sale-2"), QStringLiteral("sale"), 80).paperWidthMm, 80);

  // dispatchJob has three answers: true for printed, false for an attempt that failed, and nullopt
  // when there was no pending job with that id to claim.
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), PrintDispatchResult{true});
  ASSERT_EQ(printer->requests.size(), 1u);
  EXPECT_EQ(printer->requests[0].text, queued.payload);
  EXPECT_EQ(printer->requests[0].paperWidthMm, 58);
  EXPECT_FALSE(printer->requests[0].isManual);
  const PrintJobModel printed = job(queued.id);
  EXPECT_EQ(printed.status, "printed");
  EXPECT_TRUE(printed.printedAt.has_value());
  // Printed jobs are final.
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), std::nullopt);
  EXPECT_EQ(await(dispatcher.dispatchJob(QStringLiteral("missing"))), std::nullopt);
  EXPECT_EQ(printer->requests.size(), 1u);
}

TEST_F(PrintQueueTest, FailuresStayOnTheJobUntilARetryPrintsIt) {
  const PrintJobModel queued = queue(QStringLiteral("sale-1"));
  printer->failWith = QStringLiteral("الطابعة غير متصلة");
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), PrintDispatchResult{false});
  EXPECT_EQ(job(queued.id).status, "failed");
  EXPECT_EQ(job(queued.id).errorMessage, "الطابعة غير متصلة");
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), std::nullopt);  // failed is not pending

  testing::LogCapture log;
  printer->failWith.reset();
  // An exception other than PrinterAdapterException must also end as a failed job with its text
  // kept, and leave a warning in the log.
  printer->failOther = true;
  await(jobs->requeue(queued.id));
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), PrintDispatchResult{false});
  EXPECT_EQ(job(queued.id).errorMessage, "paper jam");
  EXPECT_TRUE(log.messages(Logger::kWarning).contains(QStringLiteral("Print job ") + queued.id + " failed: paper jam"));

  printer->failOther = false;
  await(jobs->requeue(queued.id));
  EXPECT_EQ(job(queued.id).status, "retry");
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), PrintDispatchResult{true});
  const PrintJobModel printed = job(queued.id);
  EXPECT_EQ(printed.status, "printed");
  // Only failures add to the attempts: 0 when queued, 1 after the missing connection, 2 after the
  // paper jam, and still 2 once the third dispatch prints. Success also clears the old error
  // message.
  EXPECT_EQ(printed.attempts, 2);
  EXPECT_EQ(printed.errorMessage, std::nullopt);
}

TEST_F(PrintQueueTest, ASourceIsQueuedOnceWhateverItsJobsStatus) {
  // Both types use the id doc-1, so the two jobs counted below show that a source is the pair of
  // type and id, not the id alone.
  for (const QString& type : {QStringLiteral("sale"), QStringLiteral("return")}) {
    const auto first = await(jobs->queueReceiptOnce(testing::colaReceipt(), QStringLiteral("doc-1"), type));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sourceType, type);
    // The first job is made to fail before the second request, because even a failed job has to
    // block another one for its source. Printing it again is the task of a retry.
    printer->failWith = QStringLiteral("offline");
    await(dispatcher.dispatchJob(first->id));
    EXPECT_EQ(await(jobs->queueReceiptOnce(testing::colaReceipt(), QStringLiteral("doc-1"), type)), std::nullopt);
  }
  EXPECT_EQ(countJobs(), 2);
  const auto plan = sync([](AppDatabase& d) {
    // Asks SQLite how it would run the lookup by source; the bound values do not matter. Column 3
    // of the plan is its description, which names the index when one is used. Without the index
    // the lookup would scan the whole table.
    return d.select("EXPLAIN QUERY PLAN SELECT * FROM print_jobs WHERE source_type = ? AND source_id = ?",
                    {QStringLiteral("sale"), QStringLiteral("x")});
  });
  EXPECT_TRUE(plan.front().at(3).toText().contains(QStringLiteral("idx_print_jobs_source")));
}

TEST_F(PrintQueueTest, APackageReprintRepeatsTheFirstReceipt) {
  prefs.use(PrinterConnection::driver, std::nullopt, true, 58);
  const PrintJobModel first = queue(QStringLiteral("pkg-1"), QStringLiteral("package_sale"));
  prefs.use(PrinterConnection::driver, std::nullopt, true, 80);
  prefs.store->setString(QStringLiteral("cafeName"), QStringLiteral("Renamed"));
  ReceiptDocument changed = testing::colaReceipt();
  // The total, café name and paper width all differ from the first sale, so a payload rendered
  // afresh could not equal the stored one.
  changed.total = 99999;
  const PrintJobModel again =
      await(jobs->queueReceipt(changed, QStringLiteral("pkg-1"), QStringLiteral("package_sale"), 80, true));
  EXPECT_NE(again.id, first.id);
  EXPECT_EQ(again.payload, first.payload);
  // The first job's width wins even over the 80 passed in, because the stored text was laid out
  // for 58 mm.
  EXPECT_EQ(again.paperWidthMm, 58);
}

TEST_F(PrintQueueTest, WithAutomaticPrintingOffOnlyWhatAPersonAskedForPrints) {
  testing::FakeLp lp;
  prefs.use(PrinterConnection::driver, std::nullopt, false);
  const ReceiptPrintDispatcher d = withRealPrinters();
  const PrintJobModel sale = queue(QStringLiteral("sale-1"));
  // The refusal counts as a failed attempt and leaves its reason on the job, so the sale can still
  // be printed by a retry.
  EXPECT_EQ(await(d.dispatchJob(sale.id)), PrintDispatchResult{false});
  EXPECT_EQ(job(sale.id).errorMessage, "Automatic receipt printing is off");
  EXPECT_EQ(job(sale.id).attempts, 1);

  const PrintJobModel test = queue(QStringLiteral("printer-test"), QStringLiteral("test"));
  // A job of type test prints without the manual flag; the package sale below needs the flag
  // passed as true.
  EXPECT_EQ(await(d.dispatchJob(test.id)), PrintDispatchResult{true});
  const PrintJobModel package = queue(QStringLiteral("pkg"), QStringLiteral("package_sale"));
  EXPECT_EQ(await(d.dispatchJob(package.id, true)), PrintDispatchResult{true});

  // The settings retry: the failed jobs back in the queue, then printed.
  const std::vector<PrintJobModel> failed = await(jobs->failedJobs());
  ASSERT_EQ(failed.size(), 1u);
  for (const PrintJobModel& f : failed) await(jobs->requeue(f.id));
  // Requeued jobs are printed as manual, which is why this one gets through although automatic
  // printing is still off.
  EXPECT_EQ(await(d.dispatchPending(static_cast<int>(failed.size()))), (PrintDispatchSummary{1, 0}));
  EXPECT_EQ(job(sale.id).status, "printed");
  // The test, the package sale and the retried sale reached lp. The refused attempt did not, or
  // there would be four.
  EXPECT_EQ(lp.arguments().size(), 3);
}

TEST_F(PrintQueueTest, ANetworkPrinterGetsTheJobOrItsMessageStaysOnTheJob) {
  testing::FakeNetworkPrinter network;
  prefs.use(PrinterConnection::escPosNetwork, network.address(), true, 58);
  const ReceiptPrintDispatcher d = withRealPrinters();
  const PrintJobModel sale = queue(QStringLiteral("sale-1"));
  EXPECT_EQ(await(d.dispatchJob(sale.id)), PrintDispatchResult{true});
  // The printer has to receive exactly the stored payload, drawn at the job's width and encoded.
  EXPECT_EQ(network.received().front(), EscPosEncoder().encode(ReceiptRasterizer().rasterizeNow(sale.payload, 58)));

  const quint16 port = testing::closedPort();
  // The dispatcher built above is kept, so this also shows that the adapter reads the settings for
  // each print and not once when it is created.
  prefs.use(PrinterConnection::escPosNetwork, QStringLiteral("127.0.0.1:%1").arg(port));
  const PrintJobModel other = queue(QStringLiteral("sale-2"));
  EXPECT_EQ(await(d.dispatchJob(other.id)), PrintDispatchResult{false});
  const QString message = job(other.id).errorMessage.value_or(QString());
  // Only the start is compared, because the reason after the colon comes from the system's
  // connection error.
  EXPECT_TRUE(message.startsWith(QStringLiteral("الطابعة غير متصلة (127.0.0.1:%1): ").arg(port))) << message.toStdString();
  // The stored text is the printer's own, without the marks a screen adds where it draws it.
  EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")))) << message.toStdString();
}

TEST_F(PrintQueueTest, AReceiptStuckInTheSendQueueFailsAndStaysForARetry) {
  testing::SilentNetworkPrinter silent;
  prefs.use(PrinterConnection::escPosNetwork, silent.address());
  // The registered adapter, with a shorter connection time-out than the printers' five seconds.
  const ReceiptPrintDispatcher d{
      jobs, std::make_shared<EscPosPrinterAdapter>(prefs.settings, [](const PrinterSettings& s) {
        // For a network printer the settings' printerName holds the address. It is dereferenced
        // here, so the settings need one before anything prints.
        return std::make_shared<TcpEscPosTransport>(*s.printerName, 300);
      })};
  const PrintJobModel sale = queue(QStringLiteral("sale-1"));
  EXPECT_EQ(await(d.dispatchJob(sale.id)), PrintDispatchResult{false});
  const PrintJobModel failed = job(sale.id);
  EXPECT_EQ(failed.status, "failed");
  EXPECT_EQ(failed.attempts, 1);
  EXPECT_EQ(failed.printedAt, std::nullopt);
  EXPECT_EQ(failed.errorMessage, QStringLiteral("انتهت مهلة الاتصال بالطابعة (127.0.0.1:%1)").arg(silent.port()));
}

TEST_F(PrintQueueTest, DispatchPendingPrintsOldestFirstUpToItsMaximum) {
  EXPECT_EQ(await(dispatcher.dispatchPending(5)), (PrintDispatchSummary{0, 0}));
  const PrintJobModel a = queue(QStringLiteral("a"));
  const PrintJobModel b = queue(QStringLiteral("b"));
  // A maximum of 0 claims nothing and leaves both jobs pending, as the next call shows by printing
  // them.
  EXPECT_EQ(await(dispatcher.dispatchPending(0)), (PrintDispatchSummary{0, 0}));
  EXPECT_TRUE(printer->requests.empty());
  EXPECT_EQ(await(dispatcher.dispatchPending(5)), (PrintDispatchSummary{2, 0}));
  ASSERT_EQ(printer->requests.size(), 2u);
  EXPECT_EQ(printer->requests[0].jobId, a.id);
  EXPECT_EQ(printer->requests[1].jobId, b.id);
  queue(QStringLiteral("c"));
  printer->failWith = QStringLiteral("offline");
  // The first number counts the jobs attempted, the second those that failed: one job tried and
  // failed gives {1, 1}, not {0, 1}.
  EXPECT_EQ(await(dispatcher.dispatchPending(5)), (PrintDispatchSummary{1, 1}));
}

TEST_F(PrintQueueTest, AClaimCutOffByAnEarlierRunFailsAndARetryPrintsIt) {
  const PrintJobModel queued = queue(QStringLiteral("sale-1"));
  // Sets up what a crash leaves behind: a claimed job last touched 60 seconds before this process
  // started. A claim that old cannot belong to this run, so nothing is still printing it.
  sql("UPDATE print_jobs SET status = 'processing', updated_at = ? WHERE id = ?",
      {PrintJobsDao::processStartTime().addSeconds(-60), queued.id});
  // Listing the failed jobs is what turns the abandoned claim into a failed one, with its own
  // message and one attempt.
  const std::vector<PrintJobModel> failed = await(jobs->failedJobs());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].errorMessage, "توقفت طباعة الإيصال قبل اكتمالها");
  EXPECT_EQ(failed[0].attempts, 1);
  prefs.use(PrinterConnection::driver, std::nullopt, false);
  await(jobs->requeue(queued.id));
  EXPECT_EQ(await(dispatcher.dispatchPending(1)), (PrintDispatchSummary{1, 0}));
  EXPECT_TRUE(printer->requests.at(0).isManual);
}

TEST_F(PrintQueueTest, APrintedReceiptIsNeverMarkedFailedByItsBookkeeping) {
  testing::LogCapture log;
  const PrintJobModel queued = queue(QStringLiteral("sale-1"));
  // The database goes away while the receipt prints, so recording the print fails.
  printer->during = [&] { db->close(); };
  // The result is true because the paper is already out. Calling it a failure would invite a retry
  // and a second copy of the receipt.
  EXPECT_EQ(await(dispatcher.dispatchJob(queued.id)), PrintDispatchResult{true});
  const QStringList warnings = log.messages(Logger::kWarning);
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const QString& w) {
    return w.contains(QStringLiteral("printed but not recorded"));
  })) << warnings.join('\n').toStdString();
  // The fixture's connection is closed by now, so the row is read through a new one over the same
  // file.
  auto reopened = AppDatabase::overFile(folder.databasePath());
  const PrintJobModel after = *testing::onWorker(*reopened, [&](AppDatabase& d) {
    return d.printJobsDao().getPrintJobById(queued.id);
  });
  // The claim stays as it was, since neither the success nor a failure could be written.
  EXPECT_EQ(after.status, "processing");
  EXPECT_EQ(after.attempts, 0);
}

TEST_F(PrintQueueTest, OfTwoClaimsOnTwoConnectionsExactlyOneWins) {
  // A second connection to the same database file stands in for another running copy of the
  // application.
  auto secondDb = AppDatabase::overFile(folder.databasePath());
  PrintJobRepository other(secondDb, prefs.settings);
  for (int round = 0; round < 20; ++round) {
    const PrintJobModel queued = queue(QStringLiteral("sale-%1").arg(round));
    // Even rounds claim the job by id, odd rounds the next pending job.
    auto a = round % 2 == 0 ? jobs->claimPendingJob(queued.id) : jobs->claimNextPendingJob();
    // Both claims are started before either is awaited, so that they can overlap. In odd rounds
    // the new job is the only pending one, because each earlier round left its job processing.
    auto b = round % 2 == 0 ? other.claimPendingJob(queued.id) : other.claimNextPendingJob();
    const std::optional<ClaimedPrintJob> first = await(a);
    const std::optional<ClaimedPrintJob> second = await(b);
    // The loser gets an empty optional, not an error. A sum of 2 would mean the same receipt
    // printed twice.
    EXPECT_EQ((first ? 1 : 0) + (second ? 1 : 0), 1) << round;
    EXPECT_EQ(job(queued.id).status, "processing");
  }
  secondDb->close();
}

TEST_F(PrintQueueTest, CashierNameReadsAnyUserRow) {
  const QString id = seedUser();
  // Receipts outlive accounts, so a user who is inactive and deleted still has to give a name. An
  // unknown id and no id at all both give nullopt.
  sql("UPDATE users SET is_active = 0, is_deleted = 1 WHERE id = ?", {id});
  EXPECT_EQ(await(jobs->cashierName(id)), QStringLiteral("user-") + id.left(8));
  EXPECT_EQ(await(jobs->cashierName(QStringLiteral("nobody"))), std::nullopt);
  EXPECT_EQ(await(jobs->cashierName(std::nullopt)), std::nullopt);
}

// The receipt of a committed operation prints without anyone waiting; the screen that made the
// operation asks afterwards how it ended, and a reprint prints the same job again.
TEST_F(PrintQueueTest, AReceiptSetPrintingKeepsHowItEndedAndAReprintPrintsItAgain) {
  const QString offline = QStringLiteral("الطابعة غير متصلة (10.0.0.9:9100): Connection refused");
  printer->failWith = offline;
  // printQueued takes the future of the queueing itself and is not awaited; receiptOutcome later
  // finds the result by the same type and id.
  dispatcher.printQueued(jobs->queueReceipt(testing::colaReceipt(), QStringLiteral("sale-7"), QStringLiteral("sale")),
                         QStringLiteral("sale"), QStringLiteral("sale-7"));
  const ReceiptPrintOutcome failed = await(dispatcher.receiptOutcome(QStringLiteral("sale"), QStringLiteral("sale-7")));
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.message, offline);
  ASSERT_EQ(failed.jobId.size(), 36);
  EXPECT_EQ(job(failed.jobId).status, "failed");

  printer->failWith.reset();
  // The reprint uses the same job instead of queueing a new one. Its attempts stay at 1, from the
  // first failure, because the successful print adds none.
  EXPECT_EQ(await(dispatcher.reprint(failed.jobId)), (ReceiptPrintOutcome{failed.jobId, false, {}}));
  EXPECT_EQ(job(failed.jobId).status, "printed");
  EXPECT_EQ(job(failed.jobId).attempts, 1);
  ASSERT_EQ(printer->requests.size(), 2u);
  EXPECT_FALSE(printer->requests[0].isManual);
  EXPECT_TRUE(printer->requests[1].isManual);

  // Nothing to tell: no receipt for that source, or automatic printing switched off.
  EXPECT_EQ(await(dispatcher.receiptOutcome(QStringLiteral("sale"), QStringLiteral("other"))), ReceiptPrintOutcome{});
  // The printer fails just as it did when offline; only the message differs. The job is marked
  // failed, but the outcome does not report a failure, since printing was switched off on purpose.
  printer->failWith = kAutomaticPrintingOffMessage;
  dispatcher.printQueued(jobs->queueReceipt(testing::colaReceipt(), QStringLiteral("sale-8"), QStringLiteral("sale")),
                         QStringLiteral("sale"), QStringLiteral("sale-8"));
  const ReceiptPrintOutcome off = await(dispatcher.receiptOutcome(QStringLiteral("sale"), QStringLiteral("sale-8")));
  EXPECT_FALSE(off.failed);
  EXPECT_EQ(job(off.jobId).status, "failed");

  // A receipt that never reached the queue fails without a job to print again.
  dispatcher.printQueued(QtFuture::makeExceptionalFuture<PrintJobModel>(std::make_exception_ptr(std::runtime_error("disk full"))),
                         QStringLiteral("sale"), QStringLiteral("sale-9"));
  // The job id is empty because no row was stored, so there is nothing to pass to reprint. The
  // outcome carries a fixed message in place of the exception's own text.
  EXPECT_EQ(await(dispatcher.receiptOutcome(QStringLiteral("sale"), QStringLiteral("sale-9"))),
            (ReceiptPrintOutcome{QString(), true, QStringLiteral("تعذر حفظ الإيصال للطباعة")}));
}

}  // namespace
}  // namespace orvanta
