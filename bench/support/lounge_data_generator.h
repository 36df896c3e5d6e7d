#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <ostream>

namespace orvanta {

class AppDatabase;

// What the generator writes. Every count is a target; -1 (where allowed) derives the count from
// `moneyRows` in the proportions of a busy lounge.
struct LoungeDataOptions {
  uint64_t seed = 20240601;
  // Rows of `transactions` (sales, returns, settlements, tab charges, expenses, collections,
  // package sales and refunds), spread over `days` from `start`.
  int64_t moneyRows = 1000000;
  DateTime start = DateTime::local(2023, 1, 1, 10);
  int days = 730;
  int64_t customers = 2000;
  int64_t products = 300;
  int64_t categories = 12;
  int64_t resources = 24;
  int64_t employees = 6;
  // Item lines over all counter sales; -1 gives one to three lines a sale.
  int64_t saleLines = -1;
  // Completed play sessions; -1 gives 18 % of the money rows. Each is written as ending it writes
  // it: one settlement keyed by the session for the whole bill (time, tab charges and cafeteria
  // orders at 14 % tax, less the customer's package minutes and redeemed points), with its
  // allocation snapshot, and the points earned and the package minutes used.
  int64_t completedSessions = -1;
  // Stock-count pairs (movement and valuation record); -1 gives one per 1,000 money rows.
  int64_t stockCounts = -1;
  // Purchase receipts with their supplier payments; -1 gives one per 2,000 money rows.
  int64_t purchaseReceipts = -1;
  // Walk-in cafeteria orders (no session); -1 gives one per 50 money rows.
  int64_t walkInOrders = -1;
  int64_t auditRows = 0;
  // Purchase invoices with their lines from 20 more suppliers, written after everything else so
  // that leaving them at 0 gives the same file as before: open, partly received, received and
  // cancelled invoices, each product at most once per invoice (`purchaseInvoiceLines` spread
  // evenly, at least one a invoice, at most `products`).
  int64_t purchaseInvoices = 0;
  int64_t purchaseInvoiceLines = 0;
  // Every product in stock at 1 to 80 units under a reorder level of 80, so that the inventory
  // report lists each one as low on stock; off leaves 0 to 80 units under the table's default
  // reorder level, as before.
  bool everyProductLowOnStock = false;
};

// The shapes of data the benchmarks measure on, by name. A benchmark that needs more of one kind of
// row sets that field on the preset it starts from. Changing a preset changes every file generated
// from it: the benchmarks' scratch folder takes a new version with it (ratio_runner.cpp).

// Two years of a lounge from 1 January 2023: `moneyRows` money rows and `customers` customers,
// with the generator's products, resources and staff.
[[nodiscard]] inline LoungeDataOptions yearsOfALounge(int64_t moneyRows, int64_t customers) {
  LoungeDataOptions options;
  options.moneyRows = moneyRows;
  options.customers = customers;
  return options;
}

// Two years of a busy lounge: one customer to every 200 money rows.
[[nodiscard]] inline LoungeDataOptions yearsOfABusyLounge(int64_t moneyRows) {
  return yearsOfALounge(moneyRows, moneyRows / 200);
}

// A shop's first month from 1 January 2024: `products` products in 40 categories, `moneyRows`
// money rows over 30 days, 200 customers.
[[nodiscard]] inline LoungeDataOptions aShopsFirstMonth(int64_t products, int64_t moneyRows) {
  LoungeDataOptions options;
  options.moneyRows = moneyRows;
  options.products = products;
  options.categories = 40;
  options.customers = 200;
  options.start = DateTime::local(2024, 1, 1, 10);
  options.days = 30;
  return options;
}

// What was written, by table.
struct LoungeDataSummary {
  int64_t transactions = 0;
  int64_t transactionItems = 0;
  int64_t transactionTenders = 0;
  int64_t sessions = 0;
  int64_t cafeteriaOrders = 0;
  int64_t cafeteriaOrderItems = 0;
  int64_t loyaltyEntries = 0;
  int64_t packageEntries = 0;
  int64_t customerPackages = 0;
  int64_t inventoryMovements = 0;
  int64_t inventoryValueEvents = 0;
  int64_t purchaseReceipts = 0;
  int64_t supplierPayments = 0;
  int64_t purchaseInvoices = 0;  // the seeded ones only, not those of the receipts
  int64_t purchaseInvoiceLines = 0;
  int64_t auditLogs = 0;
  int64_t customers = 0;
  int64_t products = 0;
  DateTime first;
  DateTime last;
};

void PrintTo(const LoungeDataSummary& s, std::ostream* os);

// Writes a lounge's operation into an empty database file through the table layer, in one
// transaction: counter sales with item lines and cost snapshots (cash, card, e-wallet, split
// tenders, on account, tournament entry fees), returns with and without item lines (split
// refund parts, on-account heads with their cash companions), completed sessions with their
// settlements, tab charges, cafeteria orders, loyalty entries and package uses, package sales
// and refunds, walk-in cafeteria orders, stock counts with valuation records, purchase receipts
// and supplier payments, operating expenses and audit rows, with the loyalty programme on. The
// same options give the same file. Runs on the database worker.
LoungeDataSummary generateLoungeData(AppDatabase& db, const LoungeDataOptions& options);

}  // namespace orvanta
