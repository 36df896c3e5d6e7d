/*
 * Writes sales and returns for the point of sale straight through the database's access objects,
 * and reads stored sales back. processSale and processReturn open one transaction each and
 * translate errors, while writeSale and writeReturn do the work inside it. A return is priced by
 * refundsFor, which quoteReturn shares, so a quote and a return follow the same limits. Sales are
 * stored with positive amounts and quantities and returns with negated ones, so code that reads
 * returns takes magnitudes. In both writes the stock mutation must run before the line rows are
 * built, because it supplies their cost or restore result.
 */
#include "features/pos/data/datasources/pos_local_datasource.h"

#include "core/costing/cost_basis.h"
#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "core/security/permission.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvanta {

// One sold line with the units now coming back and their share of its discount and tax, all
// positive. The line is held as a copy, so components stay valid after refundsFor drops the lines
// it loaded.
struct POSLocalDataSource::RefundComponent {
  TransactionItemModel line;
  int64_t quantity = 0;
  int64_t discount = 0;
  int64_t tax = 0;
};

namespace {

// Seven days are 604,800,000,000 microseconds, which does not fit in 32 bits, so the product
// starts from an int64_t.
constexpr int64_t kReturnWindowMicros = int64_t{7} * 24 * 60 * 60 * 1000000;
// SQLite limits how many parameters one statement can bind, so getSalesHistory splits its id lists
// into groups of this size.
constexpr size_t kSalesPerQuery = 500;

const QString kNoOpenShift = QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية");

// The text of an error inside a message: an AppException's "AppException: <message> (code: ...)".
QString errorTextOf(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

// The refusals about quantity and amount share this code, so a caller tells them apart only by the
// message.
DatabaseException returnLimit(const QString& message) {
  return DatabaseException(message, QStringLiteral("EXCEEDED_RETURN_LIMIT"));
}

// Adds two amounts or quantities and throws instead of wrapping around. The same exception leaves
// this class differently by route: processSale passes it on, processReturn turns it into a
// database exception with the same code, and quoteReturn reports RETURN_QUOTE_FAILED.
int64_t checkedAdd(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    throw ValidationException(QStringLiteral("تجاوزت القيمة الحد المسموح"), QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
  }
  return out;
}

// floor(cost × (already + now) ÷ sold) − floor(cost × already ÷ sold), in 128 bits.
int64_t cumulativeCost(int64_t cost, int64_t sold, int64_t already, int64_t now) {
  // Guards the division below; a line with no sold units has no cost to share.
  if (sold <= 0) return 0;
  // The units are capped at the sold quantity, so the shares can't add up to more than the whole
  // cost. With cost 100 and 3 sold, returning one unit at a time gives 33, then 66 - 33 = 33, then
  // 100 - 66 = 34, which is exactly 100 in total.
  const auto cut = [&](int64_t units) {
    const __int128 capped = std::min<__int128>(units, sold);
    return static_cast<int64_t>(static_cast<__int128>(cost) * capped / sold);
  };
  return cut(already + now) - cut(already);
}

// Both the sale and the request are part of the key, so one request id can be used on two sales
// without a clash. For a mixed sale this is only the base from which each part's key is made.
QString returnKey(const QString& saleId, const QString& requestId) {
  return QStringLiteral("pos-return:") + saleId + QLatin1Char(':') + requestId;
}

// A stored line as a sale item; `magnitudes` for the lines of a return, stored negated.
SaleItem itemOf(const TransactionItemModel& line, bool magnitudes) {
  const auto m = [magnitudes](int64_t v) { return magnitudes ? std::abs(v) : v; };
  return {line.id, line.originalItemId, line.productId, line.productName, m(line.quantity), m(line.unitPrice),
          m(line.total), m(line.discount), m(line.tax)};
}

// writeReturn looks up a loyalty entry by this text to learn whether a sale was paid with points,
// so it must stay equal to the key the redemption is stored under.
QString redeemKeyOf(const QString& saleId) { return QStringLiteral("loyalty-redeem:sale:") + saleId; }

}  // namespace

// The database and the stock port are kept as references and must outlive this object; the clock
// may be null.
POSLocalDataSource::POSLocalDataSource(AppDatabase& db, StockMutationPort& stock, std::shared_ptr<const Clock> clock)
    : db_(db), stock_(stock), clock_(std::move(clock)) {}

// Uses the injected clock if there is one and the system clock otherwise, and converts either to
// local time.
DateTime POSLocalDataSource::now() const {
  return (clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now()).toLocal();
}

std::vector<TransactionItemModel> POSLocalDataSource::linesOf(const QString& transactionId) const {
  // Ordering by rowid normally returns the lines in the order they were inserted, which keeps a
  // receipt's items in their sold order.
  return db_.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {transactionId});
}

// Rebuilds a sale from its stored row and lines. The subtotal is summed again from the line
// totals, with an overflow check, while discount, tax and total are taken from the row as stored.
Sale POSLocalDataSource::saleFromTransaction(const TransactionModel& row,
                                             const std::vector<TransactionItemModel>& lines) const {
  Sale sale;
  sale.id = row.id;
  for (const TransactionItemModel& line : lines) {
    sale.items.push_back(itemOf(line, false));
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

// ---- Sale ----------------------------------------------------------------------------------

Sale POSLocalDataSource::processSale(const ProcessSaleParams& p) const {
  // One moment serves the whole sale: its row, tender parts, due date, lines and audit entry.
  const DateTime moment = now();
  // This check and the two on tender parts run before the transaction and outside the try block,
  // so their exceptions leave as thrown and no transaction is opened for a malformed request.
  if (const std::optional<Failure> lines = saleLinesFailure(p.items)) {
    throw ValidationException(lines->message(), lines->code());
  }
  const bool sessionCharge = p.sessionId.has_value();
  // A missing list and an empty list of parts count as the same thing.
  const bool hasParts = p.tenderParts && !p.tenderParts->empty();
  // Parts belong only to a mixed payment that is settled now. A session charge is refused if it
  // brings parts, whatever payment method it names.
  if ((sessionCharge || p.paymentMethod != PaymentMethodKind::mixed) && hasParts) {
    throw ValidationException(QStringLiteral("أجزاء الدفع تخص الدفع المختلط فقط"), QStringLiteral("TENDER_SPLIT_INVALID"));
  }
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::mixed && !hasParts) {
    throw DatabaseException(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED"));
  }
  try {
    // The lambda's exception leaves transaction() before it is sorted below. Four kinds keep their
    // own type and code for the caller, and any other standard exception becomes
    // SALE_PROCESSING_FAILED with its text appended.
    return db_.transaction([&] { return writeSale(p, moment); });
  } catch (const DatabaseException&) {
    throw;
  } catch (const ValidationException&) {
    throw;
  } catch (const NotFoundException&) {
    throw;
  } catch (const PermissionException&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(QStringLiteral("فشل معالجة عملية البيع: ") + errorTextOf(e),
                            QStringLiteral("SALE_PROCESSING_FAILED"));
  }
}

// Runs inside the transaction of processSale and relies on its checks of lines and parts. It
// refuses what it can before inserting the sale row, then writes the row, parts, loyalty entries,
// stock, lines and audit entry in that order.
Sale POSLocalDataSource::writeSale(const ProcessSaleParams& p, const DateTime& moment) const {
  const bool sessionCharge = p.sessionId.has_value();
  const QString type = sessionCharge ? QString(TransactionType::sessionCharge) : QString(TransactionType::sale);
  // A session charge is stored with the session tab as its method, regardless of the payment
  // method in the request.
  const QString method = sessionCharge ? QString(PaymentMethod::sessionTab) : paymentMethodToken(p.paymentMethod);
  const QString employeeId = p.employeeId.trimmed();
  const std::optional<QString> customerId = normalizedCustomerId(p.customerId);

  // A repeated checkout finds its sale.
  if (p.idempotencyKey) {
    // A retry is answered before the customer, session, shift and stock checks, so a later change
    // in any of them can't turn a completed sale into an error. A key that belongs to another type
    // of transaction is not answered here.
    if (const auto stored = db_.transactionsDao().getTransactionByIdempotencyKey(*p.idempotencyKey)) {
      if (stored->type == TransactionType::sale || stored->type == TransactionType::sessionCharge) {
        return saleFromTransaction(*stored, linesOf(stored->id));
      }
    }
  }

  // Must pass before the customer id reaches the loyalty, credit and row-writing steps below.
  CustomerIdentityResolver(db_).requireUnmerged(customerId);

  // The order and count of these totals must follow p.items, because quote.lines is later read
  // with the same index to give each item its discount and tax.
  std::vector<int64_t> lineTotals;
  lineTotals.reserve(p.items.size());
  for (const SaleItem& item : p.items) lineTotals.push_back(item.total);
  // The request's tax and total have to agree with the line totals. When they don't, no header
  // comes back and the sale is refused before anything is priced further.
  const std::optional<InvoiceQuote> header = InvoiceCalculator::headerIdentity(lineTotals, p.tax, p.total);
  if (!header) {
    throw DatabaseException(QStringLiteral("المبلغ لا يطابق مجموع البنود بعد الخصم والضريبة"),
                            QStringLiteral("SALE_TOTAL_MISMATCH"));
  }
  // Points for a session are used when it is settled, so any non-zero count on a charge is
  // refused, negative ones included.
  if (sessionCharge && p.redeemPoints != 0) {
    throw DatabaseException(QStringLiteral("تُستخدم النقاط عند تسوية الجلسة"), QStringLiteral("LOYALTY_REDEEM_AT_SETTLEMENT"));
  }
  // The permission check applies only when points are being spent.
  if (p.redeemPoints > 0) requireActorPermissionNow(db_, employeeId, Permission::createSale);
  const LoyaltyLedger loyalty(db_);
  const int64_t pointsValue = loyalty.redemptionValue(p.total, customerId, p.redeemPoints);
  // The value of the points is worked into the invoice here. The later steps use quote rather than
  // p.total, so split validation, credit and the stored amount agree on what is left to pay.
  const InvoiceQuote quote = LoyaltyLedger::discountedInvoice(*header, lineTotals, pointsValue);

  if (sessionCharge) {
    const std::optional<SessionModel> session = db_.sessionsDao().getSessionById(*p.sessionId);
    // Purchases can be added while a session is active or paused. A missing session, a deleted one
    // and one in any other status all give the same refusal.
    if (!session || session->isDeleted ||
        (session->status != QLatin1String("active") && session->status != QLatin1String("paused"))) {
      throw DatabaseException(QStringLiteral("لا يمكن إضافة مشتريات إلى جلسة منتهية أو غير موجودة"),
                              QStringLiteral("SESSION_NOT_OPEN"));
    }
  }

  const std::optional<ShiftModel> shift = db_.shiftsDao().getCurrentOpenShift();
  // A cash sale needs an open shift unless points have brought its total down to 0. A cash sale
  // that totals 0 without points still needs one, because pointsValue is then 0.
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::cash && !shift && !(quote.total <= 0 && pointsValue > 0)) {
    throw DatabaseException(kNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
  }
  if (p.tenderParts && !p.tenderParts->empty()) {
    // The parts are checked against the total after points, so the split must be made for that
    // amount and not for the total before redemption.
    TenderSplit::validate(*p.tenderParts, quote.total);
    const bool takesCash = std::any_of(p.tenderParts->begin(), p.tenderParts->end(),
                                       [](const TenderPart& part) { return part.method == PaymentMethod::cash; });
    // One cash part is enough to require a shift; a mix without cash can be sold with none open.
    if (takesCash && !shift) throw DatabaseException(kNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
  }

  const QString saleId = newUuidV4();
  std::vector<QString> lineIds;
  lineIds.reserve(p.items.size());
  for (const SaleItem& item : p.items) {
    // Each product is looked up before the first insert. The ids made here link three things
    // later: the stock line, the cost found for it and the stored line.
    if (!db_.productsDao().getProductById(item.productId)) {
      throw NotFoundException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
    }
    lineIds.push_back(newUuidV4());
  }

  std::optional<DateTime> dueAt;
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::onAccount) {
    const CreditGuard guard(db_, clock_);
    // Credit is checked for the amount after points and before this sale's row is inserted, so the
    // new debt is not yet in the table. dueAt stays empty for other sales.
    guard.authorizeOnAccount(quote.total, customerId, employeeId, p.creditOverride, saleId);
    dueAt = guard.dueAtFor(moment, customerId);
  }

  // A sale's amount is stored positive, where writeReturn stores the same column negated.
  TransactionsCompanion row = TransactionsCompanion::insert(saleId, type, quote.total, method, employeeId, moment, moment);
  row.discount = quote.discount;
  row.tax = quote.tax;
  row.idempotencyKey = p.idempotencyKey;
  row.sessionId = p.sessionId;
  // An open shift is recorded on the sale for every payment method, not just for cash.
  row.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
  row.customerId = customerId;
  row.dueAt = dueAt;
  row.notes = p.notes;
  db_.transactionsDao().insertTransaction(row);
  // The parts refer to the sale by its id, so they follow its row.
  if (p.tenderParts && !p.tenderParts->empty()) db_.transactionTendersDao().insertParts(saleId, *p.tenderParts, moment);

  (void)loyalty.redeem(saleId, p.redeemPoints, pointsValue);
  // Points are redeemed before new ones are earned, and a session charge earns none here.
  if (!sessionCharge) (void)loyalty.earn(saleId);

  // One outbound batch covers the whole sale. Its lines carry the ids made above, which is how the
  // costs in the outcome are matched back to the items.
  StockLineMutationBatch batch;
  batch.referenceType = type;
  batch.referenceId = saleId;
  batch.direction = StockDirection::outbound;
  batch.movementType = QStringLiteral("subtraction");
  batch.performedBy = employeeId;
  batch.reason = sessionCharge ? QStringLiteral("مشتريات جلسة") : QStringLiteral("بيع");
  for (size_t i = 0; i < p.items.size(); ++i) {
    batch.lines.push_back({lineIds[i], p.items[i].productId, p.items[i].quantity});
  }
  // This must come before the line rows are built, since they take their cost snapshot from its
  // result.
  const StockLineMutationOutcome stock = applyStockLineMutations(stock_, batch);

  Sale sale;
  sale.id = saleId;
  std::vector<TransactionItemsCompanion> lines;
  lines.reserve(p.items.size());
  for (size_t i = 0; i < p.items.size(); ++i) {
    const SaleItem& item = p.items[i];
    TransactionItemsCompanion line = TransactionItemsCompanion::insert(lineIds[i], saleId, item.productId, item.productName,
                                                                       item.quantity, item.unitPrice, item.total, moment);
    line.discount = quote.lines[i].discount;
    line.tax = quote.lines[i].tax;
    const auto cost = stock.lineCosts.find(lineIds[i]);
    // A line for which the stock engine gave no cost keeps an empty snapshot. That is not the same
    // as a cost of 0: writeReturn tests for a known cost before it restores any.
    if (cost != stock.lineCosts.end()) {
      line.totalCostSnapshot = std::optional<int64_t>(cost->costPiastres);
      line.costBasis = std::optional<QString>(cost->costBasis);
    }
    lines.push_back(std::move(line));
    // The returned item starts as a copy of the requested one, but its id, discount and tax come
    // from this write, so values the caller sent in those fields are not echoed back.
    SaleItem sold = item;
    sold.id = lineIds[i];
    sold.discount = quote.lines[i].discount;
    sold.tax = quote.lines[i].tax;
    sale.items.push_back(std::move(sold));
  }
  db_.transactionItemsDao().insertTransactionItems(lines);

  // The audit entry holds the total after points and the stored method. A sale outside a session
  // writes an empty text for session_id rather than leaving the key out.
  OrderedJson audit;
  audit["transaction_id"] = saleId;
  audit["total"] = quote.total;
  audit["payment_method"] = method;
  audit["items_count"] = p.items.size();
  audit["session_id"] = p.sessionId.value_or(QString());
  audit["billing"] = sessionCharge ? "session_tab" : "paid_now";
  AuditLogsCompanion auditRow = AuditLogsCompanion::insert(newUuidV4(), QStringLiteral("process_sale"),
                                                           QStringLiteral("transaction"), moment);
  auditRow.userId = std::optional<QString>(employeeId);
  auditRow.entityId = std::optional<QString>(saleId);
  auditRow.newValue = std::optional<QString>(jsonText(audit));
  db_.auditLogsDao().insertAuditLog(auditRow);

  // The answer is filled from the quote and the request without reading the rows again.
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

// ---- Refund components ---------------------------------------------------------------------

std::vector<POSLocalDataSource::RefundComponent> POSLocalDataSource::refundsFor(const QString& saleId,
                                                                                const std::vector<SaleItem>& items,
                                                                                int64_t saleAmount) const {
  // Prices a return against the stored sale. It resolves each requested item to one sold line,
  // counts what earlier returns took, and then applies three limits: units per line, units per
  // product and money for the whole sale.
  std::vector<TransactionItemModel> lines = db_.transactionItems().list("WHERE transaction_id = ?", {saleId});
  // Sorting by id gives a fixed order for spreading older returns over lines below, so repeated
  // calls on the same rows share them out in the same way.
  std::sort(lines.begin(), lines.end(),
            [](const TransactionItemModel& a, const TransactionItemModel& b) { return a.id < b.id; });
  // The map points into lines, so that vector must not be resized or reordered from here on.
  std::map<QString, const TransactionItemModel*> lineById;
  for (const TransactionItemModel& line : lines) lineById[line.id] = &line;

  std::map<QString, int64_t> requested;
  for (const SaleItem& item : items) {
    if (item.quantity < 1) throw returnLimit(QStringLiteral("كمية الإرجاع يجب أن تكون أكبر من صفر"));
    QString lineId;
    // An item without a line id is matched by product, which works only if exactly one line sold
    // that product. With none, or with two lines of it, the choice would be a guess and the caller
    // is asked to name the line.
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
    // Two items that name the same line are merged, so asking for 1 and then 2 units is tested as
    // 3. Checked separately, each could pass while their sum exceeds what was sold.
    requested[lineId] = checkedAdd(requested[lineId], item.quantity);
  }

  // What the earlier returns of the sale took back, read in one statement.
  std::map<QString, int64_t> returnedByLine;
  // Return lines that name no original line are counted by product first and assigned to sold
  // lines afterwards.
  std::map<QString, int64_t> unattributedByProduct;
  std::map<QString, int64_t> returnedByProduct;
  for (const SqlRow& r : db_.select("SELECT ti.original_item_id, ti.product_id, ABS(ti.quantity) FROM transaction_items ti "
                                    "JOIN transactions t ON t.id = ti.transaction_id "
                                    "WHERE t.original_sale_id = ? AND t.type = 'return' AND t.is_deleted = 0",
                                    {saleId})) {
    const QString productId = r.at(1).toText();
    const int64_t quantity = r.at(2).toInt();
    // The product count takes in every earlier return line, with or without an original line, and
    // backs the second limit further down.
    returnedByProduct[productId] = checkedAdd(returnedByProduct[productId], quantity);
    if (r.at(0).isNull()) {
      unattributedByProduct[productId] = checkedAdd(unattributedByProduct[productId], quantity);
    } else {
      const QString lineId = r.at(0).toText();
      returnedByLine[lineId] = checkedAdd(returnedByLine[lineId], quantity);
    }
  }
  // Units without a line are spread over the product's lines in id order, up to each line's
  // quantity. If 4 such units face lines of 2 and 3, the first is given 2 and the second the other
  // 2.
  for (auto& [productId, left] : unattributedByProduct) {
    for (const TransactionItemModel& line : lines) {
      if (left <= 0) break;
      if (line.productId != productId) continue;
      // The lower bound of 0 keeps a line with a negative quantity from increasing what is left to
      // spread.
      const int64_t take = std::min(std::max<int64_t>(line.quantity, 0), left);
      returnedByLine[line.id] = checkedAdd(returnedByLine[line.id], take);
      left -= take;
    }
  }

  std::vector<RefundComponent> components;
  std::map<QString, int64_t> returningByProduct;
  int64_t refund = 0;
  // The map iterates by line id, so the components come out in that order and not in the order of
  // the request.
  for (const auto& [lineId, now] : requested) {
    const TransactionItemModel& line = *lineById.at(lineId);
    const int64_t sold = line.quantity;
    const int64_t already = returnedByLine[lineId];
    // With 3 sold and 2 already returned, asking for 2 makes 4 and is refused. The test for sold
    // below 1 also keeps the share calculations from working with a quantity of 0.
    if (sold < 1 || checkedAdd(already, now) > sold) {
      throw returnLimit(QStringLiteral("الكمية المطلوبة للإرجاع تتجاوز الكمية المتاحة للمنتج: ") + line.productName);
    }
    RefundComponent c;
    c.line = line;
    c.quantity = now;
    // The share is the difference between two running shares instead of a rounded share of these
    // units alone. Over three single returns the terms cancel to share(3) - share(0), so rounding
    // doesn't build up across partial returns. The tax below follows the same rule.
    c.discount = InvoiceCalculator::cumulativeShare(line.discount, sold, already + now) -
                 InvoiceCalculator::cumulativeShare(line.discount, sold, already);
    c.tax = InvoiceCalculator::cumulativeShare(line.tax, sold, already + now) -
            InvoiceCalculator::cumulativeShare(line.tax, sold, already);
    int64_t gross = 0;
    // Price times quantity is tested for overflow here, which is what lets totalsOf repeat the
    // same product later without a test.
    if (__builtin_mul_overflow(line.unitPrice, now, &gross)) {
      throw ValidationException(QStringLiteral("تجاوزت القيمة الحد المسموح"), QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
    }
    // Two units at 1000 with a discount share of 150 and a tax share of 90 give back 2000 - 150 +
    // 90 = 1940.
    refund = checkedAdd(refund, gross - c.discount + c.tax);
    returningByProduct[line.productId] = checkedAdd(returningByProduct[line.productId], now);
    components.push_back(std::move(c));
  }

  // The second limit compares whole products, adding up all lines that sold one. It doesn't depend
  // on how the older returns were spread over the lines above.
  std::map<QString, int64_t> soldByProduct;
  for (const TransactionItemModel& line : lines) {
    soldByProduct[line.productId] = checkedAdd(soldByProduct[line.productId], line.quantity);
  }
  for (const auto& [productId, returning] : returningByProduct) {
    if (checkedAdd(returning, returnedByProduct[productId]) > soldByProduct[productId]) {
      throw returnLimit(QStringLiteral("الكمية المرتجعة تتجاوز كمية المنتج في الفاتورة الأصلية"));
    }
  }
  // The aggregate yields one row even when nothing matches, and COALESCE turns its null into 0, so
  // a first return starts from 0. ABS is needed because return amounts are stored negative.
  const int64_t refundedBefore =
      db_.selectOne("SELECT COALESCE(SUM(ABS(amount)), 0) FROM transactions "
                    "WHERE original_sale_id = ? AND type = 'return' AND is_deleted = 0",
                    {saleId})
          ->at(0)
          .toInt();
  // On a sale of 10000 with 7000 already refunded, a refund of 4000 is refused although its units
  // may be available.
  if (checkedAdd(refundedBefore, refund) > saleAmount) {
    throw returnLimit(QStringLiteral("المبلغ المرتجع يتجاوز مبلغ الفاتورة الأصلية"));
  }
  return components;
}

namespace {

// Declared ahead because quoteReturn calls it before its definition further down.
POSLocalDataSource::RefundTotals totalsOf(const std::vector<POSLocalDataSource::RefundComponent>& components);

}  // namespace

// ---- Return quote --------------------------------------------------------------------------

ReturnQuote POSLocalDataSource::quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) const {
  try {
    // Nothing is written here, so the quote holds only for the returns stored at this moment;
    // writeReturn prices the return again inside its transaction.
    const std::optional<TransactionModel> sale = db_.transactionsDao().getTransactionById(originalSaleId);
    if (!sale || sale->type != TransactionType::sale) {
      throw DatabaseException(QStringLiteral("الفاتورة الأصلية غير موجودة"), QStringLiteral("ORIGINAL_SALE_NOT_FOUND"));
    }
    const RefundTotals totals = totalsOf(refundsFor(sale->id, items, sale->amount));
    ReturnQuote quote;
    quote.refundAmount = totals.refund();
    if (sale->paymentMethod == PaymentMethod::mixed) {
      const RefundedPerPart refunded = db_.transactionTendersDao().refundedPerPart(sale->id);
      for (const TransactionTenderModel& part : db_.transactionTendersDao().forTransaction(sale->id)) {
        // The map holds parts that have had refunds, so a part missing from it is reported with 0
        // refunded.
        const auto it = refunded.find(part.ordinal);
        quote.parts.push_back({part.ordinal, part.method, part.amount, it == refunded.end() ? 0 : it->second});
      }
    }
    return quote;
  } catch (const DatabaseException&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(QStringLiteral("فشل حساب مبلغ الإرجاع: ") + errorTextOf(e), QStringLiteral("RETURN_QUOTE_FAILED"));
  }
}

// ---- Return --------------------------------------------------------------------------------

void POSLocalDataSource::ensureReturnAuthorized(const QString& employeeId, bool allowEmployeeReturns) const {
  // The account is read afresh on each call, so a deactivated or deleted user is refused at once.
  // An admin may always make returns, an employee only when the setting allows it, and any other
  // role never.
  const std::optional<UserModel> user = db_.usersDao().getUserById(employeeId.trimmed());
  const bool counts = user && user->isActive && !user->isDeleted;
  const bool allowed = counts && (user->role == QLatin1String("admin") ||
                                  (user->role == QLatin1String("employee") && allowEmployeeReturns));
  if (!allowed) {
    throw DatabaseException(QStringLiteral("ليس لديك صلاحية معالجة المرتجعات"), QStringLiteral("RETURN_NOT_AUTHORIZED"));
  }
}

ProcessedReturn POSLocalDataSource::processReturn(const ProcessReturnParams& p, bool allowEmployeeReturns) const {
  // The id and the moment are fixed before the transaction, so all rows of the return are tied to
  // one id and one time.
  const QString returnId = newUuidV4();
  const DateTime moment = now();
  try {
    return db_.transaction([&] { return writeReturn(p, allowEmployeeReturns, returnId, moment); });
  } catch (const DatabaseException&) {
    throw;
  } catch (const ValidationException& e) {
    throw DatabaseException(e.message(), e.code());
  } catch (const ConflictException& e) {
    throw DatabaseException(e.message(), e.code());
  } catch (const std::exception& e) {
    throw DatabaseException(QStringLiteral("فشل معالجة عملية الإرجاع: ") + errorTextOf(e),
                            QStringLiteral("RETURN_PROCESSING_FAILED"));
  }
}

namespace {

POSLocalDataSource::RefundTotals totalsOf(const std::vector<POSLocalDataSource::RefundComponent>& components) {
  POSLocalDataSource::RefundTotals totals;
  for (const auto& c : components) {
    // This product can't overflow for components that came from refundsFor, which has already
    // tested the same multiplication.
    totals.gross = checkedAdd(totals.gross, c.line.unitPrice * c.quantity);
    totals.discount = checkedAdd(totals.discount, c.discount);
    totals.tax = checkedAdd(totals.tax, c.tax);
  }
  return totals;
}

// One return row before it is written.
struct ReturnRow {
  QString id;
  int64_t amount = 0;  // positive; stored negated
  int64_t discount = 0;
  int64_t tax = 0;
  QString method;
  std::optional<QString> key;
};

// The product names of line rows written without a cost, once each, in row order.
std::vector<QString> uncostedNames(const std::vector<TransactionItemModel>& rows) {
  std::vector<QString> names;
  for (const TransactionItemModel& row : rows) {
    if (row.totalCostSnapshot) continue;
    if (std::find(names.begin(), names.end(), row.productName) == names.end()) names.push_back(row.productName);
  }
  return names;
}

}  // namespace

// Finds the rows an earlier request with this key wrote and rebuilds its answer, or returns
// nothing if there are none. How it searches depends on the payment method, because writeReturn
// gives the keys out differently for each.
std::optional<ProcessedReturn> POSLocalDataSource::storedReturn(const TransactionModel& sale, const QString& key) const {
  std::vector<TransactionModel> rows;
  if (sale.paymentMethod == PaymentMethod::mixed) {
    // A mixed return has one row per refunded part, each with its own key built on the base key.
    // Comparing with substr instead of LIKE keeps a percent sign or underscore in the request id
    // from acting as a wildcard.
    const QString prefix = key + QStringLiteral(":t");
    for (TransactionModel& row : db_.transactions().list("WHERE is_deleted = 0 AND substr(idempotency_key, 1, ?) = ?",
                                                         {static_cast<int64_t>(prefix.size()), prefix})) {
      // The prefix alone is not enough: the keys of a request named r1:tx also begin with the
      // prefix for r1. Comparing the base key exactly drops such rows.
      if (tenderPartBaseKey(row.idempotencyKey) == key && tenderPartOrdinal(row.idempotencyKey)) rows.push_back(std::move(row));
    }
    // Sorting by ordinal makes the front row, which supplies the id, lines and dates below, the
    // same on each replay.
    std::sort(rows.begin(), rows.end(), [](const TransactionModel& a, const TransactionModel& b) {
      return *tenderPartOrdinal(a.idempotencyKey) < *tenderPartOrdinal(b.idempotencyKey);
    });
  } else if (auto first = db_.transactions().lookup("WHERE idempotency_key = ? AND is_deleted = 0 AND type = 'return'", {key})) {
    rows.push_back(*first);
    // The second row of a split on-account return is stored without a key, so it is found through
    // the id derived from the first row. It must also belong to the same original sale.
    if (auto companion = db_.transactions().lookup(
            "WHERE id = ? AND is_deleted = 0 AND type = 'return' AND COALESCE(original_sale_id, '') = ?",
            {returnCompanionId(first->id), first->originalSaleId.value_or(QString())})) {
      rows.push_back(*companion);
    }
  }
  if (rows.empty()) return std::nullopt;

  const TransactionModel& first = rows.front();
  // Item lines hang on one transaction row of a return, so they are read for the front row only,
  // while the money is summed over all rows.
  const std::vector<TransactionItemModel> lines = linesOf(first.id);
  Sale sale_;
  sale_.id = first.id;
  for (const TransactionItemModel& line : lines) sale_.items.push_back(itemOf(line, true));
  for (const TransactionModel& row : rows) {
    sale_.total = checkedAdd(sale_.total, std::abs(row.amount));
    sale_.discount = checkedAdd(sale_.discount, std::abs(row.discount));
    sale_.tax = checkedAdd(sale_.tax, std::abs(row.tax));
  }
  // This reverses the refund formula. A total of 1940 with discount 150 and tax 90 gives back the
  // subtotal 2000.
  sale_.subtotal = sale_.total + sale_.discount - sale_.tax;
  // The method is the original sale's, because the return rows of a mixed or on-account sale can
  // each carry a different one.
  sale_.paymentMethod = paymentMethodFromStored(sale.paymentMethod);
  sale_.sessionId = first.sessionId;
  sale_.employeeId = first.employeeId;
  sale_.notes = first.notes;
  sale_.createdAt = first.createdAt;
  sale_.updatedAt = first.updatedAt;
  // A return line is stored without a cost when its goods did not go back with one, so the empty
  // snapshots give the list of unrestocked products again.
  return ProcessedReturn{sale_, uncostedNames(lines)};
}

ProcessedReturn POSLocalDataSource::writeReturn(const ProcessReturnParams& p, bool allowEmployeeReturns,
                                                const QString& returnId, const DateTime& moment) const {
  // Runs inside the transaction of processReturn. It settles who may return and whether the
  // request is a repeat, prices the refund, plans the transaction rows by payment method, and only
  // then starts to insert.
  const std::optional<TransactionModel> found = db_.transactionsDao().getTransactionById(p.originalSaleId);
  if (!found || found->type != TransactionType::sale) {
    throw DatabaseException(QStringLiteral("الفاتورة الأصلية غير موجودة"), QStringLiteral("ORIGINAL_SALE_NOT_FOUND"));
  }
  const TransactionModel& sale = *found;
  const bool mixed = sale.paymentMethod == PaymentMethod::mixed;
  const bool onAccount = sale.paymentMethod == PaymentMethod::onAccount;
  // A mixed sale without stored parts has nothing to refund against, so it is refused before
  // pricing.
  if (mixed && db_.transactionTendersDao().forTransaction(sale.id).empty()) {
    throw DatabaseException(QStringLiteral("فاتورة الدفع المختلط بلا تفاصيل دفع وتحتاج تسوية يدوية"),
                            QStringLiteral("MIXED_SALE_NEEDS_RECONCILIATION"));
  }
  const QString requestId = p.requestId.value_or(QString()).trimmed();
  // Each part's key is built from the request id, so a mixed return can't be stored or recognized
  // again without one.
  if (mixed && requestId.isEmpty()) {
    throw DatabaseException(QStringLiteral("معرف طلب الإرجاع مطلوب لفاتورة الدفع المختلط"),
                            QStringLiteral("REFUND_ALLOCATION_INVALID"));
  }
  const QString employeeId = p.employeeId.trimmed();
  // The right is tested before the replay lookup, so an account without it can't read back a
  // stored return by repeating its request.
  ensureReturnAuthorized(employeeId, allowEmployeeReturns);

  const QString key = returnKey(sale.id, requestId);
  if (mixed || !requestId.isEmpty()) {
    // A repeat is answered before the window and quantity checks. Otherwise a retry would be
    // refused because its own first attempt had already used up the units.
    if (std::optional<ProcessedReturn> stored = storedReturn(sale, key)) return *stored;
  }
  // The comparison is strict, so a return exactly seven days after the sale still goes through and
  // one microsecond later it doesn't.
  if (moment.microsecondsSinceEpoch() > sale.createdAt.microsecondsSinceEpoch() + kReturnWindowMicros) {
    throw DatabaseException(QStringLiteral("لا يمكن إرجاع فاتورة عمرها أكثر من 7 أيام"), QStringLiteral("RETURN_WINDOW_EXPIRED"));
  }

  const std::vector<RefundComponent> components = refundsFor(sale.id, p.items, sale.amount);
  const RefundTotals totals = totalsOf(components);
  const int64_t refund = totals.refund();
  const std::optional<ShiftModel> shift = db_.shiftsDao().getCurrentOpenShift();
  // With no request id the row stores no key; the bare key text would be the same for every such
  // return of this sale.
  const std::optional<QString> singleKey = requestId.isEmpty() ? std::nullopt : std::optional<QString>(key);

  // The return rows, by how the sale was paid.
  std::vector<ReturnRow> rows;
  bool needsShift = false;
  if (mixed) {
    for (const RefundPartRow& part : resolveRefundParts(db_, p.allocation, sale.id, refund, totals.tax, totals.discount)) {
      // The first part takes returnId because the lines, stock movements and audit entry all refer
      // to that id. The remaining parts get ids of their own.
      rows.push_back({rows.empty() ? returnId : newUuidV4(), part.amount, part.discount, part.tax, part.method,
                      tenderPartIdempotencyKey(key, part.ordinal)});
      needsShift = needsShift || part.method == PaymentMethod::cash;
    }
  } else if (onAccount && refund > 0) {
    // An on-account refund can fall into two pieces: one that lowers the customer's debt and one
    // that is paid out in cash.
    const OnAccountCorrectionSplit split = CreditGuard(db_, clock_).splitCorrection(refund, sale.customerId);
    if (split.debtPart > 0) rows.push_back({returnId, split.debtPart, 0, 0, QString(PaymentMethod::onAccount), singleKey});
    if (split.moneyPart > 0) {
      const bool first = rows.empty();
      // If there is no debt piece, the cash row is the first and takes returnId and the key.
      // Otherwise it gets an id derived from returnId and no key, which is how storedReturn finds
      // it again.
      rows.push_back({first ? returnId : returnCompanionId(returnId), split.moneyPart, 0, 0, QString(PaymentMethod::cash),
                      first ? singleKey : std::nullopt});
    }
    needsShift = split.moneyPart >= 1;
    // Discount and tax are divided in proportion to the amounts, and the last row takes whatever
    // is left so that nothing is lost to rounding. For a refund of 1000 split 700 and 300 with a
    // discount of 55, the first row gets 38 and the second 17.
    int64_t discountLeft = totals.discount;
    int64_t taxLeft = totals.tax;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i + 1 == rows.size()) {
        rows[i].discount = discountLeft;
        rows[i].tax = taxLeft;
      } else {
        // The product is formed in 128 bits to avoid overflow, and refund is above 0 in this
        // branch, so the division is defined.
        rows[i].discount = static_cast<int64_t>(static_cast<__int128>(totals.discount) * rows[i].amount / refund);
        rows[i].tax = static_cast<int64_t>(static_cast<__int128>(totals.tax) * rows[i].amount / refund);
        discountLeft -= rows[i].discount;
        taxLeft -= rows[i].tax;
      }
    }
  } else {
    // Cash, card and e-wallet sales; and an on-account return of 0 (lines priced 0, or a sale
    // paid by points), kept as one row of 0 so its lines have their transaction row.
    rows.push_back({returnId, refund, totals.discount, totals.tax, sale.paymentMethod, singleKey});
    if (sale.paymentMethod == PaymentMethod::cash) {
      // A sale of amount 0 with a redemption entry was paid by points. Returning it for 0 touches
      // no cash, so no shift is needed; other returns of cash sales need one.
      const bool pointsOnly = sale.amount == 0 && db_.loyaltyEntriesDao().getByIdempotencyKey(redeemKeyOf(sale.id));
      needsShift = !(refund == 0 && pointsOnly);
    }
  }
  // Tested once for all payment methods, before the first insert.
  if (needsShift && !shift) throw DatabaseException(kNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));

  for (const ReturnRow& r : rows) {
    // Amount, discount and tax are negated on the way in, so summing sales and returns nets them
    // against each other. Session and customer come from the original sale rather than from the
    // request.
    TransactionsCompanion row = TransactionsCompanion::insert(r.id, QString(TransactionType::returnType), -r.amount, r.method,
                                                              employeeId, moment, moment);
    row.discount = -r.discount;
    row.tax = -r.tax;
    row.idempotencyKey = r.key;
    row.sessionId = sale.sessionId;
    row.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
    row.originalSaleId = std::optional<QString>(sale.id);
    row.customerId = sale.customerId;
    row.notes = std::optional<QString>(p.reason);
    db_.transactionsDao().insertTransaction(row);
  }

  // Lines and stock. The restore cost of a line is its share of the cost it left with, cut at
  // the running returned quantity so partial returns add up to the whole cost.
  std::map<QString, int64_t> returnedBefore;
  {
    // The earlier quantities are read before this return's lines are inserted; afterwards the sum
    // would include the units being returned now and shift the cost shares. Lines with no earlier
    // return are missing from the map and read as 0.
    std::vector<QString> soldIds;
    for (const RefundComponent& c : components) soldIds.push_back(c.line.id);
    SqlArgs args;
    dao::appendArgs(args, soldIds);
    for (const SqlRow& r : db_.select("SELECT original_item_id, SUM(ABS(quantity)) FROM transaction_items WHERE original_item_id IN (" +
                                          dao::placeholders(soldIds.size()) + ") GROUP BY original_item_id",
                                      args)) {
      returnedBefore[r.at(0).toText()] = r.at(1).toInt();
    }
  }
  // The batch is inbound and refers to returnId, so its stock movements lead back to the row that
  // holds the lines.
  StockLineMutationBatch batch;
  batch.referenceType = TransactionType::returnType;
  batch.referenceId = returnId;
  batch.direction = StockDirection::inbound;
  batch.movementType = QStringLiteral("return");
  batch.performedBy = employeeId;
  batch.reason = p.reason;
  std::vector<QString> lineIds;
  std::vector<std::optional<int64_t>> restoreCosts;
  for (const RefundComponent& c : components) {
    const QString lineId = newUuidV4();
    std::optional<int64_t> cost;
    std::optional<QString> basis;
    // Only a line with a known cost hands one to the stock engine. For a line sold in 4 units at a
    // cost of 1000, with 1 returned before and 2 now, the cost is 750 - 250 = 500.
    if (CostBasis::parse(c.line.totalCostSnapshot, c.line.costBasis).hasKnownCost()) {
      cost = cumulativeCost(std::abs(*c.line.totalCostSnapshot), std::abs(c.line.quantity), returnedBefore[c.line.id],
                            c.quantity);
      basis = c.line.costBasis;
    }
    // lineIds and restoreCosts grow in step with components, and the loop below reads all three by
    // the same index.
    lineIds.push_back(lineId);
    restoreCosts.push_back(cost);
    batch.lines.push_back({lineId, c.line.productId, c.quantity, false, cost, basis});
  }
  // The dispositions in this outcome decide which lines may store a cost, so the line rows can't
  // be built earlier.
  const StockLineMutationOutcome stock = applyStockLineMutations(stock_, batch);

  ProcessedReturn result;
  std::vector<TransactionItemsCompanion> lineRows;
  for (size_t i = 0; i < components.size(); ++i) {
    const RefundComponent& c = components[i];
    const int64_t total = c.line.unitPrice * c.quantity;
    TransactionItemsCompanion line = TransactionItemsCompanion::insert(lineIds[i], returnId, c.line.productId, c.line.productName,
                                                                       -c.quantity, c.line.unitPrice, -total, moment);
    line.discount = -c.discount;
    line.tax = -c.tax;
    line.originalItemId = std::optional<QString>(c.line.id);
    const bool restored = requireRestoreDisposition(stock.restoreDispositions, lineIds[i]) == StockRestoreDisposition::restored;
    // A cost is stored, negated, only if it was known and the stock engine restored the line. In
    // every other case the snapshot stays empty and the product's name is reported once, even if
    // several of its lines are affected.
    if (restoreCosts[i] && restored) {
      line.totalCostSnapshot = std::optional<int64_t>(-*restoreCosts[i]);
      line.costBasis = c.line.costBasis;
    } else if (std::find(result.unrestockedProducts.begin(), result.unrestockedProducts.end(), c.line.productName) ==
               result.unrestockedProducts.end()) {
      result.unrestockedProducts.push_back(c.line.productName);
    }
    lineRows.push_back(std::move(line));
    // The caller gets positive quantities and amounts, while the row just built holds them
    // negated.
    result.sale.items.push_back({lineIds[i], c.line.id, c.line.productId, c.line.productName, c.quantity, c.line.unitPrice,
                                 total, c.discount, c.tax});
  }
  db_.transactionItemsDao().insertTransactionItems(lineRows);

  // One audit entry covers the whole return with its full refund, even when the money is spread
  // over several transaction rows.
  OrderedJson audit;
  audit["return_id"] = returnId;
  audit["original_sale_id"] = sale.id;
  audit["amount"] = refund;
  audit["reason"] = p.reason;
  audit["items_count"] = components.size();
  AuditLogsCompanion auditRow = AuditLogsCompanion::insert(newUuidV4(), QStringLiteral("process_return"),
                                                           QStringLiteral("transaction"), moment);
  auditRow.userId = std::optional<QString>(employeeId);
  auditRow.entityId = std::optional<QString>(returnId);
  auditRow.newValue = std::optional<QString>(jsonText(audit));
  db_.auditLogsDao().insertAuditLog(auditRow);

  const LoyaltyLedger loyalty(db_);
  // Each return row is corrected by its own id, after all rows and lines are in place.
  for (const ReturnRow& r : rows) loyalty.correctReturn(r.id);

  // The result is reported under returnId with the whole refund and the original sale's payment
  // method, matching what storedReturn gives for a mixed or split return.
  result.sale.id = returnId;
  result.sale.subtotal = totals.gross;
  result.sale.discount = totals.discount;
  result.sale.tax = totals.tax;
  result.sale.total = refund;
  result.sale.paymentMethod = paymentMethodFromStored(sale.paymentMethod);
  result.sale.sessionId = sale.sessionId;
  result.sale.employeeId = employeeId;
  result.sale.notes = p.reason;
  result.sale.createdAt = moment;
  result.sale.updatedAt = moment;
  return result;
}

// ---- Reads ---------------------------------------------------------------------------------

std::optional<Sale> POSLocalDataSource::getSaleById(const QString& id) const {
  const std::optional<TransactionModel> row = db_.transactionsDao().getTransactionById(id);
  // Returns and session charges are not answered here, even when the id exists.
  if (!row || row->type != TransactionType::sale) return std::nullopt;
  return saleFromTransaction(*row, linesOf(row->id));
}

std::vector<Sale> POSLocalDataSource::getSalesHistory(const DateTime& start, const DateTime& end) const {
  std::vector<TransactionModel> sales;
  for (TransactionModel& row : db_.transactionsDao().getTransactionsByDateRange(start, end)) {
    // The date range covers all transaction types, so the rows are filtered down to sales before
    // any lines are loaded.
    if (row.type == TransactionType::sale) sales.push_back(std::move(row));
  }
  QHash<QString, std::vector<TransactionItemModel>> linesBySale;
  // With 1200 sales this runs three queries, for 500, 500 and 200 ids. All lines of one sale fall
  // into the same query, so their rowid order survives the grouping.
  for (size_t from = 0; from < sales.size(); from += kSalesPerQuery) {
    const size_t count = std::min(kSalesPerQuery, sales.size() - from);
    SqlArgs args;
    for (size_t i = from; i < from + count; ++i) args.push_back(sales[i].id);
    for (TransactionItemModel& line :
         db_.transactionItems().list("WHERE transaction_id IN (" + dao::placeholders(count) + ") ORDER BY rowid", args)) {
      linesBySale[line.transactionId].push_back(std::move(line));
    }
  }
  std::vector<Sale> out;
  out.reserve(sales.size());
  // A sale with no stored lines gets an empty list from value() and still appears in the history
  // with its stored total.
  for (const TransactionModel& row : sales) out.push_back(saleFromTransaction(row, linesBySale.value(row.id)));
  return out;
}

}  // namespace orvanta
