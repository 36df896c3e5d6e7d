#include "core/database/tables/print_jobs_table.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "features/pos/pos_fixture.h"
#include "features/receipts/support/printer_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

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
  // The print runs on after the operation answered: waits until its one job ends as `status`.
  bool printEnds(const QString& sourceId, const char* status) {
    return QTest::qWaitFor([&] {
      const auto found = jobsOf(sourceId);
      return found.size() == 1 && found[0].status == status;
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
  // One refund slip per return, however often the request is repeated.
  ASSERT_TRUE(printEnds(first.sale.id, "failed"));
  const auto slips = jobsOf(first.sale.id);
  ASSERT_EQ(slips.size(), 1u);
  EXPECT_EQ(slips[0].sourceType, "return");
  EXPECT_EQ(slips[0].status, "failed");
  EXPECT_EQ(count("print_jobs"), 2);
}

TEST_F(PosReceipts, TheSaleAndTheReturnAnswerWhileThePrinterStillHoldsTheirReceipts) {
  auto held = std::make_shared<testing::HeldPrinter>();
  rebuild(jobs, std::make_shared<ReceiptPrintDispatcher>(jobs, held));
  const Sale sale = answered(repository->processSale(cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0)));
  ASSERT_FALSE(sale.id.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }));
  EXPECT_EQ(jobsOf(sale.id)[0].status, "processing");

  ProcessReturnParams r;
  r.originalSaleId = sale.id;
  r.items = {SaleItem{std::nullopt, sale.items[0].id, cola, QString(), 1, 0, 0, 0, 0}};
  r.reason = QStringLiteral("تالف");
  r.employeeId = admin;
  r.requestId = QStringLiteral("ret-held");
  const ProcessedReturn returned = answered(repository->processReturn(r, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 2; }));

  // Released, the printer's answer is recorded on each job.
  held->release();
  EXPECT_TRUE(printEnds(sale.id, "printed"));
  EXPECT_TRUE(printEnds(returned.sale.id, "printed"));
}

}  // namespace
}  // namespace orvanta
