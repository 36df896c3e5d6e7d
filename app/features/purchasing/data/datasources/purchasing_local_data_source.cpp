/*
 * Stores suppliers, their purchase invoices, the goods received against them and the payments
 * made, and derives what is owed from those rows. An invoice starts open, receipts raise the
 * received quantities of its lines and move its status on, and only receipts and payments change a
 * supplier's balance. Each write runs in one transaction that validates, writes the rows, adds an
 * audit entry and reads the result back. Invoice creation, receipts and payments carry a request
 * key that is checked first, so a repeat returns the stored record instead of writing again.
 */
#include "features/purchasing/data/datasources/purchasing_local_data_source.h"

#include "core/utils/ordered_json.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/folded_name_keys.h"
#include "core/database/instant_range.h"
#include "core/database/schema.h"
#include "core/database/request_replay.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/purchase_invoice_lines_table.h"
#include "core/database/tables/purchase_invoices_table.h"
#include "core/database/tables/purchase_receipt_lines_table.h"
#include "core/database/tables/purchase_receipts_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/text_validation.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace orvanta {

namespace {

// Given to each replayOf call as the failure for a key that was already used with different
// request fields.
const Failure kRequestIdCollision =
    ValidationFailure(QStringLiteral("مفتاح الطلب مستخدم لعملية مختلفة"), QStringLiteral("REQUEST_ID_COLLISION"));
const QString kSupplierEntity = QStringLiteral("supplier");
const QString kInvoiceEntity = QStringLiteral("purchase_invoice");

// Callers look up and store the returned key, not their argument, so a key resent with stray
// spaces around it still finds its first use.
QString requiredRequestKey(const QString& key) {
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) throw ValidationException(QStringLiteral("مفتاح الطلب مطلوب"), QStringLiteral("MISSING_REQUEST_ID"));
  return trimmed;
}

// Absent, empty and whitespace-only text all become nullopt, so optional columns hold either real
// text or nothing.
std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString requiredSupplierName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) throw ValidationException(QStringLiteral("اسم المورد مطلوب"), QStringLiteral("EMPTY_SUPPLIER_NAME"));
  // The control character check runs on the trimmed name, so a trailing line break from a paste is
  // dropped rather than refused, while one inside the name reaches the check.
  refuseControlCharacters(trimmed, QStringLiteral("اسم المورد"));
  return trimmed;
}

void refuseSupplierDetailsControls(const std::optional<QString>& phone, const std::optional<QString>& notes) {
  refuseControlCharacters(phone, QStringLiteral("رقم الهاتف"));
  // Notes are checked with TextLines::multi, unlike the name and the phone, which use the default
  // line mode.
  refuseControlCharacters(notes, QStringLiteral("الملاحظات"), TextLines::multi);
}

// The fields are filled by position, so this list has to follow the declaration order of Supplier.
// Swapping neighbours of the same type, such as createdAt and updatedAt, would still compile.
Supplier supplierOf(const SupplierModel& row) {
  return {row.id, row.name, row.phone, row.notes, row.isActive, row.createdAt, row.updatedAt};
}

PurchaseInvoiceLine invoiceLineOf(const PurchaseInvoiceLineModel& row) {
  return {row.id, row.invoiceId, row.productId, row.orderedQty, row.receivedQty, row.unitCostPiastres};
}

// The header row has no lines of its own, so the caller loads them and hands them over; this lets
// listPurchaseInvoices fetch the lines of many invoices at once.
PurchaseInvoice invoiceOf(const PurchaseInvoiceModel& row, std::vector<PurchaseInvoiceLine> lines) {
  PurchaseInvoice invoice;
  invoice.id = row.id;
  invoice.supplierId = row.supplierId;
  invoice.reference = row.reference;
  invoice.status = parsePurchaseInvoiceStatus(row.status);
  invoice.notes = row.notes;
  invoice.idempotencyKey = row.idempotencyKey;
  invoice.createdBy = row.createdBy;
  invoice.createdAt = row.createdAt;
  invoice.updatedAt = row.updatedAt;
  invoice.lines = std::move(lines);
  return invoice;
}

SupplierPayment paymentOf(const SupplierPaymentModel& row) {
  SupplierPayment payment;
  payment.id = row.id;
  payment.supplierId = row.supplierId;
  payment.invoiceId = row.invoiceId;
  payment.amountPiastres = row.amountPiastres;
  payment.method = parseSupplierPaymentMethod(row.method);
  payment.shiftId = row.shiftId;
  payment.cashTransactionId = row.cashTransactionId;
  payment.idempotencyKey = row.idempotencyKey;
  payment.createdBy = row.createdBy;
  payment.createdAt = row.createdAt;
  payment.notes = row.notes;
  return payment;
}

// Supplier id -> total of a grouped sum yielding the columns supplier_id and total.
QHash<QString, int64_t> totalsBySupplier(AppDatabase& db, std::string_view query) {
  // A supplier without matching rows gets no entry here, so readers have to supply 0 themselves,
  // as listSuppliers does.
  QHash<QString, int64_t> totals;
  for (const SqlRow& row : db.select(query)) totals.insert(row[QStringLiteral("supplier_id")].toText(), row[QStringLiteral("total")].toInt());
  return totals;
}

// An audit value: a JSON object with exactly these members, in this order.
OrderedJson purchasingAuditValue(std::initializer_list<std::pair<const char*, OrderedJson>> members) {
  OrderedJson json = OrderedJson::object();
  for (const auto& [name, value] : members) json[name] = value;
  return json;
}

// What a repeated request key compares: the fields a request asked for, lines in a fixed order,
// so a line given twice or left out differs like a changed quantity.
using InvoiceRequest = std::tuple<QString, std::optional<QString>, std::vector<std::tuple<QString, int64_t, int64_t>>>;
using ReceiptRequest = std::tuple<QString, std::vector<std::pair<QString, int64_t>>>;
using PaymentRequest = std::tuple<QString, std::optional<QString>, int64_t, QString>;

// A template so that the same code builds the value from the caller's input lines and from the
// stored lines; the two sides can then be compared directly. Notes are not part of the value, so a
// repeat that differs only in its notes still counts as the same request.
template <class Line>
InvoiceRequest invoiceRequest(const QString& supplierId, const std::optional<QString>& reference,
                              const std::vector<Line>& lines) {
  std::vector<std::tuple<QString, int64_t, int64_t>> items;
  items.reserve(lines.size());
  for (const Line& line : lines) items.emplace_back(line.productId, line.orderedQty, line.unitCostPiastres);
  // Sorting makes the order of the lines irrelevant: a request with (B, 2, 500) then (A, 1, 300)
  // equals a stored invoice read back as A then B, while a changed quantity or cost still differs.
  std::sort(items.begin(), items.end());
  return {supplierId, reference, std::move(items)};
}

// Works on input lines and stored receipt lines alike, comparing only the invoice line and its
// quantity. Costs are left out because the caller does not send them; receiveGoods takes them from
// the invoice.
template <class Line>
ReceiptRequest receiptRequest(const QString& invoiceId, const std::vector<Line>& lines) {
  std::vector<std::pair<QString, int64_t>> quantities;
  quantities.reserve(lines.size());
  for (const Line& line : lines) quantities.emplace_back(line.invoiceLineId, line.qty);
  std::sort(quantities.begin(), quantities.end());
  return {invoiceId, std::move(quantities)};
}

// The method is compared as its stored token, so the requested side has to be built with
// supplierPaymentMethodToken. Shift, cash transaction and notes are not compared.
PaymentRequest paymentRequest(const SupplierPaymentModel& row) {
  return {row.supplierId, row.invoiceId, row.amountPiastres, row.method};
}

// One receipt or payment of a statement before the running balance is applied.
struct StatementEvent {
  SupplierStatementEntryKind kind;
  QString id;
  std::optional<QString> invoiceId;
  DateTime at;
  int64_t amountPiastres;
  // Holds the invoice's reference for a receipt, but the payment method's token for a payment.
  std::optional<QString> reference;

  // Earlier first; at one instant a receipt before a payment; then by id.
  bool operator<(const StatementEvent& other) const {
    if (const auto order = at <=> other.at; order != 0) return order < 0;
    // Compares the enumerator values, so the receipt-first rule holds only while the receipt kind
    // has the lower value. The id comparison below then makes the order of simultaneous entries
    // repeatable.
    if (kind != other.kind) return kind < other.kind;
    return id < other.id;
  }
};

}  // namespace

PurchasingLocalDataSource::PurchasingLocalDataSource(AppDatabase& db, std::shared_ptr<StockMutationPort> stock,
                                                     IdGenerator newId, std::shared_ptr<const Clock> clock)
    : db_(db), stock_(std::move(stock)), newId_(std::move(newId)), clock_(std::move(clock)) {}

DateTime PurchasingLocalDataSource::now() const { return DateTime::fromQDateTime(clock_->now()).toLocal(); }

// ---- suppliers ----

Supplier PurchasingLocalDataSource::requireSupplier(const QString& supplierId) const {
  // A deleted supplier counts as not found, but an inactive one is returned; a caller that must
  // refuse inactive suppliers has to test isActive itself.
  const auto row = db_.suppliers().lookup("WHERE id = ? AND is_deleted = 0", {supplierId});
  if (!row) throw NotFoundException(QStringLiteral("المورد غير موجود"), QStringLiteral("SUPPLIER_NOT_FOUND"));
  return supplierOf(*row);
}

// The same rule as idx_suppliers_active_name_folded: names folded in full (not only their ASCII
// letters), over every supplier that is not deleted.
void PurchasingLocalDataSource::assertSupplierNameFree(const QString& name, const std::optional<QString>& exceptId) const {
  // An update passes its own supplier as exceptId, so saving under an unchanged name does not
  // collide with itself. A create passes none.
  if (!rowsHoldingFoldedName(db_, foldedNameScope("suppliers"), name, std::nullopt, exceptId).isEmpty()) {
    throw ConflictException(QStringLiteral("يوجد مورد نشط بنفس الاسم"), QStringLiteral("DUPLICATE_SUPPLIER_NAME"));
  }
}

// Reads the suppliers, then the received and paid totals as two separate grouped sums, and joins
// the three in memory. One query joining receipts and payments would multiply rows: two receipts
// of 1000 with three payments would sum to 6000 instead of 2000.
std::vector<SupplierWithBalance> PurchasingLocalDataSource::listSuppliers(bool includeInactive) const {
  const std::vector<SupplierModel> rows = db_.suppliers().list(
      includeInactive ? "WHERE is_deleted = 0 ORDER BY name ASC" : "WHERE is_deleted = 0 AND is_active = 1 ORDER BY name ASC");
  // Receipts reach their supplier through the invoice, so an invoice adds to the total only by
  // what was received on it, not by what was ordered.
  const QHash<QString, int64_t> received = totalsBySupplier(
      db_,
      "SELECT i.supplier_id AS supplier_id, SUM(r.total_cost_piastres) AS total FROM purchase_receipts r "
      "JOIN purchase_invoices i ON i.id = r.invoice_id GROUP BY i.supplier_id");
  const QHash<QString, int64_t> paid = totalsBySupplier(
      db_, "SELECT supplier_id, SUM(amount_piastres) AS total FROM supplier_payments GROUP BY supplier_id");
  std::vector<SupplierWithBalance> out;
  out.reserve(rows.size());
  for (const SupplierModel& row : rows) {
    // A supplier with no receipts or payments yet is missing from the hashes and gets 0.
    out.push_back({supplierOf(row), received.value(row.id, 0), paid.value(row.id, 0)});
  }
  return out;
}

Supplier PurchasingLocalDataSource::createSupplier(const QString& actorId, const QString& name,
                                                   const std::optional<QString>& notes,
                                                   const std::optional<QString>& phone) const {
  return db_.transaction([&] {
    const QString cleanName = requiredSupplierName(name);
    refuseSupplierDetailsControls(phone, notes);
    // The name check and the insert share the transaction, and the check uses the cleaned name,
    // the same text that is stored and audited.
    assertSupplierNameFree(cleanName, std::nullopt);
    const DateTime at = now();
    const QString id = newId_();
    SuppliersCompanion row = SuppliersCompanion::insert(id, cleanName, at, at);
    row.phone = trimmedOrAbsent(phone);
    row.notes = trimmedOrAbsent(notes);
    db_.suppliers().insert(row);
    audit(actorId, QStringLiteral("create_supplier"), kSupplierEntity, id, purchasingAuditValue({{"name", cleanName}}));
    return requireSupplier(id);
  });
}

Supplier PurchasingLocalDataSource::updateSupplier(const QString& actorId, const QString& supplierId,
                                                   const QString& name, const std::optional<QString>& notes,
                                                   const std::optional<QString>& phone) const {
  return db_.transaction([&] {
    (void)requireSupplier(supplierId);
    const QString cleanName = requiredSupplierName(name);
    refuseSupplierDetailsControls(phone, notes);
    // Checked against the other suppliers only. The supplier's existence was checked first, so an
    // unknown id is reported as not found rather than as a bad or duplicate name.
    assertSupplierNameFree(cleanName, supplierId);
    SuppliersCompanion row;
    row.name = cleanName;
    row.phone = trimmedOrAbsent(phone);
    row.notes = trimmedOrAbsent(notes);
    row.updatedAt = now();
    db_.suppliers().write(row, "WHERE id = ?", {supplierId});
    audit(actorId, QStringLiteral("update_supplier"), kSupplierEntity, supplierId, purchasingAuditValue({{"name", cleanName}}));
    return requireSupplier(supplierId);
  });
}

// The row stays undeleted, so its name remains taken and its statement can still be read. An
// inactive supplier is refused new invoices, but goods on existing invoices can still be received
// and payments still recorded. Repeating the call writes the row and an audit entry again.
Supplier PurchasingLocalDataSource::deactivateSupplier(const QString& actorId, const QString& supplierId) const {
  return db_.transaction([&] {
    (void)requireSupplier(supplierId);
    SuppliersCompanion row;
    row.isActive = false;
    row.updatedAt = now();
    db_.suppliers().write(row, "WHERE id = ?", {supplierId});
    audit(actorId, QStringLiteral("deactivate_supplier"), kSupplierEntity, supplierId, std::nullopt);
    return requireSupplier(supplierId);
  });
}

// ---- invoices ----

std::vector<PurchaseInvoiceLine> PurchasingLocalDataSource::invoiceLinesOf(const QString& invoiceId) const {
  std::vector<PurchaseInvoiceLine> lines;
  for (const PurchaseInvoiceLineModel& row : db_.purchaseInvoiceLines().list("WHERE invoice_id = ? ORDER BY id ASC", {invoiceId})) {
    lines.push_back(invoiceLineOf(row));
  }
  return lines;
}

PurchaseInvoice PurchasingLocalDataSource::loadInvoice(const QString& invoiceId) const {
  const auto row = db_.purchaseInvoices().lookup("WHERE id = ?", {invoiceId});
  if (!row) throw NotFoundException(QStringLiteral("فاتورة الشراء غير موجودة"), QStringLiteral("PURCHASE_INVOICE_NOT_FOUND"));
  return invoiceOf(*row, invoiceLinesOf(invoiceId));
}

std::vector<PurchaseInvoice> PurchasingLocalDataSource::listPurchaseInvoices(
    const std::optional<PurchaseInvoiceStatus>& status) const {
  // The same clause and arguments serve both queries below; they have to stay in step, or an
  // invoice would be listed without its lines.
  const std::string filter = status ? " WHERE status = ?" : "";
  const SqlArgs args = status ? SqlArgs{purchaseInvoiceStatusToken(*status)} : SqlArgs{};
  const std::vector<PurchaseInvoiceModel> rows =
      db_.purchaseInvoices().list(filter + " ORDER BY " + newestFirst("created_at") + ", created_at DESC, id DESC", args);
  if (rows.empty()) return {};
  // The lines of every listed invoice in one query. The invoices are named by the same filter
  // rather than by their ids as bound values: SQLite takes at most 32,766 values per statement,
  // fewer invoices than a shop keeps over the years. Nothing writes between the two reads, which
  // run back to back on the database's one connection.
  QHash<QString, std::vector<PurchaseInvoiceLine>> linesByInvoice;
  linesByInvoice.reserve(static_cast<qsizetype>(rows.size()));
  for (const PurchaseInvoiceLineModel& line : db_.purchaseInvoiceLines().list(
           "WHERE invoice_id IN (SELECT id FROM purchase_invoices" + filter + ")", args)) {
    linesByInvoice[line.invoiceId].push_back(invoiceLineOf(line));
  }
  std::vector<PurchaseInvoice> invoices;
  invoices.reserve(rows.size());
  // take() removes the lines from the hash as it returns them, which works because each invoice id
  // occurs once in rows. An invoice without lines gets an empty vector.
  for (const PurchaseInvoiceModel& row : rows) invoices.push_back(invoiceOf(row, linesByInvoice.take(row.id)));
  return invoices;
}

PurchaseInvoice PurchasingLocalDataSource::createPurchaseInvoice(const QString& actorId, const QString& requestKey,
                                                                 const QString& supplierId,
                                                                 const std::vector<PurchaseInvoiceLineInput>& lines,
                                                                 const std::optional<QString>& reference,
                                                                 const std::optional<QString>& notes) const {
  return db_.transaction([&] {
    const QString key = requiredRequestKey(requestKey);
    // Cleaned before the replay comparison because the stored reference was trimmed too; otherwise
    // a resend of " A-1 " would not match the stored "A-1" and would be taken for a different
    // request.
    const std::optional<QString> cleanReference = trimmedOrAbsent(reference);
    refuseControlCharacters(cleanReference, QStringLiteral("رقم مرجع الفاتورة"));
    refuseControlCharacters(notes, QStringLiteral("الملاحظات"), TextLines::multi);
    // The header row alone cannot be compared, so the stored invoice is loaded with its lines and
    // reduced to the same value as the incoming request.
    const auto storedRequest = [this](const PurchaseInvoiceModel& row) {
      const PurchaseInvoice stored = loadInvoice(row.id);
      return invoiceRequest(stored.supplierId, stored.reference, stored.lines);
    };
    // The replay lookup comes before the business checks so that a repeat still gets its invoice
    // even if the supplier was deactivated after the first request.
    if (const auto earlier = replayOf(db_.purchaseInvoices().lookup("WHERE idempotency_key = ?", {key}), storedRequest,
                                      invoiceRequest(supplierId, cleanReference, lines), kRequestIdCollision)) {
      // Returns the invoice as it stands now, so after a receipt or a cancellation the repeat sees
      // the newer status and quantities.
      return loadInvoice(earlier->id);
    }
    const Supplier supplier = requireSupplier(supplierId);
    if (!supplier.isActive) {
      throw ValidationException(QStringLiteral("المورد غير نشط، فعّله أولًا لإنشاء فاتورة شراء"),
                                QStringLiteral("SUPPLIER_INACTIVE"));
    }
    if (lines.empty()) {
      throw ValidationException(QStringLiteral("فاتورة الشراء تحتاج بندًا واحدًا على الأقل"),
                                QStringLiteral("EMPTY_INVOICE_LINES"));
    }
    QSet<QString> seenProducts;
    // All lines are checked before anything is inserted. A unit cost of 0 is accepted, but a
    // quantity has to be at least 1. The result of checkedCostMultiply is discarded: it is the
    // call receiveGoods uses for line costs, so a full-quantity cost it rejects is refused already
    // at ordering.
    for (const PurchaseInvoiceLineInput& line : lines) {
      if (line.orderedQty < 1) {
        throw ValidationException(QStringLiteral("كمية البند يجب أن تكون أكبر من الصفر"), QStringLiteral("INVALID_ORDERED_QTY"));
      }
      if (line.unitCostPiastres < 0) {
        throw ValidationException(QStringLiteral("تكلفة الوحدة لا يمكن أن تكون سالبة"), QStringLiteral("NEGATIVE_COST_INPUT"));
      }
      (void)checkedCostMultiply(line.orderedQty, line.unitCostPiastres);
      // Each product may appear on one line only, so two quantities or two costs for the same
      // product cannot stand side by side on an invoice.
      if (seenProducts.contains(line.productId)) {
        throw ValidationException(QStringLiteral("لا يمكن تكرار المنتج نفسه في فاتورة واحدة"),
                                  QStringLiteral("DUPLICATE_INVOICE_PRODUCT"));
      }
      seenProducts.insert(line.productId);
      if (!db_.productsDao().getProductById(line.productId)) {
        throw NotFoundException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
      }
    }
    const DateTime at = now();
    const QString invoiceId = newId_();
    // The header is inserted before its lines because they refer to its id. The trimmed request
    // key is stored with it, which is what the replay lookup finds on a repeat.
    PurchaseInvoicesCompanion header = PurchaseInvoicesCompanion::insert(
        invoiceId, supplierId, purchaseInvoiceStatusToken(PurchaseInvoiceStatus::open), key, actorId, at, at);
    header.reference = cleanReference;
    header.notes = trimmedOrAbsent(notes);
    db_.purchaseInvoices().insert(header);
    for (const PurchaseInvoiceLineInput& line : lines) {
      db_.purchaseInvoiceLines().insert(PurchaseInvoiceLinesCompanion::insert(newId_(), invoiceId, line.productId,
                                                                              line.orderedQty, line.unitCostPiastres));
    }
    audit(actorId, QStringLiteral("create_purchase_invoice"), kInvoiceEntity, invoiceId,
          purchasingAuditValue({{"supplier_id", supplierId}, {"lines", static_cast<int64_t>(lines.size())}}));
    return loadInvoice(invoiceId);
  });
}

PurchaseInvoice PurchasingLocalDataSource::cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) const {
  return db_.transaction([&] {
    const PurchaseInvoice invoice = loadInvoice(invoiceId);
    // Cancelling twice returns the invoice unchanged, with no second write or audit entry, so this
    // call needs no request key.
    if (invoice.status == PurchaseInvoiceStatus::cancelled) return invoice;
    const bool nothingReceived = std::all_of(invoice.lines.begin(), invoice.lines.end(),
                                             [](const PurchaseInvoiceLine& line) { return line.receivedQty <= 0; });
    // Both the status and the quantities have to show that nothing arrived. Received goods are
    // already in stock and in the supplier's balance, and cancelling undoes neither.
    if (invoice.status != PurchaseInvoiceStatus::open || !nothingReceived) {
      throw ValidationException(QStringLiteral("لا يمكن إلغاء فاتورة استُلم جزء من بضاعتها"),
                                QStringLiteral("INVOICE_HAS_RECEIPTS"));
    }
    PurchaseInvoicesCompanion row;
    row.status = purchaseInvoiceStatusToken(PurchaseInvoiceStatus::cancelled);
    row.updatedAt = now();
    db_.purchaseInvoices().write(row, "WHERE id = ?", {invoiceId});
    audit(actorId, QStringLiteral("cancel_purchase_invoice"), kInvoiceEntity, invoiceId, std::nullopt);
    return loadInvoice(invoiceId);
  });
}

// ---- goods receipts ----

PurchaseReceipt PurchasingLocalDataSource::loadReceipt(const PurchaseReceiptModel& row) const {
  PurchaseReceipt receipt;
  receipt.id = row.id;
  receipt.invoiceId = row.invoiceId;
  receipt.idempotencyKey = row.idempotencyKey;
  receipt.receivedBy = row.receivedBy;
  receipt.receivedAt = row.receivedAt;
  receipt.totalCostPiastres = row.totalCostPiastres;
  // The costs come from the receipt's own lines, where receiveGoods stored them, rather than being
  // recomputed from the invoice.
  for (const PurchaseReceiptLineModel& line : db_.purchaseReceiptLines().list("WHERE receipt_id = ? ORDER BY id ASC", {row.id})) {
    receipt.lines.push_back({line.id, line.receiptId, line.invoiceLineId, line.productId, line.qty, line.unitCostPiastres,
                             line.lineCostPiastres});
  }
  return receipt;
}

// Works in stages: replay check, checks on the input alone, checks against the invoice, costing in
// memory, then the writes. The receipt header needs the total of all lines, so the lines are built
// first and inserted after it. Each inserted line also raises the invoice line's received quantity
// and sends the goods to stock.
PurchaseReceipt PurchasingLocalDataSource::receiveGoods(const QString& actorId, const QString& requestKey,
                                                        const QString& invoiceId,
                                                        const std::vector<ReceiptLineInput>& lines) const {
  return db_.transaction([&] {
    const QString key = requiredRequestKey(requestKey);
    const auto storedRequest = [this](const PurchaseReceiptModel& row) {
      const PurchaseReceipt stored = loadReceipt(row);
      return receiptRequest(stored.invoiceId, stored.lines);
    };
    // Has to come before the quantity checks. If the first request received everything, the
    // invoice is no longer receivable, and checking a repeat again would report an error for a
    // receipt that was in fact recorded.
    if (const auto earlier = replayOf(db_.purchaseReceipts().lookup("WHERE idempotency_key = ?", {key}), storedRequest,
                                      receiptRequest(invoiceId, lines), kRequestIdCollision)) {
      return loadReceipt(*earlier).asReplay();
    }
    if (lines.empty()) {
      throw ValidationException(QStringLiteral("اختر بندًا واحدًا على الأقل للاستلام"), QStringLiteral("EMPTY_RECEIPT_LINES"));
    }
    // Maps invoice line id to quantity. It catches duplicates here, picks the lines to cost
    // further down and finally decides the invoice's new status.
    QHash<QString, int64_t> requested;
    for (const ReceiptLineInput& line : lines) {
      if (line.qty < 1) {
        throw ValidationException(QStringLiteral("كمية الاستلام يجب أن تكون أكبر من الصفر"), QStringLiteral("INVALID_RECEIPT_QTY"));
      }
      if (requested.contains(line.invoiceLineId)) {
        throw ValidationException(QStringLiteral("لا يمكن تكرار البند نفسه في إيصال واحد"),
                                  QStringLiteral("DUPLICATE_RECEIPT_LINE"));
      }
      requested.insert(line.invoiceLineId, line.qty);
    }
    // This copy is not refreshed during the method, so its receivedQty values remain those from
    // before this receipt. The later sums that add the new quantities depend on that.
    const PurchaseInvoice invoice = loadInvoice(invoiceId);
    if (invoice.status != PurchaseInvoiceStatus::open && invoice.status != PurchaseInvoiceStatus::partiallyReceived) {
      throw ValidationException(QStringLiteral("لا يمكن استلام بضاعة على هذه الفاتورة"), QStringLiteral("INVOICE_NOT_RECEIVABLE"));
    }
    for (const ReceiptLineInput& input : lines) {
      const auto line = std::find_if(invoice.lines.begin(), invoice.lines.end(),
                                     [&](const PurchaseInvoiceLine& l) { return l.id == input.invoiceLineId; });
      if (line == invoice.lines.end()) {
        throw ValidationException(QStringLiteral("البند لا يتبع هذه الفاتورة"), QStringLiteral("INVOICE_LINE_NOT_FOUND"));
      }
      // Taking exactly the remaining quantity is allowed. Comparing each input by itself is enough
      // because duplicate lines were refused above; otherwise two inputs could each fit and
      // together exceed what is left.
      if (input.qty > line->remainingQty()) {
        throw ValidationException(QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة"), QStringLiteral("OVER_RECEIPT"));
      }
    }
    const QString receiptId = newId_();
    const DateTime at = now();
    std::vector<PurchaseReceiptLinesCompanion> receiptLines;
    // The 128-bit sum of two 64-bit amounts cannot wrap, so checkedSignedInt64 sees the true value
    // at every step. What it lets through fits 64 bits, and the later casts of the total lose
    // nothing.
    __int128 total = 0;
    // Goes through the invoice's lines rather than the input, so the unit cost is the one agreed
    // on the invoice and lines not requested are skipped. For example, 3 units at 1250 piastres
    // give a line cost of 3750.
    for (const PurchaseInvoiceLine& line : invoice.lines) {
      const auto found = requested.constFind(line.id);
      if (found == requested.constEnd()) continue;
      const int64_t lineCost = checkedCostMultiply(found.value(), line.unitCostPiastres);
      total = checkedSignedInt64(total + lineCost, QStringLiteral("purchase receipt total"));
      receiptLines.push_back(PurchaseReceiptLinesCompanion::insert(newId_(), receiptId, line.id, line.productId,
                                                                   found.value(), line.unitCostPiastres, lineCost));
    }
    db_.purchaseReceipts().insert(
        PurchaseReceiptsCompanion::insert(receiptId, invoiceId, key, actorId, at, static_cast<int64_t>(total)));
    for (const PurchaseReceiptLinesCompanion& receiptLine : receiptLines) {
      db_.purchaseReceiptLines().insert(receiptLine);
      const QString& lineId = receiptLine.invoiceLineId.value();
      const int64_t quantity = receiptLine.qty.value();
      // Always finds a line, because the receipt lines were built from this same vector; that is
      // why the result is used without a check.
      const auto line = std::find_if(invoice.lines.begin(), invoice.lines.end(),
                                     [&](const PurchaseInvoiceLine& l) { return l.id == lineId; });
      PurchaseInvoiceLinesCompanion raised;
      // Writes the new sum rather than an increment: a line with 4 received before and 6 now is
      // set to 10. This is right only because each invoice line occurs at most once in a receipt.
      raised.receivedQty = line->receivedQty + quantity;
      db_.purchaseInvoiceLines().write(raised, "WHERE id = ?", {lineId});
      StockReceiveRequest request;
      request.productId = line->productId;
      request.quantity = quantity;
      // Stock gets the same cost that the receipt line stores, so the stock value added and the
      // amount owed to the supplier come from one figure.
      request.totalValuePiastres = receiptLine.lineCostPiastres.value();
      // Combining the receipt and line ids gives every line its own stock request id, so the lines
      // of one receipt are not taken for repeats of each other.
      request.requestId = QStringLiteral("mwa:purchase_receipt:") + receiptId + QLatin1Char(':') + lineId;
      request.referenceType = QStringLiteral("purchase_receipt");
      request.referenceId = receiptId;
      request.performedBy = actorId;
      request.reason = QStringLiteral("استلام بضاعة من مورد");
      request.movementType = QStringLiteral("addition");
      (void)stock_->receive(request);
    }
    // Adds this receipt to the old quantities, since the invoice copy was loaded before the
    // writes. With 10 ordered, 4 received before and 6 now, the line is complete; a line left out
    // of this receipt counts 0 and must have been complete already. One incomplete line keeps the
    // invoice partially received.
    const bool fullyReceived = std::all_of(invoice.lines.begin(), invoice.lines.end(), [&](const PurchaseInvoiceLine& l) {
      return l.receivedQty + requested.value(l.id, 0) == l.orderedQty;
    });
    PurchaseInvoicesCompanion status;
    status.status = purchaseInvoiceStatusToken(fullyReceived ? PurchaseInvoiceStatus::received
                                                             : PurchaseInvoiceStatus::partiallyReceived);
    // Reuses the receipt's timestamp, so the invoice's last update matches the moment the goods
    // were received.
    status.updatedAt = at;
    db_.purchaseInvoices().write(status, "WHERE id = ?", {invoiceId});
    audit(actorId, QStringLiteral("receive_purchase_goods"), QStringLiteral("purchase_receipt"), receiptId,
          purchasingAuditValue({{"invoice_id", invoiceId}, {"total_cost_piastres", static_cast<int64_t>(total)}}));
    return loadReceipt(*db_.purchaseReceipts().lookup("WHERE id = ?", {receiptId}));
  });
}

// ---- payments and statements ----

int64_t PurchasingLocalDataSource::supplierBalance(const QString& supplierId) const {
  // A positive result is what is still owed: 50000 received and 20000 paid give 30000. SUM over no
  // rows is NULL and would make the whole difference NULL, hence the COALESCE on both sides. The
  // numbered ?1 lets one bound value serve both subqueries.
  return db_
      .selectOne("SELECT (SELECT COALESCE(SUM(r.total_cost_piastres), 0) FROM purchase_receipts r "
                 "JOIN purchase_invoices i ON i.id = r.invoice_id WHERE i.supplier_id = ?1) - "
                 "(SELECT COALESCE(SUM(amount_piastres), 0) FROM supplier_payments WHERE supplier_id = ?1) AS balance",
                 {supplierId})
      ->at(0)
      .toInt();
}

SupplierPayment PurchasingLocalDataSource::recordSupplierPayment(const QString& actorId, const QString& supplierId,
                                                                 int64_t amountPiastres, SupplierPaymentMethod method,
                                                                 const QString& requestKey,
                                                                 const std::optional<QString>& notes) const {
  return db_.transaction([&] {
    const QString key = requiredRequestKey(requestKey);
    refuseControlCharacters(notes, QStringLiteral("الملاحظات"), TextLines::multi);
    // The invoice is absent because a payment recorded here settles the supplier's overall
    // balance, not a particular invoice.
    const PaymentRequest requested{supplierId, std::nullopt, amountPiastres, supplierPaymentMethodToken(method)};
    // Runs before the balance check because the first payment has already lowered the balance:
    // repeating a payment that cleared the debt would otherwise be refused as more than is owed.
    if (const auto earlier = replayOf(db_.supplierPayments().lookup("WHERE idempotency_key = ?", {key}), paymentRequest,
                                      requested, kRequestIdCollision)) {
      return paymentOf(*earlier).asReplay();
    }
    if (amountPiastres < 1) {
      throw ValidationException(QStringLiteral("مبلغ السداد يجب أن يكون أكبر من الصفر"), QStringLiteral("INVALID_PAYMENT_AMOUNT"));
    }
    const Supplier supplier = requireSupplier(supplierId);
    // Paying the exact balance is allowed, paying beyond it is not. The balance is read in the
    // same transaction that inserts the payment.
    if (amountPiastres > supplierBalance(supplierId)) {
      throw ValidationException(QStringLiteral("مبلغ السداد أكبر من المستحق للمورد"), QStringLiteral("PAYMENT_EXCEEDS_BALANCE"));
    }
    const DateTime at = now();
    const QString paymentId = newId_();
    SupplierPaymentsCompanion row = SupplierPaymentsCompanion::insert(
        paymentId, supplierId, amountPiastres, supplierPaymentMethodToken(method), key, actorId, at);
    // A cash payment also writes an expense transaction on the open shift, and without an open
    // shift it is refused. Other methods skip this block, leaving the payment without a shift or a
    // cash transaction.
    if (method == SupplierPaymentMethod::cash) {
      const auto shift = db_.shiftsDao().getCurrentOpenShift();
      if (!shift) {
        throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة لتسجيل السداد النقدي"), QStringLiteral("NO_OPEN_SHIFT"));
      }
      const QString transactionId = newId_();
      TransactionsCompanion expense = TransactionsCompanion::insert(transactionId, TransactionType::expense, amountPiastres,
                                                                    PaymentMethod::cash, actorId, at, at);
      // Derived from the payment's key, with a prefix that keeps it apart from keys other kinds of
      // transactions use.
      expense.idempotencyKey = QStringLiteral("supplier-payment:") + key;
      expense.shiftId = shift->id;
      // Carries the payment id, then a bar, then the supplier's name. Together with
      // cashTransactionId on the payment, this links the two records in both directions.
      expense.notes = QString(NoteTag::supplierPayment) + paymentId + QLatin1Char('|') + supplier.name;
      db_.transactionsDao().insertTransaction(expense);
      row.shiftId = shift->id;
      row.cashTransactionId = transactionId;
    }
    row.notes = trimmedOrAbsent(notes);
    // Inserted after the cash branch because that branch fills in the shift and transaction ids.
    db_.supplierPayments().insert(row);
    audit(actorId, QStringLiteral("record_supplier_payment"), QStringLiteral("supplier_payment"), paymentId,
          purchasingAuditValue({{"supplier_id", supplierId}, {"amount", amountPiastres}, {"method", supplierPaymentMethodToken(method)}}));
    return paymentOf(*db_.supplierPayments().lookup("WHERE id = ?", {paymentId}));
  });
}

// Collects receipts and payments into one list, sorts it by time and then walks it once to give
// each entry the balance after it. The last balance equals supplierBalance(), since both use the
// same rows.
SupplierStatement PurchasingLocalDataSource::getSupplierStatement(const QString& supplierId) const {
  SupplierStatement statement;
  statement.supplier = requireSupplier(supplierId);
  std::vector<StatementEvent> events;
  for (const SqlRow& row : db_.select(
           "SELECT r.id AS id, r.invoice_id AS invoice_id, r.received_at AS at, r.total_cost_piastres AS amount, "
           "i.reference AS reference FROM purchase_receipts r JOIN purchase_invoices i ON i.id = r.invoice_id "
           "WHERE i.supplier_id = ?",
           {supplierId})) {
    // An invoice may have no reference, so NULL is kept as absent instead of being turned into
    // text.
    const SqlValue& reference = row[QStringLiteral("reference")];
    events.push_back({SupplierStatementEntryKind::receipt, row[QStringLiteral("id")].toText(),
                      row[QStringLiteral("invoice_id")].toText(), row[QStringLiteral("at")].toDateTime(),
                      row[QStringLiteral("amount")].toInt(),
                      reference.isNull() ? std::nullopt : std::optional<QString>(reference.toText())});
  }
  for (const SupplierPaymentModel& payment : db_.supplierPayments().list("WHERE supplier_id = ?", {supplierId})) {
    events.push_back({SupplierStatementEntryKind::payment, payment.id, payment.invoiceId, payment.createdAt,
                      payment.amountPiastres, payment.method});
  }
  // Sorting has to precede the loop because each balance builds on the entry before. With a
  // receipt of 50000 and a payment of 20000 at the same instant, the receipt-first rule gives
  // 50000 then 30000 rather than dipping to -20000.
  std::sort(events.begin(), events.end());
  int64_t balance = 0;
  for (StatementEvent& event : events) {
    balance = event.kind == SupplierStatementEntryKind::receipt
                  ? checkedAddSignedInt64(balance, event.amountPiastres, QStringLiteral("supplier statement balance"))
                  : checkedSubtractSignedInt64(balance, event.amountPiastres, QStringLiteral("supplier statement balance"));
    // The strings are moved out of the event, which is not read again; the balance was computed
    // before this point.
    statement.entries.push_back({event.kind, std::move(event.id), std::move(event.invoiceId), event.at,
                                 event.amountPiastres, balance, std::move(event.reference)});
  }
  return statement;
}

// ---- audit ----

void PurchasingLocalDataSource::audit(const QString& actorId, const QString& action, const QString& entityType,
                                      const QString& entityId, const std::optional<OrderedJson>& newValue) const {
  // Callers run this inside their own transaction, next to the change it describes. The entry gets
  // its own id and its own clock reading, so its time can be slightly later than the one on the
  // changed row.
  AuditLogsCompanion row = AuditLogsCompanion::insert(newId_(), action, entityType, now());
  row.userId = actorId;
  row.entityId = entityId;
  // Left unset for actions that pass no value, such as deactivating a supplier or cancelling an
  // invoice, where the action and the entity id say it all.
  if (newValue) row.newValue = jsonText(*newValue);
  db_.auditLogsDao().insertAuditLog(row);
}

}  // namespace orvanta
