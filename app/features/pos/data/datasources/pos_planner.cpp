/*
 * Works out what a sale or a return must write, and refuses requests that break the rules by
 * throwing DatabaseException or ValidationException; rows, stock batches and audit entries are
 * handed back for the caller to store. On the sale path, saleHeader turns the cart into a quote,
 * and the transaction row, the line rows and the returned Sale take their amounts from it. On the
 * return path, requestedUnits maps the request onto original lines, refund prices those units as
 * components, and the totals, stock batch and line rows are derived from the components. Return
 * figures stay positive while being worked out and are negated only when put into rows. The
 * functions are linked by position and by line id, so the same vectors must be passed along in the
 * same order.
 */
#include "features/pos/data/datasources/pos_planner.h"

#include "core/costing/cost_basis.h"
#include "core/database/payment_method.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/pos/domain/services/sale_quote.h"
#include "features/pos/domain/usecases/pos_usecases.h"

#include <algorithm>

namespace orvanta {

namespace {

// Shared by the quantity and amount checks of a return, so they carry one code and differ only in
// their message.
DatabaseException returnLimit(const QString& message) {
  return DatabaseException(message, QStringLiteral("EXCEEDED_RETURN_LIMIT"));
}

// floor(cost × (already + now) ÷ sold) − floor(cost × already ÷ sold), in 128 bits.
int64_t cumulativeCost(int64_t cost, int64_t sold, int64_t already, int64_t now) {
  // Guards the division in cut; a line with nothing sold has no cost to hand back.
  if (sold <= 0) return 0;
  // Cost owed for the first `units` units. Taking the difference of two such cuts makes partial
  // returns add up exactly: with a cost of 100 over 3 units, three single returns give 33, 33 and
  // 34. Capping at sold keeps the sum from passing the full cost, and the 128-bit product cannot
  // overflow before the division.
  const auto cut = [&](int64_t units) {
    const __int128 capped = std::min<__int128>(units, sold);
    return static_cast<int64_t>(static_cast<__int128>(cost) * capped / sold);
  };
  return cut(already + now) - cut(already);
}

// A stored line as a sale item; `magnitudes` for the lines of a return, stored negated.
SaleItem itemOf(const TransactionItemModel& line, bool magnitudes) {
  // Return rows hold negated quantities and amounts, while callers show a return in positive
  // figures; sale lines pass through with their signs untouched.
  const auto m = [magnitudes](int64_t v) { return magnitudes ? std::abs(v) : v; };
  return {line.id, line.originalItemId, line.productId, line.productName, m(line.quantity), m(line.unitPrice),
          m(line.total), m(line.discount), m(line.tax)};
}

// The product names of line rows written without a cost, once each, in row order.
std::vector<QString> uncostedNames(const std::vector<TransactionItemModel>& rows) {
  std::vector<QString> names;
  for (const TransactionItemModel& row : rows) {
    // returnLines leaves the cost empty on the lines it reports as unrestocked, so an empty
    // snapshot on a stored return line is enough to rebuild that list later.
    if (row.totalCostSnapshot) continue;
    if (std::find(names.begin(), names.end(), row.productName) == names.end()) names.push_back(row.productName);
  }
  return names;
}

const QString kNoOpenShift = QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية");

}  // namespace

// The sale id is part of the key, so the same request id used against two sales gives two
// different keys.
QString PosPlanner::returnKey(const QString& saleId, const QString& requestId) {
  return QStringLiteral("pos-return:") + saleId + QLatin1Char(':') + requestId;
}

// Built from the sale id alone, so a sale has exactly one redeem key however often it is asked
// for.
QString PosPlanner::redeemKeyOf(const QString& saleId) { return QStringLiteral("loyalty-redeem:sale:") + saleId; }

// Signed overflow is undefined behaviour in C++, so a sum cannot be tested after the fact; the
// builtin detects it in both directions, and the caller gets an exception instead of a wrapped
// amount.
int64_t PosPlanner::checkedAdd(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    throw ValidationException(QStringLiteral("تجاوزت القيمة الحد المسموح"), QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
  }
  return out;
}

const QString& PosPlanner::noOpenShiftMessage() { return kNoOpenShift; }

// ---- Sale ----------------------------------------------------------------------------------

void PosPlanner::checkSaleRequest(const ProcessSaleParams& p) {
  // The line check runs first, so a bad cart is reported before any problem with the tender.
  if (const std::optional<Failure> lines = saleLinesFailure(p.items)) {
    throw ValidationException(lines->message(), lines->code());
  }
  const bool sessionCharge = p.sessionId.has_value();
  const bool hasParts = p.tenderParts && !p.tenderParts->empty();
  // Tender parts belong to a mixed payment made now. A session charge may not carry them, whatever
  // its payment method says, because saleRow stores it under the session tab.
  if ((sessionCharge || p.paymentMethod != PaymentMethodKind::mixed) && hasParts) {
    throw ValidationException(QStringLiteral("أجزاء الدفع تخص الدفع المختلط فقط"), QStringLiteral("TENDER_SPLIT_INVALID"));
  }
  // The reverse case: a mixed payment without parts, or with an empty list, does not say how the
  // money was split.
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::mixed && !hasParts) {
    throw DatabaseException(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED"));
  }
}

// Keeps the cart's order, which matters because saleLines later pairs quote.lines[i] with
// p.items[i].
std::vector<int64_t> PosPlanner::lineTotals(const std::vector<SaleItem>& items) {
  std::vector<int64_t> totals;
  totals.reserve(items.size());
  for (const SaleItem& item : items) totals.push_back(item.total);
  return totals;
}

InvoiceQuote PosPlanner::saleHeader(const ProcessSaleParams& p, const std::vector<int64_t>& lineTotals) {
  // The tax and total sent by the caller are checked against the line totals here; an empty result
  // means they do not fit together, and no quote exists to build rows from.
  const std::optional<InvoiceQuote> header = SaleQuote::ofCart(lineTotals, p.tax, p.total);
  if (!header) {
    throw DatabaseException(QStringLiteral("المبلغ لا يطابق مجموع البنود بعد الخصم والضريبة"),
                            QStringLiteral("SALE_TOTAL_MISMATCH"));
  }
  return *header;
}

void PosPlanner::requireShiftForSale(const ProcessSaleParams& p, bool shiftOpen, const InvoiceQuote& quote,
                                     int64_t pointsValue) {
  const bool sessionCharge = p.sessionId.has_value();
  // Cash needs an open shift, except when loyalty points leave nothing to collect. A total of 0
  // with a points value of 500 passes with the shift closed; a total of 0 without points is still
  // refused. Session charges take no cash at this moment, so they are exempt.
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::cash && !shiftOpen && !(quote.total <= 0 && pointsValue > 0)) {
    throw DatabaseException(kNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
  }
  if (p.tenderParts && !p.tenderParts->empty()) {
    // The split is validated against the quoted total before the shift is looked at, so an invalid
    // split is reported as such even when no shift is open.
    TenderSplit::validate(*p.tenderParts, quote.total);
    // A mixed payment escapes the cash test above, so its parts are searched: one cash part is
    // enough to require a shift.
    const bool takesCash = std::any_of(p.tenderParts->begin(), p.tenderParts->end(),
                                       [](const TenderPart& part) { return part.method == PaymentMethod::cash; });
    if (takesCash && !shiftOpen) throw DatabaseException(kNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
  }
}

Sale PosPlanner::saleFromTransaction(const TransactionModel& row, const std::vector<TransactionItemModel>& lines) {
  Sale sale;
  sale.id = row.id;
  for (const TransactionItemModel& line : lines) {
    sale.items.push_back(itemOf(line, false));
    // The subtotal is summed again from the stored lines, while discount, tax and total are taken
    // from the transaction row as written.
    sale.subtotal = checkedAdd(sale.subtotal, line.total);
  }
  sale.discount = row.discount;
  sale.tax = row.tax;
  sale.total = row.amount;
  sale.paymentMethod = paymentMethodFromStored(row.paymentMethod);
  sale.sessionId = row.sessionId;
  sale.originalSaleId = row.originalSaleId;
  sale.employeeId = row.employeeId;
  sale.notes = row.notes;
  sale.createdAt = row.createdAt;
  sale.updatedAt = row.updatedAt;
  sale.syncedAt = row.syncedAt;
  sale.isDeleted = row.isDeleted;
  return sale;
}

// A session charge is stored with its own type and the session tab as method, ignoring
// p.paymentMethod. Designated initialisers must follow the order in which the struct declares its
// fields, so keep that order when adding one.
TransactionRow PosPlanner::saleRow(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                                   const std::optional<QString>& shiftId, const std::optional<QString>& customerId,
                                   const std::optional<DateTime>& dueAt, const DateTime& moment) {
  const bool sessionCharge = p.sessionId.has_value();
  return {.id = saleId,
          .type = sessionCharge ? QString(TransactionType::sessionCharge) : QString(TransactionType::sale),
          .amount = quote.total,
          .discount = quote.discount,
          .tax = quote.tax,
          .paymentMethod = sessionCharge ? QString(PaymentMethod::sessionTab) : paymentMethodToken(p.paymentMethod),
          .employeeId = p.employeeId.trimmed(),
          .at = moment,
          .idempotencyKey = p.idempotencyKey,
          .sessionId = p.sessionId,
          .shiftId = shiftId,
          .customerId = customerId,
          .dueAt = dueAt,
          .notes = p.notes};
}

// The type and reference id match those of saleRow, which ties the stock movements to the
// transaction. lineIds needs an entry for each cart item.
StockLineMutationBatch PosPlanner::saleStock(const ProcessSaleParams& p, const QString& saleId,
                                             const std::vector<QString>& lineIds) {
  const bool sessionCharge = p.sessionId.has_value();
  StockLineMutationBatch batch;
  batch.referenceType = sessionCharge ? QString(TransactionType::sessionCharge) : QString(TransactionType::sale);
  batch.referenceId = saleId;
  batch.direction = StockDirection::outbound;
  batch.movementType = QStringLiteral("subtraction");
  batch.performedBy = p.employeeId.trimmed();
  batch.reason = sessionCharge ? QStringLiteral("مشتريات جلسة") : QStringLiteral("بيع");
  for (size_t i = 0; i < p.items.size(); ++i) {
    // The id sent here is the key under which saleLines looks up the cost of the line, so both
    // calls must receive the same lineIds.
    batch.lines.push_back({lineIds[i], p.items[i].productId, p.items[i].quantity});
  }
  return batch;
}

// Runs after the stock batch has been applied, since it needs the costs in the outcome. It builds
// two parallel lists from the cart: rows to store, and items for the Sale given back to the
// caller.
PosPlanner::SaleLines PosPlanner::saleLines(const ProcessSaleParams& p, const QString& saleId,
                                            const std::vector<QString>& lineIds, const InvoiceQuote& quote,
                                            const StockLineMutationOutcome& stock, const DateTime& moment) {
  SaleLines out;
  out.rows.reserve(p.items.size());
  for (size_t i = 0; i < p.items.size(); ++i) {
    const SaleItem& item = p.items[i];
    TransactionItemRow line{.id = lineIds[i],
                            .transactionId = saleId,
                            .productId = item.productId,
                            .productName = item.productName,
                            .quantity = item.quantity,
                            .unitPrice = item.unitPrice,
                            .total = item.total,
                            .discount = quote.lines[i].discount,
                            .tax = quote.lines[i].tax,
                            .at = moment};
    // A line without a cost in the outcome keeps an empty snapshot, which marks its cost as
    // unknown rather than zero.
    const auto cost = stock.lineCosts.find(lineIds[i]);
    if (cost != stock.lineCosts.end()) {
      line.totalCostSnapshot = cost->costPiastres;
      line.costBasis = cost->costBasis;
    }
    out.rows.push_back(std::move(line));
    // The cart item is copied, then given the stored line id and its share of the invoice discount
    // and tax, so the returned sale agrees with the rows.
    SaleItem sold = item;
    sold.id = lineIds[i];
    sold.discount = quote.lines[i].discount;
    sold.tax = quote.lines[i].tax;
    out.items.push_back(std::move(sold));
  }
  return out;
}

// Assembles the result from the quote and the items made by saleLines instead of reading the rows
// back. The one moment is used for both timestamps.
Sale PosPlanner::soldSale(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                          std::vector<SaleItem> items, const DateTime& moment) {
  Sale sale;
  sale.id = saleId;
  sale.items = std::move(items);
  sale.subtotal = quote.subtotal;
  sale.discount = quote.discount;
  sale.tax = quote.tax;
  sale.total = quote.total;
  sale.paymentMethod = p.paymentMethod;
  sale.sessionId = p.sessionId;
  sale.employeeId = p.employeeId;
  sale.notes = p.notes;
  sale.createdAt = moment;
  sale.updatedAt = moment;
  return sale;
}

AuditRow PosPlanner::saleAudit(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                               const DateTime& moment) {
  const bool sessionCharge = p.sessionId.has_value();
  OrderedJson audit;
  audit["transaction_id"] = saleId;
  audit["total"] = quote.total;
  audit["payment_method"] = sessionCharge ? QString(PaymentMethod::sessionTab) : paymentMethodToken(p.paymentMethod);
  audit["items_count"] = p.items.size();
  // A sale outside a session writes an empty string, so the key is present in every entry.
  audit["session_id"] = p.sessionId.value_or(QString());
  audit["billing"] = sessionCharge ? "session_tab" : "paid_now";
  return {.action = QStringLiteral("process_sale"),
          .entityType = QStringLiteral("transaction"),
          .entityId = saleId,
          .userId = p.employeeId.trimmed(),
          .newValue = jsonText(audit),
          .createdAt = moment};
}

// ---- Return --------------------------------------------------------------------------------

void PosPlanner::requireReturnRight(const std::optional<ActingAccount>& account, bool allowEmployeeReturns) {
  // Admins and employees are judged in opposite ways: an admin must hold the refund permission,
  // while an employee is allowed by the shop setting unless that permission was withdrawn. A
  // missing account or any other role is refused.
  const bool allowed =
      account && ((account->role == UserRole::admin && account->holds(Permission::processRefund)) ||
                  (account->role == UserRole::employee && allowEmployeeReturns &&
                   !account->withdrew(Permission::processRefund)));
  if (!allowed) {
    throw DatabaseException(QStringLiteral("ليس لديك صلاحية معالجة المرتجعات"), QStringLiteral("RETURN_NOT_AUTHORIZED"));
  }
}

void PosPlanner::requireWithinReturnWindow(const TransactionModel& sale, const DateTime& moment) {
  // The limit itself still counts as inside the window; one microsecond later is refused.
  // Comparing microseconds since the epoch keeps time zones out of it.
  if (moment.microsecondsSinceEpoch() > sale.createdAt.microsecondsSinceEpoch() + kReturnWindowMicros) {
    throw DatabaseException(QStringLiteral("لا يمكن إرجاع فاتورة عمرها أكثر من 7 أيام"), QStringLiteral("RETURN_WINDOW_EXPIRED"));
  }
}

std::map<QString, int64_t> PosPlanner::requestedUnits(const std::vector<TransactionItemModel>& lines,
                                                      const std::vector<SaleItem>& items) {
  // The map points into `lines`, so it is valid only while that vector is alive and unchanged.
  std::map<QString, const TransactionItemModel*> lineById;
  for (const TransactionItemModel& line : lines) lineById[line.id] = &line;

  std::map<QString, int64_t> requested;
  for (const SaleItem& item : items) {
    if (item.quantity < 1) throw returnLimit(QStringLiteral("كمية الإرجاع يجب أن تكون أكبر من صفر"));
    QString lineId;
    // An item that names no original line is matched by product, which works only when exactly one
    // line of the sale holds that product. With two lines of it, possibly at different prices, the
    // choice would be a guess, so the request is refused, as it is with none.
    if (!item.originalItemId || item.originalItemId->trimmed().isEmpty()) {
      const TransactionItemModel* match = nullptr;
      int matches = 0;
      for (const TransactionItemModel& line : lines) {
        if (line.productId == item.productId) {
          match = &line;
          ++matches;
        }
      }
      if (matches != 1) {
        throw DatabaseException(QStringLiteral("حدد بند الفاتورة الأصلي المراد إرجاعه"), QStringLiteral("ORIGINAL_LINE_NOT_FOUND"));
      }
      lineId = match->id;
    } else {
      if (!lineById.contains(*item.originalItemId)) {
        throw DatabaseException(QStringLiteral("بند الفاتورة الأصلي غير موجود"), QStringLiteral("ORIGINAL_LINE_NOT_FOUND"));
      }
      lineId = *item.originalItemId;
    }
    // Items that point to the same line are added together, so 2 and 3 units become a single
    // request for 5 and the limit in refund sees the whole quantity.
    requested[lineId] = checkedAdd(requested[lineId], item.quantity);
  }
  return requested;
}

PosPlanner::Refund PosPlanner::refund(const std::vector<TransactionItemModel>& lines,
                                      const std::map<QString, int64_t>& requested,
                                      const std::vector<ReturnedUnits>& earlier) {
  std::map<QString, const TransactionItemModel*> lineById;
  for (const TransactionItemModel& line : lines) lineById[line.id] = &line;

  // Earlier returns are counted three ways: by the line they name, by product where they name
  // none, and by product overall for the final check.
  std::map<QString, int64_t> returnedByLine;
  std::map<QString, int64_t> unattributedByProduct;
  std::map<QString, int64_t> returnedByProduct;
  for (const ReturnedUnits& r : earlier) {
    returnedByProduct[r.productId] = checkedAdd(returnedByProduct[r.productId], r.quantity);
    if (!r.originalItemId) {
      unattributedByProduct[r.productId] = checkedAdd(unattributedByProduct[r.productId], r.quantity);
    } else {
      returnedByLine[*r.originalItemId] = checkedAdd(returnedByLine[*r.originalItemId], r.quantity);
    }
  }
  // Returns that name no line are spread over the lines of their product in row order. With lines
  // of 2 and 3 units and 4 such units, the first line takes 2 and the second takes 2. Clamping at
  // zero stops a negative quantity from increasing what is left.
  for (auto& [productId, left] : unattributedByProduct) {
    for (const TransactionItemModel& line : lines) {
      if (left <= 0) break;
      if (line.productId != productId) continue;
      const int64_t take = std::min(std::max<int64_t>(line.quantity, 0), left);
      returnedByLine[line.id] = checkedAdd(returnedByLine[line.id], take);
      left -= take;
    }
  }

  Refund out;
  std::map<QString, int64_t> returningByProduct;
  for (const auto& [lineId, now] : requested) {
    // at() throws for an unknown id, so `requested` must come from requestedUnits run on these
    // same lines. Components come out in order of line id, not in the order of the request.
    const TransactionItemModel& line = *lineById.at(lineId);
    const int64_t sold = line.quantity;
    const int64_t already = returnedByLine[lineId];
    // This check also makes the plain `already + now` below safe, as the sum is known to be no
    // larger than sold.
    if (sold < 1 || checkedAdd(already, now) > sold) {
      throw returnLimit(QStringLiteral("الكمية المطلوبة للإرجاع تتجاوز الكمية المتاحة للمنتج: ") + line.productName);
    }
    RefundComponent c;
    c.line = line;
    c.quantity = now;
    // Discount and tax are differences between two running shares, like the cost in
    // cumulativeCost. Consecutive partial returns therefore cancel out their rounding instead of
    // each rounding on its own.
    c.discount = InvoiceCalculator::cumulativeShare(line.discount, sold, already + now) -
                 InvoiceCalculator::cumulativeShare(line.discount, sold, already);
    c.tax = InvoiceCalculator::cumulativeShare(line.tax, sold, already + now) -
            InvoiceCalculator::cumulativeShare(line.tax, sold, already);
    int64_t gross = 0;
    // Later steps multiply the same price and quantity without a check, in totalsOf and
    // returnLines, and rely on this one having passed.
    if (__builtin_mul_overflow(line.unitPrice, now, &gross)) {
      throw ValidationException(QStringLiteral("تجاوزت القيمة الحد المسموح"), QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
    }
    // Example: 2 units at 1000 with a discount share of 100 and a tax share of 50 refund 2000 -
    // 100 + 50 = 1950.
    out.amount = checkedAdd(out.amount, gross - c.discount + c.tax);
    returningByProduct[line.productId] = checkedAdd(returningByProduct[line.productId], now);
    out.components.push_back(std::move(c));
  }

  // A second limit per product, because the line check cannot see earlier returns that name a line
  // id not among these lines. If 5 units were sold and 4 came back, asking for 2 fails here
  // whichever lines are named.
  std::map<QString, int64_t> soldByProduct;
  for (const TransactionItemModel& line : lines) {
    soldByProduct[line.productId] = checkedAdd(soldByProduct[line.productId], line.quantity);
  }
  for (const auto& [productId, returning] : returningByProduct) {
    if (checkedAdd(returning, returnedByProduct[productId]) > soldByProduct[productId]) {
      throw returnLimit(QStringLiteral("الكمية المرتجعة تتجاوز كمية المنتج في الفاتورة الأصلية"));
    }
  }
  return out;
}

// Compares everything refunded so far with the sale's amount. For a sale of 1000 with 600 already
// refunded, 400 passes and 401 is refused.
void PosPlanner::requireWithinSaleAmount(int64_t refundedBefore, int64_t refund, int64_t saleAmount) {
  if (checkedAdd(refundedBefore, refund) > saleAmount) {
    throw returnLimit(QStringLiteral("المبلغ المرتجع يتجاوز مبلغ الفاتورة الأصلية"));
  }
}

PosPlanner::RefundTotals PosPlanner::totalsOf(const std::vector<RefundComponent>& components) {
  RefundTotals totals;
  for (const auto& c : components) {
    totals.gross = checkedAdd(totals.gross, c.line.unitPrice * c.quantity);
    totals.discount = checkedAdd(totals.discount, c.discount);
    totals.tax = checkedAdd(totals.tax, c.tax);
  }
  return totals;
}

PosPlanner::ReturnRows PosPlanner::mixedReturnRows(const std::vector<RefundPartRow>& parts, const QString& returnId,
                                                   const QString& key) {
  ReturnRows out;
  for (const RefundPartRow& part : parts) {
    // The first part takes the return's own id, the one that stock and line rows refer to; further
    // parts get fresh ids. Each key is derived from the part's ordinal, so the rows of one return
    // do not share a key.
    out.rows.push_back({out.rows.empty() ? returnId : newUuidV4(), part.amount, part.discount, part.tax, part.method,
                        tenderPartIdempotencyKey(key, part.ordinal)});
    out.needsShift = out.needsShift || part.method == PaymentMethod::cash;
  }
  return out;
}

PosPlanner::ReturnRows PosPlanner::onAccountReturnRows(const OnAccountCorrectionSplit& split, const RefundTotals& totals,
                                                       const QString& returnId, const std::optional<QString>& key) {
  const int64_t refund = totals.refund();
  ReturnRows out;
  std::vector<ReturnRow>& rows = out.rows;
  // The debt part comes first, so it takes the return's id and key whenever there is one.
  if (split.debtPart > 0) rows.push_back({returnId, split.debtPart, 0, 0, QString(PaymentMethod::onAccount), key});
  if (split.moneyPart > 0) {
    // Cash paid back beside a debt correction is a second row: its id is derived from the return's
    // id, and it has no key, as the first row already holds it. When there is no debt part, the
    // cash row is the main one and takes both.
    const bool first = rows.empty();
    rows.push_back({first ? returnId : returnCompanionId(returnId), split.moneyPart, 0, 0, QString(PaymentMethod::cash),
                    first ? key : std::nullopt});
  }
  out.needsShift = split.moneyPart >= 1;
  int64_t discountLeft = totals.discount;
  int64_t taxLeft = totals.tax;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The last row takes whatever remains, so the rows add up to the exact discount and tax. With
    // a discount of 100 on a refund of 300, split into 100 debt and 200 cash, the first row gets
    // 33 and the last 67. A single row takes everything and skips the division.
    if (i + 1 == rows.size()) {
      rows[i].discount = discountLeft;
      rows[i].tax = taxLeft;
    } else {
      rows[i].discount = static_cast<int64_t>(static_cast<__int128>(totals.discount) * rows[i].amount / refund);
      rows[i].tax = static_cast<int64_t>(static_cast<__int128>(totals.tax) * rows[i].amount / refund);
      discountLeft -= rows[i].discount;
      taxLeft -= rows[i].tax;
    }
  }
  return out;
}

// This is where a return changes sign: amount, discount and tax are negated, and storedReturn
// undoes it with absolute values. Session and customer are copied from the sale, so the return is
// recorded against the same ones.
std::vector<TransactionRow> PosPlanner::returnTransactionRows(const std::vector<ReturnRow>& rows,
                                                              const TransactionModel& sale, const QString& employeeId,
                                                              const std::optional<QString>& shiftId,
                                                              const QString& reason, const DateTime& moment) {
  std::vector<TransactionRow> out;
  out.reserve(rows.size());
  for (const ReturnRow& r : rows) {
    out.push_back({.id = r.id,
                   .type = QString(TransactionType::returnType),
                   .amount = -r.amount,
                   .discount = -r.discount,
                   .tax = -r.tax,
                   .paymentMethod = r.method,
                   .employeeId = employeeId,
                   .at = moment,
                   .idempotencyKey = r.key,
                   .sessionId = sale.sessionId,
                   .shiftId = shiftId,
                   .originalSaleId = sale.id,
                   .customerId = sale.customerId,
                   .notes = reason});
  }
  return out;
}

StockLineMutationBatch PosPlanner::returnStock(const std::vector<RefundComponent>& components,
                                               const std::map<QString, int64_t>& returnedBefore,
                                               const QString& returnId, const QString& employeeId,
                                               const QString& reason) {
  StockLineMutationBatch batch;
  batch.referenceType = TransactionType::returnType;
  batch.referenceId = returnId;
  batch.direction = StockDirection::inbound;
  batch.movementType = QStringLiteral("return");
  batch.performedBy = employeeId;
  batch.reason = reason;
  for (const RefundComponent& c : components) {
    std::optional<int64_t> cost;
    std::optional<QString> basis;
    // Without a known cost both fields stay empty, and returnLines then reports the product as
    // unrestocked. The known-cost test must come before the snapshot is dereferenced.
    if (CostBasis::parse(c.line.totalCostSnapshot, c.line.costBasis).hasKnownCost()) {
      const auto before = returnedBefore.find(c.line.id);
      // Returns the slice of the original cost that belongs to these units. With a cost of 1000
      // for 3 units and 1 already returned, one more gives 666 - 333 = 333. returnedBefore is
      // keyed by the original line id.
      cost = cumulativeCost(std::abs(*c.line.totalCostSnapshot), std::abs(c.line.quantity),
                            before == returnedBefore.end() ? 0 : before->second, c.quantity);
      basis = c.line.costBasis;
    }
    // The new id made here becomes the id of the return line in returnLines.
    batch.lines.push_back({newUuidV4(), c.line.productId, c.quantity, false, cost, basis});
  }
  return batch;
}

PosPlanner::ReturnLines PosPlanner::returnLines(const std::vector<RefundComponent>& components,
                                                const StockLineMutationBatch& batch,
                                                const StockLineMutationOutcome& stock, const QString& returnId,
                                                const DateTime& moment) {
  ReturnLines out;
  ProcessedReturn& result = out.result;
  for (size_t i = 0; i < components.size(); ++i) {
    const RefundComponent& c = components[i];
    // Batch lines are read by position, so the batch must be the one returnStock built from these
    // same components.
    const QString& lineId = batch.lines[i].lineId;
    const std::optional<int64_t>& restoreCost = batch.lines[i].originalCostPiastres;
    const int64_t total = c.line.unitPrice * c.quantity;
    TransactionItemRow line{.id = lineId,
                            .transactionId = returnId,
                            .productId = c.line.productId,
                            .productName = c.line.productName,
                            .quantity = -c.quantity,
                            .unitPrice = c.line.unitPrice,
                            .total = -total,
                            .discount = -c.discount,
                            .tax = -c.tax,
                            .at = moment,
                            .originalItemId = c.line.id};
    const bool restored = requireRestoreDisposition(stock.restoreDispositions, lineId) == StockRestoreDisposition::restored;
    // The cost is written back, negated, only when it was known and the stock was really restored.
    // Otherwise the snapshot stays empty and the product name is reported once, even if several
    // lines share it.
    if (restoreCost && restored) {
      line.totalCostSnapshot = -*restoreCost;
      line.costBasis = c.line.costBasis;
    } else if (std::find(result.unrestockedProducts.begin(), result.unrestockedProducts.end(), c.line.productName) ==
               result.unrestockedProducts.end()) {
      result.unrestockedProducts.push_back(c.line.productName);
    }
    out.rows.push_back(std::move(line));
    // The caller's copy keeps positive figures, unlike the row stored just above, and links each
    // item to the original line.
    result.sale.items.push_back({lineId, c.line.id, c.line.productId, c.line.productName, c.quantity, c.line.unitPrice,
                                 total, c.discount, c.tax});
  }
  return out;
}

AuditRow PosPlanner::returnAudit(const QString& returnId, const QString& saleId, int64_t refund, const QString& reason,
                                 size_t itemsCount, const QString& employeeId, const DateTime& moment) {
  OrderedJson audit;
  audit["return_id"] = returnId;
  audit["original_sale_id"] = saleId;
  audit["amount"] = refund;
  audit["reason"] = reason;
  audit["items_count"] = itemsCount;
  return {.action = QStringLiteral("process_return"),
          .entityType = QStringLiteral("transaction"),
          .entityId = returnId,
          .userId = employeeId,
          .newValue = jsonText(audit),
          .createdAt = moment};
}

// Completes the result that returnLines began, leaving its items and unrestocked names alone. The
// payment method shown is that of the original sale, even where the refund rows use other methods.
void PosPlanner::finishReturn(ProcessedReturn& result, const TransactionModel& sale, const QString& returnId,
                              const RefundTotals& totals, const QString& employeeId, const QString& reason,
                              const DateTime& moment) {
  result.sale.id = returnId;
  result.sale.subtotal = totals.gross;
  result.sale.discount = totals.discount;
  result.sale.tax = totals.tax;
  result.sale.total = totals.refund();
  result.sale.paymentMethod = paymentMethodFromStored(sale.paymentMethod);
  result.sale.sessionId = sale.sessionId;
  result.sale.employeeId = employeeId;
  result.sale.notes = reason;
  result.sale.createdAt = moment;
  result.sale.updatedAt = moment;
}

ProcessedReturn PosPlanner::storedReturn(const TransactionModel& sale, const std::vector<TransactionModel>& rows,
                                         const std::vector<TransactionItemModel>& lines) {
  // `rows` must not be empty, since front() on an empty vector is undefined. The first row
  // supplies the id and the descriptive fields, while the amounts are summed over all rows because
  // one return may be split into several.
  const TransactionModel& first = rows.front();
  Sale stored;
  stored.id = first.id;
  for (const TransactionItemModel& line : lines) stored.items.push_back(itemOf(line, true));
  for (const TransactionModel& row : rows) {
    stored.total = checkedAdd(stored.total, std::abs(row.amount));
    stored.discount = checkedAdd(stored.discount, std::abs(row.discount));
    stored.tax = checkedAdd(stored.tax, std::abs(row.tax));
  }
  // Works the refund formula backwards, as the gross is not stored on the rows: 1950 + 100 - 50
  // gives 2000.
  stored.subtotal = stored.total + stored.discount - stored.tax;
  stored.paymentMethod = paymentMethodFromStored(sale.paymentMethod);
  stored.sessionId = first.sessionId;
  stored.employeeId = first.employeeId;
  stored.notes = first.notes;
  stored.createdAt = first.createdAt;
  stored.updatedAt = first.updatedAt;
  std::vector<TenderPart> refundParts;
  // Only a return of a mixed sale lists its parts, one for each stored row; for other sales the
  // list stays empty.
  if (sale.paymentMethod == PaymentMethod::mixed) {
    for (const TransactionModel& row : rows) refundParts.push_back({row.paymentMethod, std::abs(row.amount), std::nullopt});
  }
  return ProcessedReturn{stored, uncostedNames(lines), std::move(refundParts)};
}

}  // namespace orvanta
