/*
 * Works out what the purchasing screens show from loaded data, and builds the next state from the
 * current one. A holder passes a Changes value to copyWith, gets a new state and publishes it, so
 * the state on show is not edited in place. Lookups, filters and totals are computed from the
 * loaded lists at each call and nothing is cached, so they follow the lists with no refresh step.
 * Totals go through PiastreSum and are none when the sum has no 64-bit value. The period functions
 * turn a reporting choice into a label and a start instant.
 */
#include "features/purchasing/domain/entities/piastre_sum.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_state.h"
#include "features/purchasing/presentation/cubit/purchases_summary_state.h"
#include "features/purchasing/presentation/cubit/supplier_statement_state.h"
#include "features/purchasing/presentation/cubit/suppliers_state.h"

#include <algorithm>

namespace orvanta {

namespace {

// A change given in `change` replaces `field`; an empty one keeps it.
template <class T>
void applyChange(T& field, std::optional<T>& change) {
  // Moving out of `change` works because each copyWith takes its Changes by value, so only that
  // local copy is emptied.
  if (change) field = std::move(*change);
}

// `query` must already be lower-cased, since only `text` is folded here; an absent text matches
// nothing.
bool containsQuery(const std::optional<QString>& text, const QString& query) {
  return text && text->toLower().contains(query);
}

}  // namespace

// ---- PurchaseInvoicesState ----

std::vector<Supplier> PurchaseInvoicesState::activeSuppliers() const {
  std::vector<Supplier> active;
  for (const SupplierWithBalance& row : suppliers) {
    if (row.supplier.isActive) active.push_back(row.supplier);
  }
  return active;
}

// A supplier that is not in the loaded list, for example before the suppliers have arrived, gets a
// fixed Arabic fallback, so callers can put the result on screen without a check.
QString PurchaseInvoicesState::supplierName(const QString& supplierId) const {
  for (const SupplierWithBalance& row : suppliers) {
    if (row.supplier.id == supplierId) return row.supplier.name;
  }
  return QStringLiteral("مورد غير معروف");
}

QString PurchaseInvoicesState::productName(const QString& productId) const {
  for (const Product& product : products) {
    if (product.id == productId) return product.name;
  }
  return QStringLiteral("منتج غير معروف");
}

std::optional<PurchaseInvoice> PurchaseInvoicesState::invoiceById(const QString& invoiceId) const {
  for (const PurchaseInvoice& invoice : invoices) {
    if (invoice.id == invoiceId) return invoice;
  }
  return std::nullopt;
}

// Fields that are themselves optional are assigned whole, because an empty optional in Changes
// means keep. That leaves no way to empty them through the field, hence the clear flags. These run
// last, so a change carrying both an error and clearError ends with no error.
PurchaseInvoicesState PurchaseInvoicesState::copyWith(Changes changes) const {
  PurchaseInvoicesState next = *this;
  applyChange(next.invoices, changes.invoices);
  applyChange(next.suppliers, changes.suppliers);
  applyChange(next.products, changes.products);
  if (changes.statusFilter) next.statusFilter = changes.statusFilter;
  applyChange(next.isLoading, changes.isLoading);
  applyChange(next.isSubmitting, changes.isSubmitting);
  if (changes.error) next.error = changes.error;
  if (changes.clearError) next.error.reset();
  if (changes.clearStatusFilter) next.statusFilter.reset();
  return next;
}

// ---- SuppliersState ----

std::vector<SupplierWithBalance> SuppliersState::filteredSuppliers() const {
  const QString query = searchQuery.trimmed().toLower();
  // A query of spaces alone trims to empty and returns the full list. Otherwise " PAPER " becomes
  // "paper" and matches a supplier whose notes read "Paper bags".
  if (query.isEmpty()) return suppliers;
  std::vector<SupplierWithBalance> found;
  std::copy_if(suppliers.begin(), suppliers.end(), std::back_inserter(found), [&](const SupplierWithBalance& row) {
    return row.supplier.name.toLower().contains(query) || containsQuery(row.supplier.phone, query) ||
           containsQuery(row.supplier.notes, query);
  });
  return found;
}

std::optional<int64_t> SuppliersState::totalOutstandingPiastres() const {
  PiastreSum sum;
  for (const SupplierWithBalance& row : suppliers) sum.add(row.balancePiastres());
  return sum.value();
}

SuppliersState SuppliersState::copyWith(Changes changes) const {
  SuppliersState next = *this;
  applyChange(next.suppliers, changes.suppliers);
  applyChange(next.searchQuery, changes.searchQuery);
  applyChange(next.includeInactive, changes.includeInactive);
  applyChange(next.isLoading, changes.isLoading);
  applyChange(next.isSubmitting, changes.isSubmitting);
  if (changes.error) next.error = changes.error;
  if (changes.clearError) next.error.reset();
  return next;
}

// ---- SupplierStatementState ----

SupplierStatementState SupplierStatementState::copyWith(Changes changes) const {
  SupplierStatementState next = *this;
  // Changes has no flag for emptying the statement, so through copyWith a loaded one can only be
  // replaced.
  if (changes.statement) next.statement = std::move(changes.statement);
  applyChange(next.isLoading, changes.isLoading);
  applyChange(next.isSubmitting, changes.isSubmitting);
  if (changes.error) next.error = changes.error;
  if (changes.errorCode) next.errorCode = changes.errorCode;
  // The message and its code go together, so isNoOpenShift() cannot keep answering from an error
  // already dismissed.
  if (changes.clearError) {
    next.error.reset();
    next.errorCode.reset();
  }
  return next;
}

// ---- PurchasesSummaryState ----

QString purchasesSummaryPeriodLabel(PurchasesSummaryPeriod period) {
  switch (period) {
    case PurchasesSummaryPeriod::today: return QStringLiteral("اليوم");
    case PurchasesSummaryPeriod::last7Days: return QStringLiteral("آخر ٧ أيام");
    case PurchasesSummaryPeriod::thisMonth: return QStringLiteral("هذا الشهر");
    case PurchasesSummaryPeriod::all: return QStringLiteral("الكل");
  }
  return {};
}

// Worked out on the local calendar whatever zone `now` carries. With a local time of 15:30 on the
// 10th, today starts at 00:00 on the 10th, last7Days at 00:00 on the 4th (seven days counting
// today) and thisMonth at 00:00 on the 1st.
std::optional<DateTime> purchasesSummaryPeriodStart(PurchasesSummaryPeriod period, const DateTime& now) {
  const DateTime local = now.toLocal();
  const auto midnightOf = [](const DateTime& day) {
    const DateTime::Fields f = day.fields();
    return DateTime::local(f.year, f.month, f.day);
  };
  switch (period) {
    case PurchasesSummaryPeriod::today: return midnightOf(local);
    // Six calendar days back by the wall clock: a fixed 6 × 24 hours would start at 23:00 or
    // 01:00 when a clock change falls in the week.
    case PurchasesSummaryPeriod::last7Days: return midnightOf(local.addDays(-6));
    case PurchasesSummaryPeriod::thisMonth: {
      const DateTime::Fields f = local.fields();
      return DateTime::local(f.year, f.month, 1);
    }
    case PurchasesSummaryPeriod::all: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int64_t> PurchasesSummaryState::totalReceivedPiastres() const {
  PiastreSum sum;
  for (const SupplierPurchaseSummary& row : rows) sum.add(row.receivedPiastres);
  return sum.value();
}

std::optional<int64_t> PurchasesSummaryState::totalOutstandingPiastres() const {
  PiastreSum sum;
  for (const SupplierPurchaseSummary& row : rows) sum.add(row.outstandingPiastres);
  return sum.value();
}

PurchasesSummaryState PurchasesSummaryState::copyWith(Changes changes) const {
  PurchasesSummaryState next = *this;
  applyChange(next.period, changes.period);
  applyChange(next.rows, changes.rows);
  applyChange(next.isLoading, changes.isLoading);
  if (changes.error) next.error = changes.error;
  if (changes.clearError) next.error.reset();
  return next;
}

}  // namespace orvanta
