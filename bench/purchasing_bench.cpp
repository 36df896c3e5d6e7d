// The purchase invoice list of a shop with 20,000 invoices and 100,000 lines (the shared lounge
// generator's seeded invoices) through the purchasing repository, rights check included, against
// the same reads by hand: the actor's account and overrides, then one join of the invoices and
// their lines in the list's order, built into the same invoices. Both sides go through the
// database worker and read the same file.

#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/id_generator.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/purchasing/data/datasources/purchasing_local_data_source.h"
#include "features/purchasing/data/repositories/purchasing_repository_impl.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cstdio>

namespace {

using namespace orvanta;

// Both totals go to the generator as options and are checked again in main, so a file holding
// other numbers ends the program with exit code 1 before anything is timed.
constexpr int64_t kInvoices = 20000;
constexpr int64_t kLines = 100000;

// The file name carries both counts, so changing either constant asks for another file; with these
// values it is purchasing/invoices_20000_lines_100000.db.
std::shared_ptr<AppDatabase> purchasingFile() {
  LoungeDataOptions options = yearsOfALounge(2000, 200);
  options.purchaseReceipts = 0;  // the lounge's own received invoices would add to the 20,000
  options.purchaseInvoices = kInvoices;
  options.purchaseInvoiceLines = kLines;
  return generatedBenchFile(QStringLiteral("purchasing/invoices_%1_lines_%2.db").arg(kInvoices).arg(kLines), options);
}

// Folds the joined rows into invoices in one pass, without a map. It takes the database by
// reference because both callers run it inside db->run.
std::vector<PurchaseInvoice> handWritten(AppDatabase& d, const QString& actorId) {
  // The actor check by hand: the account, then its overrides.
  const auto user = d.selectOne("SELECT role, is_active, is_deleted FROM users WHERE id = ?", {actorId});
  // The order of the tests matters: a missing account must stop the chain before user->at is read.
  if (!user || user->at(1).toInt() != 1 || user->at(2).toInt() != 0) throw std::runtime_error("actor refused");
  (void)d.select("SELECT permission, granted FROM user_permission_grants WHERE user_id = ?", {actorId});
  std::vector<PurchaseInvoice> invoices;
  invoices.reserve(kInvoices);
  // The left join keeps an invoice that has no lines, as a single row with null line columns.
  // Ending the order on i.id keeps each invoice's rows next to each other even when several share
  // a creation time, which the grouping below relies on.
  for (const SqlRow& row : d.select(
           "SELECT i.id, i.supplier_id, i.reference, i.status, i.notes, i.idempotency_key, i.created_by, i.created_at, "
           "i.updated_at, l.id, l.product_id, l.ordered_qty, l.received_qty, l.unit_cost_piastres "
           "FROM purchase_invoices i LEFT JOIN purchase_invoice_lines l ON l.invoice_id = i.id "
           "ORDER BY julianday(i.created_at) DESC, i.created_at DESC, i.id DESC")) {
    const QString id = row.at(0).toText();
    // Only the last invoice is compared, so rows A-1, A-2, B-1 give A with two lines and B with
    // one. The empty test comes first because back() needs an element.
    if (invoices.empty() || invoices.back().id != id) {
      PurchaseInvoice invoice;
      invoice.id = id;
      invoice.supplierId = row.at(1).toText();
      if (!row.at(2).isNull()) invoice.reference = row.at(2).toText();
      invoice.status = parsePurchaseInvoiceStatus(row.at(3).toText());
      if (!row.at(4).isNull()) invoice.notes = row.at(4).toText();
      invoice.idempotencyKey = row.at(5).toText();
      invoice.createdBy = row.at(6).toText();
      invoice.createdAt = row.at(7).toDateTime();
      invoice.updatedAt = row.at(8).toDateTime();
      invoices.push_back(std::move(invoice));
    }
    // This has to follow the push above: an invoice without lines is kept, and only its missing
    // line is skipped.
    if (row.at(9).isNull()) continue;
    invoices.back().lines.push_back({row.at(9).toText(), id, row.at(10).toText(), row.at(11).toInt(), row.at(12).toInt(),
                                     row.at(13).toInt()});
  }
  return invoices;
}

// Lines sorted by id, so two reads that order lines differently compare equal.
std::vector<PurchaseInvoice> comparable(std::vector<PurchaseInvoice> invoices) {
  // The parameter is a copy, so sorting leaves the caller's lists as they were read. The invoices
  // themselves are not sorted, so a difference in list order still counts as a difference.
  for (PurchaseInvoice& invoice : invoices) {
    std::sort(invoice.lines.begin(), invoice.lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  }
  return invoices;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto db = purchasingFile();
  // The query must find an admin, since the row is read without a test.
  const QString admin = db->run([](AppDatabase& d) {
                            return d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
                          }).result();
  auto store = std::make_shared<InventoryValuePoolStore>(*db);
  auto source = std::make_shared<const PurchasingLocalDataSource>(
      *db, std::make_shared<MwaStockWriter>(*db, store), &newUuidV4,
      std::make_shared<SystemClock>());
  auto repository = std::make_shared<PurchasingRepositoryImpl>(db, source);

  // Each side is read once, untimed, so a ratio is measured only after both have given the same
  // answer.
  const Result<std::vector<PurchaseInvoice>> listed = repository->listPurchaseInvoices(admin, std::nullopt).result();
  if (listed.isFailure()) {
    std::printf("the list failed: %s\n", listed.failure().message().toStdString().c_str());
    return 1;
  }
  const auto joined = db->run([admin](AppDatabase& d) { return handWritten(d, admin); }).result();
  size_t lines = 0;
  for (const PurchaseInvoice& invoice : listed.value()) lines += invoice.lines.size();
  std::printf("the list read %zu invoices with %zu lines, the join %zu invoices\n", listed.value().size(), lines,
              joined.size());
  // The counts are checked besides the comparison because two reads that are both empty or both
  // short would compare equal.
  if (comparable(listed.value()) != comparable(joined) || joined.size() != static_cast<size_t>(kInvoices) ||
      lines != static_cast<size_t>(kLines)) {
    std::printf("the two reads differ\n");
    return 1;
  }

  // Both sides share one open database across the repetitions. The process CPU clock suits them
  // because it also counts the worker thread, where the queries run while the caller waits in
  // result().
  registerRatio("purchase invoice list / one hand-written join (20,000 invoices, 100,000 lines)", [db, repository, admin] {
    return RatioSides{[repository, admin] { (void)repository->listPurchaseInvoices(admin, std::nullopt).result(); },
                      [db, admin] { (void)db->run([admin](AppDatabase& d) { return handWritten(d, admin); }).result(); }};
  }, RatioOptions{.repetitions = 9, .minSeconds = 1.0, .clock = RatioClock::processCpu, .target = 2.0});
  return runRatioBenchmarks(argc, argv);
}
