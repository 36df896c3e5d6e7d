/*
 * Turns rows into products through the inventory repository. The snapshot holds the keys of
 * existing products and the active categories by folded name; checkRow uses the categories to
 * resolve an id, and the repository uses the keys to find duplicates. Prices and costs are whole
 * piastres throughout. A positive stock with zero cost passes the check but waits for consent,
 * which comes back to insert as an extra value.
 */
#include "features/data_import/data/handlers/product_import_handler.h"

#include "core/database/app_database.h"
#include "core/utils/text_validation.h"
#include "features/data_import/data/import_value_parsers.h"
#include "features/inventory/domain/repositories/inventory_repository.h"

namespace orvanta {

namespace {

constexpr int kMaxProductNameLength = 200;
constexpr int kMaxBarcodeLength = 100;
constexpr double kImportedReorderLevel = 10;

const QString kImportedUnit = QStringLiteral("piece");

}  // namespace

ProductImportHandler::ProductImportHandler(std::shared_ptr<InventoryRepository> inventory)
    : inventory_(std::move(inventory)) {}

const std::vector<ImportField>& ProductImportHandler::fields() const {
  static const std::vector<ImportField> kFields = {
      {QStringLiteral("name"), true,
       {"name", "product", "product name", "item", "الاسم", "اسم", "اسم المنتج", "المنتج", "الصنف", "اسم الصنف"}},
      {QStringLiteral("price"), true, {"price", "selling price", "sale price", "السعر", "سعر", "سعر البيع"}},
      {QStringLiteral("category"), true, {"category", "الفئة", "فئة", "التصنيف", "القسم"}},
      {QStringLiteral("barcode"), false, {"barcode", "code", "sku", "الباركود", "باركود", "الكود"}},
      {QStringLiteral("stock"), false,
       {"stock", "quantity", "qty", "initial stock", "الكمية", "المخزون", "الكمية الابتدائية", "رصيد افتتاحي"}},
      {QStringLiteral("cost"), false, {"cost", "cost price", "التكلفة", "سعر التكلفة", "سعر الشراء"}},
  };
  return kFields;
}

ProductImportSnapshot ProductImportHandler::readSnapshot(AppDatabase& db) const {
  ProductImportSnapshot snapshot;
  for (const SqlRow& row : db.select("SELECT name, barcode FROM products WHERE is_deleted = 0")) {
    // A product is entered under its name and, if it has one, its barcode as well, so an import
    // row without a barcode can still match a product that has one.
    snapshot.existingKeys.insert(QStringLiteral("n:") + normalizeImportName(row.at(0).toText()));
    if (!row.at(1).isNull()) {
      // Has to give the same form as normalizeImportBarcode gives a cell, because the keys are
      // compared as plain text.
      const QString barcode = row.at(1).toText().trimmed().toUpper();
      if (!barcode.isEmpty()) snapshot.existingKeys.insert(QStringLiteral("b:") + barcode);
    }
  }
  // In read order, so of two categories with one folded name the later one wins.
  for (const SqlRow& row : db.select("SELECT id, name FROM categories WHERE is_deleted = 0 AND is_active = 1")) {
    snapshot.categoryIdsByName.insert(normalizeImportName(row.at(1).toText()), row.at(0).toText());
  }
  return snapshot;
}

ImportRowCheck ProductImportHandler::checkRow(const ImportCells& cells, const ProductImportSnapshot& snapshot) const {
  QStringList problems;
  const QString nameCell = cellText(cells, QStringLiteral("name"));
  const QString name = cleanImportName(nameCell);
  checkImportName(nameCell, name, kMaxProductNameLength, problems);

  const std::optional<int64_t> price = parseImportPiastres(cellText(cells, QStringLiteral("price")));
  // The smallest price is 1 piastre, so a price of zero is refused along with unreadable text.
  if (!price || *price < 1) problems << QStringLiteral("السعر غير صالح");

  const QString category = cellText(cells, QStringLiteral("category")).trimmed();
  std::optional<QString> categoryId;
  if (category.isEmpty()) {
    problems << QStringLiteral("الفئة مطلوبة");
  } else {
    // An unknown category is a problem of the row; the import does not create categories.
    const auto found = snapshot.categoryIdsByName.constFind(normalizeImportName(category));
    if (found == snapshot.categoryIdsByName.constEnd()) {
      problems << QStringLiteral("الفئة غير موجودة");
    } else {
      categoryId = *found;
    }
  }

  const std::optional<QString> barcode = normalizeImportBarcode(cellText(cells, QStringLiteral("barcode")));
  if (barcode && barcode->size() > kMaxBarcodeLength) problems << QStringLiteral("الباركود أطول من الحد المسموح");
  if (auto problem = barcode ? controlCharactersProblem(*barcode, QStringLiteral("الباركود")) : std::nullopt) {
    problems << *problem;
  }

  const QString stockText = cellText(cells, QStringLiteral("stock"));
  // A blank stock means 0, whereas text that cannot be read as a count leaves the value empty and
  // is reported.
  const std::optional<int64_t> stock = stockText.trimmed().isEmpty() ? std::optional<int64_t>(0) : parseImportCount(stockText);
  if (!stock) problems << QStringLiteral("الكمية غير صالحة");

  const ImportPiastresCell cost = parseImportPiastresCell(cellText(cells, QStringLiteral("cost")));
  // Blank and unreadable costs are kept apart: blank is acceptable for a row without stock,
  // unreadable text is refused in either case.
  if (!cost.isBlank && !cost.value) problems << QStringLiteral("سعر التكلفة غير صالح");
  if (stock && *stock >= 1 && cost.isBlank) problems << QStringLiteral("الكمية الموجبة تحتاج تكلفة افتتاحية صريحة");

  // Past this point price, categoryId and stock hold values, so they can be dereferenced, and a
  // cost without a value can just be a blank one on a row with zero stock.
  if (!problems.isEmpty()) return ImportRowCheck::invalid(std::move(problems));

  ImportRowCheck check;
  check.values.insert(QStringLiteral("name"), name);
  check.values.insert(QStringLiteral("price"), QVariant::fromValue<qint64>(*price));
  check.values.insert(QStringLiteral("categoryId"), *categoryId);
  if (barcode) check.values.insert(QStringLiteral("barcode"), *barcode);
  check.values.insert(QStringLiteral("stock"), QVariant::fromValue<qint64>(*stock));
  check.values.insert(QStringLiteral("cost"), QVariant::fromValue<qint64>(cost.value.value_or(0)));
  // A barcode takes the place of the name as the key. Two rows named "Tea" with barcodes A1 and A2
  // get "b:A1" and "b:A2" and do not collide, while without barcodes the second is a duplicate.
  check.key = barcode ? QStringLiteral("b:") + *barcode : QStringLiteral("n:") + normalizeImportName(name);
  // Stock 5 with cost 0 asks for confirmation; stock 0 with cost 0 or a blank cost does not, as
  // there is no opening stock to value. The key is set either way, so the row stays valid and the
  // text serves as its notice.
  if (*stock >= 1 && cost.value.value_or(0) == 0) {
    check.needsZeroCostConfirmation = true;
    check.problems << QStringLiteral("تكلفة الصفر تحتاج تأكيد المشغّل");
  }
  return check;
}

void ProductImportHandler::insert(AppDatabase&, const ImportRowCheck& check, const QString& actorUserId) const {
  const QVariantMap& v = check.values;
  const int64_t stock = v.value(QStringLiteral("stock")).toLongLong();
  const int64_t cost = v.value(QStringLiteral("cost")).toLongLong();
  AddProductParams params;
  params.name = v.value(QStringLiteral("name")).toString();
  params.categoryId = v.value(QStringLiteral("categoryId")).toString();
  if (v.contains(QStringLiteral("barcode"))) params.barcode = v.value(QStringLiteral("barcode")).toString();
  params.costPrice = cost;
  params.price = v.value(QStringLiteral("price")).toLongLong();
  params.initialQuantity = static_cast<double>(stock);
  params.reorderLevel = kImportedReorderLevel;
  params.unit = kImportedUnit;
  params.actorId = actorUserId;
  // The opening cost is passed just when there is opening stock; for stock 0 it stays unset and
  // the cost goes in as costPrice alone.
  if (stock >= 1) params.openingUnitCostPiastres = cost;
  // An absent value reads as false, so rows that needed no confirmation are not marked as
  // confirmed.
  params.openingZeroCostConfirmed = stock >= 1 && v.value(QStringLiteral("zeroCostConfirmed")).toBool();
  const Result<Product> added = finishedOnWorker(inventory_->addProduct(params));
  // A failure reported by the inventory repository costs this one row, with its message shown as
  // the row's problem, and the import goes on.
  if (added.isFailure()) throw ImportRowAbortedException(added.failure().message());
}

}  // namespace orvanta
