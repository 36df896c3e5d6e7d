/*
 * Implements the parts of the purchasing entities that need more than a header line: stored tokens
 * and their parsing, invoice cost totals, the line total check and the text printers. Tokens and
 * parsers are inverse pairs, and a stored text that matches no token is thrown out rather than
 * given a default. Money is computed so that a result that does not fit becomes none instead of a
 * wrapped number. The printers take the form GoogleTest looks for when it shows a value, and the
 * larger ones build on the smaller.
 */
#include "features/purchasing/domain/entities/piastre_sum.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/domain/entities/supplier.h"
#include "features/purchasing/domain/entities/supplier_payment.h"
#include "features/purchasing/domain/entities/supplier_statement.h"

#include "core/utils/money_entry_limit.h"

namespace orvanta {

namespace {

// quantityOf picks the ordered or received quantity, so both totals share one calculation. With
// lines of 3 ordered, 1 received at 250 and 2 ordered, 2 received at 100, the ordered cost is 750
// + 200 = 950 and the received cost 250 + 200 = 450.
template <class Quantity>
std::optional<int64_t> invoiceLinesCost(const std::vector<PurchaseInvoiceLine>& lines, Quantity quantityOf) {
  PiastreSum sum;
  // The cast widens the quantity before the multiplication; without it the product would be formed
  // in 64 bits and could overflow before reaching the exact sum.
  for (const PurchaseInvoiceLine& line : lines) sum.add(static_cast<__int128>(quantityOf(line)) * line.unitCostPiastres);
  return sum.value();
}

// Quotes mark a present text, so a stored text reading none prints as "none" in quotes and differs
// from an absent one.
void printOptionalText(const std::optional<QString>& text, std::ostream* os) {
  *os << (text ? '"' + text->toStdString() + '"' : std::string("none"));
}

}  // namespace

QString purchaseInvoiceStatusToken(PurchaseInvoiceStatus status) {
  // There is no default case, which lets compilers that check enum switches warn when a new status
  // has no token.
  switch (status) {
    case PurchaseInvoiceStatus::open: return QStringLiteral("open");
    case PurchaseInvoiceStatus::partiallyReceived: return QStringLiteral("partially_received");
    case PurchaseInvoiceStatus::received: return QStringLiteral("received");
    case PurchaseInvoiceStatus::cancelled: return QStringLiteral("cancelled");
  }
  // Reached only by a value that is none of the enumerators.
  return QStringLiteral("open");
}

PurchaseInvoiceStatus parsePurchaseInvoiceStatus(const QString& token) {
  // Compares against the tokens written by the function above, so each spelling exists once. The
  // list is by hand: a new status must be added here too, or its own stored token would throw.
  for (const PurchaseInvoiceStatus status : {PurchaseInvoiceStatus::open, PurchaseInvoiceStatus::partiallyReceived,
                                             PurchaseInvoiceStatus::received, PurchaseInvoiceStatus::cancelled}) {
    if (token == purchaseInvoiceStatusToken(status)) return status;
  }
  throw DataMappingError(("Unknown purchase invoice status: " + token).toStdString());
}

std::optional<int64_t> PurchaseInvoice::orderedCostPiastres() const {
  return invoiceLinesCost(lines, [](const PurchaseInvoiceLine& line) { return line.orderedQty; });
}

std::optional<int64_t> PurchaseInvoice::receivedCostPiastres() const {
  return invoiceLinesCost(lines, [](const PurchaseInvoiceLine& line) { return line.receivedQty; });
}

// Any method other than cash yields "bank_transfer", so a third method would need its own branch
// here and another in the parser, which repeats the spellings.
QString supplierPaymentMethodToken(SupplierPaymentMethod method) {
  return method == SupplierPaymentMethod::cash ? QStringLiteral("cash") : QStringLiteral("bank_transfer");
}

SupplierPaymentMethod parseSupplierPaymentMethod(const QString& token) {
  if (token == QLatin1String("cash")) return SupplierPaymentMethod::cash;
  if (token == QLatin1String("bank_transfer")) return SupplierPaymentMethod::bankTransfer;
  throw DataMappingError(("Unknown supplier payment method: " + token).toStdString());
}

// createdAt is not printed, although equality compares it.
void PrintTo(const Supplier& supplier, std::ostream* os) {
  *os << "Supplier(" << supplier.id.toStdString() << ", \"" << supplier.name.toStdString() << "\", phone ";
  printOptionalText(supplier.phone, os);
  *os << ", notes ";
  printOptionalText(supplier.notes, os);
  *os << (supplier.isActive ? ", active" : ", inactive") << ", updated " << supplier.updatedAt.toDisplayText().toStdString()
      << ')';
}

// Prints the two totals and not the balance: received 500 and paid 200 means 300 is owed.
void PrintTo(const SupplierWithBalance& row, std::ostream* os) {
  PrintTo(row.supplier, os);
  *os << " received " << row.receivedPiastres << " paid " << row.paidPiastres;
}

void PrintTo(PurchaseInvoiceStatus status, std::ostream* os) { *os << purchaseInvoiceStatusToken(status).toStdString(); }

// Quantities read received/ordered, so "1/3 at 250" has 2 still to come.
void PrintTo(const PurchaseInvoiceLine& line, std::ostream* os) {
  *os << "Line(" << line.id.toStdString() << ", product " << line.productId.toStdString() << ", " << line.receivedQty
      << "/" << line.orderedQty << " at " << line.unitCostPiastres << ')';
}

void PrintTo(const PurchaseInvoice& invoice, std::ostream* os) {
  *os << "PurchaseInvoice(" << invoice.id.toStdString() << ", supplier " << invoice.supplierId.toStdString() << ", ";
  PrintTo(invoice.status, os);
  *os << ", reference ";
  printOptionalText(invoice.reference, os);
  *os << ", key " << invoice.idempotencyKey.toStdString() << ", lines [";
  for (const PurchaseInvoiceLine& line : invoice.lines) {
    PrintTo(line, os);
    *os << ' ';
  }
  *os << "])";
}

// Shows the stored line cost beside its factors without recomputing it, so a mismatch between them
// would be visible in the output.
void PrintTo(const PurchaseReceiptLine& line, std::ostream* os) {
  *os << "ReceiptLine(" << line.invoiceLineId.toStdString() << ", " << line.qty << " x " << line.unitCostPiastres
      << " = " << line.lineCostPiastres << ')';
}

void PrintTo(const PurchaseReceipt& receipt, std::ostream* os) {
  *os << "PurchaseReceipt(" << receipt.id.toStdString() << ", invoice " << receipt.invoiceId.toStdString() << ", total "
      << receipt.totalCostPiastres << (receipt.isReplay ? ", replay" : "") << ", lines [";
  for (const PurchaseReceiptLine& line : receipt.lines) {
    PrintTo(line, os);
    *os << ' ';
  }
  *os << "])";
}

void PrintTo(SupplierPaymentMethod method, std::ostream* os) { *os << supplierPaymentMethodToken(method).toStdString(); }

// The shift and transaction appear even when absent, as none, which is what a bank transfer shows.
void PrintTo(const SupplierPayment& payment, std::ostream* os) {
  *os << "SupplierPayment(" << payment.id.toStdString() << ", supplier " << payment.supplierId.toStdString() << ", "
      << payment.amountPiastres << ' ';
  PrintTo(payment.method, os);
  *os << ", shift ";
  printOptionalText(payment.shiftId, os);
  *os << ", transaction ";
  printOptionalText(payment.cashTransactionId, os);
  *os << (payment.isReplay ? ", replay" : "") << ')';
}

// The amount carries no sign; the leading word gives the direction and the figure after the arrow
// is the balance once the entry is applied. A receipt of 500 and then a payment of 200 end in "500
// -> 500" and "200 -> 300".
void PrintTo(const SupplierStatementEntry& entry, std::ostream* os) {
  *os << (entry.kind == SupplierStatementEntryKind::receipt ? "receipt " : "payment ") << entry.id.toStdString() << " at "
      << entry.at.toDisplayText().toStdString() << ": " << entry.amountPiastres << " -> "
      << entry.runningBalancePiastres;
}

void PrintTo(const SupplierStatement& statement, std::ostream* os) {
  *os << "SupplierStatement(" << statement.supplier.name.toStdString() << ", [";
  for (const SupplierStatementEntry& entry : statement.entries) {
    PrintTo(entry, os);
    *os << "; ";
  }
  *os << "])";
}

std::optional<int64_t> purchaseLineTotal(int64_t quantity, int64_t unitCostPiastres) {
  if (quantity < 1 || unitCostPiastres < 0) return std::nullopt;
  int64_t total = 0;
  // The overflow test comes first and short-circuits, so the limit is never applied to a wrapped
  // total. 3 at 250 gives 750 if the limit admits it, while a quantity of 0 has already returned
  // none above.
  if (__builtin_mul_overflow(quantity, unitCostPiastres, &total) || !withinMoneyEntryLimit(total)) return std::nullopt;
  return total;
}

}  // namespace orvanta
