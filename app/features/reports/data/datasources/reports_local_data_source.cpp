/*
 * Builds the figures of six reports (sales, sessions, inventory, cash register, employee
 * performance, profit and loss) from the database. Each generate method hands a body to
 * readReport, which runs it in one transaction, so the figures of a report come from the same
 * state of the data. The body turns the two dates into a period, reads, and lets the helpers above
 * shape the rows. Sales, sessions, employee and profit figures rest on RevenueLedger, while
 * inventory and cash register query their tables directly. Sums of money made here go through
 * overflow-checked helpers.
 */
#include "features/reports/data/datasources/reports_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/drawer_cash_queries.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/revenue_ledger.h"
#include "core/database/money_semantics.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/logger.h"
#include "core/utils/money.h"
#include "features/reports/domain/entities/report.h"
#include "features/sessions/data/models/session_model_mapper.h"

#include <QHash>

#include <algorithm>

namespace orvanta {

namespace {

// The label in `what` names the figure being summed and is passed on to the checked helper. Keep
// the labels distinct, so that a failure can be traced to one figure.
int64_t reportSum(int64_t a, int64_t b, const char* what) { return checkedAddSignedInt64(a, b, QLatin1String(what)); }
int64_t reportDifference(int64_t a, int64_t b, const char* what) {
  return checkedSubtractSignedInt64(a, b, QLatin1String(what));
}

// Runs one report's reads in one transaction, with its start line and, for the errors `logged`
// selects, its error line.
template <class Body>
auto readReport(AppDatabase& db, const char* starting, const char* failed, Body body,
                bool (*logged)(const std::exception_ptr&) = nullptr) -> decltype(body()) {
  // Written before the transaction opens, so the start line is there even when the transaction
  // itself cannot begin.
  Logger::info(QLatin1String(starting));
  try {
    return db.transaction(body);
  } catch (const std::logic_error&) {
    // A logic error leaves without an error line and without asking `logged`; the caller still
    // receives it.
    throw;
  } catch (...) {
    // The error is held as a pointer so that `logged` can rethrow it to learn its type. That inner
    // throw is caught and finished inside the filter, so the bare `throw` below still passes on
    // the original error with its own type.
    const std::exception_ptr error = std::current_exception();
    if (!logged || logged(error)) Logger::error(QLatin1String(failed), errorText(error));
    throw;
  }
}

// The filter the employee report gives to readReport: only a SqliteException, or a type derived
// from it, gets an error line there. The exception is rethrown because a pointer to it does not
// reveal its type. Call it only with a non-null pointer.
bool isEngineError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SqliteException&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Rows whose stored text in `column` lies in the period, compared as stored (the texts carry the
// same offset as the bounds in local time).
std::string storedBetween(const char* column) { return std::string(column) + " >= ? AND " + column + " <= ?"; }

// Names of every category, deleted ones included.
QHash<QString, QString> categoryNames(AppDatabase& db) {
  // Deleted categories are kept because a product sold in the period may belong to a category
  // deleted since, and its amount should still appear under that name.
  QHash<QString, QString> names;
  for (const SqlRow& r : db.select("SELECT id, name FROM categories")) names.insert(r.at(0).toText(), r.at(1).toText());
  return names;
}

// Ranks the ledger's product totals by net revenue and keeps the first ten. Shares are worked out
// against the whole period before the cut, so the shares of the ten listed products need not add
// up to 100.
std::vector<TopSellingProduct> topProductsOf(const std::vector<ProductConsumptionTotal>& totals) {
  int64_t grand = 0;
  // The total must be complete before the second loop starts, since each share divides by it.
  for (const ProductConsumptionTotal& t : totals) grand = reportSum(grand, t.netTotal, "product revenue");
  std::vector<TopSellingProduct> products;
  for (const ProductConsumptionTotal& t : totals) {
    // A product sold and fully returned in the period drops out.
    if (t.netTotal == 0 && t.quantity == 0) continue;
    // A percentage of the grand total: 2500 out of 10000 gives 25.0. When returns bring the grand
    // total to zero or below, the share is 0.0, which avoids a division by zero and shares with a
    // reversed sign.
    const double share = grand >= 1 ? static_cast<double>(t.netTotal) / static_cast<double>(grand) * 100.0 : 0.0;
    products.push_back({t.productId, t.productName, t.quantity, t.netTotal, share});
  }
  // The stable sort keeps products of equal revenue in the ledger's order, so a tie at the tenth
  // place is settled the same way for the same totals.
  std::stable_sort(products.begin(), products.end(),
                   [](const TopSellingProduct& a, const TopSellingProduct& b) { return a.revenue > b.revenue; });
  if (products.size() > 10) products.resize(10);
  return products;
}

// Groups the net totals by category name rather than by id, so two categories with the same name
// share one entry. A product with no category id, or with an id that has no category row, goes
// under "غير مصنّف". Nothing is skipped, which is what lets the sales report compare this result
// with the product totals.
OrderedAmounts salesByCategoryOf(AppDatabase& db, const std::vector<ProductConsumptionTotal>& totals) {
  const QHash<QString, QString> names = categoryNames(db);
  OrderedAmounts byCategory;
  for (const ProductConsumptionTotal& t : totals) {
    const auto name = names.constFind(t.categoryId);
    int64_t& entry =
        byCategory[t.categoryId.isEmpty() || name == names.constEnd() ? QStringLiteral("غير مصنّف") : *name];
    entry = reportSum(entry, t.netTotal, "sales by category");
  }
  return byCategory;
}

// Labels of the sessions' resources: a resource's own row (deleted ones too) with its activity,
// else the activity name the session stored, looked up 200 ids a statement.
OrderedTexts sessionResourceLabels(AppDatabase& db, const std::vector<SessionModel>& sessions) {
  // Holds the last non-blank activity name met for each resource; a later session in the list
  // replaces what an earlier one stored.
  QHash<QString, QString> storedActivity;
  std::vector<QString> ids;
  for (const SessionModel& s : sessions) {
    ids.push_back(s.resourceId);
    const QString activity = s.activityName.value_or(QString()).trimmed();
    if (!activity.isEmpty()) storedActivity.insert(s.resourceId, activity);
  }
  ids = ledger::distinct(ids);
  OrderedTexts labels;
  // Maps each id to its position in `labels`, because the query below may return rows in another
  // order. The position is taken before the label is appended, so the first id gets 0.
  QHash<QString, size_t> at;
  for (const QString& id : ids) {
    at.insert(id, labels.size());
    const auto activity = storedActivity.constFind(id);
    // Every id first gets the label of a missing resource, with the stored activity if there is
    // one. A resource without a row keeps this label; the others are overwritten below.
    labels.emplace_back(id, reportResourceLabel(std::nullopt, activity == storedActivity.constEnd()
                                                                  ? std::optional<QString>()
                                                                  : std::optional<QString>(*activity)));
  }
  dao::forEachIdSlice(ids, ledger::kIdSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    const std::string in = ledger::inList("r.id", slice, args);
    for (const SqlRow& r : db.select("SELECT r.id, r.name, a.name FROM resources r LEFT JOIN activities a "
                                     "ON a.id = r.activity_id WHERE " +
                                         in,
                                     args)) {
      const QString id = r.at(0).toText();
      std::optional<QString> activity = ledger::optionalText(r.at(2));
      // The activity joined to the resource's row wins; the name stored with the session only
      // fills in when the join finds none.
      if (!activity && storedActivity.contains(id)) activity = storedActivity.value(id);
      labels[at.value(id)].second = reportResourceLabel(ledger::optionalText(r.at(1)), activity);
    }
  });
  return labels;
}

// What the period's cafeteria orders sold: walk-in orders completed in it, and the orders of the
// sessions settled in it (counted when their session ended). The walk-in orders are picked by the
// completion's instant index; the unary + keeps the session index out, which would otherwise read
// every walk-in order ever taken, whatever the period.
int64_t cafeteriaRevenueBetween(AppDatabase& db, const ReportPeriod& period) {
  // Walk-in orders are dated by their own completion and must be completed.
  const SqlCondition completed = instantBetween("completed_at", period.start, period.end);
  const auto walkIn = db.selectOne(
      "SELECT COALESCE(SUM(total), 0) FROM cafeteria_orders WHERE is_deleted = 0 AND +session_id IS NULL "
      "AND status = 'completed' AND " +
          completed.sql,
      completed.args);
  // Orders of a session are dated by the session's end, not by their own time, and need only not
  // be cancelled, because it is the session that has to be completed. An order taken at 23:50 in a
  // session that ends at 00:20 belongs to the next day.
  const SqlCondition ended = instantBetween("s.end_time", period.start, period.end);
  const auto billed = db.selectOne(
      "SELECT COALESCE(SUM(o.total), 0) FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id "
      "WHERE o.is_deleted = 0 AND o.status != 'cancelled' AND +s.status = 'completed' AND s.is_deleted = 0 AND " +
          ended.sql,
      ended.args);
  // Both rows are read without a check: an aggregate without GROUP BY returns one row even when
  // nothing matches, and COALESCE turns its null sum into 0. The two queries split on whether an
  // order has a session, so no order is counted twice.
  return reportSum(walkIn->at(0).toInt(), billed->at(0).toInt(), "cafeteria revenue");
}

// A user who is not deleted, as the employee report lists them; `id` is the key into that report's
// hashes.
struct ListedUser {
  QString id;
  QString username;
  QString role;
};

// One shift's opening and closing; `closedAt` is empty while the shift is still open.
struct ShiftSpan {
  DateTime openedAt;
  std::optional<DateTime> closedAt;
};

// One listed user's figures; revenue includes returns and settlements, the average only sales.
EmployeeStats statsFor(const ListedUser& user, const std::vector<ShiftSpan>& shifts, int64_t revenue, int64_t sales,
                       int64_t sessions) {
  EmployeeStats stats;
  stats.employeeId = user.id;
  stats.employeeName = user.username;
  stats.role = user.role;
  stats.totalSessions = sessions;
  stats.totalSales = sales;
  stats.totalRevenue = revenue;
  // Divides all of the user's revenue by the number of sales alone: 9000 over 4 sales gives 2250.
  // With no sales the average is 0, even if settlements brought revenue in, which also avoids
  // dividing by zero.
  stats.averageTransactionValue = sales >= 1 ? divideMoneyHalfUp(Money::fromPiastres(revenue), sales).piastres() : 0;
  // Open shifts count as worked here, though the loop below gives them no hours.
  stats.shiftsWorked = static_cast<int64_t>(shifts.size());
  int64_t minutes = 0;
  for (const ShiftSpan& shift : shifts) {
    if (!shift.closedAt) continue;
    const int64_t micros = shift.closedAt->microsecondsSinceEpoch() - shift.openedAt.microsecondsSinceEpoch();
    // Microseconds become whole minutes shift by shift, and the rest is dropped. Two shifts of 90
    // minutes 59 seconds add 90 each, so 180 minutes, which is 3.0 hours below.
    minutes = reportSum(minutes, micros / 60000000, "work minutes");
  }
  stats.totalWorkHours = static_cast<double>(minutes) / 60.0;
  return stats;
}

}  // namespace

// Trims both parts before joining them: "Table 1 " with "Chess" gives "Table 1 · Chess". A missing
// or blank name becomes "مورد محذوف", and a missing or blank activity adds no separator.
QString reportResourceLabel(const std::optional<QString>& resourceName, const std::optional<QString>& activityName) {
  const QString name = resourceName.value_or(QString()).trimmed();
  QString label = name.isEmpty() ? QStringLiteral("مورد محذوف") : name;
  const QString activity = activityName.value_or(QString()).trimmed();
  if (!activity.isEmpty()) label += QStringLiteral(" · ") + activity;
  return label;
}

SalesReportData ReportsLocalDataSource::generateSalesReport(const DateTime& startDate, const DateTime& endDate) const {
  return readReport(db_, "Generating sales report data", "Error generating sales report data", [&] {
    const ReportPeriod period = reportPeriodOf(startDate, endDate);
    // Asks the ledger for the consumption by product but not for sessions, cost of goods or stock,
    // which this report does not use.
    const LedgerSummary ledger = RevenueLedger(db_).between(
        period.start, period.end, {.sessions = false, .consumption = true, .costOfGoods = false, .stock = false});
    SalesReportData data;
    data.totalSales = ledger.counterRevenue;
    data.totalReturns = ledger.returns;
    data.netSales = reportDifference(ledger.counterRevenue, ledger.returns, "net sales");
    data.transactionCount = ledger.saleCount;
    data.topProducts = topProductsOf(ledger.consumptionByProduct);
    data.salesByCategory = salesByCategoryOf(db_, ledger.consumptionByProduct);
    data.transactionsByPaymentMethod = ledger.saleCountByPaymentMethod;
    // Cross-checks two groupings of the same product totals. It sums the full consumption list and
    // not `topProducts`, which drops products and stops at ten and so could not match the
    // categories.
    int64_t lines = 0, categories = 0;
    for (const ProductConsumptionTotal& t : ledger.consumptionByProduct)
      lines = reportSum(lines, t.netTotal, "line revenue");
    for (const auto& [name, amount] : data.salesByCategory.entries()) {
      categories = reportSum(categories, amount, "category revenue");
    }
    // A difference means an amount was lost or doubled while grouping by category, so the report
    // fails with a code instead of returning breakdowns that disagree.
    if (lines != categories) {
      throw DatabaseException(QStringLiteral("إيراد المنتجات لا يطابق إيراد الفئات"),
                              QStringLiteral("PRODUCT_CATEGORY_MISMATCH"));
    }
    return data;
  });
}

SessionsReportData ReportsLocalDataSource::generateSessionsReport(const DateTime& startDate,
                                                                  const DateTime& endDate) const {
  return readReport(db_, "Generating sessions report data", "Error generating sessions report data", [&] {
    using std::chrono::milliseconds;
    const ReportPeriod period = reportPeriodOf(startDate, endDate);
    const RevenueLedger ledger(db_);
    // The same list drives the count, the money, the play time and the labels, so those figures
    // describe the same sessions.
    const std::vector<SessionModel> sessions = ledger.recognizedSessions(period.start, period.end);
    std::vector<QString> ids;
    for (const SessionModel& s : sessions) ids.push_back(s.id);
    const QHash<QString, int64_t> taxes = ledger.settlementTaxBySession(ids);
    // Taken once, so that every session's elapsed time is measured against the same instant.
    const DateTime now = DateTime::now();
    SessionsReportData data;
    data.totalSessions = static_cast<int64_t>(sessions.size());
    QHash<QString, milliseconds> playByResource;
    for (const SessionModel& s : sessions) {
      // A session's revenue is its total cost without the tax of its settlement: a cost of 11400
      // with 1400 tax gives 10000. A session with no entry in `taxes` has 0 taken off.
      const int64_t revenue = reportDifference(s.totalCost, taxes.value(s.id), "session revenue");
      const milliseconds played = SessionModelMapper::toEntity(s).elapsedTime(now);
      data.totalPlayTime += played;
      data.totalRevenue = reportSum(data.totalRevenue, revenue, "sessions revenue");
      // The count, revenue and play time of a resource are all keyed by its id. The loop below
      // relies on this when it walks the counts and looks up the play time.
      int64_t& count = data.sessionsByResource[s.resourceId];
      ++count;
      int64_t& byResource = data.revenueByResource[s.resourceId];
      byResource = reportSum(byResource, revenue, "revenue by resource");
      playByResource[s.resourceId] += played;
    }
    // An empty period leaves the average as it was initialised, since dividing by a count of zero
    // must not happen. The division is in whole milliseconds.
    if (data.totalSessions > 0) data.averageSessionDuration = data.totalPlayTime / data.totalSessions;
    for (const auto& [resource, count] : data.sessionsByResource.entries()) {
      // The resource's play time is added up first and cut to whole minutes once, so seconds are
      // not lost per session. Two sessions totalling 90 minutes 59 seconds give 90 minutes, an
      // average of 45.0.
      const int64_t minutes = std::chrono::duration_cast<std::chrono::minutes>(playByResource.value(resource)).count();
      data.averageDurationByResource.emplace_back(resource, count > 0 ? static_cast<double>(minutes) / count : 0.0);
    }
    data.resourceLabels = sessionResourceLabels(db_, sessions);
    return data;
  });
}

InventoryReportData ReportsLocalDataSource::generateInventoryReport(const DateTime& startDate,
                                                                    const DateTime& endDate) const {
  return readReport(db_, "Generating inventory report data", "Error generating inventory report data", [&] {
    const ReportPeriod period = reportPeriodOf(startDate, endDate);
    // Carries only the columns this report needs. The rows are read in one go because the loops
    // below pass over them twice.
    struct Product {
      QString id, name, categoryId;
      int64_t price = 0, cost = 0, quantity = 0, reorder = 0;
    };
    std::vector<Product> products;
    // Stock is read as it stands now, whatever the period; the dates only limit the movements
    // further down.
    for (const SqlRow& r : db_.select("SELECT id, name, category_id, price, cost_price, quantity, reorder_level "
                                      "FROM products WHERE is_deleted = 0")) {
      products.push_back({r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toInt(), r.at(4).toInt(),
                          r.at(5).toInt(), r.at(6).toInt()});
    }
    InventoryReportData data;
    data.totalProducts = static_cast<int64_t>(products.size());
    for (const Product& p : products) {
      // Stock value uses the selling price and cost value uses `cost_price`: 10 units priced 500
      // and costing 300 add 5000 here and 3000 below. Both the product and the sum go through the
      // checked helpers.
      data.totalStockValue = checkedAddSignedInt64(data.totalStockValue, checkedCostMultiply(p.quantity, p.price),
                                                   QStringLiteral("inventory report stock value"));
      data.totalCostValue = checkedAddSignedInt64(data.totalCostValue, checkedCostMultiply(p.quantity, p.cost),
                                                  QStringLiteral("inventory report cost value"));
    }
    const QHash<QString, QString> names = categoryNames(db_);
    for (const Product& p : products) {
      const QString category = names.value(p.categoryId, QStringLiteral("Unknown"));
      const int64_t value = checkedCostMultiply(p.quantity, p.price);
      const ProductStockInfo info{p.id, p.name, category, p.quantity, p.reorder, p.price, p.cost, value};
      // Zero is tested first so that a product that has run out is listed once. With a reorder
      // level of 5, a quantity of 0 is out of stock, 5 is low, and 6 is in neither list.
      if (p.quantity == 0) {
        data.outOfStockProducts.push_back(info);
      } else if (p.quantity <= p.reorder) {
        data.lowStockProducts.push_back(info);
      }
      int64_t& entry = data.categoryBreakdown[category];
      entry = checkedAddSignedInt64(entry, value, QStringLiteral("inventory category stock value"));
    }
    // The start and end fill the two placeholders of storedBetween, in that order. Both movement
    // queries take the same window, so their counts cover the same days.
    const SqlArgs window{SqlValue(period.start), SqlValue(period.end)};
    for (const SqlRow& r : db_.select("SELECT type, COUNT(*) FROM inventory_movements WHERE " +
                                          storedBetween("created_at") + " GROUP BY type ORDER BY MIN(rowid)",
                                      window)) {
      // Types arrive by their earliest row in the period, so they are entered in order of first
      // appearance.
      data.movementsByType[r.at(0).toText()] = r.at(1).toInt();
    }
    // A subtraction or damage stored with a positive quantity that lowered the stock counts out.
    const auto moved = db_.select(
        "SELECT m.product_id, p.name, COUNT(*), "
        "SUM(CASE WHEN signed > 0 THEN signed ELSE 0 END), SUM(CASE WHEN signed < 0 THEN -signed ELSE 0 END) "
        "FROM (SELECT product_id, rowid AS position, CASE WHEN type IN ('subtraction', 'damage') AND quantity > 0 "
        "AND quantity_after < quantity_before THEN -quantity ELSE quantity END AS signed FROM inventory_movements "
        "WHERE " +
            storedBetween("created_at") +
            ") m CROSS JOIN products p ON p.id = m.product_id "
            "GROUP BY m.product_id ORDER BY MIN(m.position)",
        window);
    // A damage of 3 stored as +3 with stock going from 10 to 7 becomes -3 in the query and so adds
    // 3 to `out`; a row already stored as -3 gives the same. The join drops movements whose
    // product has no row, but keeps those of products marked deleted.
    for (const SqlRow& r : moved) {
      const int64_t in = r.at(3).toInt(), out = r.at(4).toInt();
      data.topMovedProducts.push_back({r.at(0).toText(), r.at(1).toText(), r.at(2).toInt(), in, out,
                                       reportDifference(in, out, "net stock change")});
    }
    // Ranks by number of movements, not by units moved. Ties keep the order of the query, where
    // the product that moved first in the period comes first.
    std::stable_sort(
        data.topMovedProducts.begin(), data.topMovedProducts.end(),
        [](const ProductMovementInfo& a, const ProductMovementInfo& b) { return a.totalMovements > b.totalMovements; });
    if (data.topMovedProducts.size() > 10) data.topMovedProducts.resize(10);
    return data;
  });
}

CashRegisterReportData ReportsLocalDataSource::generateCashRegisterReport(const DateTime& startDate,
                                                                          const DateTime& endDate,
                                                                          const DateTime& now) const {
  return readReport(db_, "Generating cash register report data", "Error generating cash register report data", [&] {
    const ReportPeriod period = reportPeriodOf(startDate, endDate);
    // A shift belongs to the period by its opening, so one that opens on the last day and closes
    // after it is reported whole.
    const std::vector<ShiftModel> shifts = db_.shifts().list("WHERE is_deleted = 0 AND " + storedBetween("opened_at"),
                                                             {SqlValue(period.start), SqlValue(period.end)});
    // Deleted users are included so that old shifts still show a name; an id with no user row
    // shows "Unknown".
    QHash<QString, QString> usernames;
    for (const SqlRow& r : db_.select("SELECT id, username FROM users"))
      usernames.insert(r.at(0).toText(), r.at(1).toText());
    CashRegisterReportData data;
    data.totalShifts = static_cast<int64_t>(shifts.size());
    for (const ShiftModel& shift : shifts) {
      const bool closed = shift.closedAt.has_value();
      // A closed shift with a stored closing balance uses that figure. Otherwise the drawer's
      // expected cash is worked out from the opening balance and the movements up to the closing
      // time, or up to `now` while the shift is open.
      const int64_t expected = closed && shift.closingBalance
                                   ? *shift.closingBalance
                                   : DrawerCashQueries(db_)
                                         .breakdown(shift.openedAt, shift.openingBalance, shift.closedAt.value_or(now))
                                         .expected();
      ReportShiftSummary summary;
      summary.shiftId = shift.id;
      summary.employeeName = usernames.value(shift.employeeId, QStringLiteral("Unknown"));
      summary.openedAt = shift.openedAt;
      summary.closedAt = shift.closedAt;
      summary.openingBalance = shift.openingBalance;
      // Set only for closed shifts. An open one has an expected balance but no closing balance,
      // and adds 0 to the closing total below.
      if (closed) summary.closingBalance = expected;
      summary.expectedBalance = expected;
      summary.actualBalance = shift.actualBalance;
      summary.discrepancy = shift.difference;
      data.totalOpeningBalance = reportSum(data.totalOpeningBalance, shift.openingBalance, "opening balances");
      data.totalExpectedBalance = reportSum(data.totalExpectedBalance, expected, "expected balances");
      data.totalClosingBalance =
          reportSum(data.totalClosingBalance, summary.closingBalance.value_or(0), "closing balances");
      data.totalActualBalance = reportSum(data.totalActualBalance, shift.actualBalance.value_or(0), "actual balances");
      data.totalDiscrepancy = reportSum(data.totalDiscrepancy, shift.difference.value_or(0), "discrepancies");
      // The move comes last because the closing total above still reads from `summary`.
      data.shiftSummaries.push_back(std::move(summary));
    }
    // Money received by method. Rows of one type, method and sign move money the same way, so
    // all but the mixed ones are summed in SQL; a mixed row shares its money by its tender parts.
    // Methods are listed by the first row that moved money under them.
    const SqlCondition created = instantBetween("created_at", period.start, period.end);
    // One amount of money under one method; `at` is the Julian day that decides the order in which
    // methods are listed.
    struct Share {
      double at;
      QString method;
      int64_t amount;
    };
    std::vector<Share> shares;
    for (const SqlRow& g : db_.select("SELECT type, payment_method, amount < 0, SUM(abs(amount)), "
                                      "MIN(julianday(created_at)) FROM transactions WHERE is_deleted = 0 "
                                      "AND payment_method != 'mixed' AND " +
                                          created.sql + " GROUP BY 1, 2, 3",
                                      created.args)) {
      const int64_t magnitude = g.at(3).toInt();
      // The query sums magnitudes, so the sign is put back here: rows of -300 and -200 form one
      // group of 500 and are passed on as -500. No tender parts are given, because mixed rows are
      // left out of this query.
      for (const TenderShare& share : MoneySemantics::tenderShares(
               g.at(0).toText(), g.at(2).toInt() ? -magnitude : magnitude, {}, g.at(1).toText())) {
        shares.push_back({g.at(4).toReal(), share.method, share.amount});
      }
    }
    std::vector<SqlRow> mixed = db_.select(
        "SELECT id, type, amount, julianday(created_at) FROM transactions "
        "WHERE is_deleted = 0 AND payment_method = 'mixed' AND " +
            created.sql,
        created.args);
    std::vector<QString> mixedIds;
    for (const SqlRow& r : mixed) mixedIds.push_back(r.at(0).toText());
    const auto parts = db_.transactionTendersDao().sharesForIds(mixedIds);
    // Mixed rows are read one by one, since each has its own split between methods. Their tender
    // parts are fetched together beforehand, keyed by transaction id.
    for (const SqlRow& r : mixed) {
      for (const TenderShare& share : MoneySemantics::tenderShares(
               r.at(1).toText(), r.at(2).toInt(), parts.value(r.at(0).toText()), PaymentMethod::mixed)) {
        shares.push_back({r.at(3).toReal(), share.method, share.amount});
      }
    }
    // Sorting by instant before filling the map makes the first entry for a method decide its
    // place. A summed group carries the instant of its earliest row, so it sorts as that row
    // would.
    std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) { return a.at < b.at; });
    for (const Share& share : shares) {
      int64_t& entry = data.transactionsByPaymentMethod[share.method];
      entry = reportSum(entry, share.amount, "money by method");
    }
    return data;
  });
}

EmployeePerformanceReportData ReportsLocalDataSource::generateEmployeePerformanceReport(const DateTime& startDate,
                                                                                        const DateTime& endDate) const {
  return readReport(
      db_, "Generating employee performance report data", "Error generating employee performance report data",
      [&] {
        const ReportPeriod period = reportPeriodOf(startDate, endDate);
        std::vector<ListedUser> users;
        for (const SqlRow& r : db_.select("SELECT id, username, role FROM users WHERE is_deleted = 0 ORDER BY rowid")) {
          users.push_back({r.at(0).toText(), r.at(1).toText(), r.at(2).toText()});
        }
        // Sessions started in the period, whatever their status, by who started them.
        QHash<QString, int64_t> sessions;
        // Sessions with no employee form their own group, kept apart because no listed user could
        // be credited with them.
        int64_t unattributedSessions = 0;
        const SqlCondition started = instantBetween("start_time", period.start, period.end);
        for (const SqlRow& r : db_.select("SELECT employee_id, COUNT(*) FROM sessions WHERE is_deleted = 0 AND " +
                                              started.sql + " GROUP BY employee_id",
                                          started.args)) {
          if (r.at(0).isNull()) {
            unattributedSessions = r.at(1).toInt();
          } else {
            sessions.insert(r.at(0).toText(), r.at(1).toInt());
          }
        }
        // Counter rows by who recorded them; rows of one type, sign and netting move revenue the
        // same way, so their magnitudes are summed in SQL.
        QHash<QString, int64_t> revenue, sales;
        const SqlCondition created = instantBetween("created_at", period.start, period.end);
        // The fourth grouping key keeps rows whose tax exceeds their amount apart. Summed
        // together, 1000 with tax 140 and 50 with tax 100 would look like an ordinary 1050 with
        // tax 240. Since that key is not selected, a user can have several groups of one type and
        // sign, so the results are added and not assigned.
        for (const SqlRow& g : db_.select("SELECT employee_id, type, amount < 0, COUNT(*), SUM(abs(amount)), "
                                          "SUM(abs(tax)) FROM transactions WHERE is_deleted = 0 "
                                          "AND +type IN ('sale', 'return') AND " +
                                              created.sql + " GROUP BY 1, 2, 3, abs(amount) >= abs(tax)",
                                          created.args)) {
          const QString user = g.at(0).toText(), type = g.at(1).toText();
          const int64_t magnitude = g.at(4).toInt();
          const int64_t effect = MoneySemantics::datedRevenueEffect(type, g.at(2).toInt() ? -magnitude : magnitude,
                                                                    std::nullopt, g.at(5).toInt());
          int64_t& entry = revenue[user];
          entry = reportSum(entry, effect, "employee revenue");
          // Returns change the revenue but not the number of sales, which is the divisor of the
          // average in statsFor.
          if (type == TransactionType::sale)
            sales[user] = reportSum(sales.value(user), g.at(3).toInt(), "employee sales");
        }
        // A session's revenue goes to whoever recorded its settlement, in the period it ended.
        const SqlCondition ended = instantBetween("s.end_time", period.start, period.end);
        // Adds to what the counter rows already gave the same user: settlements of 11400 with 1400
        // tax add 10000. The session is dated by its end, and the person credited may differ from
        // the one who started it and got it in `sessions`.
        for (const SqlRow& r : db_.select("SELECT x.employee_id, SUM(x.amount), SUM(x.tax) FROM sessions s "
                                          "CROSS JOIN transactions x ON x.session_id = s.id "
                                          "WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 "
                                          "AND +s.status = 'completed' AND s.is_deleted = 0 AND " +
                                              ended.sql + " GROUP BY x.employee_id",
                                          ended.args)) {
          int64_t& entry = revenue[r.at(0).toText()];
          entry = reportSum(entry, reportDifference(r.at(1).toInt(), r.at(2).toInt(), "settlement revenue"),
                            "employee revenue");
        }
        QHash<QString, std::vector<ShiftSpan>> shifts;
        const SqlCondition opened = instantBetween("opened_at", period.start, period.end);
        for (const SqlRow& r :
             db_.select("SELECT employee_id, opened_at, closed_at FROM shifts WHERE is_deleted = 0 AND " + opened.sql +
                            " ORDER BY julianday(opened_at)",
                        opened.args)) {
          shifts[r.at(0).toText()].push_back(
              {r.at(1).toDateTime(), r.at(2).isNull() ? std::nullopt : std::optional<DateTime>(r.at(2).toDateTime())});
        }
        // The period's revenue worked out independently of users, to be compared with what the
        // users were credited.
        const LedgerSummary ledger = RevenueLedger(db_).between(
            period.start, period.end, {.sessions = true, .consumption = false, .costOfGoods = false, .stock = false});

        EmployeePerformanceReportData data;
        data.totalEmployees = static_cast<int64_t>(users.size());
        int64_t credited = 0;
        for (const ListedUser& user : users) {
          data.employeeStats.push_back(statsFor(user, shifts.value(user.id), revenue.value(user.id),
                                                sales.value(user.id), sessions.value(user.id)));
          // Every listed user is added, before the top ten are cut. Revenue recorded under an id
          // that is not in `users` is never credited and shows up in the difference below.
          credited = reportSum(credited, data.employeeStats.back().totalRevenue, "credited revenue");
        }
        // A copy is sorted, so `employeeStats` keeps the users in row order.
        data.topPerformers = data.employeeStats;
        std::stable_sort(
            data.topPerformers.begin(), data.topPerformers.end(),
            [](const EmployeeStats& a, const EmployeeStats& b) { return a.totalRevenue > b.totalRevenue; });
        if (data.topPerformers.size() > 10) data.topPerformers.resize(10);
        data.unattributedSessionCount = unattributedSessions;
        // A ledger revenue of 50000 with 47000 credited leaves 3000 unattributed; with 51000
        // credited, the anomaly is 1000. At most one of the two is above zero, and neither is
        // negative.
        const int64_t difference = reportDifference(ledger.netRevenue(), credited, "unattributed revenue");
        data.unattributedRevenue = difference > 0 ? difference : 0;
        data.revenueAnomaly = difference < 0 ? reportDifference(0, difference, "revenue anomaly") : 0;
        return data;
      },
      isEngineError);
}

ProfitLossReportData ReportsLocalDataSource::generateProfitLossReport(const DateTime& startDate,
                                                                      const DateTime& endDate) const {
  return readReport(db_, "Generating profit/loss report data", "Error generating profit/loss report data", [&] {
    const ReportPeriod period = reportPeriodOf(startDate, endDate);
    // The costs and line counts of the period's consumption, never its products one by one.
    LedgerParts parts;
    // The other parts keep their defaults; only the breakdown by product is turned off.
    parts.byProduct = false;
    const LedgerSummary ledger = RevenueLedger(db_).between(period.start, period.end, parts);
    ProfitLossReportData data;
    data.totalRevenue = ledger.netRevenue();
    // Corrections come off the sessions' revenue and returns come off the counter's, so both lines
    // are net figures.
    data.sessionsRevenue = reportDifference(ledger.sessionRevenue, ledger.sessionCorrections, "sessions revenue");
    data.salesRevenue = reportDifference(ledger.counterRevenue, ledger.returns, "sales revenue");
    // Queried on its own and shown beside the other figures; it is not added to `totalRevenue`,
    // which comes from the ledger.
    data.cafeteriaRevenue = cafeteriaRevenueBetween(db_, period);
    data.totalExpenses = ledger.operatingExpenses;
    data.expensesByCategory = ledger.expensesByCategory;
    data.inventoryGains = ledger.inventoryGains;
    data.inventoryLosses = ledger.inventoryLosses;
    data.inventoryGainLossIntegrityIssueCount = ledger.integrityIssueCount;
    // Cost of goods is assigned only when both the sold and the returned cost are known. One
    // unknown side would make the difference misleading, so the field is then left untouched.
    if (ledger.costOfGoods && ledger.returnedCost) {
      data.costOfGoodsSold = reportDifference(*ledger.costOfGoods, *ledger.returnedCost, "cost of goods sold");
    }
    data.grossProfit = ledger.grossProfit();
    data.netProfit = ledger.netProfit();
    // An unknown net profit gets no margin. With a known one, 2500 on a revenue of 10000 gives
    // 25.0, and a revenue below 1 gives 0.0 instead of dividing by zero or by a negative amount.
    if (data.netProfit) {
      data.profitMargin = data.totalRevenue < 1
                              ? 0.0
                              : static_cast<double>(*data.netProfit) / static_cast<double>(data.totalRevenue) * 100.0;
    }
    // These counts show how much of the cost figures rests on unknown, estimated or verified
    // lines, and they are filled in even when the profit itself is unknown.
    data.unknownCostLineCount = ledger.unknownCostLineCount();
    const KnownCostLineCounts known = ledger.knownCostLineCounts();
    data.phaseACostLineCount = known.phaseAEstimateCount;
    data.verifiedCostLineCount = known.verifiedCount;
    data.estimatedCostLineCount = known.estimatedCount;
    return data;
  });
}

}  // namespace orvanta
