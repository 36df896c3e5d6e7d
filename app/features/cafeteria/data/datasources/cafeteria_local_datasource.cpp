/*
 * Turns cafeteria orders into database rows, stock movements, sales and audit entries. A new order
 * starts as pending and takes its stock out at once. Completing an order without a session writes
 * a sale from its stored lines, while an order with a session stays on that session's tab and gets
 * no sale here. Cancelling puts stock back when the old status still counts as active, and voiding
 * one tab line cancels the whole order and reissues the other lines under a new id. Stock moves
 * before the lines are inserted, because the engine's outcome supplies their cost.
 */
#include "features/cafeteria/data/datasources/cafeteria_local_datasource.h"

#include "core/database/app_database.h"
#include "core/database/cafeteria_settlement.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/instant_range.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/id_generator.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "core/utils/tax_policy.h"
#include "features/cafeteria/domain/services/cafeteria_order_rules.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"

#include <QUuid>

#include <algorithm>

namespace orvanta {

namespace {

// Tags the stock batches built by moveStock, while kEntityType carries the same text into the
// audit rows. Both travel with the order id, so changing either would separate new records from
// those written under the old text.
const QString kReferenceType = QStringLiteral("cafeteria_order");
const QString kEntityType = QStringLiteral("cafeteria_order");

// Being noreturn, this lets callers dereference the optional row straight after `if (!row)
// throwOrderNotFound();` with no further branch.
[[noreturn]] void throwOrderNotFound() {
  throw DatabaseException(QStringLiteral("الطلب غير موجود"), QStringLiteral("ORDER_NOT_FOUND"));
}

[[noreturn]] void throwPermissionDenied() {
  throw PermissionException(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
}

// The text form of a failure inside a wrapped operation.
QString textFormOf(const std::exception& e) {
  // AppException is tried first because it has a text form of its own; other exceptions give
  // what(), read here as UTF-8.
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

// The JSON text form of an optional text: the text itself, or "null" when there is none.
std::string textFormOf(const std::optional<QString>& value) { return value ? toStd(*value) : std::string("null"); }

// Treats a blank id as no id: " c7 " becomes "c7", while "   " and an absent value both become
// nullopt. ensureWalkInSale uses the result throughout, so the merge check, the credit guard and
// the sale row see the same customer.
std::optional<QString> trimmedIdOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Drops the sign of a recorded cost before returnStock hands it to the engine: -1200 and 1200 both
// give 1200. An absent cost stays absent instead of turning into 0, so an unknown cost remains
// distinct from a cost of nothing.
std::optional<int64_t> absoluteCost(const std::optional<int64_t>& cost) {
  if (!cost) return std::nullopt;
  return *cost < 0 ? -*cost : *cost;
}

// One stock batch of an order: outbound issues ("subtraction"), inbound returns ("return").
StockLineMutationOutcome moveStock(StockMutationPort& stock, std::vector<StockLineMutation> lines,
                                   const QString& orderId, StockDirection direction, const QString& actor,
                                   const QString& reason) {
  // Callers must choose the line ids before calling, because the outcome is looked up by those ids
  // afterwards: lineCosts for issues, restoreDispositions for returns. The movement type is
  // derived from the direction, so the two cannot disagree.
  StockLineMutationBatch batch;
  batch.lines = std::move(lines);
  batch.referenceType = kReferenceType;
  batch.referenceId = orderId;
  batch.direction = direction;
  batch.movementType = direction == StockDirection::outbound ? QStringLiteral("subtraction") : QStringLiteral("return");
  batch.performedBy = actor;
  batch.reason = reason;
  return applyStockLineMutations(stock, batch);
}

// Writes the cost the engine charged for `lineId` into the line; false when it charged none.
bool takeIssuedCost(CafeteriaOrderItemsCompanion& line, const StockLineMutationOutcome& outcome, const QString& lineId) {
  // lineCosts is keyed by the line id that went into the batch. When the id is missing the line is
  // left untouched, so the caller can choose a fallback: reissueRemainingLines copies the old
  // line's cost, createOrder keeps the line as it was built. An empty basis is stored as no basis.
  const auto cost = outcome.lineCosts.constFind(lineId);
  if (cost == outcome.lineCosts.constEnd()) return false;
  line.totalCostSnapshot = std::optional<int64_t>(cost->costPiastres);
  line.costBasis = cost->costBasis.isEmpty() ? std::nullopt : std::optional<QString>(cost->costBasis);
  return true;
}

// product id | quantity | unit price | line total
QString lineKey(const QString& productId, int64_t quantity, int64_t unitPrice, int64_t total) {
  // Two units of product p1 at 1500 give "p1|2|1500|3000". The key holds neither the line id nor
  // the product name, so neither can make two lines differ.
  return productId + QLatin1Char('|') + QString::number(quantity) + QLatin1Char('|') + QString::number(unitPrice) +
         QLatin1Char('|') + QString::number(total);
}

// Decides whether a repeated request id is a retry of the stored order or a different order under
// the same id. A retry passes silently and createOrder returns the stored order; a difference
// throws REQUEST_ID_COLLISION, so the caller does not receive somebody else's order as its own.
void requireSameOrderIntent(const CafeteriaOrderModel& stored, const std::vector<CafeteriaOrderItemModel>& storedItems,
                            const std::optional<QString>& customerName, const QString& employeeId,
                            const std::vector<OrderItem>& items, const std::optional<QString>& sessionId,
                            int64_t total) {
  // The header fields and the line count are compared first, and the keys are built only when
  // those agree. The session and customer name are optional, and an absent one does not match a
  // present one.
  bool same = stored.total == total && stored.employeeId == employeeId && stored.sessionId == sessionId &&
              stored.customerName == customerName && storedItems.size() == items.size();
  if (same) {
    // Sorting makes the order of the lines irrelevant but keeps duplicates: A, B matches B, A,
    // while A, A, B does not match A, B, B even though both have three lines.
    QStringList storedKeys;
    QStringList newKeys;
    for (const auto& item : storedItems) storedKeys << lineKey(item.productId, item.quantity, item.unitPrice, item.total);
    for (const auto& item : items) newKeys << lineKey(item.productId, item.quantity, item.unitPrice, item.total);
    storedKeys.sort();
    newKeys.sort();
    same = storedKeys == newKeys;
  }
  if (!same) {
    throw DatabaseException(QStringLiteral("معرّف الطلب مستخدم لطلب كافتيريا مختلف"), QStringLiteral("REQUEST_ID_COLLISION"));
  }
}

// Runs `body`, letting the listed kinds through and wrapping every other exception as a
// DatabaseException "<prefix><text form>" with `code`.
template <class... Passing, class Body>
auto wrapped(const QString& prefix, const char* code, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    // The fold tests the caught exception against each listed type, derived types included, and
    // the bare throw passes on the original object with its type and code. With an empty list the
    // fold is false, so wrapped<> converts every std::exception, a DatabaseException included.
    if ((... || (dynamic_cast<const Passing*>(&e) != nullptr))) throw;
    throw DatabaseException(prefix + textFormOf(e), QString::fromLatin1(code));
  }
}

}  // namespace

// The database is held by reference and must outlive this object. The tax policy may be null,
// which ensureWalkInSale reads as a rate of 0, but the stock port must be set because createOrder
// and returnStock dereference it.
CafeteriaLocalDataSource::CafeteriaLocalDataSource(AppDatabase& db, std::shared_ptr<StockMutationPort> stock,
                                                   std::shared_ptr<const TaxPolicy> taxPolicy,
                                                   std::shared_ptr<const Clock> clock)
    : db_(db), stock_(std::move(stock)), taxPolicy_(std::move(taxPolicy)), clock_(std::move(clock)) {}

DateTime CafeteriaLocalDataSource::nowLocal() const { return localNowOf(clock_); }

QString CafeteriaLocalDataSource::orderIdFor(const std::optional<QString>& requestId) {
  // Trimming makes " r1 " and "r1" the same request. The same request id has to give the same
  // order id on every call, since createOrder finds a retry by looking that id up; changing the
  // namespace or the prefix would stop retries from matching orders already stored.
  const QString trimmed = requestId ? requestId->trimmed() : QString();
  if (trimmed.isEmpty()) return newUuidV4();
  static const QUuid kUrlNamespace = QUuid::fromString(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return QUuid::createUuidV5(kUrlNamespace, QStringLiteral("cafeteria-order:") + trimmed).toString(QUuid::WithoutBraces);
}

// ---- Reads -------------------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::toEntity(const CafeteriaOrderModel& row) const {
  // Reads the lines with a query of its own, so converting a list through this overload costs one
  // query per order.
  std::vector<OrderItem> items;
  for (const CafeteriaOrderItemModel& item : db_.cafeteriaOrderItemsDao().getItemsByOrderId(row.id)) {
    items.push_back({item.productId, item.productName, item.quantity, item.unitPrice, item.total, item.id});
  }
  return toEntity(row, std::move(items));
}

// Copies the row's fields and takes the lines as given. It does not set salePaymentMethod, which
// getOrderHistory alone fills in here, so entities from the other reads and from the changes come
// without it.
CafeteriaOrder CafeteriaLocalDataSource::toEntity(const CafeteriaOrderModel& row, std::vector<OrderItem> items) const {
  CafeteriaOrder order;
  order.id = row.id;
  order.sessionId = row.sessionId;
  order.customerName = row.customerName;
  order.total = row.total;
  order.status = parseOrderStatus(row.status);
  order.employeeId = row.employeeId;
  order.completedAt = row.completedAt;
  order.createdAt = row.createdAt;
  order.updatedAt = row.updatedAt;
  order.syncedAt = row.syncedAt;
  order.isDeleted = row.isDeleted;
  order.items = std::move(items);
  return order;
}

// Used after a change to return what the database now holds instead of an entity patched in
// memory. Called inside the open transaction, it sees that transaction's own writes.
CafeteriaOrder CafeteriaLocalDataSource::getOrderByIdInternal(const QString& orderId) const {
  const std::optional<CafeteriaOrderModel> row = db_.cafeteriaOrdersDao().getOrderById(orderId);
  if (!row) throwOrderNotFound();
  return toEntity(*row);
}

std::vector<CafeteriaOrder> CafeteriaLocalDataSource::getActiveOrders() const {
  // The empty list lets no exception kind through, so any failure of this read reaches the caller
  // under one code.
  return wrapped<>(QStringLiteral("فشل الحصول على الطلبات النشطة: "), "GET_ACTIVE_ORDERS_FAILED", [&] {
    std::vector<CafeteriaOrder> out;
    for (const CafeteriaOrderModel& row : db_.cafeteriaOrdersDao().getActiveOrders()) out.push_back(toEntity(row));
    return out;
  });
}

std::vector<CafeteriaOrder> CafeteriaLocalDataSource::getOrderHistory(const DateTime& startDate,
                                                                     const DateTime& endDate) const {
  return wrapped<>(QStringLiteral("فشل الحصول على سجل الطلبات: "), "GET_ORDER_HISTORY_FAILED", [&] {
    // A month of a busy desk holds thousands of orders: the orders with their lines come in one
    // join, newest order first and each order's lines oldest first, and the sales of the
    // completed walk-in orders in one more query, not two queries per order.
    const SqlCondition window = instantBetween("o.created_at", startDate, endDate);
    // A NULL column has to become nullopt and not an empty text: an absent session is what marks a
    // walk-in order further down.
    auto optionalText = [](const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toText()); };
    auto optionalMoment = [](const SqlValue& v) {
      return v.isNull() ? std::nullopt : std::optional<DateTime>(v.toDateTime());
    };
    std::vector<CafeteriaOrder> out;
    // Tells walkInSaleMethods how many orders should have a sale. Zero skips the sales query
    // altogether, and a larger number decides whether the slower search by note is needed.
    qsizetype completedWalkIns = 0;
    for (const SqlRow& row : db_.select(
             "SELECT o.id, o.session_id, o.customer_name, o.total, o.status, o.employee_id, o.completed_at, "
             "o.created_at, o.updated_at, o.synced_at, o.is_deleted, "
             "i.product_id, i.product_name, i.quantity, i.unit_price, i.total, i.id "
             "FROM cafeteria_orders o LEFT JOIN cafeteria_order_items i ON i.order_id = o.id "
             "WHERE " + window.sql + " AND o.is_deleted = 0 "
             "ORDER BY " + newestFirst("o.created_at") + ", o.id, i.created_at ASC",
             window.args)) {
      const QString id = row.at(0).toText();
      // Rows of one order are adjacent because the query sorts by creation time and then by order
      // id, so comparing with the last order is enough to group them. Rows (o2, a), (o2, b), (o1,
      // c) give o2 with two lines and o1 with one. Without o.id in the sort, orders created at the
      // same moment could interleave and appear twice.
      if (out.empty() || out.back().id != id) {
        CafeteriaOrder order;
        order.id = id;
        order.sessionId = optionalText(row.at(1));
        order.customerName = optionalText(row.at(2));
        order.total = row.at(3).toInt();
        order.status = parseOrderStatus(row.at(4).toText());
        order.employeeId = row.at(5).toText();
        order.completedAt = optionalMoment(row.at(6));
        order.createdAt = row.at(7).toDateTime();
        order.updatedAt = row.at(8).toDateTime();
        order.syncedAt = optionalMoment(row.at(9));
        order.isDeleted = row.at(10).toBool();
        if (!order.sessionId && order.status == OrderStatus::completed) ++completedWalkIns;
        out.push_back(std::move(order));
      }
      // The LEFT JOIN keeps an order that has no lines as a single row whose item columns are
      // NULL. The item id is tested, so such an order stays in the history with an empty item
      // list.
      if (!row.at(16).isNull()) {
        out.back().items.push_back({row.at(11).toText(), row.at(12).toText(), row.at(13).toInt(), row.at(14).toInt(),
                                    row.at(15).toInt(), row.at(16).toText()});
      }
    }
    if (completedWalkIns > 0) {
      const QHash<QString, PaymentMethodKind> methods =
          walkInSaleMethods(instantBetween("created_at", startDate, endDate), completedWalkIns);
      for (CafeteriaOrder& order : out) {
        // An order whose sale was not found, or whose payment method could not be parsed, simply
        // keeps salePaymentMethod as it was.
        if (const auto method = methods.constFind(order.id); method != methods.constEnd()) {
          order.salePaymentMethod = *method;
        }
      }
    }
    return out;
  });
}

// Maps each completed walk-in order of the window to the payment method of its sale. The sale is
// recognised by text holding the order id, first in idempotency_key and then in notes. The window
// must name the bare created_at column, because the subquery reads cafeteria_orders without an
// alias.
QHash<QString, PaymentMethodKind> CafeteriaLocalDataSource::walkInSaleMethods(const SqlCondition& window,
                                                                                qsizetype completedWalkIns) const {
  // The completed walk-in orders of the window, as the key and the note their sale carries.
  const std::string completed = " FROM cafeteria_orders WHERE " + window.sql +
                                " AND is_deleted = 0 AND session_id IS NULL AND status = 'completed'";
  // Calling the key and note builders with an empty id yields their bare prefixes. This works as
  // long as both put the order id last; text added after the id would break both the match and the
  // cut below.
  const QString keyPrefix = cafeteriaWalkInSaleIdempotencyKey(QString());
  const QString notePrefix = cafeteriaWalkInSaleNote(QString());
  QHash<QString, PaymentMethodKind> methods;
  // substr counts from 1, so starting at length(prefix) + 1 leaves just the order id: with a
  // prefix of 5 characters the id starts at character 6. The column name is pasted into the SQL,
  // so it must remain one of the fixed names passed below and not outside input.
  auto collect = [&](const std::string& column, const QString& prefix) {
    const std::string sql = "SELECT substr(" + column + ", length(?) + 1), payment_method FROM transactions "
                            "WHERE type = 'sale' AND is_deleted = 0 AND " + column + " IN (SELECT ? || id" +
                            completed + ")";
    // The prefix is bound twice: once to cut it off, once to build the keys.
    SqlArgs ordered{prefix, prefix};
    // The arguments must follow the placeholders from left to right: the prefix in length(?), the
    // prefix in ? || id, then those of the window condition inside the subquery.
    ordered.insert(ordered.end(), window.args.begin(), window.args.end());
    for (const SqlRow& row : db_.select(sql, ordered)) {
      const QString orderId = row.at(0).toText();
      if (methods.contains(orderId)) continue;  // the key's sale wins over a note's
      // A method that does not parse leaves the order out of the map. The map then stays smaller
      // than the expected count, which also triggers the pass over the notes.
      if (const auto method = parsePaymentMethod(row.at(1).toText())) methods.insert(orderId, *method);
    }
  };
  // This pass has to come first, because collect keeps the first method it finds for an order.
  collect("idempotency_key", keyPrefix);
  // Sales written before they carried the order's key are found by their note, when any is missing.
  if (methods.size() < completedWalkIns) collect("notes", notePrefix);
  return methods;
}

bool CafeteriaLocalDataSource::isOrderFinanciallySettled(const CafeteriaOrderModel& order) const {
  return db_.cafeteriaOrdersDao().isFinanciallySettled(order);
}

// ---- Shared checks -----------------------------------------------------------------------------

void CafeteriaLocalDataSource::requireActiveUser(const QString& userId) const {
  // A blank id, an unknown user, a deleted user and an inactive user all end in the same
  // permission error, so the caller cannot tell which it was. The row is read on each call, so an
  // account disabled since login is refused at its next change.
  const QString id = userId.trimmed();
  if (id.isEmpty()) throwPermissionDenied();
  const std::optional<UserModel> user = db_.usersDao().getUserById(id);
  if (!user || user->isDeleted || !user->isActive) throwPermissionDenied();
}

bool CafeteriaLocalDataSource::isOpenSession(const std::optional<QString>& sessionId) const {
  // An absent id and an id without a session row both count as not open. A paused session is still
  // open, so orders can be added to its tab and voided from it.
  if (!sessionId) return false;
  const std::optional<SessionModel> session = db_.sessionsDao().getSessionById(*sessionId);
  return session && (session->status == QLatin1String("active") || session->status == QLatin1String("paused"));
}

void CafeteriaLocalDataSource::ensureSessionIsOpen(const QString& sessionId) const {
  // A missing session and an ended one give the same error code.
  if (!isOpenSession(sessionId)) {
    throw DatabaseException(QStringLiteral("لا يمكن إضافة طلب إلى جلسة منتهية أو غير موجودة"),
                            QStringLiteral("SESSION_NOT_OPEN"));
  }
}

void CafeteriaLocalDataSource::validateOrderItems(const std::vector<OrderItem>& items) const {
  // Stops at the first line that fails. It runs before the order row is inserted, so the caller
  // gets an error naming the short product instead of a failure from the stock engine.
  if (items.empty()) throw DatabaseException(QStringLiteral("لا يمكن إنشاء طلب بدون منتجات"), QStringLiteral("EMPTY_ORDER"));
  for (const OrderItem& item : items) {
    const std::optional<ProductModel> product = db_.productsDao().getProductById(item.productId);
    if (!product || product->isDeleted) {
      throw DatabaseException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
    }
    // Equal amounts pass: with 3 in stock, a line of 3 is accepted and a line of 4 is refused.
    if (product->quantity < item.quantity) {
      throw DatabaseException(QStringLiteral("كمية غير كافية للمنتج: ") + product->name, QStringLiteral("INSUFFICIENT_STOCK"));
    }
  }
}

QHash<QString, StockRestoreDisposition> CafeteriaLocalDataSource::returnStock(const CafeteriaOrderModel& order,
                                                                             const QString& actor) const {
  // Sends every stored line of the order back at the cost recorded when it was issued. The batch
  // uses the stored line ids, and the returned dispositions are looked up by those same ids when a
  // single voided line leads to a reissue. Callers check the order's status first, as nothing here
  // prevents returning the same stock twice.
  std::vector<StockLineMutation> lines;
  for (const CafeteriaOrderItemModel& item : db_.cafeteriaOrderItemsDao().getItemsByOrderId(order.id)) {
    lines.push_back({item.id, item.productId, item.quantity, false, absoluteCost(item.totalCostSnapshot), item.costBasis});
  }
  return moveStock(*stock_, std::move(lines), order.id, StockDirection::inbound, actor,
                   QStringLiteral("إلغاء طلب كافتيريا"))
      .restoreDispositions;
}

// ---- Creation ----------------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::createOrder(const std::optional<QString>& customerName,
                                                     const QString& employeeId, const std::vector<OrderItem>& items,
                                                     const std::optional<QString>& requestId,
                                                     const std::optional<QString>& sessionId, int64_t total) const {
  // Lines the stock engine would drop, or that would pay money out, never reach the file.
  if (const std::optional<QString> refusal = orderLineRefusal(items)) throw ValidationException(*refusal);
  // A retry has to arrive at the same id before the transaction starts, since the stored order is
  // looked up by it. Without a request id the new random id makes that lookup pointless, hence the
  // replayable flag.
  const QString orderId = orderIdFor(requestId);
  const bool replayable = requestId && !requestId->trimmed().isEmpty();
  const DateTime now = nowLocal();
  // ValidationException is not in the list, so one raised inside the transaction would come out as
  // CREATE_ORDER_FAILED. The refusal of bad lines above is thrown outside the wrapper and keeps
  // its type.
  return wrapped<DatabaseException, PermissionException>(
      QStringLiteral("فشل إنشاء طلب الكافتيريا: "), "CREATE_ORDER_FAILED", [&] {
        return db_.transaction([&]() -> CafeteriaOrder {
          requireActiveUser(employeeId);
          // The retry check comes before the stock and session checks on purpose. The first
          // attempt has already taken the stock and the session may have closed since, so checking
          // those first could refuse a retry of an order that succeeded. A matching retry returns
          // the stored order without moving stock or adding an audit row.
          if (replayable) {
            if (const auto stored = db_.cafeteriaOrdersDao().getOrderById(orderId)) {
              requireSameOrderIntent(*stored, db_.cafeteriaOrderItemsDao().getItemsByOrderId(orderId), customerName,
                                     employeeId, items, sessionId, total);
              return toEntity(*stored);
            }
          }
          validateOrderItems(items);
          if (sessionId) ensureSessionIsOpen(*sessionId);

          // The ids are fixed up front because the stock batch, the costs it returns and the
          // stored lines must all use the same id for a line.
          std::vector<QString> lineIds;
          for (size_t i = 0; i < items.size(); ++i) lineIds.push_back(newUuidV4());

          CafeteriaOrdersCompanion row =
              CafeteriaOrdersCompanion::insert(orderId, total, QStringLiteral("pending"), employeeId, now, now);
          row.sessionId = sessionId;
          row.customerName = customerName;
          db_.cafeteriaOrdersDao().insertOrder(row);

          // The issue runs before the lines are inserted so that the cost charged for each one can
          // be written with it. The cost fields go in empty, as a new order has no earlier cost to
          // carry over.
          std::vector<StockLineMutation> issue;
          for (size_t i = 0; i < items.size(); ++i) {
            issue.push_back({lineIds[i], items[i].productId, items[i].quantity, false, std::nullopt, std::nullopt});
          }
          const StockLineMutationOutcome outcome = moveStock(*stock_, std::move(issue), orderId, StockDirection::outbound,
                                                             employeeId, QStringLiteral("طلب كافتيريا"));

          std::vector<CafeteriaOrderItemsCompanion> lines;
          CafeteriaOrder order;
          for (size_t i = 0; i < items.size(); ++i) {
            const OrderItem& item = items[i];
            // A microsecond apart, so the lines read back in the order they were taken.
            CafeteriaOrderItemsCompanion line =
                CafeteriaOrderItemsCompanion::insert(lineIds[i], orderId, item.productId, item.productName,
                                                     item.quantity, item.unitPrice, item.total,
                                                     now.addMicroseconds(int64_t(i)));
            (void)takeIssuedCost(line, outcome, lineIds[i]);
            lines.push_back(std::move(line));
            // The caller's items may come without line ids. The returned order carries the stored
            // ones, which voidSessionOrderItem needs to identify a line.
            OrderItem stored = item;
            stored.id = lineIds[i];
            order.items.push_back(std::move(stored));
          }
          db_.cafeteriaOrderItemsDao().insertOrderItems(lines);

          OrderedJson audit;
          audit["order_id"] = toStd(orderId);
          audit["session_id"] = textFormOf(sessionId);
          audit["customer_name"] = textFormOf(customerName);
          audit["total"] = total;
          audit["items_count"] = items.size();
          writeCustomerAudit(db_, employeeId, QStringLiteral("create_cafeteria_order"), kEntityType, orderId, std::nullopt,
                             audit, now);

          order.id = orderId;
          order.sessionId = sessionId;
          order.customerName = customerName;
          order.total = total;
          order.status = OrderStatus::pending;
          order.employeeId = employeeId;
          order.createdAt = now;
          order.updatedAt = now;
          return order;
        });
      });
}

// ---- Status changes ----------------------------------------------------------------------------

void CafeteriaLocalDataSource::rejectSettledKitchenChange(OrderStatus current, const CafeteriaOrderModel& order,
                                                          OrderStatus requested) const {
  // Lets a paid order keep moving through the kitchen without touching its money. Asking for the
  // current status passes, a forward step passes, and cancelling or stepping back is refused. A
  // cancel on a session's tab gets its own code, since there the bill belongs to the session.
  if (requested == current) return;
  if (requested == OrderStatus::cancelled && order.sessionId) {
    throw DatabaseException(QStringLiteral("لا يمكن إلغاء طلب ضمن فاتورة جلسة تمت تسويتها"),
                            QStringLiteral("ORDER_ON_SETTLED_SESSION"));
  }
  if (requested != OrderStatus::cancelled && isForwardKitchenStatus(current, requested)) return;
  throw DatabaseException(QStringLiteral("لا يمكن تعديل طلب تمت تسويته"), QStringLiteral("ORDER_SETTLED"));
}

CafeteriaOrder CafeteriaLocalDataSource::updateOrderStatus(const QString& orderId, OrderStatus status,
                                                           const QString& employeeId, PaymentMethodKind paymentMethod,
                                                           const std::optional<QString>& customerId,
                                                           const std::optional<CreditOverride>& creditOverride,
                                                           std::optional<int64_t> taxRateBps) const {
  const DateTime now = nowLocal();
  // The listed kinds keep their own codes, such as BILL_CHANGED or NO_OPEN_SHIFT, so the caller
  // can react to them. Anything else comes out as UPDATE_ORDER_STATUS_FAILED.
  return wrapped<DatabaseException, ValidationException, PermissionException, ConflictException, NotFoundException>(
      QStringLiteral("فشل تحديث حالة الطلب: "), "UPDATE_ORDER_STATUS_FAILED", [&] {
        return db_.transaction([&]() -> CafeteriaOrder {
          requireActiveUser(employeeId);
          const std::optional<CafeteriaOrderModel> row = db_.cafeteriaOrdersDao().getOrderById(orderId);
          if (!row) throwOrderNotFound();
          const OrderStatus current = parseOrderStatus(row->status);
          // A cancelled order's stock is back on the shelf: nothing may revive it.
          if (current == OrderStatus::cancelled) {
            throw DatabaseException(QStringLiteral("الطلب ملغي بالفعل"), QStringLiteral("ORDER_CANCELLED"));
          }
          // This has to run before the shortcut for completed orders and before any write, because
          // it is what keeps a settled order from being cancelled and restocked.
          if (isOrderFinanciallySettled(*row)) rejectSettledKitchenChange(current, *row, status);
          // Completing twice is harmless: the second call returns the order as it stands, with no
          // second sale, no new completion time and no audit row.
          if (status == OrderStatus::completed && current == OrderStatus::completed) return toEntity(*row);
          const bool walkIn = !row->sessionId.has_value();
          // A tab order cannot be cancelled here because this method has no reason to record;
          // voidSessionOrder takes one and also checks the void permission.
          if (status == OrderStatus::cancelled && !walkIn) {
            throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
          }
          // Only a walk-in completion takes money at this point, so only it needs the sale
          // permission. Completing a tab order needs no more than an active account.
          if (status == OrderStatus::completed && walkIn) {
            requireActorPermissionNow(db_, employeeId.trimmed(), Permission::createSale);
          }

          // Stock goes back only while the old status counts as active. The status tested is the
          // one read from the row, before the change below overwrites it.
          if (status == OrderStatus::cancelled && isActiveOrderStatus(current)) returnStock(*row, employeeId);
          // The sale is written before the status changes. If it is refused, for example for want
          // of an open shift, the exception rolls the transaction back and the order keeps its old
          // status.
          if (status == OrderStatus::completed && walkIn) {
            ensureWalkInSale(creditOverride, customerId, employeeId, now, *row, paymentMethod, taxRateBps);
          }

          CafeteriaOrdersCompanion change;
          change.id = orderId;
          change.status = orderStatusToken(status);
          // The first completion time is kept once set: an order completed at 10:00 still shows
          // 10:00 after a later change. With none stored, completing sets the current time and
          // other statuses leave it empty.
          change.completedAt = row->completedAt ? row->completedAt
                                                : (status == OrderStatus::completed ? std::optional<DateTime>(now)
                                                                                    : std::nullopt);
          change.updatedAt = now;
          db_.cafeteriaOrdersDao().updateOrder(change);

          OrderedJson oldValue;
          oldValue["status"] = toStd(row->status);
          OrderedJson newValue;
          newValue["status"] = toStd(orderStatusToken(status));
          writeCustomerAudit(db_, employeeId, QStringLiteral("update_order_status"), kEntityType, orderId, oldValue,
                             newValue, now);
          return getOrderByIdInternal(orderId);
        });
      });
}

CafeteriaOrder CafeteriaLocalDataSource::completeOrder(const QString& orderId, const QString& employeeId,
                                                       PaymentMethodKind paymentMethod,
                                                       const std::optional<QString>& customerId,
                                                       const std::optional<CreditOverride>& creditOverride,
                                                       std::optional<int64_t> taxRateBps) const {
  // Shares the checks, the sale and the audit row of updateOrderStatus, so the two ways of
  // completing an order cannot drift apart.
  return updateOrderStatus(orderId, OrderStatus::completed, employeeId, paymentMethod, customerId, creditOverride,
                           taxRateBps);
}

namespace {

// The walk-in sale's quote at `rateBps`; its net must be the stored order total.
InvoiceQuote pricedWalkInSale(const std::vector<int64_t>& lineTotals, int64_t orderTotal, int64_t rateBps) {
  // Quotes the lines first, then has the tax and total checked against the same lines. With an
  // order total of 5500, lines of 3000 and 2500 must come back as a net of 5500; a missing
  // identity or another net stops the sale, so the sale cannot disagree with the order it pays
  // for.
  const InvoiceQuote quote = InvoiceCalculator::quote(lineTotals, rateBps);
  const std::optional<InvoiceQuote> identity = InvoiceCalculator::headerIdentity(lineTotals, quote.tax, quote.total);
  if (!identity || identity->net != orderTotal) {
    throw DatabaseException(QStringLiteral("المبلغ لا يطابق مجموع البنود بعد الخصم والضريبة"),
                            QStringLiteral("SALE_TOTAL_MISMATCH"));
  }
  return *identity;
}

}  // namespace

void CafeteriaLocalDataSource::ensureWalkInSale(const std::optional<CreditOverride>& creditOverride,
                                                const std::optional<QString>& customerId, const QString& employeeId,
                                                const DateTime& now, const CafeteriaOrderModel& order,
                                                PaymentMethodKind paymentMethod,
                                                std::optional<int64_t> taxRateBps) const {
  // An order gets one sale at most: if it already has one, the rest is skipped and the status
  // change goes ahead. This is what lets an already paid order be completed later by the kitchen.
  if (db_.cafeteriaOrdersDao().walkInSaleExists(order.id)) return;
  const std::optional<QString> customer = trimmedIdOrNone(customerId);
  CustomerIdentityResolver(db_).requireUnmerged(customer);
  if (paymentMethod != PaymentMethodKind::cash && paymentMethod != PaymentMethodKind::onAccount) {
    throw ValidationException(QStringLiteral("طلب الكافتيريا يُدفع نقداً أو آجلاً فقط"),
                              QStringLiteral("WALK_IN_TENDER_UNSUPPORTED"));
  }
  // Cash needs an open shift to be booked to. An on-account sale goes through without one, though
  // it still records the shift when one is open.
  const std::optional<ShiftModel> shift = db_.shiftsDao().getCurrentOpenShift();
  if (paymentMethod == PaymentMethodKind::cash && !shift) {
    throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة حالياً لتسجيل المبيعات النقدية"),
                            QStringLiteral("NO_OPEN_SHIFT"));
  }

  const int64_t storedRate = taxPolicy_ ? taxPolicy_->rateBps() : 0;
  // The range is checked before the comparison, so an impossible rate is reported as invalid input
  // and not as a changed bill. Rates are in basis points: 1400 means 14%, and 10000 means 100%.
  if (taxRateBps && (*taxRateBps < 0 || *taxRateBps > 10000)) {
    throw ValidationException(QStringLiteral("نسبة الضريبة غير صالحة"), QStringLiteral("TAX_RATE_OUT_OF_RANGE"));
  }
  // The operator confirmed an amount at the rate the screen read; a rate changed since then
  // changes the amount, so the sale waits for a fresh confirmation.
  if (taxRateBps && *taxRateBps != storedRate) {
    throw DatabaseException(QStringLiteral("تغيّرت الفاتورة، راجع المبلغ الجديد ثم أكّد"), QStringLiteral("BILL_CHANGED"));
  }
  const std::vector<CafeteriaOrderItemModel> lines = db_.cafeteriaOrderItemsDao().getItemsByOrderId(order.id);
  // The totals are collected in line order because quote.lines is read by the same index when the
  // sale items are written.
  std::vector<int64_t> lineTotals;
  for (const CafeteriaOrderItemModel& line : lines) lineTotals.push_back(line.total);
  const InvoiceQuote quote = pricedWalkInSale(lineTotals, order.total, storedRate);

  // The sale id is chosen before the credit check because authorizeOnAccount takes it, and the
  // sale must then be stored under that same id. A cash sale has no due date.
  const QString saleId = newUuidV4();
  std::optional<DateTime> dueAt;
  if (paymentMethod == PaymentMethodKind::onAccount) {
    const CreditGuard guard(db_, clock_);
    guard.authorizeOnAccount(quote.total, customer, employeeId, creditOverride, saleId);
    dueAt = guard.dueAtFor(now, customer);
  }

  TransactionsCompanion sale = TransactionsCompanion::insert(saleId, QStringLiteral("sale"), quote.total,
                                                             paymentMethodToken(paymentMethod), employeeId, now, now);
  sale.discount = int64_t{0};
  sale.tax = quote.tax;
  // The key and the note both carry the order id, and walkInSaleMethods finds the sale again by
  // them. Changing either format here would hide the payment method of older orders in the
  // history.
  sale.idempotencyKey = std::optional<QString>(cafeteriaWalkInSaleIdempotencyKey(order.id));
  sale.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
  sale.customerId = customer;
  sale.dueAt = dueAt;
  sale.notes = std::optional<QString>(cafeteriaWalkInSaleNote(order.id));
  db_.transactionsDao().insertTransaction(sale);

  std::vector<TransactionItemsCompanion> items;
  // Copies the cost recorded when the order was created and moves no stock, since the goods left
  // the shelf at that point. Issuing them again here would take them out twice.
  for (size_t i = 0; i < lines.size(); ++i) {
    const CafeteriaOrderItemModel& line = lines[i];
    TransactionItemsCompanion item = TransactionItemsCompanion::insert(
        newUuidV4(), saleId, line.productId, line.productName, line.quantity, line.unitPrice, line.total, now);
    item.discount = quote.lines[i].discount;
    item.tax = quote.lines[i].tax;
    item.totalCostSnapshot = line.totalCostSnapshot;
    item.costBasis = line.costBasis;
    items.push_back(std::move(item));
  }
  db_.transactionItemsDao().insertTransactionItems(items);
  // The ledger is given just the sale id, so the sale and its items must already be written when
  // it runs.
  LoyaltyLedger(db_).earn(saleId);
}

// ---- Links -------------------------------------------------------------------------------------

void CafeteriaLocalDataSource::ensureOrderCanJoinTab(const CafeteriaOrderModel& order) const {
  // Checks whether an order may be put on a session's tab or moved to another one. The same
  // refusal is worded differently depending on where the order is now: on a tab it belongs to an
  // ended bill, as a walk-in it is already paid.
  const QString endedTab = QStringLiteral("هذا الطلب ضمن فاتورة جلسة منتهية ولا يمكن نقله");
  const QString paid = QStringLiteral("هذا الطلب مدفوع بالفعل ولا يمكن إضافته إلى حساب جلسة");
  const bool onTab = order.sessionId.has_value();
  // Settlement is checked before the status because a paid order may still be in preparation and
  // would pass the status checks below.
  if (isOrderFinanciallySettled(order)) {
    if (onTab) throw DatabaseException(endedTab, QStringLiteral("ORDER_NOT_OPEN"));
    throw DatabaseException(paid, QStringLiteral("ORDER_ALREADY_PAID"));
  }
  const OrderStatus status = parseOrderStatus(order.status);
  if (status == OrderStatus::cancelled) {
    throw DatabaseException(QStringLiteral("لا يمكن ربط طلب ملغي بجلسة"), QStringLiteral("ORDER_CANCELLED"));
  }
  if (status == OrderStatus::completed) {
    if (onTab) throw DatabaseException(QStringLiteral("لا يمكن نقل طلب مكتمل إلى جلسة أخرى"), QStringLiteral("ORDER_NOT_OPEN"));
    throw DatabaseException(paid, QStringLiteral("ORDER_ALREADY_PAID"));
  }
  // An order may leave a tab whose session is still open, but not one whose session has ended. If
  // the session row no longer exists the order is not held back, so it can still be moved to an
  // open tab.
  if (onTab && db_.sessionsDao().getSessionById(*order.sessionId) && !isOpenSession(order.sessionId)) {
    throw DatabaseException(endedTab, QStringLiteral("ORDER_NOT_OPEN"));
  }
}

CafeteriaOrder CafeteriaLocalDataSource::linkOrderToSession(const QString& employeeId, const QString& orderId,
                                                            const QString& sessionId) const {
  const DateTime now = nowLocal();
  return wrapped<DatabaseException, PermissionException>(
      QStringLiteral("فشل ربط الطلب بالجلسة: "), "LINK_ORDER_TO_SESSION_FAILED", [&] {
        return db_.transaction([&]() -> CafeteriaOrder {
          requireActiveUser(employeeId);
          const std::optional<CafeteriaOrderModel> row = db_.cafeteriaOrdersDao().getOrderById(orderId);
          if (!row) throwOrderNotFound();
          // The order is checked before the target session, so when both are unsuitable the caller
          // hears about the order. Linking changes the session alone: stock was taken at creation
          // and no sale is written.
          ensureOrderCanJoinTab(*row);
          ensureSessionIsOpen(sessionId);

          CafeteriaOrdersCompanion change;
          change.id = orderId;
          change.sessionId = std::optional<QString>(sessionId);
          change.updatedAt = now;
          db_.cafeteriaOrdersDao().updateOrder(change);

          OrderedJson oldValue;
          oldValue["session_id"] = textFormOf(row->sessionId);
          OrderedJson newValue;
          newValue["session_id"] = toStd(sessionId);
          writeCustomerAudit(db_, employeeId, QStringLiteral("link_order_to_session"), kEntityType, orderId, oldValue,
                             newValue, now);
          return getOrderByIdInternal(orderId);
        });
      });
}

// ---- Tab voids ---------------------------------------------------------------------------------

CafeteriaOrderModel CafeteriaLocalDataSource::requireTabOrder(const QString& orderId) const {
  // Common entry check of both voids: the order must exist, must not be cancelled yet and must be
  // on a tab. Refusing a cancelled order here keeps a repeated void from returning its stock a
  // second time.
  const std::optional<CafeteriaOrderModel> row = db_.cafeteriaOrdersDao().getOrderById(orderId);
  if (!row) throwOrderNotFound();
  if (row->status == QLatin1String("cancelled")) {
    throw DatabaseException(QStringLiteral("الطلب ملغي بالفعل"), QStringLiteral("ORDER_CANCELLED"));
  }
  if (!row->sessionId) {
    throw ConflictException(QStringLiteral("هذا الطلب ليس ضمن حساب جلسة"), QStringLiteral("TAB_ITEM_NOT_VOIDABLE"));
  }
  return *row;
}

QHash<QString, StockRestoreDisposition> CafeteriaLocalDataSource::voidTabOrder(
    const QString& actor, const DateTime& now, const CafeteriaOrderModel& order, const QString& reason,
    const std::optional<CafeteriaOrderItemModel>& voidedItem, const std::optional<QString>& replacementOrderId) const {
  // Cancels one whole tab order, whether the user voided all of it or a single line. The reason,
  // the permission and the open session are checked before anything is written. The returned
  // dispositions tell voidSessionOrderItem which lines really went back into stock.
  const QString trimmedReason = reason.trimmed();
  if (trimmedReason.isEmpty()) {
    throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  const QString actorId = actor.trimmed();
  requireActorPermissionNow(db_, actorId, Permission::voidTabItem);
  if (!isOpenSession(order.sessionId)) {
    throw ConflictException(QStringLiteral("لا يمكن إلغاء طلب من جلسة منتهية أو غير موجودة"),
                            QStringLiteral("SESSION_NOT_OPEN"));
  }
  // When the order's status does not count as active no stock is returned, the map stays empty and
  // the audit row records restocked as false.
  const bool restocked = isActiveOrderStatus(parseOrderStatus(order.status));
  QHash<QString, StockRestoreDisposition> dispositions;
  if (restocked) dispositions = returnStock(order, actorId);

  CafeteriaOrdersCompanion change;
  change.id = order.id;
  change.status = QStringLiteral("cancelled");
  change.updatedAt = now;
  db_.cafeteriaOrdersDao().updateOrder(change);

  OrderedJson oldValue;
  oldValue["status"] = toStd(order.status);
  OrderedJson newValue;
  newValue["session_id"] = textFormOf(order.sessionId);
  newValue["original_order_id"] = toStd(order.id);
  newValue["order_total"] = order.total;
  newValue["reason"] = toStd(trimmedReason);
  // For a single line the audit row names that line and its amount. For a whole order the line
  // fields are null and the voided amount is the order total, so voided_amount is filled in both
  // cases.
  if (voidedItem) {
    newValue["voided_item_id"] = toStd(voidedItem->id);
    newValue["voided_product_id"] = toStd(voidedItem->productId);
    newValue["voided_product_name"] = toStd(voidedItem->productName);
    newValue["voided_quantity"] = voidedItem->quantity;
    newValue["voided_amount"] = voidedItem->total;
  } else {
    newValue["voided_item_id"] = nullptr;
    newValue["voided_product_id"] = nullptr;
    newValue["voided_product_name"] = nullptr;
    newValue["voided_quantity"] = nullptr;
    newValue["voided_amount"] = order.total;
  }
  newValue["replacement_order_id"] = replacementOrderId ? OrderedJson(toStd(*replacementOrderId)) : OrderedJson(nullptr);
  newValue["restocked"] = restocked;
  writeCustomerAudit(db_, actorId, QStringLiteral("tabItemVoid"), kEntityType, order.id, oldValue, newValue, now);
  return dispositions;
}

void CafeteriaLocalDataSource::voidSessionOrder(const QString& employeeId, const QString& orderId,
                                                const QString& reason) const {
  // The order is read inside the transaction, so the status checked is the one the void acts on.
  // There is no wrapper here: exceptions reach the caller with their own type and code.
  db_.transaction([&] {
    const CafeteriaOrderModel order = requireTabOrder(orderId);
    (void)voidTabOrder(employeeId, nowLocal(), order, reason, std::nullopt, std::nullopt);
  });
}

std::optional<CafeteriaOrder> CafeteriaLocalDataSource::voidSessionOrderItem(const QString& employeeId,
                                                                             const QString& itemId,
                                                                             const QString& orderId,
                                                                             const QString& reason) const {
  return db_.transaction([&]() -> std::optional<CafeteriaOrder> {
    const DateTime now = nowLocal();
    const CafeteriaOrderModel order = requireTabOrder(orderId);
    // The full lines are read before the void because both the audit row and the replacement order
    // are built from them.
    const std::vector<CafeteriaOrderItemModel> lines = db_.cafeteriaOrderItemsDao().getItemsByOrderId(orderId);
    const auto voided =
        std::find_if(lines.begin(), lines.end(), [&](const CafeteriaOrderItemModel& line) { return line.id == itemId; });
    if (voided == lines.end()) {
      throw ConflictException(QStringLiteral("البند غير موجود في هذا الطلب"), QStringLiteral("TAB_ITEM_NOT_VOIDABLE"));
    }
    std::vector<CafeteriaOrderItemModel> remaining;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it != voided) remaining.push_back(*it);
    }
    // Voiding the last line leaves nothing to reissue: the order is cancelled, the audit row gets
    // no replacement id and the caller receives nullopt. Otherwise the id is chosen first, because
    // the audit row of the void names a replacement that is inserted only afterwards.
    const std::optional<QString> replacementId = remaining.empty() ? std::nullopt : std::optional<QString>(newUuidV4());
    const auto dispositions = voidTabOrder(employeeId, now, order, reason, *voided, replacementId);
    if (!replacementId) return std::nullopt;
    // Must follow voidTabOrder, since it needs the dispositions and takes out again the stock that
    // the void has just put back.
    reissueRemainingLines(employeeId.trimmed(), now, order, remaining, *replacementId, dispositions, voided->total);
    return getOrderByIdInternal(*replacementId);
  });
}

void CafeteriaLocalDataSource::reissueRemainingLines(const QString& actor, const DateTime& now,
                                                     const CafeteriaOrderModel& voided,
                                                     const std::vector<CafeteriaOrderItemModel>& remaining,
                                                     const QString& replacementId,
                                                     const QHash<QString, StockRestoreDisposition>& dispositions,
                                                     int64_t voidedLineTotal) const {
  // The replacement costs the old total less the voided line: 9000 - 3500 = 5500. It keeps the old
  // order's status, employee, session and completion time, so the kitchen and the tab carry on
  // where they were, while its creation time is that of the void.
  CafeteriaOrdersCompanion row = CafeteriaOrdersCompanion::insert(replacementId, voided.total - voidedLineTotal,
                                                                  voided.status, voided.employeeId, now, now);
  row.sessionId = voided.sessionId;
  row.customerName = voided.customerName;
  row.completedAt = voided.completedAt;
  db_.cafeteriaOrdersDao().insertOrder(row);

  std::vector<QString> lineIds;
  for (size_t i = 0; i < remaining.size(); ++i) lineIds.push_back(newUuidV4());

  // A completed order's lines are copied without moving stock. The loop condition leaves such an
  // order out entirely, so its dispositions are not consulted.
  const bool completed = voided.status == QLatin1String("completed");
  std::vector<StockLineMutation> reissue;
  for (size_t i = 0; i < remaining.size() && !completed; ++i) {
    const CafeteriaOrderItemModel& line = remaining[i];
    if (line.quantity == 0) continue;
    // A line is issued again only if its stock was really restored by the void. Issuing one that
    // was not would take goods out twice for a single order line. The lookup uses the old line id,
    // while the new issue goes under the new one.
    if (requireRestoreDisposition(dispositions, line.id) != StockRestoreDisposition::restored) continue;
    reissue.push_back({lineIds[i], line.productId, line.quantity, true, line.totalCostSnapshot, line.costBasis});
  }
  StockLineMutationOutcome outcome;
  // With nothing to issue the outcome stays empty, and every line below falls back to its old
  // cost.
  if (!reissue.empty()) {
    outcome = moveStock(*stock_, std::move(reissue), replacementId, StockDirection::outbound, actor,
                        QStringLiteral("طلب كافتيريا بديل بعد إلغاء بند"));
  }

  std::vector<CafeteriaOrderItemsCompanion> lines;
  for (size_t i = 0; i < remaining.size(); ++i) {
    const CafeteriaOrderItemModel& line = remaining[i];
    // A microsecond apart, so the replacement keeps the voided order's line order.
    CafeteriaOrderItemsCompanion copy = CafeteriaOrderItemsCompanion::insert(
        lineIds[i], replacementId, line.productId, line.productName, line.quantity, line.unitPrice, line.total,
        now.addMicroseconds(int64_t(i)));
    // Prefers the cost charged by the new issue. A line that was not issued again keeps the cost
    // and basis of the line it replaces, so the cost of goods already used is not lost with the
    // cancelled order.
    if (!takeIssuedCost(copy, outcome, lineIds[i])) {
      copy.totalCostSnapshot = line.totalCostSnapshot;
      copy.costBasis = line.costBasis;
    }
    lines.push_back(std::move(copy));
  }
  db_.cafeteriaOrderItemsDao().insertOrderItems(lines);
}

}  // namespace orvanta
