/*
 * Turns the report records into ordered JSON and back, and works out the revenue lines of the
 * profit and loss report. Each toJson writes its keys in a fixed order and leaves nested lists and
 * maps to rowsJson and amountsJson. Each fromJson fetches its required keys through requiredMember
 * and checks every value with a small typed reader, so the first bad one throws ReportFormatError
 * and no half-read record gets out. The two sides of a record must agree on key names and on which
 * keys may be left out. Revenue sums go through 128-bit helpers that clamp to 64 bits.
 */
#include "features/reports/domain/entities/report_data.h"

#include "core/utils/ordered_json.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Never returns, which lets requiredMember dereference its iterator straight after the call.
[[noreturn]] void missingReportKey(const char* key) {
  throw ReportFormatError(std::string("بيانات التقرير ينقصها المفتاح ") + key);
}

// For a key that is there but holds the wrong kind of value or one out of range. The readers below
// use it as a guard and carry on as if the check had passed, which holds only because it throws.
[[noreturn]] void wrongReportValue(const char* key) {
  throw ReportFormatError(std::string("قيمة غير صالحة في بيانات التقرير للمفتاح ") + key);
}

// Returns a reference into json, not a copy, so the result must not outlive it. A null member
// counts as present; callers that accept null test for it themselves.
const OrderedJson& requiredMember(const OrderedJson& json, const char* key) {
  // find() on something other than an object just gives end(), which would be reported as a
  // missing key; this check gives that case its own message.
  if (!json.is_object()) throw ReportFormatError("بيانات التقرير ليست خريطة");
  const auto it = json.find(key);
  if (it == json.end()) missingReportKey(key);
  return *it;
}

// Any number, its integer part (toward zero); a real outside 64 bits is refused.
int64_t jsonIntegerPart(const OrderedJson& v, const char* key) {
  // is_number_integer() is also true for unsigned values, so they are kept out here and
  // range-checked below. Read directly as int64_t, one above the signed maximum would come out
  // negative.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) wrongReportValue(key);
    return static_cast<int64_t>(u);
  }
  if (!v.is_number_float()) wrongReportValue(key);
  // Drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12.
  const double d = std::trunc(v.get<double>());
  // The upper bound is 2^63 and is itself refused: the largest int64_t is one less, and casting
  // 2^63 would be undefined. The lower bound, -2^63, is a valid int64_t and passes. isfinite is
  // needed for NaN, which both comparisons would let through.
  if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) wrongReportValue(key);
  return static_cast<int64_t>(d);
}

// A whole number written as one; a real is refused.
int64_t jsonExactInteger(const OrderedJson& v, const char* key) {
  // 5 passes and 5.0 does not, though jsonIntegerPart alone would take both. Going on through it
  // still applies the range check to unsigned values.
  if (!v.is_number_integer()) wrongReportValue(key);
  return jsonIntegerPart(v, key);
}

// Takes integers as well as reals, so a percentage written as 50 reads as 50.0.
double jsonReal(const OrderedJson& v, const char* key) {
  if (!v.is_number()) wrongReportValue(key);
  return v.get<double>();
}

QString jsonTextValue(const OrderedJson& v, const char* key) {
  if (!v.is_string()) wrongReportValue(key);
  return QString::fromStdString(v.get<std::string>());
}

// Does not check that json is an object. The readers that use it have already fetched a required
// key from the same json, and that refuses anything else.
bool jsonAbsent(const OrderedJson& json, const char* key) {
  const auto it = json.find(key);
  return it == json.end() || it->is_null();
}

// Optional figures: missing or null read as none.
std::optional<int64_t> optionalJsonInteger(const OrderedJson& json, const char* key) {
  if (jsonAbsent(json, key)) return std::nullopt;
  return jsonIntegerPart(json.at(key), key);
}

// A list of maps, each read by `read`.
template <class Row>
std::vector<Row> jsonRowsOf(const OrderedJson& json, const char* key) {
  const OrderedJson& list = requiredMember(json, key);
  if (!list.is_array()) wrongReportValue(key);
  std::vector<Row> rows;
  rows.reserve(list.size());
  // One bad row fails the whole list. The error then comes from the row's own reader, so it names
  // the row's field and not the list's key.
  for (const OrderedJson& item : list) rows.push_back(Row::fromJson(item));
  return rows;
}

// A key written as a number or null: required, null reads as none.
std::optional<int64_t> nullableJsonInteger(const OrderedJson& json, const char* key) {
  const OrderedJson& v = requiredMember(json, key);
  if (v.is_null()) return std::nullopt;
  return jsonIntegerPart(v, key);
}

DateTime jsonDateTime(const OrderedJson& v, const char* key) {
  const QDateTime parsed = QDateTime::fromString(jsonTextValue(v, key), Qt::ISODateWithMs);
  // fromString does not throw on text it cannot parse but returns an invalid value, so this check
  // is what turns bad text into an error.
  if (!parsed.isValid()) wrongReportValue(key);
  return DateTime::fromQDateTime(parsed);
}

// Reads each member with read, in the order the object holds them. The value type follows from
// what read returns, so jsonReal yields OrderedReals and jsonTextValue yields OrderedTexts. read
// is given the map's key, not the entry's, so an error names the map and not the entry inside it.
template <class Read>
auto jsonMapOf(const OrderedJson& object, const char* key, Read read) {
  if (!object.is_object()) wrongReportValue(key);
  std::vector<std::pair<QString, decltype(read(object, key))>> entries;
  for (auto it = object.begin(); it != object.end(); ++it)
    entries.emplace_back(QString::fromStdString(it.key()), read(it.value(), key));
  return entries;
}

// With exact set, a value of 3.0 is refused; without it, 3.7 is accepted and reads as 3. The
// caller picks by what the map holds, such as counts or piastres.
OrderedAmounts jsonAmountsOf(const OrderedJson& object, const char* key, bool exact) {
  OrderedAmounts map;
  for (auto& [name, value] : jsonMapOf(object, key, exact ? jsonExactInteger : jsonIntegerPart)) map[name] = value;
  return map;
}

OrderedJson amountsJson(const OrderedAmounts& map) { return map.toJson(); }

template <class V>
OrderedJson amountsJson(const std::vector<std::pair<QString, V>>& map) {
  // Starting from object() makes an empty map come out as {} and not null, which jsonMapOf would
  // refuse. A key that occurs twice keeps the place of its first entry and takes the value of its
  // last.
  OrderedJson object = OrderedJson::object();
  for (const auto& [key, value] : map) object[key.toStdString()] = value;
  return object;
}

template <class Row>
OrderedJson rowsJson(const std::vector<Row>& rows) {
  // An empty vector must give [] for the same reason: the list readers refuse null.
  OrderedJson list = OrderedJson::array();
  for (const Row& row : rows) list.push_back(row.toJson());
  return list;
}

// Writes null instead of leaving the key out, because nullableJsonInteger throws when the key is
// missing.
OrderedJson reportJsonOrNull(const std::optional<int64_t>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }

// Cuts off the part minute without rounding: 119,999 ms gives 1 and 59,999 ms gives 0.
int64_t wholeMinutesOf(std::chrono::milliseconds d) {
  return std::chrono::duration_cast<std::chrono::minutes>(d).count();
}

}  // namespace

// The order of the assignments is the order of the keys in the output, here and in the other
// toJson methods, so moving a line changes the written JSON.
OrderedJson TopSellingProduct::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["productId"] = productId;
  j["productName"] = productName;
  j["quantitySold"] = quantitySold;
  j["revenue"] = revenue;
  j["percentageOfTotal"] = percentageOfTotal;
  return j;
}

// quantitySold must be written as an integer, while revenue may be a real and keeps its whole
// piastres: 1250.75 reads as 1250.
TopSellingProduct TopSellingProduct::fromJson(const OrderedJson& j) {
  TopSellingProduct p;
  p.productId = jsonTextValue(requiredMember(j, "productId"), "productId");
  p.productName = jsonTextValue(requiredMember(j, "productName"), "productName");
  p.quantitySold = jsonExactInteger(requiredMember(j, "quantitySold"), "quantitySold");
  p.revenue = jsonIntegerPart(requiredMember(j, "revenue"), "revenue");
  p.percentageOfTotal = jsonReal(requiredMember(j, "percentageOfTotal"), "percentageOfTotal");
  return p;
}

OrderedJson SalesReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalSales"] = totalSales;
  j["totalReturns"] = totalReturns;
  j["netSales"] = netSales;
  j["transactionCount"] = transactionCount;
  j["topProducts"] = rowsJson(topProducts);
  j["salesByCategory"] = amountsJson(salesByCategory);
  j["transactionsByPaymentMethod"] = amountsJson(transactionsByPaymentMethod);
  return j;
}

// The figures are taken as written; netSales is not worked out again from the other two.
SalesReportData SalesReportData::fromJson(const OrderedJson& j) {
  SalesReportData s;
  s.totalSales = jsonIntegerPart(requiredMember(j, "totalSales"), "totalSales");
  s.totalReturns = jsonIntegerPart(requiredMember(j, "totalReturns"), "totalReturns");
  s.netSales = jsonIntegerPart(requiredMember(j, "netSales"), "netSales");
  s.transactionCount = jsonExactInteger(requiredMember(j, "transactionCount"), "transactionCount");
  const OrderedJson& products = requiredMember(j, "topProducts");
  if (!products.is_array()) wrongReportValue("topProducts");
  for (const OrderedJson& p : products) s.topProducts.push_back(TopSellingProduct::fromJson(p));
  // The category values are amounts and may be reals; the payment method values are counts and
  // must be integers.
  s.salesByCategory = jsonAmountsOf(requiredMember(j, "salesByCategory"), "salesByCategory", false);
  s.transactionsByPaymentMethod =
      jsonAmountsOf(requiredMember(j, "transactionsByPaymentMethod"), "transactionsByPaymentMethod", true);
  return s;
}

// Searches the pairs from the front and returns the first match, so each call takes time in
// proportion to the number of labels.
QString SessionsReportData::resourceLabel(const QString& resourceId) const {
  for (const auto& [id, label] : resourceLabels) {
    if (id == resourceId) return label;
  }
  return QStringLiteral("مورد محذوف");
}

OrderedJson SessionsReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalSessions"] = totalSessions;
  // A total of 1 h 30 min 30 s, 5,430,000 ms, is written as 90 and reads back as 5,400,000 ms.
  j["totalPlayTimeMinutes"] = wholeMinutesOf(totalPlayTime);
  j["totalRevenue"] = totalRevenue;
  j["averageSessionDurationMinutes"] = wholeMinutesOf(averageSessionDuration);
  j["sessionsByResource"] = amountsJson(sessionsByResource);
  j["revenueByResource"] = amountsJson(revenueByResource);
  j["averageDurationByResource"] = amountsJson(averageDurationByResource);
  j["resourceLabels"] = amountsJson(resourceLabels);
  return j;
}

SessionsReportData SessionsReportData::fromJson(const OrderedJson& j) {
  using std::chrono::minutes;
  SessionsReportData s;
  s.totalSessions = jsonExactInteger(requiredMember(j, "totalSessions"), "totalSessions");
  // The JSON holds minutes and the field milliseconds. Wrapping the number in minutes makes chrono
  // do the scaling; a bare integer would not compile here.
  s.totalPlayTime = minutes(jsonExactInteger(requiredMember(j, "totalPlayTimeMinutes"), "totalPlayTimeMinutes"));
  s.totalRevenue = jsonIntegerPart(requiredMember(j, "totalRevenue"), "totalRevenue");
  s.averageSessionDuration =
      minutes(jsonExactInteger(requiredMember(j, "averageSessionDurationMinutes"), "averageSessionDurationMinutes"));
  s.sessionsByResource = jsonAmountsOf(requiredMember(j, "sessionsByResource"), "sessionsByResource", true);
  s.revenueByResource = jsonAmountsOf(requiredMember(j, "revenueByResource"), "revenueByResource", false);
  // These averages are kept in minutes as reals, so 42.5 survives a round trip, unlike the two
  // durations above.
  s.averageDurationByResource =
      jsonMapOf(requiredMember(j, "averageDurationByResource"), "averageDurationByResource", jsonReal);
  // The one key of this record that may be missing or null. The labels then stay empty and
  // resourceLabel gives its fallback text for every id.
  if (!jsonAbsent(j, "resourceLabels"))
    s.resourceLabels = jsonMapOf(j.at("resourceLabels"), "resourceLabels", jsonTextValue);
  return s;
}

OrderedJson ProductStockInfo::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["productId"] = productId;
  j["productName"] = productName;
  j["categoryName"] = categoryName;
  j["currentQuantity"] = currentQuantity;
  j["reorderLevel"] = reorderLevel;
  j["unitPrice"] = unitPrice;
  j["costPrice"] = costPrice;
  j["stockValue"] = stockValue;
  return j;
}

// Quantities must be integers, while the prices and the stock value may be reals and lose their
// fraction. Every key is required even when its figure is 0, and stockValue is read, not computed
// from quantity and price.
ProductStockInfo ProductStockInfo::fromJson(const OrderedJson& j) {
  ProductStockInfo p;
  p.productId = jsonTextValue(requiredMember(j, "productId"), "productId");
  p.productName = jsonTextValue(requiredMember(j, "productName"), "productName");
  p.categoryName = jsonTextValue(requiredMember(j, "categoryName"), "categoryName");
  p.currentQuantity = jsonExactInteger(requiredMember(j, "currentQuantity"), "currentQuantity");
  p.reorderLevel = jsonExactInteger(requiredMember(j, "reorderLevel"), "reorderLevel");
  p.unitPrice = jsonIntegerPart(requiredMember(j, "unitPrice"), "unitPrice");
  p.costPrice = jsonIntegerPart(requiredMember(j, "costPrice"), "costPrice");
  p.stockValue = jsonIntegerPart(requiredMember(j, "stockValue"), "stockValue");
  return p;
}

OrderedJson ProductMovementInfo::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["productId"] = productId;
  j["productName"] = productName;
  j["totalMovements"] = totalMovements;
  j["quantityIn"] = quantityIn;
  j["quantityOut"] = quantityOut;
  j["netChange"] = netChange;
  return j;
}

// Movement figures are quantities and counts, not amounts, so a real is refused for all four.
ProductMovementInfo ProductMovementInfo::fromJson(const OrderedJson& j) {
  ProductMovementInfo m;
  m.productId = jsonTextValue(requiredMember(j, "productId"), "productId");
  m.productName = jsonTextValue(requiredMember(j, "productName"), "productName");
  m.totalMovements = jsonExactInteger(requiredMember(j, "totalMovements"), "totalMovements");
  m.quantityIn = jsonExactInteger(requiredMember(j, "quantityIn"), "quantityIn");
  m.quantityOut = jsonExactInteger(requiredMember(j, "quantityOut"), "quantityOut");
  m.netChange = jsonExactInteger(requiredMember(j, "netChange"), "netChange");
  return m;
}

OrderedJson InventoryReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalProducts"] = totalProducts;
  j["totalStockValue"] = totalStockValue;
  j["totalCostValue"] = totalCostValue;
  j["lowStockProducts"] = rowsJson(lowStockProducts);
  j["outOfStockProducts"] = rowsJson(outOfStockProducts);
  j["movementsByType"] = amountsJson(movementsByType);
  j["topMovedProducts"] = rowsJson(topMovedProducts);
  j["categoryBreakdown"] = amountsJson(categoryBreakdown);
  return j;
}

InventoryReportData InventoryReportData::fromJson(const OrderedJson& j) {
  InventoryReportData d;
  d.totalProducts = jsonExactInteger(requiredMember(j, "totalProducts"), "totalProducts");
  d.totalStockValue = jsonIntegerPart(requiredMember(j, "totalStockValue"), "totalStockValue");
  d.totalCostValue = jsonIntegerPart(requiredMember(j, "totalCostValue"), "totalCostValue");
  // An empty list passes but a missing or null one throws, so toJson has to write the row lists
  // even when they hold nothing.
  d.lowStockProducts = jsonRowsOf<ProductStockInfo>(j, "lowStockProducts");
  d.outOfStockProducts = jsonRowsOf<ProductStockInfo>(j, "outOfStockProducts");
  // Integers only here, while the values of categoryBreakdown below may also be reals.
  d.movementsByType = jsonAmountsOf(requiredMember(j, "movementsByType"), "movementsByType", true);
  d.topMovedProducts = jsonRowsOf<ProductMovementInfo>(j, "topMovedProducts");
  d.categoryBreakdown = jsonAmountsOf(requiredMember(j, "categoryBreakdown"), "categoryBreakdown", false);
  return d;
}

OrderedJson ReportShiftSummary::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["shiftId"] = shiftId;
  j["employeeName"] = employeeName;
  j["openedAt"] = openedAt.toIso8601();
  // A shift with no closing time still writes the key, because fromJson requires it. Both arms are
  // wrapped in OrderedJson since text and null have no common type for the conditional.
  j["closedAt"] = closedAt ? OrderedJson(closedAt->toIso8601()) : OrderedJson(nullptr);
  j["openingBalance"] = openingBalance;
  j["closingBalance"] = reportJsonOrNull(closingBalance);
  j["expectedBalance"] = expectedBalance;
  j["actualBalance"] = reportJsonOrNull(actualBalance);
  j["discrepancy"] = reportJsonOrNull(discrepancy);
  return j;
}

ReportShiftSummary ReportShiftSummary::fromJson(const OrderedJson& j) {
  ReportShiftSummary s;
  s.shiftId = jsonTextValue(requiredMember(j, "shiftId"), "shiftId");
  s.employeeName = jsonTextValue(requiredMember(j, "employeeName"), "employeeName");
  s.openedAt = jsonDateTime(requiredMember(j, "openedAt"), "openedAt");
  // Null leaves closedAt empty. Anything else must be text that parses as a date, so a malformed
  // time throws instead of passing for a shift with no closing time.
  if (const OrderedJson& closed = requiredMember(j, "closedAt"); !closed.is_null())
    s.closedAt = jsonDateTime(closed, "closedAt");
  s.openingBalance = jsonIntegerPart(requiredMember(j, "openingBalance"), "openingBalance");
  // For these three figures null and 0 stay apart: a discrepancy of 0 is a result, while null
  // means there is none to show.
  s.closingBalance = nullableJsonInteger(j, "closingBalance");
  s.expectedBalance = jsonIntegerPart(requiredMember(j, "expectedBalance"), "expectedBalance");
  s.actualBalance = nullableJsonInteger(j, "actualBalance");
  s.discrepancy = nullableJsonInteger(j, "discrepancy");
  return s;
}

OrderedJson CashRegisterReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalShifts"] = totalShifts;
  j["totalOpeningBalance"] = totalOpeningBalance;
  j["totalClosingBalance"] = totalClosingBalance;
  j["totalExpectedBalance"] = totalExpectedBalance;
  j["totalActualBalance"] = totalActualBalance;
  j["totalDiscrepancy"] = totalDiscrepancy;
  j["shiftSummaries"] = rowsJson(shiftSummaries);
  j["transactionsByPaymentMethod"] = amountsJson(transactionsByPaymentMethod);
  return j;
}

// The totals come from the map as they stand and are not added up again from shiftSummaries.
CashRegisterReportData CashRegisterReportData::fromJson(const OrderedJson& j) {
  CashRegisterReportData d;
  d.totalShifts = jsonExactInteger(requiredMember(j, "totalShifts"), "totalShifts");
  d.totalOpeningBalance = jsonIntegerPart(requiredMember(j, "totalOpeningBalance"), "totalOpeningBalance");
  d.totalClosingBalance = jsonIntegerPart(requiredMember(j, "totalClosingBalance"), "totalClosingBalance");
  d.totalExpectedBalance = jsonIntegerPart(requiredMember(j, "totalExpectedBalance"), "totalExpectedBalance");
  d.totalActualBalance = jsonIntegerPart(requiredMember(j, "totalActualBalance"), "totalActualBalance");
  d.totalDiscrepancy = jsonIntegerPart(requiredMember(j, "totalDiscrepancy"), "totalDiscrepancy");
  d.shiftSummaries = jsonRowsOf<ReportShiftSummary>(j, "shiftSummaries");
  // The sales report uses the same key for counts and demands integers. Here the values are signed
  // amounts, so reals are accepted and cut to whole piastres.
  d.transactionsByPaymentMethod =
      jsonAmountsOf(requiredMember(j, "transactionsByPaymentMethod"), "transactionsByPaymentMethod", false);
  return d;
}

OrderedJson EmployeeStats::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["employeeId"] = employeeId;
  j["employeeName"] = employeeName;
  j["role"] = role;
  j["totalSessions"] = totalSessions;
  j["totalSales"] = totalSales;
  j["totalRevenue"] = totalRevenue;
  j["averageTransactionValue"] = averageTransactionValue;
  j["shiftsWorked"] = shiftsWorked;
  j["totalWorkHours"] = totalWorkHours;
  return j;
}

// totalSales counts sale rows, so it must be an exact integer like the other counts; the revenue
// and the average are amounts and may be written as reals.
EmployeeStats EmployeeStats::fromJson(const OrderedJson& j) {
  EmployeeStats e;
  e.employeeId = jsonTextValue(requiredMember(j, "employeeId"), "employeeId");
  e.employeeName = jsonTextValue(requiredMember(j, "employeeName"), "employeeName");
  e.role = jsonTextValue(requiredMember(j, "role"), "role");
  e.totalSessions = jsonExactInteger(requiredMember(j, "totalSessions"), "totalSessions");
  e.totalSales = jsonExactInteger(requiredMember(j, "totalSales"), "totalSales");
  e.totalRevenue = jsonIntegerPart(requiredMember(j, "totalRevenue"), "totalRevenue");
  e.averageTransactionValue = jsonIntegerPart(requiredMember(j, "averageTransactionValue"), "averageTransactionValue");
  e.shiftsWorked = jsonExactInteger(requiredMember(j, "shiftsWorked"), "shiftsWorked");
  // Stays a real, so part hours such as 7.5 are kept.
  e.totalWorkHours = jsonReal(requiredMember(j, "totalWorkHours"), "totalWorkHours");
  return e;
}

// Both lists are written in full, so an employee who is in each of them appears twice in the JSON.
OrderedJson EmployeePerformanceReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalEmployees"] = totalEmployees;
  j["employeeStats"] = rowsJson(employeeStats);
  j["topPerformers"] = rowsJson(topPerformers);
  j["unattributedSessionCount"] = unattributedSessionCount;
  j["unattributedRevenue"] = unattributedRevenue;
  j["revenueAnomaly"] = revenueAnomaly;
  return j;
}

EmployeePerformanceReportData EmployeePerformanceReportData::fromJson(const OrderedJson& j) {
  EmployeePerformanceReportData d;
  d.totalEmployees = jsonExactInteger(requiredMember(j, "totalEmployees"), "totalEmployees");
  d.employeeStats = jsonRowsOf<EmployeeStats>(j, "employeeStats");
  // Read as a list of its own, not picked again from employeeStats.
  d.topPerformers = jsonRowsOf<EmployeeStats>(j, "topPerformers");
  d.unattributedSessionCount = jsonExactInteger(requiredMember(j, "unattributedSessionCount"), "unattributedSessionCount");
  d.unattributedRevenue = jsonIntegerPart(requiredMember(j, "unattributedRevenue"), "unattributedRevenue");
  d.revenueAnomaly = jsonIntegerPart(requiredMember(j, "revenueAnomaly"), "revenueAnomaly");
  return d;
}

namespace {

// The ledger made the total of its parts, so sums and differences of them fit; a hand-made map
// that breaks that reads as the nearest amount rather than failing a page.
int64_t clamped(__int128 value) {
  if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}
// Widening a first makes the whole subtraction 128-bit; in 64 bits it could overflow before
// clamped saw the result. The lowest int64_t minus 1 therefore gives the lowest int64_t.
int64_t clampedDifference(int64_t a, int64_t b) { return clamped(static_cast<__int128>(a) - b); }
int64_t clampedSum(int64_t a, int64_t b) { return clamped(static_cast<__int128>(a) + b); }

}  // namespace

// A total of 1000 with 600 from sessions and 300 from sales leaves 100. The result is negative
// when those two parts exceed the total.
int64_t ProfitLossReportData::packageRevenue() const {
  return clampedDifference(clampedDifference(totalRevenue, sessionsRevenue), salesRevenue);
}

// Builds the lines in display order while shown tracks what the included ones add up to. Take a
// total of 1000, sessions 600 and sales 300. With sessions and packages enabled the lines are 600,
// 300 and 100, and nothing remains. With both disabled only the 300 is listed, and the remaining
// 700 goes into the line for other revenue.
std::vector<RevenueSourceLine> ProfitLossReportData::revenueSourceLines(const EditionKinds& kinds) const {
  std::vector<RevenueSourceLine> lines;
  // Starts at the sales amount because the sales line is added for every edition.
  int64_t shown = salesRevenue;
  if (kinds.sessions) {
    lines.push_back({QStringLiteral("الجلسات"), sessionsRevenue, true});
    shown = clampedSum(shown, sessionsRevenue);
  }
  lines.push_back({QStringLiteral("المبيعات"), salesRevenue, true});
  const int64_t packages = packageRevenue();
  // When the edition has no packages, their revenue is not added to shown and so ends up in the
  // remainder below.
  if (kinds.packages && packages != 0) {
    lines.push_back({QStringLiteral("استخدام الباقات"), packages, true});
    shown = clampedSum(shown, packages);
  }
  // What the edition's own lines leave of the total still has a line, so they add up to it.
  const int64_t other = clampedDifference(totalRevenue, shown);
  // Tests for not 0 instead of above 0, so a negative remainder also gets a line and the sum still
  // matches the total.
  if (other != 0) lines.push_back({QStringLiteral("أخرى"), other, true});
  // Left out of shown because the amount is already part of another line; adding it would count it
  // twice and distort the remainder, which is why it comes after that is worked out.
  if (kinds.cafeteria) lines.push_back({QStringLiteral("منها كافتيريا"), cafeteriaRevenue, false});
  return lines;
}

OrderedJson ProfitLossReportData::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["totalRevenue"] = totalRevenue;
  j["sessionsRevenue"] = sessionsRevenue;
  j["salesRevenue"] = salesRevenue;
  j["cafeteriaRevenue"] = cafeteriaRevenue;
  j["totalExpenses"] = totalExpenses;
  // The group is written whole or not at all. With inventoryGains at 500 and the other two at 0,
  // all three keys appear; with all three at 0 none does, and fromJson puts the zeros back.
  if (inventoryGains != 0 || inventoryLosses != 0 || inventoryGainLossIntegrityIssueCount != 0) {
    j["inventoryGains"] = inventoryGains;
    j["inventoryLosses"] = inventoryLosses;
    j["inventoryGainLossIntegrityIssueCount"] = inventoryGainLossIntegrityIssueCount;
  }
  if (unknownCostLineCount != 0) j["unknownCostLineCount"] = unknownCostLineCount;
  // unknownCostLineCount is tested on its own above, so it can appear without these three keys,
  // and they without it.
  if (phaseACostLineCount != 0 || verifiedCostLineCount != 0 || estimatedCostLineCount != 0) {
    j["phaseACostLineCount"] = phaseACostLineCount;
    j["verifiedCostLineCount"] = verifiedCostLineCount;
    j["estimatedCostLineCount"] = estimatedCostLineCount;
  }
  j["expensesByCategory"] = amountsJson(expensesByCategory);
  // Unlike the groups above, the profit figures are written even when there is no value, as null,
  // which keeps an unknown cost distinct from a cost of 0.
  j["costOfGoodsSold"] = reportJsonOrNull(costOfGoodsSold);
  j["grossProfit"] = reportJsonOrNull(grossProfit);
  j["netProfit"] = reportJsonOrNull(netProfit);
  j["profitMargin"] = profitMargin ? OrderedJson(*profitMargin) : OrderedJson(nullptr);
  return j;
}

ProfitLossReportData ProfitLossReportData::fromJson(const OrderedJson& j) {
  ProfitLossReportData p;
  p.totalRevenue = jsonIntegerPart(requiredMember(j, "totalRevenue"), "totalRevenue");
  p.sessionsRevenue = jsonIntegerPart(requiredMember(j, "sessionsRevenue"), "sessionsRevenue");
  p.salesRevenue = jsonIntegerPart(requiredMember(j, "salesRevenue"), "salesRevenue");
  p.cafeteriaRevenue = jsonIntegerPart(requiredMember(j, "cafeteriaRevenue"), "cafeteriaRevenue");
  p.totalExpenses = jsonIntegerPart(requiredMember(j, "totalExpenses"), "totalExpenses");
  // value_or(0) undoes the omission made by toJson. The counts in these groups use the same reader
  // as amounts, so a real is cut to its integer part and not refused.
  p.inventoryGains = optionalJsonInteger(j, "inventoryGains").value_or(0);
  p.inventoryLosses = optionalJsonInteger(j, "inventoryLosses").value_or(0);
  p.inventoryGainLossIntegrityIssueCount = optionalJsonInteger(j, "inventoryGainLossIntegrityIssueCount").value_or(0);
  p.unknownCostLineCount = optionalJsonInteger(j, "unknownCostLineCount").value_or(0);
  p.phaseACostLineCount = optionalJsonInteger(j, "phaseACostLineCount").value_or(0);
  p.verifiedCostLineCount = optionalJsonInteger(j, "verifiedCostLineCount").value_or(0);
  p.estimatedCostLineCount = optionalJsonInteger(j, "estimatedCostLineCount").value_or(0);
  p.expensesByCategory = jsonAmountsOf(requiredMember(j, "expensesByCategory"), "expensesByCategory", false);
  // There is no value_or here on purpose of meaning: a missing cost read as 0 would make the whole
  // revenue look like profit.
  p.costOfGoodsSold = optionalJsonInteger(j, "costOfGoodsSold");
  p.grossProfit = optionalJsonInteger(j, "grossProfit");
  p.netProfit = optionalJsonInteger(j, "netProfit");
  // The absence test has to come first, because jsonReal refuses null and at() throws an exception
  // of the JSON library's own for a missing key.
  if (!jsonAbsent(j, "profitMargin")) p.profitMargin = jsonReal(j.at("profitMargin"), "profitMargin");
  return p;
}

namespace {
// Prints what toJson writes, so whatever that drops is not shown. Two session reports that differ
// only in the seconds of a duration print alike, though operator== tells them apart.
template <class Data>
void printReportJson(const Data& data, std::ostream* os) {
  *os << data.toJson().dump();
}
}  // namespace

// These overloads have the signature GoogleTest looks up in a type's own namespace to print its
// values.
void PrintTo(const SalesReportData& data, std::ostream* os) { printReportJson(data, os); }
void PrintTo(const SessionsReportData& data, std::ostream* os) { printReportJson(data, os); }
void PrintTo(const ProfitLossReportData& data, std::ostream* os) { printReportJson(data, os); }
void PrintTo(const InventoryReportData& data, std::ostream* os) { printReportJson(data, os); }
void PrintTo(const CashRegisterReportData& data, std::ostream* os) { printReportJson(data, os); }
void PrintTo(const EmployeePerformanceReportData& data, std::ostream* os) { printReportJson(data, os); }

}  // namespace orvanta
