/*
 * Reads cafeteria orders and carries out their changes: creation, status moves, linking to a
 * session and voiding. A reader fetches the rows, the planner supplies checks and builds rows and
 * audit entries, a writer stores them, and stock moves through the injected port. Each change runs
 * in one database transaction and reads the clock once, so everything it writes carries the same
 * time. An order with a session is a tab order, voided with a reason; one without is a walk-in,
 * and completing it writes a sale.
 */
#include "features/cafeteria/data/datasources/cafeteria_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/request_replay.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/tax_policy.h"
#include "core/utils/text_validation.h"
#include "features/cafeteria/data/datasources/cafeteria_planner.h"
#include "features/cafeteria/data/datasources/cafeteria_reader.h"
#include "features/cafeteria/data/datasources/cafeteria_writer.h"
#include "features/cafeteria/domain/services/cafeteria_order_rules.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"

#include <algorithm>

namespace orvanta {

namespace {

// What an operation lets through, and the database exception of its prefix, the error's text
// form and its code that anything else leaves it as.
FailureMap orderErrors(std::initializer_list<Thrown> passing, const char* prefix, const char* code) {
  return FailureMap().passing(passing).otherwise(FailureKind::Database, FailureText::afterTextForm(QString::fromUtf8(prefix)),
                                                   FailureCode::fixed(QString::fromLatin1(code)));
}

// The two read operations let no exception through as it is, so a caller sees a single database
// error code for each of them.
const FailureMap kActiveOrdersErrors = orderErrors({}, "فشل الحصول على الطلبات النشطة: ", "GET_ACTIVE_ORDERS_FAILED");
const FailureMap kOrderHistoryErrors = orderErrors({}, "فشل الحصول على سجل الطلبات: ", "GET_ORDER_HISTORY_FAILED");
const FailureMap kCreateOrderErrors =
    orderErrors({Thrown::database, Thrown::permission}, "فشل إنشاء طلب الكافتيريا: ", "CREATE_ORDER_FAILED");
// Status changes pass the widest set: VOID_REASON_REQUIRED is a ValidationException and has to
// reach the caller with its own code instead of UPDATE_ORDER_STATUS_FAILED.
const FailureMap kStatusErrors =
    orderErrors({Thrown::database, Thrown::validation, Thrown::permission, Thrown::conflict, Thrown::notFound},
                "فشل تحديث حالة الطلب: ", "UPDATE_ORDER_STATUS_FAILED");
const FailureMap kLinkErrors =
    orderErrors({Thrown::database, Thrown::permission}, "فشل ربط الطلب بالجلسة: ", "LINK_ORDER_TO_SESSION_FAILED");

}  // namespace

// The tax policy and the clock may be null, and the code falls back to a zero rate and the system
// time. The stock port has no fallback: it is dereferenced wherever stock moves, so it must be
// set.
CafeteriaLocalDataSource::CafeteriaLocalDataSource(AppDatabase& db, std::shared_ptr<StockMutationPort> stock,
                                                   std::shared_ptr<const TaxPolicy> taxPolicy,
                                                   std::shared_ptr<const Clock> clock)
    : db_(db), stock_(std::move(stock)), taxPolicy_(std::move(taxPolicy)), clock_(std::move(clock)) {}

// Brings the injected clock's time into local time, so stored times agree in zone whichever source
// they come from.
DateTime CafeteriaLocalDataSource::nowLocal() const {
  return clock_ ? DateTime::fromQDateTime(clock_->now()).toLocal() : DateTime::now();
}

// createOrder looks for an earlier order under this id, so a repeated request id has to lead to
// the same order id for a replay to be recognised.
QString CafeteriaLocalDataSource::orderIdFor(const std::optional<QString>& requestId) {
  return CafeteriaPlanner::orderIdFor(requestId);
}

// ---- Reads -------------------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::getOrderByIdInternal(const QString& orderId) const {
  // The changing methods call this at the end of their transaction, so what they return is the
  // order as stored, not a copy patched in memory.
  const CafeteriaReader reader(db_);
  const std::optional<CafeteriaOrderModel> row = reader.order(orderId);
  if (!row) CafeteriaPlanner::throwOrderNotFound();
  return CafeteriaPlanner::toEntity(*row, CafeteriaPlanner::itemsOf(reader.items(row->id)));
}

std::vector<CafeteriaOrder> CafeteriaLocalDataSource::getActiveOrders() const {
  return wrappingErrors(kActiveOrdersErrors, [&] {
    const CafeteriaReader reader(db_);
    std::vector<CafeteriaOrder> out;
    // The lines are read separately for each order, so the number of reads grows with the number
    // of active orders.
    for (const CafeteriaOrderModel& row : reader.activeOrders()) {
      out.push_back(CafeteriaPlanner::toEntity(row, CafeteriaPlanner::itemsOf(reader.items(row.id))));
    }
    return out;
  });
}

std::vector<CafeteriaOrder> CafeteriaLocalDataSource::getOrderHistory(const DateTime& startDate,
                                                                     const DateTime& endDate) const {
  return wrappingErrors(kOrderHistoryErrors, [&] { return CafeteriaReader(db_).orderHistory(startDate, endDate); });
}

bool CafeteriaLocalDataSource::isOrderFinanciallySettled(const CafeteriaOrderModel& order) const {
  return CafeteriaReader(db_).isFinanciallySettled(order);
}

// ---- Shared checks -----------------------------------------------------------------------------

void CafeteriaLocalDataSource::requireActiveUser(const QString& userId) const {
  // A blank id and an id without an active user end in the same refusal, so the caller cannot tell
  // which of the two it was.
  const QString id = userId.trimmed();
  if (id.isEmpty()) CafeteriaPlanner::throwPermissionDenied();
  if (!CafeteriaReader(db_).isActiveUser(id)) CafeteriaPlanner::throwPermissionDenied();
}

void CafeteriaLocalDataSource::ensureSessionIsOpen(const QString& sessionId) const {
  // Thrown as a DatabaseException because both callers, creation and linking, let that kind
  // through; SESSION_NOT_OPEN therefore survives their error mapping.
  if (!CafeteriaReader(db_).isOpenSession(sessionId)) {
    throw DatabaseException(QStringLiteral("لا يمكن إضافة طلب إلى جلسة منتهية أو غير موجودة"),
                            QStringLiteral("SESSION_NOT_OPEN"));
  }
}

void CafeteriaLocalDataSource::validateOrderItems(const std::vector<OrderItem>& items) const {
  // An empty order is refused here with its own code, before any product is read.
  if (items.empty()) throw DatabaseException(QStringLiteral("لا يمكن إنشاء طلب بدون منتجات"), QStringLiteral("EMPTY_ORDER"));
  const CafeteriaReader reader(db_);
  for (const OrderItem& item : items) CafeteriaPlanner::requireEnoughStock(item, reader.product(item.productId));
}

QHash<QString, StockRestoreDisposition> CafeteriaLocalDataSource::returnStock(const CafeteriaOrderModel& order,
                                                                             const QString& actor) const {
  // The lines come from the database, not from the caller, so what goes back is what the order was
  // stored with. The dispositions in the result matter only when a single item is voided: they are
  // passed on to the reissue of the remaining lines. A plain cancellation ignores them.
  return applyStockLineMutations(*stock_, CafeteriaPlanner::stockBatch(
                                              CafeteriaPlanner::returnedLines(CafeteriaReader(db_).items(order.id)),
                                              order.id, StockDirection::inbound, actor,
                                              QStringLiteral("إلغاء طلب كافتيريا")))
      .restoreDispositions;
}

// ---- Creation ----------------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::createOrder(const std::optional<QString>& customerName,
                                                     const QString& employeeId, const std::vector<OrderItem>& items,
                                                     const std::optional<QString>& requestId,
                                                     const std::optional<QString>& sessionId, int64_t total) const {
  // Lines the stock engine would drop, or that would pay money out, never reach the file.
  if (const std::optional<QString> refusal = orderLineRefusal(items)) throw ValidationException(*refusal);
  // Both this check and the one above run outside wrappingErrors, so their exceptions reach the
  // caller unmapped.
  refuseControlCharacters(customerName, QStringLiteral("اسم العميل"));
  const QString orderId = orderIdFor(requestId);
  // A missing or blank request id cannot identify an earlier attempt, so such an order skips the
  // replay lookup and is created as new.
  const bool replayable = requestId && !requestId->trimmed().isEmpty();
  const DateTime now = nowLocal();
  return wrappingErrors(kCreateOrderErrors, [&] {
        // The order row, the stock issue, the lines and the audit entry belong to one transaction,
        // since an order without its stock movement, or the reverse, would leave the two out of
        // step.
        return db_.transaction([&]() -> CafeteriaOrder {
          const CafeteriaReader reader(db_);
          const CafeteriaWriter writer(db_);
          // Comes before the replay lookup, so an employee who is no longer active is refused even
          // when repeating a request that once succeeded.
          requireActiveUser(employeeId);
          if (replayable) {
            // Rebuilds the request from the stored order and its lines, so that both sides of the
            // comparison have the same form.
            const auto storedRequest = [&reader](const CafeteriaOrderModel& order) {
              return CafeteriaPlanner::orderRequestOf(order, reader.items(order.id));
            };
            // Must come before the stock check. If 3 units were left and the first attempt took
            // all 3, a retry would find 0 and be refused although its order exists. A recognised
            // replay returns the stored order and moves no stock and writes no audit entry.
            if (const auto stored =
                    replayOf(reader.order(orderId), storedRequest,
                             CafeteriaPlanner::orderRequestOf(customerName, employeeId, items, sessionId, total),
                             CafeteriaPlanner::kRequestIdCollision)) {
              return CafeteriaPlanner::toEntity(*stored, CafeteriaPlanner::itemsOf(reader.items(stored->id)));
            }
          }
          validateOrderItems(items);
          if (sessionId) ensureSessionIsOpen(*sessionId);

          // The ids are made up front because the stock batch and the line rows both use them.
          // lineIds[i] belongs to items[i] in both loops and in orderLines, so the order of items
          // must not change in between.
          std::vector<QString> lineIds;
          for (size_t i = 0; i < items.size(); ++i) lineIds.push_back(newUuidV4());

          CafeteriaOrdersCompanion row =
              CafeteriaOrdersCompanion::insert(orderId, total, QStringLiteral("pending"), employeeId, now, now);
          row.sessionId = sessionId;
          row.customerName = customerName;
          // The order row goes in ahead of the stock batch and the lines, which refer to it by
          // orderId.
          writer.insertOrder(row);

          std::vector<StockLineMutation> issue;
          for (size_t i = 0; i < items.size(); ++i) {
            issue.push_back({lineIds[i], items[i].productId, items[i].quantity, false, std::nullopt, std::nullopt});
          }
          // Stock is issued before the lines are built, because orderLines takes the outcome as an
          // input.
          const StockLineMutationOutcome outcome = applyStockLineMutations(
              *stock_, CafeteriaPlanner::stockBatch(std::move(issue), orderId, StockDirection::outbound, employeeId,
                                                    QStringLiteral("طلب كافتيريا")));

          // Yields two views of the same lines: rows for the database and items for the returned
          // order.
          CafeteriaPlanner::OrderLines lines = CafeteriaPlanner::orderLines(items, lineIds, orderId, outcome, now);
          writer.insertLines(lines.rows);
          writer.writeAudit(
              CafeteriaPlanner::creationAudit(orderId, sessionId, customerName, total, items.size(), employeeId, now));

          // Assembled from the values just written instead of being read back, so a column added
          // to the insert above has to be set here as well. The status matches the "pending" text
          // in the row.
          CafeteriaOrder order;
          order.id = orderId;
          order.sessionId = sessionId;
          order.customerName = customerName;
          order.total = total;
          order.status = OrderStatus::pending;
          order.employeeId = employeeId;
          order.createdAt = now;
          order.updatedAt = now;
          order.items = std::move(lines.items);
          return order;
        });
      });
}

// ---- Status changes ----------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::updateOrderStatus(const QString& orderId, OrderStatus status,
                                                           const QString& employeeId, PaymentMethodKind paymentMethod,
                                                           const std::optional<QString>& customerId,
                                                           const std::optional<CreditOverride>& creditOverride,
                                                           std::optional<int64_t> taxRateBps) const {
  const DateTime now = nowLocal();
  return wrappingErrors(kStatusErrors, [&] {
        return db_.transaction([&]() -> CafeteriaOrder {
          const CafeteriaReader reader(db_);
          requireActiveUser(employeeId);
          const std::optional<CafeteriaOrderModel> row = reader.order(orderId);
          if (!row) CafeteriaPlanner::throwOrderNotFound();
          const OrderStatus current = parseOrderStatus(row->status);
          // A cancelled order's stock is back on the shelf: nothing may revive it.
          if (current == OrderStatus::cancelled) {
            throw DatabaseException(QStringLiteral("الطلب ملغي بالفعل"), QStringLiteral("ORDER_CANCELLED"));
          }
          // Receives both the current and the requested status, so the planner can judge the
          // particular move on a settled order. It runs before the early return below, so it also
          // sees a repeated completion.
          if (reader.isFinanciallySettled(*row)) CafeteriaPlanner::rejectSettledKitchenChange(current, *row, status);
          // Completing a completed order changes nothing: it returns the order as it stands, with
          // no sale, no new update time and no second audit entry.
          if (status == OrderStatus::completed && current == OrderStatus::completed) {
            return CafeteriaPlanner::toEntity(*row, CafeteriaPlanner::itemsOf(reader.items(row->id)));
          }
          const bool walkIn = !row->sessionId.has_value();
          // This method has no parameter for a reason, so a tab order cannot be cancelled here;
          // voidSessionOrder takes one and records it. Walk-in orders are cancelled without a
          // reason.
          if (status == OrderStatus::cancelled && !walkIn) {
            throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
          }
          // Completing a walk-in order creates a sale, so being an active user is not enough.
          // Completing a tab order writes no sale here and does not ask for this permission.
          if (status == OrderStatus::completed && walkIn) {
            requireActorPermissionNow(db_, employeeId.trimmed(), Permission::createSale);
          }

          // Judged by the status before the change: an order that is no longer active gets
          // cancelled without its stock coming back.
          if (status == OrderStatus::cancelled && isActiveOrderStatus(current)) returnStock(*row, employeeId);
          if (status == OrderStatus::completed && walkIn) {
            ensureWalkInSale(creditOverride, customerId, employeeId, now, *row, paymentMethod, taxRateBps);
          }

          const CafeteriaWriter writer(db_);
          // Written after the stock return or the sale. The row read at the start still holds the
          // old status, which lets statusAudit see both the old and the new one.
          writer.updateOrder(CafeteriaPlanner::statusChange(*row, status, now));
          writer.writeAudit(CafeteriaPlanner::statusAudit(*row, status, employeeId, now));
          return getOrderByIdInternal(orderId);
        });
      });
}

CafeteriaOrder CafeteriaLocalDataSource::completeOrder(const QString& orderId, const QString& employeeId,
                                                       PaymentMethodKind paymentMethod,
                                                       const std::optional<QString>& customerId,
                                                       const std::optional<CreditOverride>& creditOverride,
                                                       std::optional<int64_t> taxRateBps) const {
  // Shares the whole path of a status change, so every check, the sale for a walk-in and the quiet
  // return for a completed order apply here too.
  return updateOrderStatus(orderId, OrderStatus::completed, employeeId, paymentMethod, customerId, creditOverride,
                           taxRateBps);
}

void CafeteriaLocalDataSource::ensureWalkInSale(const std::optional<CreditOverride>& creditOverride,
                                                const std::optional<QString>& customerId, const QString& employeeId,
                                                const DateTime& now, const CafeteriaOrderModel& order,
                                                PaymentMethodKind paymentMethod,
                                                std::optional<int64_t> taxRateBps) const {
  const CafeteriaReader reader(db_);
  // Keeps an order to one sale. When one is already recorded, nothing is priced or charged again
  // and the caller goes on to update the status.
  if (reader.walkInSaleExists(order.id)) return;
  const std::optional<QString> customer = CafeteriaPlanner::trimmedIdOrNone(customerId);
  CustomerIdentityResolver(db_).requireUnmerged(customer);
  CafeteriaPlanner::requireWalkInTender(paymentMethod);
  // Only cash insists on an open shift. Other methods use the open shift if there is one, and
  // otherwise the sale is stored without a shift id.
  const std::optional<ShiftModel> shift = reader.currentOpenShift();
  if (paymentMethod == PaymentMethodKind::cash && !shift) {
    throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة حالياً لتسجيل المبيعات النقدية"),
                            QStringLiteral("NO_OPEN_SHIFT"));
  }

  const int64_t storedRate = taxPolicy_ ? taxPolicy_->rateBps() : 0;
  // The caller's rate is only compared with the stored one; pricing below uses the stored rate.
  // Rates are in basis points, so 1400 means 14%.
  CafeteriaPlanner::requireConfirmedRate(taxRateBps, storedRate);
  const std::vector<CafeteriaOrderItemModel> lines = reader.items(order.id);
  // The sale row, its items and the credit check all draw on this one quote, so their amounts come
  // from a single calculation.
  const InvoiceQuote quote = CafeteriaPlanner::pricedWalkInSale(lines, order.total, storedRate);

  // Made before the sale is written because the credit authorisation is given the sale's id.
  const QString saleId = newUuidV4();
  std::optional<DateTime> dueAt;
  // Only a sale on account needs credit approval and gets a due date; for other methods dueAt
  // stays empty. The approval uses the quoted total, so it has to follow the pricing, and it
  // precedes the write so that a refusal stops the sale.
  if (paymentMethod == PaymentMethodKind::onAccount) {
    const CreditGuard guard(db_, clock_);
    guard.authorizeOnAccount(quote.total, customer, employeeId, creditOverride, saleId);
    dueAt = guard.dueAtFor(now, customer);
  }

  const std::optional<QString> shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
  CafeteriaWriter(db_).writeWalkInSale(
      CafeteriaPlanner::walkInSaleRow(order, saleId, quote, paymentMethod, employeeId, shiftId, customer, dueAt, now),
      CafeteriaPlanner::walkInSaleItems(lines, saleId, quote, now));
  // Receives nothing but the sale id, so the sale must already be stored when this runs.
  LoyaltyLedger(db_).earn(saleId);
}

// ---- Links -------------------------------------------------------------------------------------

CafeteriaOrder CafeteriaLocalDataSource::linkOrderToSession(const QString& employeeId, const QString& orderId,
                                                            const QString& sessionId) const {
  const DateTime now = nowLocal();
  return wrappingErrors(kLinkErrors, [&] {
        return db_.transaction([&]() -> CafeteriaOrder {
          const CafeteriaReader reader(db_);
          requireActiveUser(employeeId);
          const std::optional<CafeteriaOrderModel> row = reader.order(orderId);
          if (!row) CafeteriaPlanner::throwOrderNotFound();
          CafeteriaPlanner::requireJoinable(*row, reader.isFinanciallySettled(*row));
          // Stops an order from leaving a tab that has ended. An order with no session, one whose
          // session no longer exists and one on a session still open all pass this test.
          if (row->sessionId && reader.sessionExists(*row->sessionId) && !reader.isOpenSession(row->sessionId)) {
            throw DatabaseException(CafeteriaPlanner::endedTabMessage(), QStringLiteral("ORDER_NOT_OPEN"));
          }
          // The check above concerns the session the order comes from; this one concerns the
          // session it goes to.
          ensureSessionIsOpen(sessionId);

          CafeteriaOrdersCompanion change;
          change.id = orderId;
          change.sessionId = std::optional<QString>(sessionId);
          change.updatedAt = now;
          const CafeteriaWriter writer(db_);
          writer.updateOrder(change);
          // The row was read before the update, so it still carries the previous session for the
          // audit entry.
          writer.writeAudit(CafeteriaPlanner::linkAudit(*row, sessionId, employeeId, now));
          return getOrderByIdInternal(orderId);
        });
      });
}

// ---- Tab voids ---------------------------------------------------------------------------------

QHash<QString, StockRestoreDisposition> CafeteriaLocalDataSource::voidTabOrder(
    const QString& actor, const DateTime& now, const CafeteriaOrderModel& order, const QString& reason,
    const std::optional<CafeteriaOrderItemModel>& voidedItem, const std::optional<QString>& replacementOrderId) const {
  // Opens no transaction of its own: both callers already run one, and the item void needs this
  // step and the reissue in the same one. The reason is trimmed first, so one made of spaces
  // counts as missing.
  const QString trimmedReason = reason.trimmed();
  if (trimmedReason.isEmpty()) {
    throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  refuseControlCharacters(trimmedReason, QStringLiteral("سبب الإلغاء"), TextLines::multi);
  const QString actorId = actor.trimmed();
  // Asks for the specific void permission, where creation and linking only require an active user.
  requireActorPermissionNow(db_, actorId, Permission::voidTabItem);
  if (!CafeteriaReader(db_).isOpenSession(order.sessionId)) {
    throw ConflictException(QStringLiteral("لا يمكن إلغاء طلب من جلسة منتهية أو غير موجودة"),
                            QStringLiteral("SESSION_NOT_OPEN"));
  }
  // Taken from the status before the cancellation and also handed to the audit entry, so the
  // record tells whether stock went back. If the order was not active, the dispositions stay
  // empty.
  const bool restocked = isActiveOrderStatus(parseOrderStatus(order.status));
  QHash<QString, StockRestoreDisposition> dispositions;
  if (restocked) dispositions = returnStock(order, actorId);

  CafeteriaOrdersCompanion change;
  change.id = order.id;
  change.status = QStringLiteral("cancelled");
  change.updatedAt = now;
  const CafeteriaWriter writer(db_);
  writer.updateOrder(change);
  writer.writeAudit(
      CafeteriaPlanner::tabVoidAudit(order, trimmedReason, voidedItem, replacementOrderId, restocked, actorId, now));
  return dispositions;
}

void CafeteriaLocalDataSource::voidSessionOrder(const QString& employeeId, const QString& orderId,
                                                const QString& reason) const {
  db_.transaction([&] {
    const std::optional<CafeteriaOrderModel> order = CafeteriaReader(db_).order(orderId);
    // Has to precede the dereference below, since the order may not have been found. No error
    // mapping surrounds the void methods, so exceptions arrive at the caller as thrown.
    CafeteriaPlanner::requireTabOrder(order);
    (void)voidTabOrder(employeeId, nowLocal(), *order, reason, std::nullopt, std::nullopt);
  });
}

std::optional<CafeteriaOrder> CafeteriaLocalDataSource::voidSessionOrderItem(const QString& employeeId,
                                                                             const QString& itemId,
                                                                             const QString& orderId,
                                                                             const QString& reason) const {
  // An item is voided by cancelling the entire order and issuing a new one for the lines that are
  // left. With lines A and B, voiding B cancels the order and creates a replacement holding A.
  // Voiding the only line creates no replacement, and the result is empty.
  return db_.transaction([&]() -> std::optional<CafeteriaOrder> {
    const DateTime now = nowLocal();
    const CafeteriaReader reader(db_);
    const std::optional<CafeteriaOrderModel> order = reader.order(orderId);
    CafeteriaPlanner::requireTabOrder(order);
    const std::vector<CafeteriaOrderItemModel> lines = reader.items(orderId);
    const auto voided =
        std::find_if(lines.begin(), lines.end(), [&](const CafeteriaOrderItemModel& line) { return line.id == itemId; });
    if (voided == lines.end()) {
      throw ConflictException(QStringLiteral("البند غير موجود في هذا الطلب"), QStringLiteral("TAB_ITEM_NOT_VOIDABLE"));
    }
    std::vector<CafeteriaOrderItemModel> remaining;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it != voided) remaining.push_back(*it);
    }
    // Chosen before the void so that the cancelled order's audit entry can name its replacement.
    const std::optional<QString> replacementId = remaining.empty() ? std::nullopt : std::optional<QString>(newUuidV4());
    const auto dispositions = voidTabOrder(employeeId, now, *order, reason, *voided, replacementId);
    if (!replacementId) return std::nullopt;
    // Runs after the void, because it needs the dispositions of the returned stock. The actor is
    // trimmed here since voidTabOrder trims only its own copy.
    reissueRemainingLines(employeeId.trimmed(), now, *order, remaining, *replacementId, dispositions, voided->total);
    return getOrderByIdInternal(*replacementId);
  });
}

void CafeteriaLocalDataSource::reissueRemainingLines(const QString& actor, const DateTime& now,
                                                     const CafeteriaOrderModel& voided,
                                                     const std::vector<CafeteriaOrderItemModel>& remaining,
                                                     const QString& replacementId,
                                                     const QHash<QString, StockRestoreDisposition>& dispositions,
                                                     int64_t voidedLineTotal) const {
  const CafeteriaWriter writer(db_);
  writer.insertOrder(CafeteriaPlanner::replacementRow(voided, replacementId, voidedLineTotal, now));

  // As in creation, lineIds[i] belongs to remaining[i] for both the stock batch and the rows.
  std::vector<QString> lineIds;
  for (size_t i = 0; i < remaining.size(); ++i) lineIds.push_back(newUuidV4());

  std::vector<StockLineMutation> reissue = CafeteriaPlanner::reissuedLines(voided, remaining, lineIds, dispositions);
  StockLineMutationOutcome outcome;
  // There may be nothing to issue again. The stock port is then left alone, the outcome keeps its
  // default value, and the replacement's lines are still written.
  if (!reissue.empty()) {
    outcome = applyStockLineMutations(*stock_, CafeteriaPlanner::stockBatch(std::move(reissue), replacementId,
                                                                           StockDirection::outbound, actor,
                                                                           QStringLiteral("طلب كافتيريا بديل بعد إلغاء بند")));
  }
  writer.insertLines(CafeteriaPlanner::replacementLines(remaining, lineIds, replacementId, outcome, now));
}

}  // namespace orvanta
