/*
 * Seeds one connected set of parent rows and sorts how a write against them ends. SalesFixture
 * seeds before each test, and the shared ids let a test build child rows that point at existing
 * parents. outcomeOf() runs a write, undoes it and turns the database exception it met, if any,
 * into an Outcome; sqliteMessageOf() gives the engine's own words where the kind of refusal is not
 * enough. Since outcomeOf() undoes what it tries, one seeding serves many cases within a test.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/purchase_invoice_lines_table.h"
#include "core/database/tables/purchase_invoices_table.h"
#include "core/database/tables/purchase_receipts_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"

#include "support/table_fixture.h"

namespace orvanta::testing {

// The parent rows that the sales, customer, stock and purchasing tables point at, seeded once
// per test: one user, two customers, one product in stock, an open shift, a cash sale, a package
// sold on a pricing plan, a cafeteria order, and a supplier with an invoice line and a receipt.
struct SalesSeed {
  static inline const DateTime kNow = DateTime::local(2024, 6, 3, 14, 20);
  // Every row has a number of its own, so an id put in the wrong reference column matches no
  // seeded parent there instead of passing by chance.
  static inline const QString kUser = testId(1);
  static inline const QString kCustomer = testId(2);
  static inline const QString kOtherCustomer = testId(3);
  static inline const QString kProduct = testId(10);
  static inline const QString kShift = testId(20);
  static inline const QString kSale = testId(30);
  static inline const QString kPackageSale = testId(31);
  static inline const QString kPlan = testId(40);
  static inline const QString kDefinition = testId(41);
  static inline const QString kPackage = testId(42);
  static inline const QString kOrder = testId(50);
  static inline const QString kSupplier = testId(60);
  static inline const QString kInvoice = testId(61);
  static inline const QString kInvoiceLine = testId(62);
  static inline const QString kReceipt = testId(63);

  // The result points at kUser, which must be seeded before it is inserted; the shift and the
  // customer are left for the caller to set.
  static TransactionsCompanion transaction(const QString& id, const QString& type, const QString& method,
                                           int64_t amount = 1000) {
    return TransactionsCompanion::insert(id, type, amount, method, kUser, kNow, kNow);
  }

  // Parents go in before the rows that refer to them: the shift needs the user, the sale needs the
  // shift, and the sold package needs its customer, definition, plan and sale. Insert a new row
  // after everything it points at, or an immediate foreign key check refuses it.
  static void seed(AppDatabase& d) {
    d.users().insert(UsersCompanion::insert(kUser, "cashier", "hash", "employee", kNow, kNow));
    d.customers().insert(CustomersCompanion::insert(kCustomer, "Mona", kNow, kNow));
    d.customers().insert(CustomersCompanion::insert(kOtherCustomer, "Karim", kNow, kNow));
    ProductsCompanion product = ProductsCompanion::insert(kProduct, "Cola", "00000000-0000-0000-0000-000000000000",
                                                          1500, 900, kNow, kNow);
    product.quantity = 4;
    // The quantity of 4 times the 900 given above makes 3600, so change the three together.
    product.inventoryValueTotal = 3600;
    product.inventoryValuationStatus = QStringLiteral("verified");
    d.products().insert(product);
    ShiftsCompanion shift = ShiftsCompanion::insert(kShift, kUser, 50000, kNow, kNow, kNow);
    shift.closingBalance = int64_t{50000};
    d.shifts().insert(shift);
    TransactionsCompanion sale = transaction(kSale, "sale", "cash");
    sale.shiftId = kShift;
    d.transactions().insert(sale);
    // The amount of 30000 is repeated in the definition and the sold package, and the customer is
    // the package's own, so the rows agree with each other.
    TransactionsCompanion packageSale = transaction(kPackageSale, "package_sale", "cash", 30000);
    packageSale.customerId = kCustomer;
    d.transactions().insert(packageSale);
    d.pricingPlans().insert(PricingPlansCompanion::insert(kPlan, "ساعة بلايستيشن", 4000, kNow, kNow));
    d.packageDefinitions().insert(
        PackageDefinitionsCompanion::insert(kDefinition, "باقة 10 ساعات", kPlan, 600, 30000, kNow, kNow));
    d.customerPackages().insert(CustomerPackagesCompanion::insert(kPackage, kCustomer, kDefinition, "باقة 10 ساعات",
                                                                  kPlan, "ساعة بلايستيشن", 600, 30000, kPackageSale,
                                                                  "active", kNow, kNow));
    d.cafeteriaOrders().insert(CafeteriaOrdersCompanion::insert(kOrder, 3000, "pending", kUser, kNow, kNow));
    d.suppliers().insert(SuppliersCompanion::insert(kSupplier, "Nile Foods", kNow, kNow));
    d.purchaseInvoices().insert(
        PurchaseInvoicesCompanion::insert(kInvoice, kSupplier, "open", "invoice-key", kUser, kNow, kNow));
    d.purchaseInvoiceLines().insert(PurchaseInvoiceLinesCompanion::insert(kInvoiceLine, kInvoice, kProduct, 10, 250));
    d.purchaseReceipts().insert(
        PurchaseReceiptsCompanion::insert(kReceipt, kInvoice, "receipt-key", kUser, kNow, 750));
  }
};

class SalesFixture : public TableFixture, protected SalesSeed {
 protected:
  // A derived fixture that overrides SetUp() has to call this one, or its tests start without the
  // parent rows.
  void SetUp() override { sync([](AppDatabase& d) { seed(d); }); }
};

// How one write ended.
enum class Outcome { Stored, BeforeSql, CheckFailed, UniqueFailed, ForeignKeyFailed, OtherFailure };

inline void PrintTo(Outcome o, std::ostream* os) {
  // Indexed by the enum's value, so the names must keep the order of Outcome, and a new outcome
  // needs its name here.
  static const char* const names[] = {"Stored",           "BeforeSql",        "CheckFailed",
                                      "UniqueFailed",     "ForeignKeyFailed", "OtherFailure"};
  *os << names[static_cast<int>(o)];
}

// Runs `write` and undoes it, so the cases of one table share the seeded file.
inline Outcome outcomeOf(AppDatabase& d, const std::function<void()>& write) {
  try {
    rolledBack(d, write);
    return Outcome::Stored;
  } catch (const InvalidDataException&) {
    return Outcome::BeforeSql;
  } catch (const SqliteException& e) {
    // A SQLite error that fits none of these three tests becomes OtherFailure; an exception of a
    // type not caught here passes on to the caller.
    if (e.extendedCode() == kCheckViolation) return Outcome::CheckFailed;
    if (e.isUniqueViolation()) return Outcome::UniqueFailed;
    if (isForeignKeyRefusal(e)) return Outcome::ForeignKeyFailed;
    return Outcome::OtherFailure;
  }
}

// The engine's message of the SQLite error that `work` ends in, "" when it succeeds.
template <class Work>
std::string sqliteMessageOf(Work&& work) {
  const auto error = sqliteErrorOf(std::forward<Work>(work));
  return error ? error->engineMessage() : std::string();
}

}  // namespace orvanta::testing
