/*
 * Carries out the inventory's reads and writes, each as one repository operation whose exceptions
 * a table chosen by Op turns into failures. The product writes and the stock count run in one
 * transaction that checks the actor's permission before anything else, then validates, writes and
 * logs to the audit, so a throw on the way undoes the database work. Quantities and stock values
 * are not edited here: a new product starts at zero, and opening stock and counts go through the
 * stock port within the same transaction. Adding or updating reads the stored row back and builds
 * the returned entity from it.
 */
#include "features/inventory/data/repositories/inventory_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/categories_dao.h"
#include "core/database/daos/inventory_movements_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/repository_operation.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/media/managed_media_store.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/models/inventory_models.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "core/security/permission.h"


#include <QSet>

#include <cmath>

namespace orvanta {

namespace {

const QString kOpeningReason = QStringLiteral("إعلان رصيد افتتاحي (تقدير افتتاحي)");

// Largest whole number a double holds exactly; counts and levels beyond it are refused.
constexpr double kMaxWholeNumber = 9007199254740992.0;

// The message is read as UTF-8 because the texts are Arabic, the code as Latin-1. It never
// returns, so the code after a check can rely on the checked condition.
[[noreturn]] void refuseStock(const char* code, const char* message) {
  throw ValidationException(QString::fromUtf8(message), QString::fromLatin1(code));
}

// 12.0 passes and 12.5 does not; NaN and the infinities fail the first test. Negative whole
// numbers pass, so a caller that wants none must test the sign itself. The bound also keeps a
// later cast to int64_t within range.
bool isWholeNumber(double value) {
  return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= kMaxWholeNumber;
}

enum class Op { read, addProduct, updateProduct, deleteProduct, stockCount, categoryWrite };

// The failure table of each inventory operation: the kinds it claims, then a DatabaseFailure of a
// database exception's text form, and one of "Unexpected error: " and the text form of anything
// else.
const FailureMap& inventoryFailures(Op op) {
  const auto withFallbacks = [](const FailureMap& claimed) {
    return claimed
        .row({.thrown = Thrown::database, .kind = FailureKind::Database, .message = FailureText::afterTextForm({}),
              .code = FailureCode::standard()})
        .otherwise(FailureKind::Database, FailureText::afterTextForm(QStringLiteral("Unexpected error: ")));
  };
  // Creation and counts fold the codes of their own input checks into "VALIDATION_ERROR".
  const FailureRow foldedValidation{
      .thrown = Thrown::validation,
      .kind = FailureKind::Validation,
      .code = FailureCode::keptExcept({"CATEGORY_NOT_FOUND", "DUPLICATE_BARCODE", "EMPTY_CATEGORY_NAME",
                                       "EMPTY_PRODUCT_NAME", "FRACTIONAL_STOCK_COUNT", "INVALID_ADJUSTMENT_QUANTITY",
                                       "INVALID_COST_PRICE", "INVALID_INITIAL_QUANTITY", "INVALID_MOVEMENT_QUANTITY",
                                       "INVALID_REORDER_LEVEL", "INVALID_SELLING_PRICE", "MWA_MISSING_REQUEST_ID",
                                       "PRODUCT_NOT_FOUND", "STOCK_COUNT_PARITY", "VALIDATION_ERROR"})};
  // These tables are built on the first call and live as long as the program, so the returned
  // reference stays good for an operation that ends later.
  static const FailureMap kRead = withFallbacks({});
  static const FailureMap kAddProduct =
      withFallbacks(FailureMap().row(foldedValidation).withStandardCode({Thrown::permission}));
  static const FailureMap kUpdateProduct =
      withFallbacks(FailureMap().withStandardCode({Thrown::validation, Thrown::notFound, Thrown::permission}));
  static const FailureMap kDeleteProduct = withFallbacks(FailureMap().withStandardCode({Thrown::permission}));
  // A count also claims conflicts, because a reused request id and a result that misses the
  // counted quantity are both thrown as ConflictException.
  static const FailureMap kStockCount = withFallbacks(
      FailureMap().row(foldedValidation).withStandardCode({Thrown::notFound, Thrown::permission}).keeping({Thrown::conflict}));
  // A category that is not there is told as such, not as an unexpected database error.
  static const FailureMap kCategoryWrite =
      withFallbacks(FailureMap().withStandardCode({Thrown::validation, Thrown::notFound}));
  switch (op) {
    case Op::read: return kRead;
    case Op::addProduct: return kAddProduct;
    case Op::updateProduct: return kUpdateProduct;
    case Op::deleteProduct: return kDeleteProduct;
    case Op::stockCount: return kStockCount;
    case Op::categoryWrite: return kCategoryWrite;
  }
  // The cases above cover the whole enumeration; only a value from outside it would get here.
  return kRead;
}

// The bodies given here copy their parameters, since the future may finish after the caller's
// references are gone. Those that use the repository's members hold a bare `this`, so the
// repository must outlive its running operations.
template <class T, class Body>
Future<T> operation(AppDatabase& db, Op op, Body body) {
  return runRepositoryOperation<T>(db, inventoryFailures(op), std::move(body));
}

// Adds the products of `rows` to `out`. A catalogue's products share a few categories and units:
// each such text is kept once (in `texts`) for all the products that carry it.
void addProducts(std::vector<Product>& out, const std::vector<ProductModel>& rows, QSet<QString>& texts) {
  // QString shares its data between copies, so assigning the text already seen drops the row's own
  // buffer: 500 products of one category then hold one category text between them. Category ids
  // and units go into the same set, which does no harm as only equal texts are shared.
  const auto once = [&texts](QString& text) {
    const auto seen = texts.constFind(text);
    if (seen == texts.cend()) texts.insert(text);
    else text = *seen;
  };
  for (const ProductModel& row : rows) {
    Product product = toEntity(row);
    once(product.categoryId);
    once(product.unit);
    out.push_back(std::move(product));
  }
}

std::vector<Product> products(const std::vector<ProductModel>& rows) {
  // The set may go at the end of this call: the products hold their own share of the texts.
  QSet<QString> texts;
  std::vector<Product> out;
  out.reserve(rows.size());
  addProducts(out, rows, texts);
  return out;
}

// The products `where` selects (a WHERE clause without values), in stored order, read a thousand
// rows at a time: each page's rows are let go before the next is read, so the products kept do not
// lie scattered among what reading them took, memory the process could not hand back while a
// screen shows a catalogue of tens of thousands.
std::vector<Product> productsInPages(AppDatabase& d, const std::string& where) {
  constexpr int64_t kPage = 1000;
  QSet<QString> texts;
  std::vector<Product> out;
  for (;;) {
    // Each page starts after the rowid of the last product kept, so the database need not walk
    // over the rows already read. The ordering by rowid is what makes this complete and free of
    // repeats. The later pages append AND to `where`, so a condition containing OR would have to
    // stand in parentheses. An empty `out` means the first page only, since an empty page ends the
    // loop.
    const std::vector<ProductModel> page =
        out.empty() ? d.products().list(where + " ORDER BY rowid LIMIT ?", {kPage})
                    : d.products().list(where + " AND rowid > (SELECT rowid FROM products WHERE id = ?) ORDER BY rowid LIMIT ?",
                                        {out.back().id, kPage});
    addProducts(out, page, texts);
    // A page that is not full is the last. 2,500 products come as 1,000, 1,000 and 500; exactly
    // 2,000 take a third, empty page to end.
    if (static_cast<int64_t>(page.size()) < kPage) return out;
  }
}

// Stops at the first fault, so a blank name is reported before a negative price. A price or cost
// of 0 is accepted.
void checkPrices(const QString& name, int64_t costPrice, int64_t price) {
  if (name.trimmed().isEmpty()) refuseStock("EMPTY_PRODUCT_NAME", "اسم المنتج لا يمكن أن يكون فارغاً");
  if (costPrice < 0) refuseStock("INVALID_COST_PRICE", "سعر التكلفة لا يمكن أن يكون أقل من صفر");
  if (price < 0) refuseStock("INVALID_SELLING_PRICE", "سعر البيع لا يمكن أن يكون أقل من صفر");
}

// The texts a product stores as typed (the barcode once normalised).
void refuseProductTextControls(const QString& name, const std::optional<QString>& barcode, const QString& unit,
                               const std::optional<QString>& description) {
  refuseControlCharacters(name, QStringLiteral("اسم المنتج"));
  refuseControlCharacters(barcode, QStringLiteral("الباركود"));
  refuseControlCharacters(unit, QStringLiteral("الوحدة"));
  refuseControlCharacters(description, QStringLiteral("الوصف"), TextLines::multi);
}

// The level cut to a whole number; a level that is no finite number is refused before the cut.
int64_t checkedReorderLevel(double level) {
  // 7.9 becomes 7, but -0.5 is refused rather than cut to 0, because the sign is tested before the
  // cut. Minus infinity gets the below-zero message, plus infinity the invalid one. The upper
  // bound keeps the cast within int64_t.
  if (std::isnan(level)) refuseStock("INVALID_REORDER_LEVEL", "حد إعادة الطلب غير صالح");
  if (level < 0) refuseStock("INVALID_REORDER_LEVEL", "حد إعادة الطلب لا يمكن أن يكون أقل من صفر");
  if (!std::isfinite(level) || level > kMaxWholeNumber) refuseStock("INVALID_REORDER_LEVEL", "حد إعادة الطلب غير صالح");
  return static_cast<int64_t>(std::trunc(level));
}

// The opening value comes from exactly one of the two inputs: 12 units at a unit cost of 250 give
// 3,000, while a total of 3,000 is taken as it is. Giving both or neither is refused. Called only
// for a quantity above 0.
int64_t requiredOpeningTotal(int64_t quantity, std::optional<int64_t> total, std::optional<int64_t> unitCost,
                             bool zeroCostConfirmed) {
  if (!total && !unitCost) refuseStock("OPENING_VALUE_REQUIRED", "الكمية الموجبة تحتاج قيمة افتتاحية صريحة");
  if (total && unitCost) refuseStock("INVALID_OPENING_COST_MODE", "يلزم تحديد تكلفة الوحدة أو التكلفة الإجمالية فقط");
  int64_t value = 0;
  if (total) {
    if (*total < 0) refuseStock("NEGATIVE_COST_INPUT", "التكلفة الإجمالية الافتتاحية لا يمكن أن تكون سالبة");
    value = *total;
  } else {
    if (*unitCost < 0) refuseStock("NEGATIVE_COST_INPUT", "تكلفة الوحدة الافتتاحية لا يمكن أن تكون سالبة");
    value = checkedCostMultiply(quantity, *unitCost);
  }
  // Zero is a legal value but must be meant, whether it came as a total or from a unit cost of 0.
  // With any other value the confirmation has no effect.
  if (value == 0 && !zeroCostConfirmed) refuseStock("ZERO_COST_CONFIRMATION_REQUIRED", "يجب تأكيد تكلفة الصفر صراحةً");
  return value;
}

void requireLiveCategory(AppDatabase& d, const QString& id) {
  if (!d.categoriesDao().getCategoryById(id)) refuseStock("CATEGORY_NOT_FOUND", "الفئة غير موجودة");
}

// Expects the barcode as normalizeInventoryBarcode leaves it. That form is upper case, and NOCASE
// lets it also match a barcode stored in lower case. Soft-deleted products do not count, so their
// barcodes can be used again; `ownId` leaves out the product being edited.
void refuseDuplicateBarcode(AppDatabase& d, const QString& barcode, const QString& ownId = {}) {
  const std::vector<ProductModel> holders = d.products().list(
      "WHERE is_deleted = 0 AND barcode IS NOT NULL AND barcode = ? COLLATE NOCASE AND id <> ?", {barcode, ownId});
  if (!holders.empty()) refuseStock("DUPLICATE_BARCODE", "الباركود مستخدم بالفعل في منتج آخر");
}

}  // namespace

// " ab-12 " becomes "AB-12", and a tab or line break inside the text is removed, while inner
// spaces stay. A text with nothing left becomes none rather than an empty barcode, so the callers
// treat it as no barcode given and skip the duplicate search.
std::optional<QString> normalizeInventoryBarcode(const std::optional<QString>& barcode) {
  if (!barcode) return std::nullopt;
  QString text = barcode->trimmed();
  text.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  text = text.toUpper();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A caller may pass its own clock; without one the current time is used. `now` is tested before it
// is moved from.
InventoryRepositoryImpl::InventoryRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                                                 std::shared_ptr<StockMutationPort> stock,
                                                 std::shared_ptr<ManagedMediaStore> media,
                                                 std::function<DateTime()> now)
    : db_(std::move(db)),
      audit_(std::move(audit)),
      stock_(std::move(stock)),
      media_(std::move(media)),
      now_(now ? std::move(now) : std::function<DateTime()>([] { return DateTime::now(); })) {}

Future<std::vector<Product>> InventoryRepositoryImpl::getProducts() {
  return operation<std::vector<Product>>(*db_, Op::read,
                                         [](AppDatabase& d) { return productsInPages(d, "WHERE is_deleted = 0"); });
}

Future<std::vector<Product>> InventoryRepositoryImpl::getLowStockProducts() {
  return operation<std::vector<Product>>(*db_, Op::read,
                                         [](AppDatabase& d) {
                                           // Stock equal to the level already counts as low, so a
                                           // product with quantity 0 and level 0 is listed.
                                           return productsInPages(d, "WHERE is_deleted = 0 AND quantity <= reorder_level");
                                         });
}

Future<std::vector<Product>> InventoryRepositoryImpl::searchProducts(const QString& query) {
  return operation<std::vector<Product>>(*db_, Op::read, [query](AppDatabase& d) {
    return products(d.productsDao().searchProducts(query.trimmed().toLower()));
  });
}

Future<Product> InventoryRepositoryImpl::addProduct(const AddProductParams& params) {
  return operation<Product>(*db_, Op::addProduct, [this, params](AppDatabase& d) {
    return d.transaction([&] {
      // Read inside the transaction, so the permission and the writes that depend on it see the
      // same state of the database.
      requireActorPermissionNow(d, params.actorId, Permission::createProduct);
      const QString id = newUuidV4();
      const DateTime now = now_();
      requireLiveCategory(d, params.categoryId);
      checkPrices(params.name, params.costPrice, params.price);
      // The negative case comes first to get its own code. NaN is not below 0 by comparison, so it
      // passes here and is refused by the next test.
      if (params.initialQuantity < 0)
        refuseStock("INVALID_INITIAL_QUANTITY", "الكمية الابتدائية لا يمكن أن تكون أقل من صفر");
      if (!isWholeNumber(params.initialQuantity)) {
        refuseStock("FRACTIONAL_INITIAL_QUANTITY", "الكمية الابتدائية يجب أن تكون عدداً صحيحاً");
      }
      const int64_t quantity = static_cast<int64_t>(params.initialQuantity);
      const int64_t reorderLevel = checkedReorderLevel(params.reorderLevel);
      const std::optional<QString> barcode = normalizeInventoryBarcode(params.barcode);
      refuseProductTextControls(params.name, barcode, params.unit, params.description);
      // Stays empty for a product created without stock: the opening cost inputs are then not
      // looked at, and the audit records an opening value of 0.
      std::optional<int64_t> openingTotal;
      if (quantity > 0) {
        openingTotal = requiredOpeningTotal(quantity, params.openingTotalValuePiastres, params.openingUnitCostPiastres,
                                            params.openingZeroCostConfirmed);
      }
      if (barcode) refuseDuplicateBarcode(d, *barcode);
      // Left until the checks above have passed, so that a refused product imports no image: the
      // media store is not given the database and takes no part in its rollback.
      const std::optional<QString> image = media_->importImage(ManagedMediaKind::productImage, params.imageUrl);

      ProductsCompanion row = ProductsCompanion::insert(id, params.name, params.categoryId, params.price,
                                                        params.costPrice, now, now);
      if (barcode) row.barcode = *barcode;
      // The row starts with no stock whatever the initial quantity. The opening declared below
      // brings it in, so the quantity and value arrive together with a movement. The insert has to
      // come first, because the opening names this product.
      row.quantity = int64_t{0};
      row.inventoryValueTotal = int64_t{0};
      row.inventoryValuationStatus = QStringLiteral("empty");
      row.reorderLevel = reorderLevel;
      row.unit = params.unit;
      if (params.description) row.description = *params.description;
      row.isActive = true;
      if (image) row.imageUrl = *image;
      row.isDeleted = false;
      d.productsDao().insertProduct(row);

      if (quantity > 0) {
        StockDeclareOpeningRequest opening;
        opening.productId = id;
        opening.quantity = quantity;
        opening.totalValuePiastres = *openingTotal;
        // Built from the product's new UUID, so it belongs to this product alone and can serve as
        // request id and reference id at once.
        opening.requestId = QStringLiteral("opening:") + id;
        opening.referenceId = opening.requestId;
        opening.performedBy = params.actorId;
        opening.reason = kOpeningReason;
        stock_->declareOpening(opening);
      }
      AuditValues created = AuditValues::object();
      created["action"] = "created";
      created["name"] = params.name;
      created["initial_quantity"] = params.initialQuantity;
      created["opening_value_piastres"] = openingTotal.value_or(0);
      created["inventory_valuation_status"] = quantity > 0 ? "estimated_opening" : "empty";
      audit_->logUpdate({QStringLiteral("product"), id, AuditValues::object(), created, params.actorId});

      // The opening may have changed quantity, value and status since the insert, so the answer
      // comes from the database and not from `row`.
      const std::optional<ProductModel> stored = d.productsDao().getProductById(id);
      if (!stored) throw DatabaseException(QStringLiteral("Failed to retrieve created product"));
      return toEntity(*stored);
    });
  });
}

// An absent category, description or barcode keeps the stored one, and so does a blank barcode,
// which normalises to none. The image works differently: whenever the given one differs from the
// stored one, even by being absent, the result of importImage takes its place.
Future<Product> InventoryRepositoryImpl::updateProduct(const UpdateProductParams& params) {
  return operation<Product>(*db_, Op::updateProduct, [this, params](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, params.actorId, Permission::updateProduct);
      const std::optional<ProductModel> stored = d.productsDao().getProductById(params.productId);
      if (!stored) throw NotFoundException(QStringLiteral("Product not found"));
      if (params.categoryId) requireLiveCategory(d, *params.categoryId);
      checkPrices(params.name, params.costPrice, params.price);
      const int64_t reorderLevel = checkedReorderLevel(params.reorderLevel);
      const std::optional<QString> barcode = normalizeInventoryBarcode(params.barcode);
      refuseProductTextControls(params.name, barcode, params.unit, params.description);
      // An unchanged barcode needs no search. The comparison is exact, so a barcode stored in
      // lower case counts as changed; passing the product's own id keeps it from clashing with
      // itself.
      if (barcode && barcode != stored->barcode) refuseDuplicateBarcode(d, *barcode, stored->id);
      std::optional<QString> image = stored->imageUrl;
      if (params.imageUrl != stored->imageUrl) image = media_->importImage(ManagedMediaKind::productImage, params.imageUrl);

      // Starting from the full stored row carries over what is not set below, above all the
      // quantity, inventory value and valuation status, which belong to the stock engine. The row
      // was read in this transaction.
      ProductModel next = *stored;
      next.name = params.name;
      next.price = params.price;
      next.costPrice = params.costPrice;
      next.unit = params.unit;
      next.isActive = params.isActive;
      next.reorderLevel = reorderLevel;
      if (params.categoryId) next.categoryId = *params.categoryId;
      if (barcode) next.barcode = barcode;
      if (params.description) next.description = params.description;
      next.imageUrl = image;
      next.updatedAt = now_();
      d.productsDao().updateProduct(next.toCompanion());

      AuditValues after = AuditValues::object();
      after["name"] = params.name;
      after["cost_price"] = params.costPrice;
      after["price"] = params.price;
      AuditValues before = AuditValues::object();
      before["name"] = stored->name;
      before["cost_price"] = stored->costPrice;
      before["price"] = stored->price;
      audit_->logUpdate({QStringLiteral("product"), stored->id, before, after, params.actorId});

      const std::optional<ProductModel> reread = d.productsDao().getProductById(stored->id);
      if (!reread) throw DatabaseException(QStringLiteral("Failed to retrieve updated product"));
      return toEntity(*reread);
    });
  });
}

Future<void> InventoryRepositoryImpl::deleteProduct(const QString& actorUserId, const QString& productId) {
  return operation<void>(*db_, Op::deleteProduct, [this, actorUserId, productId](AppDatabase& d) {
    d.transaction([&] {
      // Comes before the deletion and the audit entry, so a refused actor leaves neither behind.
      requireActorPermissionNow(d, actorUserId, Permission::deleteProduct);
      d.productsDao().softDeleteProduct(productId);
      AuditValues old = AuditValues::object();
      old["product_id"] = productId;
      audit_->logDeletion({productId, old, actorUserId});
    });
  });
}

// Turns a counted quantity into a gain or loss movement under the caller's request id. An id
// already on disk is answered with its stored movement if that records the same count, and with a
// conflict if not; a new id is written through the stock port and its result checked against the
// count.
Future<InventoryMovement> InventoryRepositoryImpl::performStockCount(const PerformStockCountParams& params) {
  return operation<InventoryMovement>(*db_, Op::stockCount, [this, params](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, params.actorId, Permission::performStockCount);
      if (!isWholeNumber(params.countedQuantity)) {
        refuseStock("FRACTIONAL_STOCK_COUNT", "الكمية المعدودة يجب أن تكون عدداً صحيحاً بدون كسور");
      }
      const int64_t counted = static_cast<int64_t>(params.countedQuantity);
      const QString id = params.requestId.trimmed();
      if (id.isEmpty()) refuseStock("MWA_MISSING_REQUEST_ID", "معرّف الطلب مطلوب لحركة المخزون المقيّمة");
      auto collide = [] {
        throw ConflictException(QStringLiteral("معرّف الطلب مستخدم لحركة مخزون مختلفة"),
                                QStringLiteral("MWA_REQUEST_ID_COLLISION"));
      };
      const std::optional<InventoryMovementModel> earlier = d.inventoryMovementsDao().getMovementById(id);
      const std::optional<InventoryValueEventModel> event =
          d.inventoryValueEvents().lookup("WHERE request_id = ?", {id});
      if (earlier || event) {
        // A stock write leaves a movement and a value event under one id, so an id found on one
        // side only belongs to something else. `collide` throws, which means both rows can be read
        // from here on.
        if (!earlier || !event) collide();
        const bool gain = earlier->referenceType == std::optional<QString>(QStringLiteral("inventory_gain"));
        const bool loss = earlier->referenceType == std::optional<QString>(QStringLiteral("inventory_loss"));
        // The stored pair must first agree with itself. A count from 10 down to 7 has quantity -3
        // and a consume event; if the value fell from 1,000 to 700, its cost of goods must be 300.
        // A count from 10 up to 12 has quantity 2 and a receive event with no cost of goods and a
        // value that did not fall.
        const bool consistent =
            (gain || loss) && earlier->referenceId == std::optional<QString>(id) && earlier->productId == event->productId &&
            earlier->quantityBefore == event->quantityBefore && earlier->quantityAfter == event->quantityAfter &&
            earlier->quantity == event->quantityAfter - event->quantityBefore &&
            (gain ? event->operation == QLatin1String("receive") && earlier->quantity > 0 && event->cogsPiastres == 0 &&
                        event->valueAfter >= event->valueBefore
                  : event->operation == QLatin1String("consume") && earlier->quantity < 0 &&
                        event->valueBefore - event->valueAfter == event->cogsPiastres);
        // Then it must match this request by product and by final quantity. The reason and the
        // actor are not compared, so a retry that words the reason differently still gets the
        // earlier movement.
        if (!consistent || earlier->productId != params.productId || earlier->quantityAfter != counted) collide();
        if (gain) {
          // What the gain added to the pool is the cost that was given for it: a value that went
          // from 1,000 to 1,500 matches only a request with a total cost of 500, and a request
          // without a cost collides.
          const int64_t added = event->valueAfter - event->valueBefore;
          if (params.totalCostPiastres != std::optional<int64_t>(added)) collide();
          // A gain at no cost matches only when zero is confirmed in this request and was noted as
          // confirmed on the stored movement.
          if (added == 0 && (!params.zeroCostConfirmed ||
                             earlier->notes != std::optional<QString>(QStringLiteral("zero_cost_confirmed=true")))) {
            collide();
          }
        } else if (params.totalCostPiastres || params.zeroCostConfirmed) {
          // A loss takes its cost from the pool, so a request that brings a cost or a zero
          // confirmation does not describe the stored loss.
          collide();
        }
        // A replay ends here, with no second stock write and no second audit entry.
        return toEntity(*earlier);
      }
      // From here on the id is new. The checks against present stock must stay below the replay
      // branch: once a count is written the stock equals the counted quantity, and a retry would
      // be refused as having nothing to adjust.
      refuseControlCharacters(params.reason, QStringLiteral("سبب التعديل"), TextLines::multi);
      const std::optional<ProductModel> product = d.productsDao().getProductById(params.productId);
      if (!product) throw NotFoundException(QStringLiteral("Product not found: ") + params.productId);
      if (counted == product->quantity) {
        refuseStock("VALIDATION_ERROR", "الكمية الفعلية تطابق الكمية الحالية بالكامل، لا يوجد تعديل لتسجيله");
      }
      const QString reason = QStringLiteral("stock_count: ") + params.reason;
      const bool gain = counted > product->quantity;
      // The quantity is sent without a sign and the direction carries it: stock 10 counted as 7 is
      // a loss of 3. The fields are filled by position, and the cost and zero confirmation pass on
      // as given, for the writer to judge.
      const StockMutationResult written = stock_->recordValuedManualMovement(
          {id, params.productId, gain ? StockValuedManualMovementDirection::gain : StockValuedManualMovementDirection::loss,
           checkedAbsSignedInt64(checkedSubtractSignedInt64(counted, product->quantity, QStringLiteral("stock count")),
                                 QStringLiteral("stock count")),
           now_(), params.actorId, reason, params.totalCostPiastres, params.zeroCostConfirmed});
      // The difference was worked out from the product row, while the result comes from the
      // writer. If the two do not meet at the counted quantity, throwing here rolls the movement
      // back with the transaction.
      if (written.quantityAfter != counted) {
        throw ConflictException(QStringLiteral("تعذر تثبيت الجرد لأن الكمية الناتجة لا تطابق الكمية المعدودة"),
                                QStringLiteral("STOCK_COUNT_PARITY"));
      }
      audit_->logInventoryAdjustment({params.productId, written.quantityBefore, written.quantityAfter, reason, params.actorId});
      const std::optional<InventoryMovementModel> stored = d.inventoryMovementsDao().getMovementById(id);
      if (!stored) throw DatabaseException(QStringLiteral("Failed to retrieve created movement"));
      return toEntity(*stored);
    });
  });
}

Future<std::vector<Category>> InventoryRepositoryImpl::getCategories() {
  return operation<std::vector<Category>>(*db_, Op::read, [](AppDatabase& d) {
    std::vector<Category> out;
    for (const CategoryModel& row : d.categoriesDao().getAllCategories()) out.push_back(toEntity(row));
    return out;
  });
}

Future<Category> InventoryRepositoryImpl::addCategory(const AddCategoryParams& params) {
  return operation<Category>(*db_, Op::categoryWrite, [this, params](AppDatabase& d) {
    if (params.name.trimmed().isEmpty()) refuseStock("VALIDATION_ERROR", "اسم الفئة لا يمكن أن يكون فارغاً");
    refuseControlCharacters(params.name, QStringLiteral("اسم الفئة"));
    const QString id = newUuidV4();
    const DateTime now = now_();
    CategoriesCompanion row;
    row.id = id;
    // Stored as typed; the trimming above serves only the test for a blank name.
    row.name = params.name;
    row.isActive = true;
    row.createdAt = now;
    row.updatedAt = now;
    row.isDeleted = false;
    d.categoriesDao().insertCategory(row);
    // Read back so that the entity also shows what the table holds for the columns not set above.
    const std::optional<CategoryModel> stored = d.categoriesDao().getCategoryById(id);
    if (!stored) throw DatabaseException(QStringLiteral("Failed to retrieve created category"));
    return toEntity(*stored);
  });
}

Future<Category> InventoryRepositoryImpl::updateCategory(const UpdateCategoryParams& params) {
  return operation<Category>(*db_, Op::categoryWrite, [this, params](AppDatabase& d) {
    const std::optional<CategoryModel> stored = d.categoriesDao().getCategoryById(params.id);
    if (!stored) throw NotFoundException(QStringLiteral("Category not found: ") + params.id);
    if (params.name.trimmed().isEmpty()) refuseStock("VALIDATION_ERROR", "اسم الفئة لا يمكن أن يكون فارغاً");
    refuseControlCharacters(params.name, QStringLiteral("اسم الفئة"));
    // Only the name and the update time change; the copy keeps the other columns as they are
    // stored.
    CategoryModel next = *stored;
    next.name = params.name;
    next.updatedAt = now_();
    d.categoriesDao().updateCategory(next.toCompanion());
    const std::optional<CategoryModel> reread = d.categoriesDao().getCategoryById(params.id);
    if (!reread) throw DatabaseException(QStringLiteral("Failed to retrieve updated category"));
    return toEntity(*reread);
  });
}

Future<void> InventoryRepositoryImpl::deleteCategory(const QString& id) {
  // The refusal is returned as a failure instead of thrown, so it needs no row in a failure table,
  // and the read table with its general rows is enough. The return type is spelled out because the
  // two returns differ in type.
  return operation<void>(*db_, Op::read, [id](AppDatabase& d) -> Result<void> {
    if (!d.productsDao().getProductsByCategory(id).empty()) {
      return ValidationFailure(QStringLiteral("Cannot delete category with existing products"));
    }
    d.categoriesDao().deleteCategory(id);
    return Result<void>::ok();
  });
}

}  // namespace orvanta
