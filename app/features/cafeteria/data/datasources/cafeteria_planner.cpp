/*
 * Builds the rows, stock batches, audit entries and price checks behind cafeteria orders, and
 * throws coded exceptions when a request breaks a rule. No method here reads or writes the
 * database: stored rows, the current time and the stock engine's outcome all come in as arguments,
 * and results go back to the caller. Line ids tie the steps together, because a stock batch is
 * issued under the same ids that orderLines and replacementLines later use to look up each cost.
 * That outcome must therefore exist before either of them runs. A walk-in sale is priced first,
 * and the resulting quote then fills both the sale header and its item rows.
 */
#include "features/cafeteria/data/datasources/cafeteria_planner.h"

#include "core/database/cafeteria_settlement.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"

#include <QStringList>
#include <QUuid>

namespace orvanta {

namespace {

// Marks stock batches as belonging to an order. It holds the same text as kEntityType, which marks
// audit rows, but the two are separate constants, so changing one leaves the other as it was.
const QString kReferenceType = QStringLiteral("cafeteria_order");

// The JSON text form of an optional text: the text itself, or "null" when there is none.
std::string textFormOf(const std::optional<QString>& value) { return value ? toStd(*value) : std::string("null"); }

// Drops the sign of a stored cost, so -1200 and 1200 both give 1200. A missing cost stays missing
// instead of becoming zero, which keeps "unknown" apart from "free".
std::optional<int64_t> absoluteCost(const std::optional<int64_t>& cost) {
  if (!cost) return std::nullopt;
  return *cost < 0 ? -*cost : *cost;
}

// Writes the cost the engine charged for `lineId` into the line; false when it charged none.
bool takeIssuedCost(CafeteriaOrderItemsCompanion& line, const StockLineMutationOutcome& outcome, const QString& lineId) {
  // The lookup is by line id, not product id, so two lines of the same product each get their own
  // cost.
  const auto cost = outcome.lineCosts.constFind(lineId);
  if (cost == outcome.lineCosts.constEnd()) return false;
  line.totalCostSnapshot = std::optional<int64_t>(cost->costPiastres);
  // An empty basis is stored as no value, so readers of the row have only one form of "no basis"
  // to handle.
  line.costBasis = cost->costBasis.isEmpty() ? std::nullopt : std::optional<QString>(cost->costBasis);
  return true;
}

// product id | quantity | unit price | line total
QString lineKey(const QString& productId, int64_t quantity, int64_t unitPrice, int64_t total) {
  // For example, two units of product p1 at 1500 give "p1|2|1500|3000". The product name is left
  // out, so renaming a product does not make an otherwise equal line look different.
  return productId + QLatin1Char('|') + QString::number(quantity) + QLatin1Char('|') + QString::number(unitPrice) +
         QLatin1Char('|') + QString::number(total);
}

// Shared by all the audit builders, so the entity type and JSON text form are set in one place. An
// action with no earlier state, such as creation, passes no old value and the row keeps that
// column empty.
AuditRow auditRow(const QString& action, const QString& orderId, const QString& userId,
                  const std::optional<OrderedJson>& oldValue, const OrderedJson& newValue, const DateTime& now) {
  return {.action = action,
          .entityType = CafeteriaPlanner::kEntityType,
          .entityId = orderId,
          .userId = userId,
          .oldValue = oldValue ? std::optional<QString>(jsonText(*oldValue)) : std::nullopt,
          .newValue = jsonText(newValue),
          .createdAt = now};
}

}  // namespace

const QString CafeteriaPlanner::kEntityType = QStringLiteral("cafeteria_order");

void CafeteriaPlanner::throwOrderNotFound() {
  throw DatabaseException(QStringLiteral("الطلب غير موجود"), QStringLiteral("ORDER_NOT_FOUND"));
}

void CafeteriaPlanner::throwPermissionDenied() {
  throw PermissionException(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
}

// Text made only of spaces counts as no id: "  a1 " gives "a1", while "   " gives nothing.
std::optional<QString> CafeteriaPlanner::trimmedIdOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Makes order creation repeatable. The same request id, after trimming, gives the same order id
// each time, so a retry can be matched to the order already stored. A missing or blank request id
// gives a fresh random id, and such a retry cannot be recognised.
QString CafeteriaPlanner::orderIdFor(const std::optional<QString>& requestId) {
  const QString trimmed = requestId ? requestId->trimmed() : QString();
  if (trimmed.isEmpty()) return newUuidV4();
  static const QUuid kUrlNamespace = QUuid::fromString(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  // A version 5 UUID is a hash of the namespace and the name, so the namespace, the prefix and the
  // trimming are all part of the result. Changing any of them would give old request ids new order
  // ids, and retries would no longer find their orders.
  return QUuid::createUuidV5(kUrlNamespace, QStringLiteral("cafeteria-order:") + trimmed).toString(QUuid::WithoutBraces);
}

// Joins an order row with items converted separately, for example by itemsOf. The items are moved
// in, and the stored status text is parsed into the enum here.
CafeteriaOrder CafeteriaPlanner::toEntity(const CafeteriaOrderModel& row, std::vector<OrderItem> items) {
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

std::vector<OrderItem> CafeteriaPlanner::itemsOf(const std::vector<CafeteriaOrderItemModel>& rows) {
  std::vector<OrderItem> items;
  for (const CafeteriaOrderItemModel& item : rows) {
    // The values are positional and the line id comes last, so a change to the field order of
    // OrderItem must be matched here.
    items.push_back({item.productId, item.productName, item.quantity, item.unitPrice, item.total, item.id});
  }
  return items;
}

// Wraps stock lines with what they share: the order they refer to, the direction, the actor and
// the reason. One batch has one direction, so returning goods and issuing them again need two
// batches.
StockLineMutationBatch CafeteriaPlanner::stockBatch(std::vector<StockLineMutation> lines, const QString& orderId,
                                                    StockDirection direction, const QString& actor,
                                                    const QString& reason) {
  StockLineMutationBatch batch;
  batch.lines = std::move(lines);
  batch.referenceType = kReferenceType;
  batch.referenceId = orderId;
  batch.direction = direction;
  // The movement type is derived from the direction, so the two cannot disagree. Any direction
  // other than outbound is recorded as a return.
  batch.movementType = direction == StockDirection::outbound ? QStringLiteral("subtraction") : QStringLiteral("return");
  batch.performedBy = actor;
  batch.reason = reason;
  return batch;
}

// Turns stored order lines into stock lines for goods coming back. Each keeps its own line id and
// the cost saved when it was sold, so the return is valued at that cost and not at a current one.
std::vector<StockLineMutation> CafeteriaPlanner::returnedLines(const std::vector<CafeteriaOrderItemModel>& items) {
  std::vector<StockLineMutation> lines;
  for (const CafeteriaOrderItemModel& item : items) {
    lines.push_back({item.id, item.productId, item.quantity, false, absoluteCost(item.totalCostSnapshot), item.costBasis});
  }
  return lines;
}

// ---- Creation ----------------------------------------------------------------------------------

const Failure CafeteriaPlanner::kRequestIdCollision =
    DatabaseFailure(QStringLiteral("معرّف الطلب مستخدم لطلب كافتيريا مختلف"), QStringLiteral("REQUEST_ID_COLLISION"));

// Reduces a stored order to the facts that identify the request. Its result is meant to be
// compared with the one from the overload below, so both must use lineKey, the same field order
// and the same sorting.
CafeteriaPlanner::OrderRequest CafeteriaPlanner::orderRequestOf(const CafeteriaOrderModel& stored,
                                                                const std::vector<CafeteriaOrderItemModel>& storedItems) {
  QStringList lines;
  for (const auto& item : storedItems) lines << lineKey(item.productId, item.quantity, item.unitPrice, item.total);
  // Sorting makes the order of lines irrelevant: A then B equals B then A. Repeated lines are
  // kept, so two identical lines still differ from one.
  lines.sort();
  return {stored.total, stored.employeeId, stored.sessionId, stored.customerName, lines};
}

// Gives the incoming request the same form as a stored order. Texts are taken as given, so a
// customer name with an extra space counts as different from the stored one.
CafeteriaPlanner::OrderRequest CafeteriaPlanner::orderRequestOf(const std::optional<QString>& customerName,
                                                                const QString& employeeId,
                                                                const std::vector<OrderItem>& items,
                                                                const std::optional<QString>& sessionId, int64_t total) {
  QStringList lines;
  for (const auto& item : items) lines << lineKey(item.productId, item.quantity, item.unitPrice, item.total);
  lines.sort();
  return {total, employeeId, sessionId, customerName, lines};
}

// Treats a missing product and a soft-deleted one alike, with PRODUCT_NOT_FOUND. This check must
// come first because the quantity test below reads the product.
void CafeteriaPlanner::requireEnoughStock(const OrderItem& item, const std::optional<ProductModel>& product) {
  if (!product || product->isDeleted) {
    throw DatabaseException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
  }
  // Selling the last unit is allowed: with 5 in stock, an order line for 5 passes and one for 6 is
  // rejected.
  if (product->quantity < item.quantity) {
    throw DatabaseException(QStringLiteral("كمية غير كافية للمنتج: ") + product->name, QStringLiteral("INSUFFICIENT_STOCK"));
  }
}

// Builds the database rows and the matching entity items in one pass, so both carry the same ids
// in the same order. lineIds must have an entry for each item, and they must be the ids used in
// the stock batch, or no issued cost is found.
CafeteriaPlanner::OrderLines CafeteriaPlanner::orderLines(const std::vector<OrderItem>& items,
                                                          const std::vector<QString>& lineIds, const QString& orderId,
                                                          const StockLineMutationOutcome& outcome, const DateTime& now) {
  OrderLines out;
  for (size_t i = 0; i < items.size(); ++i) {
    const OrderItem& item = items[i];
    // Creation times are one microsecond apart, so sorting by time gives back the order of entry.
    // The third line, index 2, gets now plus 2 microseconds.
    CafeteriaOrderItemsCompanion line = CafeteriaOrderItemsCompanion::insert(
        lineIds[i], orderId, item.productId, item.productName, item.quantity, item.unitPrice, item.total,
        now.addMicroseconds(int64_t(i)));
    (void)takeIssuedCost(line, outcome, lineIds[i]);
    // A line the engine did not charge is still kept. Its cost fields are simply not filled in.
    out.rows.push_back(std::move(line));
    OrderItem stored = item;
    stored.id = lineIds[i];
    out.items.push_back(std::move(stored));
  }
  return out;
}

// Records an order's creation with no old value. A missing session or customer is written as the
// text "null" through textFormOf, not as a JSON null, so anything reading these entries must
// expect that form.
AuditRow CafeteriaPlanner::creationAudit(const QString& orderId, const std::optional<QString>& sessionId,
                                         const std::optional<QString>& customerName, int64_t total, size_t itemsCount,
                                         const QString& employeeId, const DateTime& now) {
  OrderedJson audit;
  audit["order_id"] = toStd(orderId);
  audit["session_id"] = textFormOf(sessionId);
  audit["customer_name"] = textFormOf(customerName);
  audit["total"] = total;
  audit["items_count"] = itemsCount;
  return auditRow(QStringLiteral("create_cafeteria_order"), orderId, employeeId, std::nullopt, audit, now);
}

// ---- Status changes ----------------------------------------------------------------------------

void CafeteriaPlanner::rejectSettledKitchenChange(OrderStatus current, const CafeteriaOrderModel& order,
                                                  OrderStatus requested) {
  // Setting the status it already has is accepted, so a repeated request on a settled order does
  // no harm.
  if (requested == current) return;
  // Cancelling an order that belongs to a session gets its own error code. Without a session, the
  // cancellation falls through to ORDER_SETTLED below.
  if (requested == OrderStatus::cancelled && order.sessionId) {
    throw DatabaseException(QStringLiteral("لا يمكن إلغاء طلب ضمن فاتورة جلسة تمت تسويتها"),
                            QStringLiteral("ORDER_ON_SETTLED_SESSION"));
  }
  // After settlement the kitchen may still move an order forward, but not back. Cancellation is
  // excluded explicitly, so it is refused whatever the forward test says about it.
  if (requested != OrderStatus::cancelled && isForwardKitchenStatus(current, requested)) return;
  throw DatabaseException(QStringLiteral("لا يمكن تعديل طلب تمت تسويته"), QStringLiteral("ORDER_SETTLED"));
}

// Builds a partial update holding only the id, status and times. It does not check whether the
// change is allowed, so that has to be settled before this is called.
CafeteriaOrdersCompanion CafeteriaPlanner::statusChange(const CafeteriaOrderModel& row, OrderStatus status,
                                                        const DateTime& now) {
  CafeteriaOrdersCompanion change;
  change.id = row.id;
  change.status = orderStatusToken(status);
  // The first completion time wins. An order completed at 10:00 keeps 10:00 through later changes,
  // even if it leaves the completed status. With no time stored, only a change to completed sets
  // one.
  change.completedAt =
      row.completedAt ? row.completedAt : (status == OrderStatus::completed ? std::optional<DateTime>(now) : std::nullopt);
  change.updatedAt = now;
  return change;
}

// Reads the old status from the row, so it needs the row as it was before the change was applied.
AuditRow CafeteriaPlanner::statusAudit(const CafeteriaOrderModel& row, OrderStatus status, const QString& employeeId,
                                       const DateTime& now) {
  OrderedJson oldValue;
  oldValue["status"] = toStd(row.status);
  OrderedJson newValue;
  newValue["status"] = toStd(orderStatusToken(status));
  return auditRow(QStringLiteral("update_order_status"), row.id, employeeId, oldValue, newValue, now);
}

// ---- Walk-in sale ------------------------------------------------------------------------------

void CafeteriaPlanner::requireWalkInTender(PaymentMethodKind paymentMethod) {
  if (paymentMethod != PaymentMethodKind::cash && paymentMethod != PaymentMethodKind::onAccount) {
    throw ValidationException(QStringLiteral("طلب الكافتيريا يُدفع نقداً أو آجلاً فقط"),
                              QStringLiteral("WALK_IN_TENDER_UNSUPPORTED"));
  }
}

void CafeteriaPlanner::requireConfirmedRate(std::optional<int64_t> taxRateBps, int64_t storedRate) {
  // Both ends are valid: 0 and 10000 pass, -1 and 10001 do not. This comes before the comparison
  // with the stored rate, so an impossible rate is reported as bad input and not as a changed
  // bill. With no rate given, both checks are skipped.
  if (taxRateBps && (*taxRateBps < 0 || *taxRateBps > 10000)) {
    throw ValidationException(QStringLiteral("نسبة الضريبة غير صالحة"), QStringLiteral("TAX_RATE_OUT_OF_RANGE"));
  }
  // The operator confirmed an amount at the rate the screen read; a rate changed since then
  // changes the amount, so the sale waits for a fresh confirmation.
  if (taxRateBps && *taxRateBps != storedRate) {
    throw DatabaseException(QStringLiteral("تغيّرت الفاتورة، راجع المبلغ الجديد ثم أكّد"), QStringLiteral("BILL_CHANGED"));
  }
}

// Prices the lines at the given rate, then rebuilds the header from the same lines and the quoted
// tax and total. The sale goes ahead only if the rebuilt figures exist and their net equals the
// order's own total.
InvoiceQuote CafeteriaPlanner::pricedWalkInSale(const std::vector<CafeteriaOrderItemModel>& lines, int64_t orderTotal,
                                                int64_t rateBps) {
  std::vector<int64_t> lineTotals;
  for (const CafeteriaOrderItemModel& line : lines) lineTotals.push_back(line.total);
  const InvoiceQuote quote = InvoiceCalculator::quote(lineTotals, rateBps);
  const std::optional<InvoiceQuote> identity = InvoiceCalculator::headerIdentity(lineTotals, quote.tax, quote.total);
  // The order total is compared with the net, not with the taxed total. If the net comes to 5000
  // and the order says 4500, the sale stops here, before any row is built from figures that
  // disagree.
  if (!identity || identity->net != orderTotal) {
    throw DatabaseException(QStringLiteral("المبلغ لا يطابق مجموع البنود بعد الخصم والضريبة"),
                            QStringLiteral("SALE_TOTAL_MISMATCH"));
  }
  return *identity;
}

// Builds the sale header from a quote that has already been checked. The amount and tax come from
// that quote, and the header discount is always zero.
TransactionRow CafeteriaPlanner::walkInSaleRow(const CafeteriaOrderModel& order, const QString& saleId,
                                               const InvoiceQuote& quote, PaymentMethodKind paymentMethod,
                                               const QString& employeeId, const std::optional<QString>& shiftId,
                                               const std::optional<QString>& customerId,
                                               const std::optional<DateTime>& dueAt, const DateTime& now) {
  return {.id = saleId,
          .type = QStringLiteral("sale"),
          .amount = quote.total,
          .discount = 0,
          .tax = quote.tax,
          .paymentMethod = paymentMethodToken(paymentMethod),
          .employeeId = employeeId,
          .at = now,
          .idempotencyKey = cafeteriaWalkInSaleIdempotencyKey(order.id),
          .shiftId = shiftId,
          .customerId = customerId,
          .dueAt = dueAt,
          .notes = cafeteriaWalkInSaleNote(order.id)};
}

// Copies each order line into the sale under a new id, together with its saved cost, so the sale
// reports the cost fixed when stock was issued. quote.lines is read by index and must match the
// lines in number and order.
std::vector<TransactionItemRow> CafeteriaPlanner::walkInSaleItems(const std::vector<CafeteriaOrderItemModel>& lines,
                                                                  const QString& saleId, const InvoiceQuote& quote,
                                                                  const DateTime& now) {
  std::vector<TransactionItemRow> items;
  for (size_t i = 0; i < lines.size(); ++i) {
    const CafeteriaOrderItemModel& line = lines[i];
    items.push_back({.id = newUuidV4(),
                     .transactionId = saleId,
                     .productId = line.productId,
                     .productName = line.productName,
                     .quantity = line.quantity,
                     .unitPrice = line.unitPrice,
                     .total = line.total,
                     .discount = quote.lines[i].discount,
                     .tax = quote.lines[i].tax,
                     .at = now,
                     .totalCostSnapshot = line.totalCostSnapshot,
                     .costBasis = line.costBasis});
  }
  return items;
}

// ---- Links -------------------------------------------------------------------------------------

QString CafeteriaPlanner::endedTabMessage() { return QStringLiteral("هذا الطلب ضمن فاتورة جلسة منتهية ولا يمكن نقله"); }

// Decides whether an order may be put on a session's tab. Settlement is tested first, so a settled
// order gets a settlement error even if it is also cancelled. An unsettled order that is neither
// cancelled nor completed passes, even if it is already on a tab, which is what lets it move
// between sessions.
void CafeteriaPlanner::requireJoinable(const CafeteriaOrderModel& order, bool settled) {
  const QString paid = QStringLiteral("هذا الطلب مدفوع بالفعل ولا يمكن إضافته إلى حساب جلسة");
  const bool onTab = order.sessionId.has_value();
  if (settled) {
    if (onTab) throw DatabaseException(endedTabMessage(), QStringLiteral("ORDER_NOT_OPEN"));
    throw DatabaseException(paid, QStringLiteral("ORDER_ALREADY_PAID"));
  }
  const OrderStatus status = parseOrderStatus(order.status);
  if (status == OrderStatus::cancelled) {
    throw DatabaseException(QStringLiteral("لا يمكن ربط طلب ملغي بجلسة"), QStringLiteral("ORDER_CANCELLED"));
  }
  // A completed order is refused in both cases, but the code differs: on a tab it is
  // ORDER_NOT_OPEN, and without one it counts as already paid.
  if (status == OrderStatus::completed) {
    if (onTab) throw DatabaseException(QStringLiteral("لا يمكن نقل طلب مكتمل إلى جلسة أخرى"), QStringLiteral("ORDER_NOT_OPEN"));
    throw DatabaseException(paid, QStringLiteral("ORDER_ALREADY_PAID"));
  }
}

// Must be given the row from before the link, since the old session is read from it. An order that
// had no session is recorded with the text "null".
AuditRow CafeteriaPlanner::linkAudit(const CafeteriaOrderModel& row, const QString& sessionId, const QString& employeeId,
                                     const DateTime& now) {
  OrderedJson oldValue;
  oldValue["session_id"] = textFormOf(row.sessionId);
  OrderedJson newValue;
  newValue["session_id"] = toStd(sessionId);
  return auditRow(QStringLiteral("link_order_to_session"), row.id, employeeId, oldValue, newValue, now);
}

// ---- Tab voids ---------------------------------------------------------------------------------

void CafeteriaPlanner::requireTabOrder(const std::optional<CafeteriaOrderModel>& row) {
  // Relies on throwOrderNotFound not returning, because the next line reads the row.
  if (!row) throwOrderNotFound();
  if (row->status == QLatin1String("cancelled")) {
    throw DatabaseException(QStringLiteral("الطلب ملغي بالفعل"), QStringLiteral("ORDER_CANCELLED"));
  }
  // Only orders on a session's tab can be voided this way. Cancellation is tested earlier, so a
  // cancelled order without a session reports ORDER_CANCELLED.
  if (!row->sessionId) {
    throw ConflictException(QStringLiteral("هذا الطلب ليس ضمن حساب جلسة"), QStringLiteral("TAB_ITEM_NOT_VOIDABLE"));
  }
}

// Describes a void of either one line or the whole order, depending on whether voidedItem is
// given. The order passed in must still have its earlier status, because that becomes the old
// value.
AuditRow CafeteriaPlanner::tabVoidAudit(const CafeteriaOrderModel& order, const QString& reason,
                                        const std::optional<CafeteriaOrderItemModel>& voidedItem,
                                        const std::optional<QString>& replacementOrderId, bool restocked,
                                        const QString& actorId, const DateTime& now) {
  OrderedJson oldValue;
  oldValue["status"] = toStd(order.status);
  OrderedJson newValue;
  newValue["session_id"] = textFormOf(order.sessionId);
  newValue["original_order_id"] = toStd(order.id);
  newValue["order_total"] = order.total;
  newValue["reason"] = toStd(reason);
  if (voidedItem) {
    newValue["voided_item_id"] = toStd(voidedItem->id);
    newValue["voided_product_id"] = toStd(voidedItem->productId);
    newValue["voided_product_name"] = toStd(voidedItem->productName);
    newValue["voided_quantity"] = voidedItem->quantity;
    newValue["voided_amount"] = voidedItem->total;
  } else {
    // For a whole-order void the item fields are present but null, so each entry has the same
    // keys, and the voided amount is the full order total.
    newValue["voided_item_id"] = nullptr;
    newValue["voided_product_id"] = nullptr;
    newValue["voided_product_name"] = nullptr;
    newValue["voided_quantity"] = nullptr;
    newValue["voided_amount"] = order.total;
  }
  // Both branches are wrapped so the conditional has a single JSON type. A whole-order void with
  // no replacement stores a real JSON null here.
  newValue["replacement_order_id"] = replacementOrderId ? OrderedJson(toStd(*replacementOrderId)) : OrderedJson(nullptr);
  newValue["restocked"] = restocked;
  return auditRow(QStringLiteral("tabItemVoid"), order.id, actorId, oldValue, newValue, now);
}

// Creates the order that takes the place of one with a voided line. The new total is a
// subtraction: 5000 with a 1500 line voided leaves 3500. Status, session, customer, employee and
// completion time carry over, so the replacement stays on the same tab at the same stage, while
// its own timestamps are new.
CafeteriaOrdersCompanion CafeteriaPlanner::replacementRow(const CafeteriaOrderModel& voided, const QString& replacementId,
                                                          int64_t voidedLineTotal, const DateTime& now) {
  CafeteriaOrdersCompanion row = CafeteriaOrdersCompanion::insert(replacementId, voided.total - voidedLineTotal,
                                                                  voided.status, voided.employeeId, now, now);
  row.sessionId = voided.sessionId;
  row.customerName = voided.customerName;
  row.completedAt = voided.completedAt;
  return row;
}

// Picks the remaining lines whose goods must leave stock again under the replacement's line ids. A
// completed order gives an empty list, because the loop never starts.
std::vector<StockLineMutation> CafeteriaPlanner::reissuedLines(const CafeteriaOrderModel& voided,
                                                               const std::vector<CafeteriaOrderItemModel>& remaining,
                                                               const std::vector<QString>& lineIds,
                                                               const QHash<QString, StockRestoreDisposition>& dispositions) {
  const bool completed = voided.status == QLatin1String("completed");
  std::vector<StockLineMutation> reissue;
  for (size_t i = 0; i < remaining.size() && !completed; ++i) {
    const CafeteriaOrderItemModel& line = remaining[i];
    // Skipping keeps the index tied to the remaining lines. If the middle of three has quantity 0,
    // the result uses lineIds[0] and lineIds[2], which are the ids replacementLines gives those
    // same lines.
    if (line.quantity == 0) continue;
    // Only stock that was really put back is issued again. Issuing a line that was not restored
    // would deduct the same goods twice.
    if (requireRestoreDisposition(dispositions, line.id) != StockRestoreDisposition::restored) continue;
    reissue.push_back({lineIds[i], line.productId, line.quantity, true, line.totalCostSnapshot, line.costBasis});
  }
  return reissue;
}

// Writes all the remaining lines, including those reissuedLines left out. It must get the same
// remaining list and lineIds as that call, so that each cost in the outcome lands on the right
// line.
std::vector<CafeteriaOrderItemsCompanion> CafeteriaPlanner::replacementLines(
    const std::vector<CafeteriaOrderItemModel>& remaining, const std::vector<QString>& lineIds,
    const QString& replacementId, const StockLineMutationOutcome& outcome, const DateTime& now) {
  std::vector<CafeteriaOrderItemsCompanion> lines;
  for (size_t i = 0; i < remaining.size(); ++i) {
    const CafeteriaOrderItemModel& line = remaining[i];
    // A microsecond apart, so the replacement keeps the voided order's line order.
    CafeteriaOrderItemsCompanion copy = CafeteriaOrderItemsCompanion::insert(
        lineIds[i], replacementId, line.productId, line.productName, line.quantity, line.unitPrice, line.total,
        now.addMicroseconds(int64_t(i)));
    // A line that was not issued again has no new cost, so it keeps the one from the voided order.
    // Without this fallback, lines of completed orders would lose their cost.
    if (!takeIssuedCost(copy, outcome, lineIds[i])) {
      copy.totalCostSnapshot = line.totalCostSnapshot;
      copy.costBasis = line.costBasis;
    }
    lines.push_back(std::move(copy));
  }
  return lines;
}

}  // namespace orvanta
