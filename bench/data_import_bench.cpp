// The CSV import of 10,000 products with opening stock on a copy of the generated lounge file:
// the preview and the commit through the import repository (reader, mapping, snapshot, checks,
// and per row the inventory repository's addProduct with its stock engine declaration and audit
// row), against the same rows inserted by hand in one transaction: the file split by hand, the
// same snapshot read for duplicates, and per row the same category and barcode reads, the product
// insert, the opening declared through the stock engine (MwaStockWriter), the product's audit row
// and its read-back, then the import's audit row.
//
// Two files of 10,000 rows: a cafeteria menu without barcodes, and a shop's list with a barcode
// on every row. For the second, addProduct checks each barcode against the products table; the
// barcode index laid at open (NOCASE, the same folding as lower()) answers that check, and the
// baseline makes the same check with the same query.
//
// Both sides read a new file of fresh rows every time and write to their own copy, made afresh
// for each repetition, so neither side's rows make the other's reads longer. Timed by the
// process's CPU clock (the work is all computation on a loaded machine).

#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/data_import/data/data_import_repository_impl.h"
#include "features/data_import/data/handlers/product_import_handler.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace orvanta;

constexpr int kRows = 10000;

QString uuid() { return newUuidV4(); }

struct Base {
  std::shared_ptr<AppDatabase> db;
  QStringList categories;
  QString admin;

  Base() {
    db = generatedBenchFile(QStringLiteral("lounge_import_100000.db"), yearsOfALounge(100000, 500));
    db->run([this](AppDatabase& d) {
        for (const SqlRow& row : d.select("SELECT name FROM categories WHERE is_deleted = 0 AND is_active = 1 ORDER BY id")) {
          categories << row.at(0).toText();
        }
        admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' AND is_active = 1 LIMIT 1")->at(0).toText();
      })
        .waitForFinished();
  }

  static Base& instance() {
    static Base base;
    return base;
  }
};

enum class Barcodes { none, everyRow };


// A file as a spreadsheet saves it, with rows no earlier file of this run had.
QByteArray productFile(int run, Barcodes barcodes) {
  const Base& base = Base::instance();
  QString text = QChar(0xFEFF) + QStringLiteral("الاسم,السعر,الفئة,الباركود,الكمية,التكلفة\r\n");
  for (int i = 0; i < kRows; ++i) {
    text += QStringLiteral("صنف %1-%2,%3.50,%4,%5,%6,%7.25\r\n")
                .arg(run)
                .arg(i)
                .arg(10 + i % 90)
                .arg(base.categories[i % base.categories.size()])
                .arg(barcodes == Barcodes::everyRow ? QStringLiteral("IMP-%1-%2").arg(run).arg(i) : QString())
                .arg(1 + i % 40)
                .arg(5 + i % 50);
  }
  return text.toUtf8();
}

struct Side {
  QTemporaryDir dir{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-import-bench-XXXXXX")};
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<InventoryValuePoolStore> pools;
  std::shared_ptr<MwaStockWriter> writer;

  Side() {
    const QString copy = dir.filePath(QStringLiteral("import.db"));
    Base::instance().db->run([copy](AppDatabase& d) { d.execute("VACUUM INTO ?", {copy}); }).waitForFinished();
    db = AppDatabase::overFile(copy);
    pools = std::make_shared<InventoryValuePoolStore>(*db);
    writer = std::make_shared<MwaStockWriter>(*db, pools);
  }
};

struct Repetition {
  Side measured;
  Side baseline;
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*measured.db);
  std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>(*auditRepository);
  std::shared_ptr<InventoryRepository> inventory = std::make_shared<InventoryRepositoryImpl>(
      measured.db, audit, measured.writer, std::make_shared<ManagedMediaStore>([this] { return measured.dir.path(); }));
  DataImportRepositoryImpl repository{measured.db, {std::make_shared<ProductImportHandler>(inventory)}};
};

int nextRun = 0;

void throughTheImport(Repetition& r, Barcodes barcodes) {
  const Result<ImportPreview> preview =
      r.repository.preview(productFile(++nextRun, barcodes), std::nullopt, ImportEntity::products).result();
  if (preview.isFailure()) qFatal("preview failed: %s", qPrintable(preview.failure().toString()));
  const Result<ImportResult> committed = r.repository.commit(Base::instance().admin, {}, preview.value(), uuid()).result();
  if (committed.isFailure()) qFatal("commit failed: %s", qPrintable(committed.failure().toString()));
  if (committed.value().insertedCount != kRows) qFatal("inserted %d rows", committed.value().insertedCount);
}

// Piastres of "12.50" written by the generator.
int64_t piastresOf(QStringView text) {
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  return text.left(point).toLongLong() * 100 + text.mid(point + 1).toLongLong();
}

void byHand(Repetition& r, Barcodes barcodes) {
  const QByteArray file = productFile(++nextRun, barcodes);
  const QString admin = Base::instance().admin;
  r.baseline.db
      ->run([&file, &admin, writer = r.baseline.writer](AppDatabase& d) {
        const QString text = QString::fromUtf8(file.mid(3));
        QList<QStringView> lines = QStringView(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeFirst();
        QSet<QString> keys;
        for (const SqlRow& row : d.select("SELECT name, barcode FROM products WHERE is_deleted = 0")) {
          keys.insert(QStringLiteral("n:") + row.at(0).toText().toLower());
          if (!row.at(1).isNull()) keys.insert(QStringLiteral("b:") + row.at(1).toText().toUpper());
        }
        QHash<QString, QString> categories;
        for (const SqlRow& row : d.select("SELECT id, name FROM categories WHERE is_deleted = 0 AND is_active = 1")) {
          categories.insert(row.at(1).toText().toLower(), row.at(0).toText());
        }
        d.transaction([&] {
          if (!d.selectOne("SELECT role FROM users WHERE id = ? AND is_active = 1 AND is_deleted = 0", {admin})) {
            qFatal("no admin");
          }
          int inserted = 0;
          for (QStringView line : lines) {
            const QList<QStringView> cells = line.split(QLatin1Char(','));
            const QString name = cells[0].toString();
            const QString barcode = cells[3].toString().toUpper();
            const QString key = barcode.isEmpty() ? QStringLiteral("n:") + name.toLower() : QStringLiteral("b:") + barcode;
            if (keys.contains(key)) continue;
            keys.insert(key);
            const QString categoryId = categories.value(cells[2].toString().toLower());
            const int64_t price = piastresOf(cells[1]);
            const int64_t quantity = cells[4].toLongLong();
            const int64_t cost = piastresOf(cells[5]);
            const QString id = uuid();
            const DateTime now = DateTime::now();
            if (!d.selectOne("SELECT id FROM categories WHERE id = ? AND is_deleted = 0", {categoryId})) qFatal("category");
            if (!barcode.isEmpty() &&
                !d.select("SELECT id FROM products WHERE is_deleted = 0 AND barcode IS NOT NULL AND barcode = ? "
                          "COLLATE NOCASE AND id <> ?",
                          {barcode, QString()})
                     .empty()) {
              continue;
            }
            d.execute(
                "INSERT INTO products (id, name, category_id, price, cost_price, barcode, quantity, "
                "inventory_value_total, inventory_valuation_status, reorder_level, unit, is_active, is_deleted, "
                "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 'empty', 10, 'piece', 1, 0, ?, ?)",
                {id, name, categoryId, price, cost, barcode.isEmpty() ? SqlValue() : SqlValue(barcode), now, now});
            StockDeclareOpeningRequest opening;
            opening.productId = id;
            opening.quantity = quantity;
            opening.totalValuePiastres = quantity * cost;
            opening.requestId = QStringLiteral("opening:") + id;
            opening.referenceId = opening.requestId;
            opening.performedBy = admin;
            opening.reason = QStringLiteral("إعلان رصيد افتتاحي (تقدير افتتاحي)");
            (void)writer->declareOpening(opening);
            d.execute(
                "INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, old_value, new_value, created_at) "
                "VALUES (?, ?, 'update', 'product', ?, '{}', ?, ?)",
                {uuid(), admin, id,
                 QStringLiteral(R"({"action":"created","name":"%1","initial_quantity":%2,"opening_value_piastres":%3,)"
                                R"("inventory_valuation_status":"estimated_opening"})")
                     .arg(name)
                     .arg(quantity)
                     .arg(quantity * cost),
                 now});
            (void)d.selectOne("SELECT * FROM products WHERE id = ?", {id});
            ++inserted;
          }
          if (inserted != kRows) qFatal("inserted %d rows by hand", inserted);
          d.execute(
              "INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, new_value, created_at) "
              "VALUES (?, ?, 'dataImported', 'data_import', ?, ?, ?)",
              {uuid(), admin, uuid(),
               QStringLiteral(R"({"entity":"products","file_rows":%1,"inserted":%1,"skipped":0,"invalid":0})").arg(kRows),
               DateTime::now()});
        });
      })
      .waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  (void)Base::instance();
  const auto sides = [](Barcodes barcodes) {
    return [barcodes] {
      auto repetition = std::make_shared<Repetition>();
      return RatioSides{[repetition, barcodes] { throughTheImport(*repetition, barcodes); },
                        [repetition, barcodes] { byHand(*repetition, barcodes); }};
    };
  };
  registerRatio("10,000-product menu CSV, no barcodes (preview + commit) / by hand through the stock engine",
                sides(Barcodes::none),
                RatioOptions{.repetitions = 9, .minSeconds = 0.5, .clock = RatioClock::processCpu, .target = 2.0});
  registerRatio("10,000-product shop CSV, every row a barcode (preview + commit) / by hand through the stock engine",
                sides(Barcodes::everyRow),
                RatioOptions{.repetitions = 9, .minSeconds = 0.5, .clock = RatioClock::processCpu, .target = 2.0});
  return runRatioBenchmarks(argc, argv);
}
