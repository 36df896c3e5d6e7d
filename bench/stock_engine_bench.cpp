// The stock engine against hand-written SQL doing the same writes, on one seeded file of 5,000
// products and 1,000,000 sale lines (the shared lounge generator), measured in one run:
//   - a stock count (a loss of one unit) through the inventory repository, product after product,
//     against one transaction of: the repeat-request lookup, pool read, pool update, value event,
//     movement, audit row;
//   - the stock issue of a 100-line sale through applyStockLineMutations, against the batch's
//     repeat-request lookup, the same four writes per product and one audit row in one transaction.
// Both sides write to the same file and go through the database worker.

#include "core/database/app_database.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "ratio_runner.h"
#include "support/lounge_data_generator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace orvanta;

// Lines in one sale, for both sides: each timed call of either sale function takes this many
// products from the shared list.
constexpr int kSaleLines = 100;

// The seeded file, made once: every product given a large verified pool.
struct Seeded {
  // Declared before `db` because members are initialised in declaration order and the database
  // path comes from this folder. Destruction runs in reverse, so the members using the file let go
  // of it before the folder is removed.
  QTemporaryDir dir{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-stock-bench-XXXXXX")};
  std::shared_ptr<AppDatabase> db = AppDatabase::overFile(dir.filePath(QStringLiteral("stock.db")));
  std::vector<QString> products;
  QString admin;
  std::shared_ptr<InventoryValuePoolStore> store = std::make_shared<InventoryValuePoolStore>(*db);
  std::shared_ptr<MwaStockWriter> writer = std::make_shared<MwaStockWriter>(*db, store);
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>(*auditRepository);
  InventoryRepositoryImpl repository{db, audit, writer, std::make_shared<ManagedMediaStore>([this] { return dir.path(); })};
  // Shared by both sides and never reset, so counts and sales keep moving through the list instead
  // of hitting one product again and again.
  size_t next = 0;

  // Fills the file in one job on the database worker. The wait at the end matters: `products` and
  // `admin` are written by that job and read afterwards from the calling thread.
  Seeded() {
    db->run([this](AppDatabase& d) {
        LoungeDataOptions options;
        options.products = 5000;
        options.moneyRows = 600000;
        options.saleLines = 1000000;
        generateLoungeData(d, options);
        // Gives each product the same pool: 250,000,000,000 over 1,000,000,000 units, or 250 a
        // unit. Stock this large hardly moves when a timed call takes one unit, and clearing
        // `is_deleted` lets the hand-written pool read find every product.
        d.execute(
            "UPDATE products SET quantity = 1000000000, inventory_value_total = 250000000000, "
            "inventory_valuation_status = 'verified', is_deleted = 0");
        for (const SqlRow& row : d.select("SELECT id FROM products ORDER BY id")) products.push_back(row.at(0).toText());
        admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
      })
        .waitForFinished();
  }

  // Wraps at the end of the list: with 5,000 products, call 5,001 returns the first one again. The
  // list must not be empty, since its size is the divisor.
  const QString& nextProduct() { return products[next++ % products.size()]; }

  // Built on the first call and shared by all later ones. `main` makes that call before any
  // timing, so generating the data is in no figure.
  static Seeded& instance() {
    static Seeded seeded;
    return seeded;
  }
};

// The four writes of one valued step, by hand.
void handWrittenStep(AppDatabase& d, const QString& product, const QString& requestId, int64_t quantity,
                     const QString& type, const QString& referenceType, const QString& referenceId, const QString& actor) {
  // The dereference needs a row to be found, so `product` must be an id from the seeded list.
  const SqlRow pool = *d.selectOne(
      "SELECT quantity, inventory_value_total, inventory_valuation_status FROM products WHERE id = ? AND is_deleted = 0",
      {product});
  const int64_t before = pool.at(0).toInt();
  const int64_t value = pool.at(1).toInt();
  // Cost of the units taken, at the pool's average and rounded down. The product is formed in 128
  // bits so that a large value times a quantity cannot overflow before the division. One unit from
  // the seeded pool costs 250,000,000,000 * 1 / 1,000,000,000 = 250, leaving 249,999,999,750 over
  // 999,999,999 units. `before` must not be zero.
  const int64_t cogs = static_cast<int64_t>(static_cast<__int128>(value) * quantity / before);
  const DateTime now = DateTime::now();
  d.execute(
      "UPDATE products SET quantity = ?, inventory_value_total = ?, inventory_valuation_status = ?, updated_at = ? "
      "WHERE id = ?",
      {before - quantity, value - cogs, QStringLiteral("verified"), now, product});
  // Records the same before and after figures the update used. `requestId` also fills the
  // fingerprint column here and is the movement's id below, which ties the two rows together.
  d.execute(
      "INSERT INTO inventory_value_events (request_id, product_id, operation, quantity_before, quantity_after, "
      "value_before, value_after, cogs_piastres, status_before, status_after, request_fingerprint, created_at) "
      "VALUES (?, ?, 'consume', ?, ?, ?, ?, ?, 'verified', 'verified', ?, ?)",
      {requestId, product, before, before - quantity, value, value - cogs, cogs, requestId, now});
  // The quantity is signed, so stock going out is negative: from 1,000,000,000 units, taking one
  // stores -1 and an after of 999,999,999.
  d.execute(
      "INSERT INTO inventory_movements (id, product_id, type, quantity, quantity_before, quantity_after, reason, "
      "reference_id, reference_type, performed_by, created_at) VALUES (?, ?, ?, ?, ?, ?, 'stock_count: bench', ?, ?, ?, ?)",
      {requestId, product, type, -quantity, before, before - quantity, referenceId, referenceType, actor, now});
}

void handWrittenAudit(AppDatabase& d, const QString& entity, const QString& actor) {
  d.execute(
      "INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, old_value, new_value, created_at) "
      "VALUES (?, ?, 'inventoryAdjustment', 'product', ?, '{\"quantity\":1}', '{\"quantity\":0}', ?)",
      {newUuidV4(), actor, entity, DateTime::now()});
}

void engineCount() {
  Seeded& s = Seeded::instance();
  const QString product = s.nextProduct();
  // A count states the quantity found, so the current one has to be read first. This read is
  // inside the timed call, and the hand-written side makes the same one to keep the two
  // comparable.
  const int64_t quantity = s.db->run([product](AppDatabase& d) {
                                  return d.selectOne("SELECT quantity FROM products WHERE id = ?", {product})->at(0).toInt();
                                })
                               .result();
  // Counting one unit fewer than the stock makes a loss of one. The new id on each call keeps the
  // count from being a repeat of an earlier request.
  const Result<InventoryMovement> written =
      s.repository
          .performStockCount({product, static_cast<double>(quantity - 1), QStringLiteral("bench"), s.admin, newUuidV4(),
                              std::nullopt, false})
          .result();
  // Ends the run, since a refused count would otherwise be timed as if it had done the writes.
  if (written.isFailure()) qFatal("count failed: %s", qPrintable(written.failure().toString()));
}

void handWrittenCount() {
  Seeded& s = Seeded::instance();
  const QString product = s.nextProduct();
  (void)s.db->run([product](AppDatabase& d) {
              // The value is dropped; the read is here only to match the one `engineCount` needs.
              return d.selectOne("SELECT quantity FROM products WHERE id = ?", {product})->at(0).toInt();
            })
      .result();
  s.db->run([product, actor = s.admin](AppDatabase& d) {
        d.transaction([&] {
          const QString id = newUuidV4();
          // The repeat-request lookup: a count already written under this request id answers it.
          (void)d.selectOne("SELECT * FROM inventory_movements WHERE id = ?", {id});
          // A count has no separate document, so its own id serves as request and as reference.
          handWrittenStep(d, product, id, 1, QStringLiteral("adjustment"), QStringLiteral("inventory_loss"), id, actor);
          handWrittenAudit(d, product, actor);
        });
      })
      .waitForFinished();
}

// Successive places in the list, so a sale has no product twice while the list holds at least
// `kSaleLines` products.
std::vector<QString> saleProducts() {
  Seeded& s = Seeded::instance();
  std::vector<QString> out;
  for (int i = 0; i < kSaleLines; ++i) out.push_back(s.nextProduct());
  return out;
}

void engineSale() {
  Seeded& s = Seeded::instance();
  StockLineMutationBatch batch{{}, QStringLiteral("sale"), newUuidV4(), StockDirection::outbound, QStringLiteral("subtraction"),
                               s.admin, QStringLiteral("بيع")};
  for (const QString& product : saleProducts()) batch.lines.push_back({newUuidV4(), product, 1});
  // The batch is built before the job is queued. The writer works on the same database, so its
  // writes and the single audit row share this transaction.
  s.db->run([&s, batch](AppDatabase& d) {
        d.transaction([&] {
          applyStockLineMutations(*s.writer, batch);
          handWrittenAudit(d, batch.referenceId, s.admin);
        });
      })
      .waitForFinished();
}

void handWrittenSale() {
  Seeded& s = Seeded::instance();
  const QString sale = newUuidV4();
  // The capture calls `saleProducts()` on the calling thread, as the engine side does, so only
  // database work runs in the job.
  s.db->run([&s, sale, products = saleProducts()](AppDatabase& d) {
        d.transaction([&] {
          // The repeat-request lookup of the whole batch: movements and value events already
          // written under its request ids, and the movements already made for the sale.
          std::vector<QString> requests;
          // These ids are looked up first and then used for the writes, `requests[i]` belonging to
          // `products[i]`.
          for (const QString& product : products) requests.push_back(passiveMovementId(StockDirection::outbound, product, sale, "sale"));
          // All ids travel as one bound value that `json_each` expands, so the statement text
          // stays the same for any number of lines.
          const SqlArgs set{ledger::idSet(requests)};
          (void)d.select("SELECT id FROM inventory_movements WHERE id IN (SELECT value FROM json_each(?))", set);
          (void)d.select("SELECT request_id FROM inventory_value_events WHERE request_id IN (SELECT value FROM json_each(?))", set);
          (void)d.select("SELECT product_id, quantity_after - quantity_before FROM inventory_movements WHERE reference_id = ? "
                         "AND reference_type = 'sale'",
                         {sale});
          // For 100 products this makes 100 pool reads and 300 writes, followed by one audit row
          // for the whole sale.
          for (size_t i = 0; i < products.size(); ++i) {
            handWrittenStep(d, products[i], requests[i], 1, QStringLiteral("subtraction"), QStringLiteral("sale"), sale, s.admin);
          }
          handWrittenAudit(d, sale, s.admin);
        });
      })
      .waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Drops log records from here on, seeding included, so writing them adds nothing to either side.
  Logger::setSinkForTesting([](const LogRecord&) {});
  (void)Seeded::instance();
  registerRatio(
      "stock count: repository / hand-written SQL",
      [] { return RatioSides{engineCount, handWrittenCount}; }, RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  registerRatio(
      "100-line sale issue: applyStockLineMutations / hand-written SQL",
      [] { return RatioSides{engineSale, handWrittenSale}; }, RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
