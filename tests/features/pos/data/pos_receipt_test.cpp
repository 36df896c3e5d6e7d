#include "core/database/tables/print_jobs_table.h"
#include "core/database/tables/sessions_table.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "features/pos/pos_fixture.h"
#include "features/receipts/support/printer_fixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThreadPool>

#include <algorithm>

namespace orvanta {
namespace {

// Receipts go through the print queue after the commit: with no printer listening the sale and
// the return stay, and their jobs are "failed" for a retry.
class PosReceipts : public testing::PosFixture {
 protected:
  void SetUp() override {
    PosFixture::SetUp();
    printer.use(PrinterConnection::escPosNetwork, QStringLiteral("127.0.0.1:%1").arg(testing::closedPort()));
    jobs = std::make_shared<PrintJobRepository>(db, printer.settings);
    rebuild(jobs, std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<EscPosPrinterAdapter>(printer.settings)));
    cola = seedProduct(QStringLiteral("كولا"), 1000);
  }

  std::vector<PrintJobModel> jobsOf(const QString& sourceId) {
    return sync([&](AppDatabase& d) { return d.printJobs().list("WHERE source_id = ?", {sourceId}); });
  }
  // The print runs on after the operation answered: waits until its `n` jobs end as `status`.
  bool printEnds(const QString& sourceId, const char* status, std::size_t n = 1) {
    return QTest::qWaitFor([&] {
      const auto found = jobsOf(sourceId);
      return found.size() == n &&
             std::all_of(found.begin(), found.end(), [&](const PrintJobModel& j) { return j.status == status; });
    }, 10000);
  }
  // The operation's answer, which must come without waiting for the printer.
  template <class T>
  static T answered(QFuture<Result<T>> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000)) << "the operation waited for the printer";
    return future.isFinished() ? ok(future) : T{};
  }

  testing::PrinterPreferences printer;
  std::shared_ptr<PrintJobRepository> jobs;
  QString cola;
};

TEST_F(PosReceipts, aPrinterThatIsOffNeverFailsTheSaleOrTheReturn) {
  ProcessSaleParams p = cart({line(cola, 2, 1000, QStringLiteral("كولا"))}, 0);
  p.idempotencyKey = QStringLiteral("k-1");
  const Sale sale = ok(repository->processSale(p));
  ASSERT_TRUE(printEnds(sale.id, "failed"));
  EXPECT_EQ(jobsOf(sale.id)[0].sourceType, "sale");
  EXPECT_TRUE(jobsOf(sale.id)[0].payload.contains(QStringLiteral("كولا")));
  EXPECT_EQ(count("transactions", "type = 'sale'"), 1);
  // A replayed checkout queues nothing more.
  EXPECT_EQ(ok(repository->processSale(p)).id, sale.id);
  EXPECT_EQ(jobsOf(sale.id).size(), 1u);

  ProcessReturnParams r;
  r.originalSaleId = sale.id;
  r.items = {SaleItem{std::nullopt, sale.items[0].id, cola, QString(), 1, 0, 0, 0, 0}};
  r.reason = QStringLiteral("تالف");
  r.employeeId = admin;
  r.requestId = QStringLiteral("ret-1");
  const ProcessedReturn first = ok(repository->processReturn(r, false));
  const ProcessedReturn replay = ok(repository->processReturn(r, false));
  EXPECT_EQ(replay.sale, first.sale);
  // Every answered return prints its slip, the replayed request included.
  ASSERT_TRUE(printEnds(first.sale.id, "failed", 2));
  const auto slips = jobsOf(first.sale.id);
  EXPECT_EQ(slips[0].sourceType, "return");
  EXPECT_EQ(slips[1].sourceType, "return");
  EXPECT_EQ(slips[0].payload, slips[1].payload);
  EXPECT_EQ(count("print_jobs"), 3);
}

// A charge to a running session goes on its tab and prints nothing; the paid sale after it does.
TEST_F(PosReceipts, ASessionChargePrintsNoReceipt) {
  const QString resource = seedResource();
  const QString session = testing::newId();
  sync([&](AppDatabase& d) {
    d.sessions().insert(SessionsCompanion::insert(session, resource, QStringLiteral("زائر"), now(), QStringLiteral("active"),
                                                  now(), now()));
  });
  ProcessSaleParams p = cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0, PaymentMethodKind::onAccount);
  p.sessionId = session;
  const Sale charge = ok(repository->processSale(p));
  const Sale paid = ok(repository->processSale(cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0)));
  ASSERT_TRUE(printEnds(paid.id, "failed"));
  EXPECT_TRUE(jobsOf(charge.id).empty());
  EXPECT_EQ(count("print_jobs"), 1);
}

// The refund slip of a sale paid part by card and part in cash says how the money went back.
TEST_F(PosReceipts, TheRefundSlipOfASplitSaleShowsTheSplit) {
  openShift();
  ProcessSaleParams p = cart({line(cola, 2, 1000, QStringLiteral("كولا"))}, 0, PaymentMethodKind::mixed);
  p.tenderParts = std::vector<TenderPart>{{QStringLiteral("card"), 1200, std::nullopt}, {QStringLiteral("cash"), 800, std::nullopt}};
  p.idempotencyKey = QStringLiteral("k-split");
  const Sale sale = ok(repository->processSale(p));
  ProcessReturnParams r;
  r.originalSaleId = sale.id;
  r.items = {SaleItem{std::nullopt, sale.items[0].id, cola, QString(), 2, 0, 0, 0, 0}};
  r.reason = QStringLiteral("تالف");
  r.employeeId = admin;
  r.requestId = QStringLiteral("ret-split");
  r.allocation = std::vector<RefundAllocationEntry>{{1200, 0}, {800, 1}};
  const ProcessedReturn returned = ok(repository->processReturn(r, false));
  EXPECT_EQ(returned.refundParts,
            (std::vector<TenderPart>{{QStringLiteral("card"), 1200, std::nullopt}, {QStringLiteral("cash"), 800, std::nullopt}}));
  // The replay finds the same parts.
  EXPECT_EQ(ok(repository->processReturn(r, false)).refundParts, returned.refundParts);
  ASSERT_TRUE(printEnds(sale.id, "failed"));
  ASSERT_TRUE(printEnds(returned.sale.id, "failed", 2));
  const QString slip = jobsOf(returned.sale.id)[0].payload;
  const QString receipt = jobsOf(sale.id)[0].payload;
  for (const QString& shown : {QStringLiteral("مقسّم"), QStringLiteral("بطاقة (تأكيد يدوي)"), QStringLiteral("نقدي")}) {
    EXPECT_TRUE(receipt.contains(shown)) << shown.toStdString();
    EXPECT_TRUE(slip.contains(shown)) << shown.toStdString() << "\n" << slip.toStdString();
  }
}

// The global pool at two threads, as on a two-core front desk.
struct TwoCorePool {
  TwoCorePool() : before(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(2);
  }
  ~TwoCorePool() { QThreadPool::globalInstance()->setMaxThreadCount(before); }
  int before;
};

// The print command hangs (a print queue that does not answer) and really holds the thread it runs
// on: every sale and the return still answer at once, and the receipts print once it answers.
TEST_F(PosReceipts, TheSaleAndTheReturnAnswerWhileThePrinterStillHoldsTheirReceipts) {
  TwoCorePool twoCores;
  testing::FakeLp lp(0, QString(), false, false, /*holds=*/true);
  printer.use(PrinterConnection::driver, std::nullopt);
  rebuild(jobs, std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<LocalCommandPrinterAdapter>(printer.settings)));

  std::vector<Sale> sales;
  for (int i = 0; i < 3; ++i) {
    sales.push_back(answered(repository->processSale(cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0))));
    ASSERT_FALSE(sales.back().id.isEmpty()) << "sale " << i + 1;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return lp.starts() >= 3; }, 10000));
  EXPECT_EQ(jobsOf(sales[0].id)[0].status, "processing");

  ProcessReturnParams r;
  r.originalSaleId = sales[0].id;
  r.items = {SaleItem{std::nullopt, sales[0].items[0].id, cola, QString(), 1, 0, 0, 0, 0}};
  r.reason = QStringLiteral("تالف");
  r.employeeId = admin;
  r.requestId = QStringLiteral("ret-held");
  const ProcessedReturn returned = answered(repository->processReturn(r, false));
  ASSERT_FALSE(returned.sale.id.isEmpty());

  // Answered, the print queue's work is recorded on each job.
  lp.release();
  for (const Sale& sale : sales) EXPECT_TRUE(printEnds(sale.id, "printed"));
  EXPECT_TRUE(printEnds(returned.sale.id, "printed"));
}

}  // namespace
}  // namespace orvanta
