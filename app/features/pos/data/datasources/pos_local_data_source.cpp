/*
 * Runs point-of-sale sales and returns as a read, plan and write sequence. PosReader fetches
 * stored rows, PosPlanner is handed those values and returns checked amounts and ready rows, and
 * PosWriter inserts them. processSale and processReturn fix the moment first, then run writeSale
 * or writeReturn inside one transaction, with an error map wrapped around it. Within a write the
 * refusals come before the first insert where possible, and the stock mutation comes before the
 * line rows because its outcome feeds them. The quote and the return share refundsFor, so the same
 * stored rows give the same refund in both.
 */
#include "features/pos/data/datasources/pos_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/pos/data/datasources/pos_planner.h"
#include "features/pos/data/datasources/pos_reader.h"
#include "features/pos/data/datasources/pos_writer.h"
#include "features/pos/domain/services/sale_quote.h"
#include "core/security/permission.h"

namespace orvanta {

namespace {

// What the writes let through to the repository, and the database exception of their own
// prefix and code that any other error leaves as.
const FailureMap kSaleErrors =
    FailureMap()
        .passing({Thrown::database, Thrown::validation, Thrown::notFound, Thrown::permission})
        .otherwise(FailureKind::Database, FailureText::afterTextForm(QStringLiteral("فشل معالجة عملية البيع: ")),
                   FailureCode::fixed(QStringLiteral("SALE_PROCESSING_FAILED")));

// Unlike the map for the return write, this one has no rows for validation or conflict, so an
// error of either kind raised while quoting leaves under RETURN_QUOTE_FAILED.
const FailureMap kReturnQuoteErrors =
    FailureMap()
        .passing({Thrown::database})
        .otherwise(FailureKind::Database, FailureText::afterTextForm(QStringLiteral("فشل حساب مبلغ الإرجاع: ")),
                   FailureCode::fixed(QStringLiteral("RETURN_QUOTE_FAILED")));

// The refund allocation's and the stock engine's refusals read as database refusals of the return.
const FailureMap kReturnErrors =
    FailureMap()
        .passing({Thrown::database})
        .row({.thrown = Thrown::validation, .kind = FailureKind::Database})
        .row({.thrown = Thrown::conflict, .kind = FailureKind::Database})
        .otherwise(FailureKind::Database, FailureText::afterTextForm(QStringLiteral("فشل معالجة عملية الإرجاع: ")),
                   FailureCode::fixed(QStringLiteral("RETURN_PROCESSING_FAILED")));

// The components of a return of `items` of the sale, checked against what earlier returns took
// back and against the sale's amount.
std::vector<PosPlanner::RefundComponent> refundsFor(const PosReader& reader, const QString& saleId,
                                                    const std::vector<SaleItem>& items, int64_t saleAmount) {
  // The stored lines are read once and used twice: to resolve which line each requested item
  // means, and to price the units. Both steps must see the same lines.
  const std::vector<TransactionItemModel> lines = reader.saleLinesById(saleId);
  const std::map<QString, int64_t> requested = PosPlanner::requestedUnits(lines, items);
  PosPlanner::Refund refund = PosPlanner::refund(lines, requested, reader.earlierReturns(saleId));
  // This check comes last because the refund amount is known only once the components are
  // computed. It takes the money already refunded, this refund and the sale's amount.
  PosPlanner::requireWithinSaleAmount(reader.refundedBefore(saleId), refund.amount, saleAmount);
  // A member of a local object is not moved implicitly on return, so without std::move the whole
  // vector would be copied.
  return std::move(refund.components);
}

}  // namespace

// The database and the stock port are held by reference and must outlive this object. The clock is
// shared and may be null, which now() handles.
POSLocalDataSource::POSLocalDataSource(AppDatabase& db, StockMutationPort& stock, std::shared_ptr<const Clock> clock)
    : db_(db), stock_(stock), clock_(std::move(clock)) {}

DateTime POSLocalDataSource::now() const {
  // Both sources are converted to local time, so an injected clock and the system clock give
  // moments in the same form.
  return (clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now()).toLocal();
}

// ---- Sale ----------------------------------------------------------------------------------

Sale POSLocalDataSource::processSale(const ProcessSaleParams& p) const {
  // The moment is taken once, before the transaction, so the due date, sale row, lines and audit
  // entry are all planned from the same time. The request check runs outside wrappingErrors, so
  // whatever it throws reaches the caller unmapped.
  const DateTime moment = now();
  PosPlanner::checkSaleRequest(p);
  return wrappingErrors(kSaleErrors, [&] { return db_.transaction([&] { return writeSale(p, moment); }); });
}

// Runs inside the transaction opened by processSale. Replay lookup, account and customer checks,
// pricing, session, shift, product and credit checks come first, then the inserts; a throw from
// here abandons the whole sale.
Sale POSLocalDataSource::writeSale(const ProcessSaleParams& p, const DateTime& moment) const {
  const PosReader reader(db_);
  const bool sessionCharge = p.sessionId.has_value();
  const QString employeeId = p.employeeId.trimmed();
  const std::optional<QString> customerId = normalizedCustomerId(p.customerId);

  // A repeated checkout finds its sale.
  if (p.idempotencyKey) {
    // The lookup comes before the actor, session and shift checks, so a retry still gets its sale
    // if the shift has closed or the account was deactivated in between. A key found on a row of
    // another type is not answered from here.
    if (const auto stored = reader.transactionByIdempotencyKey(*p.idempotencyKey)) {
      if (stored->type == TransactionType::sale || stored->type == TransactionType::sessionCharge) {
        return PosPlanner::saleFromTransaction(*stored, reader.linesOf(stored->id));
      }
    }
  }

  // Any account signs a sale only while it is active; the redemption below needs its right too.
  (void)requireActiveActorNow(db_, employeeId);
  // This has to pass before the customer id is used for points, credit and the sale row.
  CustomerIdentityResolver(db_).requireUnmerged(customerId);

  const std::vector<int64_t> lineTotals = PosPlanner::lineTotals(p.items);
  const InvoiceQuote header = PosPlanner::saleHeader(p, lineTotals);
  // A charge to a session may not carry points at all. The test is for any non-zero value, so a
  // negative count is refused here too.
  if (sessionCharge && p.redeemPoints != 0) {
    throw DatabaseException(QStringLiteral("تُستخدم النقاط عند تسوية الجلسة"), QStringLiteral("LOYALTY_REDEEM_AT_SETTLEMENT"));
  }
  if (p.redeemPoints > 0) requireActorPermissionNow(db_, employeeId, Permission::createSale);
  const LoyaltyLedger loyalty(db_);
  // Points are valued against the requested total, and withPoints then works that value into the
  // invoice. From here on quote.total, not p.total, is what the credit check, the sale row and the
  // audit entry use.
  const int64_t pointsValue = loyalty.redemptionValue(p.total, customerId, p.redeemPoints);
  const InvoiceQuote quote = SaleQuote::withPoints(header, lineTotals, pointsValue);

  if (sessionCharge && !reader.sessionIsOpen(*p.sessionId)) {
    throw DatabaseException(QStringLiteral("لا يمكن إضافة مشتريات إلى جلسة منتهية أو غير موجودة"),
                            QStringLiteral("SESSION_NOT_OPEN"));
  }

  // Having no open shift is not an error by itself. The planner gets that fact together with the
  // quote and the points value and decides whether this payment needs one.
  const std::optional<ShiftModel> shift = reader.currentOpenShift();
  PosPlanner::requireShiftForSale(p, shift.has_value(), quote, pointsValue);

  const QString saleId = newUuidV4();
  std::vector<QString> lineIds;
  lineIds.reserve(p.items.size());
  for (const SaleItem& item : p.items) {
    // Every product is looked up before the first insert. The line ids are made here, in item
    // order, because the stock batch needs them before the line rows exist.
    if (!reader.productExists(item.productId)) {
      throw NotFoundException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
    }
    lineIds.push_back(newUuidV4());
  }

  std::optional<DateTime> dueAt;
  if (!sessionCharge && p.paymentMethod == PaymentMethodKind::onAccount) {
    const CreditGuard guard(db_, clock_);
    // Credit is authorized for the amount left after points, and before the sale row is written,
    // so the new sale is not yet among the stored rows. The due date stays empty for other payment
    // methods and for session charges.
    guard.authorizeOnAccount(quote.total, customerId, employeeId, p.creditOverride, saleId);
    dueAt = guard.dueAtFor(moment, customerId);
  }

  const PosWriter writer(db_);
  const std::optional<QString> shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
  // The sale row goes in before the loyalty calls below, which refer to it by its id.
  writer.writeSaleRow(PosPlanner::saleRow(p, saleId, quote, shiftId, customerId, dueAt, moment),
                      p.tenderParts.value_or(std::vector<TenderPart>{}));

  (void)loyalty.redeem(saleId, p.redeemPoints, pointsValue);
  // A session charge earns no points at this stage; only a sale paid on its own does.
  if (!sessionCharge) (void)loyalty.earn(saleId);

  // Stock moves before the lines are written because saleLines takes the outcome of the mutation
  // to fill them. Swapping the two steps would leave the lines without it.
  const StockLineMutationOutcome stock = applyStockLineMutations(stock_, PosPlanner::saleStock(p, saleId, lineIds));
  PosPlanner::SaleLines lines = PosPlanner::saleLines(p, saleId, lineIds, quote, stock, moment);
  writer.writeLines(lines.rows);
  writer.writeAudit(PosPlanner::saleAudit(p, saleId, quote, moment));
  // The answer is built from the request and the quote rather than read back from the database.
  return PosPlanner::soldSale(p, saleId, quote, std::move(lines.items), moment);
}

// ---- Return quote --------------------------------------------------------------------------

ReturnQuote POSLocalDataSource::quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) const {
  // Quoting writes nothing and opens no transaction here, so the amount can change if another
  // return is stored before the real one is made. writeReturn computes it again for that reason.
  return wrappingErrors(kReturnQuoteErrors, [&] {
    const PosReader reader(db_);
    const std::optional<TransactionModel> sale = reader.transaction(originalSaleId);
    // A session charge is also refused here, since only rows of type sale can be returned.
    if (!sale || sale->type != TransactionType::sale) {
      throw DatabaseException(QStringLiteral("الفاتورة الأصلية غير موجودة"), QStringLiteral("ORIGINAL_SALE_NOT_FOUND"));
    }
    const PosPlanner::RefundTotals totals = PosPlanner::totalsOf(refundsFor(reader, sale->id, items, sale->amount));
    ReturnQuote quote;
    quote.refundAmount = totals.refund();
    // Only a mixed sale lists its parts. A part with no earlier refund is missing from the map and
    // is reported with 0 refunded.
    if (sale->paymentMethod == PaymentMethod::mixed) {
      const RefundedPerPart refunded = reader.refundedPerPart(sale->id);
      for (const TransactionTenderModel& part : reader.tenderParts(sale->id)) {
        const auto it = refunded.find(part.ordinal);
        quote.parts.push_back({part.ordinal, part.method, part.amount, it == refunded.end() ? 0 : it->second});
      }
    }
    return quote;
  });
}

// ---- Return --------------------------------------------------------------------------------

ProcessedReturn POSLocalDataSource::processReturn(const ProcessReturnParams& p, bool allowEmployeeReturns) const {
  // The id and the moment are fixed outside the transaction and passed in, so the whole write
  // works with one return id and one time.
  const QString returnId = newUuidV4();
  const DateTime moment = now();
  return wrappingErrors(kReturnErrors, [&] {
    return db_.transaction([&] { return writeReturn(p, allowEmployeeReturns, returnId, moment); });
  });
}

// Runs inside the transaction opened by processReturn. The order of the early checks matters: the
// right to make returns is tested before a stored return is answered, and the return window only
// after it.
ProcessedReturn POSLocalDataSource::writeReturn(const ProcessReturnParams& p, bool allowEmployeeReturns,
                                                const QString& returnId, const DateTime& moment) const {
  const PosReader reader(db_);
  const std::optional<TransactionModel> found = reader.transaction(p.originalSaleId);
  if (!found || found->type != TransactionType::sale) {
    throw DatabaseException(QStringLiteral("الفاتورة الأصلية غير موجودة"), QStringLiteral("ORIGINAL_SALE_NOT_FOUND"));
  }
  const TransactionModel& sale = *found;
  const bool mixed = sale.paymentMethod == PaymentMethod::mixed;
  const bool onAccount = sale.paymentMethod == PaymentMethod::onAccount;
  // Without stored parts there is nothing to allocate the refund to, so the return stops before
  // any amount is computed.
  if (mixed && reader.tenderParts(sale.id).empty()) {
    throw DatabaseException(QStringLiteral("فاتورة الدفع المختلط بلا تفاصيل دفع وتحتاج تسوية يدوية"),
                            QStringLiteral("MIXED_SALE_NEEDS_RECONCILIATION"));
  }
  const QString requestId = p.requestId.value_or(QString()).trimmed();
  if (mixed && requestId.isEmpty()) {
    throw DatabaseException(QStringLiteral("معرف طلب الإرجاع مطلوب لفاتورة الدفع المختلط"),
                            QStringLiteral("REFUND_ALLOCATION_INVALID"));
  }
  const QString employeeId = p.employeeId.trimmed();
  PosPlanner::requireReturnRight(activeActorNow(db_, employeeId), allowEmployeeReturns);

  // The key joins the sale and the request, so the same request id used on another sale is a
  // different return.
  const QString key = PosPlanner::returnKey(sale.id, requestId);
  if (mixed || !requestId.isEmpty()) {
    const std::vector<TransactionModel> stored = reader.returnRowsByKey(sale, key);
    // Answering here, ahead of the window check, lets a retry succeed even when the window has
    // closed since the first attempt. Without a request id no lookup is made, and a repeated call
    // is treated as a further return.
    if (!stored.empty()) return PosPlanner::storedReturn(sale, stored, reader.linesOf(stored.front().id));
  }
  PosPlanner::requireWithinReturnWindow(sale, moment);

  const std::vector<PosPlanner::RefundComponent> components = refundsFor(reader, sale.id, p.items, sale.amount);
  const PosPlanner::RefundTotals totals = PosPlanner::totalsOf(components);
  const int64_t refund = totals.refund();
  const std::optional<ShiftModel> shift = reader.currentOpenShift();
  // A return without a request id must store no key; otherwise all such returns of one sale would
  // share the same key text.
  const std::optional<QString> singleKey = requestId.isEmpty() ? std::nullopt : std::optional<QString>(key);

  // The return rows, by how the sale was paid.
  PosPlanner::ReturnRows rows;
  if (mixed) {
    rows = PosPlanner::mixedReturnRows(resolveRefundParts(db_, p.allocation, sale.id, refund, totals.tax, totals.discount),
                                       returnId, key);
  } else if (onAccount && refund > 0) {
    rows = PosPlanner::onAccountReturnRows(CreditGuard(db_, clock_).splitCorrection(refund, sale.customerId), totals,
                                           returnId, singleKey);
  } else {
    // Cash, card and e-wallet sales; and an on-account return of 0 (lines priced 0, or a sale
    // paid by points), kept as one row of 0 so its lines have their transaction row.
    rows.rows.push_back({returnId, refund, totals.discount, totals.tax, sale.paymentMethod, singleKey});
    if (sale.paymentMethod == PaymentMethod::cash) {
      // A cash sale of amount 0 with a redemption entry was paid by points. Returning it for 0
      // moves no cash, so it is the one cash case that goes through without an open shift.
      const bool pointsOnly = sale.amount == 0 && reader.loyaltyEntryExists(PosPlanner::redeemKeyOf(sale.id));
      rows.needsShift = !(refund == 0 && pointsOnly);
    }
  }
  // Checked before the first insert. Returns that don't need a shift pass without one, and their
  // rows then carry no shift id.
  if (rows.needsShift && !shift) throw DatabaseException(PosPlanner::noOpenShiftMessage(), QStringLiteral("NO_OPEN_SHIFT"));

  const PosWriter writer(db_);
  const std::optional<QString> shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
  writer.writeReturnRows(PosPlanner::returnTransactionRows(rows.rows, sale, employeeId, shiftId, p.reason, moment));

  // Lines and stock.
  std::vector<QString> soldIds;
  for (const PosPlanner::RefundComponent& c : components) soldIds.push_back(c.line.id);
  // returnedBefore is read before this return's own lines are written below; read later, it would
  // count the units being returned now as already returned.
  const StockLineMutationBatch batch =
      PosPlanner::returnStock(components, reader.returnedBefore(soldIds), returnId, employeeId, p.reason);
  const StockLineMutationOutcome stock = applyStockLineMutations(stock_, batch);
  PosPlanner::ReturnLines lines = PosPlanner::returnLines(components, batch, stock, returnId, moment);
  writer.writeLines(lines.rows);
  writer.writeAudit(PosPlanner::returnAudit(returnId, sale.id, refund, p.reason, components.size(), employeeId, moment));

  const LoyaltyLedger loyalty(db_);
  // A mixed or on-account return can have several transaction rows, so the correction runs once
  // for each row id, after the rows and lines are stored.
  for (const PosPlanner::ReturnRow& r : rows.rows) loyalty.correctReturn(r.id);

  PosPlanner::finishReturn(lines.result, sale, returnId, totals, employeeId, p.reason, moment);
  if (mixed) {
    // The caller gets positive amounts per payment method, and only for a mixed sale.
    for (const PosPlanner::ReturnRow& r : rows.rows) lines.result.refundParts.push_back({r.method, std::abs(r.amount), std::nullopt});
  }
  return std::move(lines.result);
}

// ---- Reads ---------------------------------------------------------------------------------

std::optional<Sale> POSLocalDataSource::getSaleById(const QString& id) const {
  const PosReader reader(db_);
  const std::optional<TransactionModel> row = reader.transaction(id);
  if (!row || row->type != TransactionType::sale) return std::nullopt;
  return PosPlanner::saleFromTransaction(*row, reader.linesOf(row->id));
}

std::vector<Sale> POSLocalDataSource::getSalesHistory(const DateTime& start, const DateTime& end) const {
  const PosReader reader(db_);
  const std::vector<TransactionModel> sales = reader.salesBetween(start, end);
  std::vector<QString> saleIds;
  saleIds.reserve(sales.size());
  for (const TransactionModel& row : sales) saleIds.push_back(row.id);
  // The lines are fetched for the whole list of ids instead of with one call per sale. A sale
  // without lines gets an empty list from value() below.
  const QHash<QString, std::vector<TransactionItemModel>> linesBySale = reader.linesOfSales(saleIds);
  std::vector<Sale> out;
  out.reserve(sales.size());
  for (const TransactionModel& row : sales) out.push_back(PosPlanner::saleFromTransaction(row, linesBySale.value(row.id)));
  return out;
}

}  // namespace orvanta
