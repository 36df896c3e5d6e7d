/*
 * Computes the derived figures of an accounting period and carries the report to and from JSON.
 * The stored fields are the only source: each derived figure is worked out anew on every call, one
 * building on another from net revenue and net cost up to net profit, and from assets up to owner
 * equity. An unknown input travels up that chain as an empty optional, never as 0. OrderedAmounts
 * holds the breakdowns in first-written order, which is also their order in the JSON.
 */
#include "core/database/ledgers/managerial_accounting_report.h"

#include "core/utils/ordered_json.h"

#include "core/utils/money.h"

#include <cmath>

namespace orvanta {

// A repeated key keeps its first place and takes its last value: {a: 1, b: 2, a: 3} gives a = 3, b
// = 2.
OrderedAmounts::OrderedAmounts(std::initializer_list<std::pair<QString, int64_t>> entries) {
  for (const auto& [key, value] : entries) (*this)[key] = value;
}

// The reference points into the vector, so it must not be held across a call that adds another
// key: growth may move the entries.
int64_t& OrderedAmounts::operator[](const QString& key) {
  const auto found = positions_.constFind(key);
  if (found != positions_.constEnd()) return entries_[*found].second;
  // Taken before the append, the size is the index the new entry is about to get. Both containers
  // must change together, or look-ups would land on another key's amount.
  positions_.insert(key, entries_.size());
  entries_.emplace_back(key, 0);
  return entries_.back().second;
}

int64_t OrderedAmounts::value(const QString& key) const {
  const auto found = positions_.constFind(key);
  return found == positions_.constEnd() ? 0 : entries_[*found].second;
}

bool OrderedAmounts::contains(const QString& key) const { return positions_.contains(key); }

// Keys are unique within a map, so with equal sizes it is enough to find each entry of one in the
// other. A key held at 0 still differs from an absent key.
bool operator==(const OrderedAmounts& a, const OrderedAmounts& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a.entries_) {
    const auto found = b.positions_.constFind(key);
    if (found == b.positions_.constEnd() || b.entries_[*found].second != value) return false;
  }
  return true;
}

OrderedJson OrderedAmounts::toJson() const {
  OrderedJson object = OrderedJson::object();
  // The keys are unique already: appended to the object's entries directly, since its own
  // insertion looks each key up along the entries and would make a map of n keys take n² steps.
  auto& members = static_cast<std::vector<std::pair<const std::string, OrderedJson>>&>(
      object.get_ref<OrderedJson::object_t&>());
  members.reserve(entries_.size());
  for (const auto& [key, value] : entries_) members.emplace_back(key.toStdString(), value);
  return object;
}

void PrintTo(const OrderedAmounts& map, std::ostream* os) {
  *os << "{";
  for (const auto& [key, value] : map.entries()) *os << key.toStdString() << ": " << value << ", ";
  *os << "}";
}

ManagerialAccountingReport ManagerialAccountingReport::copyWith(OrderedAmounts categories) const {
  ManagerialAccountingReport r = *this;
  r.expensesByCategory = std::move(categories);
  return r;
}

namespace {
int64_t addUp(int64_t a, int64_t b, const char* what) { return checkedAddSignedInt64(a, b, QLatin1String(what)); }
int64_t sub(int64_t a, int64_t b, const char* what) { return checkedSubtractSignedInt64(a, b, QLatin1String(what)); }
}  // namespace

// Sales 1000 and sessions 200 less returns 150 give 1050. Each step is checked, so an intermediate
// overflow throws even where the final figure would fit.
int64_t ManagerialAccountingReport::netRevenue() const {
  return sub(addUp(salesRevenue, sessionsRevenue, "net revenue"), returns, "net revenue");
}

// One unknown side makes the net unknown; counting it as 0 would shift the profit by the missing
// cost. A known 0 is a value like any other.
std::optional<int64_t> ManagerialAccountingReport::netCostOfGoods() const {
  if (!costOfGoods || !returnedCostOfGoods) return std::nullopt;
  return sub(*costOfGoods, *returnedCostOfGoods, "net cost of goods");
}

std::optional<int64_t> ManagerialAccountingReport::grossProfit() const {
  const auto cost = netCostOfGoods();
  if (!cost) return std::nullopt;
  return sub(netRevenue(), *cost, "gross profit");
}

// Gross profit 400 with gains 30, losses 50 and expenses 100 gives 280. Losses and expenses are
// stored as positive magnitudes, hence the subtractions.
std::optional<int64_t> ManagerialAccountingReport::netProfit() const {
  const auto gross = grossProfit();
  if (!gross) return std::nullopt;
  return sub(sub(addUp(*gross, inventoryGains, "net profit"), inventoryLosses, "net profit"), expenses, "net profit");
}

// A single product of unknown value withholds the whole figure, since the inventory value then
// covers only part of the stock. Otherwise cash in 500, stock 2000 and cash out 300 give 2200.
std::optional<int64_t> ManagerialAccountingReport::totalAssets() const {
  if (unknownInventoryProductCount != 0) return std::nullopt;
  return sub(addUp(cashIn, inventoryValue, "total assets"), cashOut, "total assets");
}

// Never negative: tax collected 40 against 70 returned gives 0, so an excess of returned tax does
// not raise owner equity.
int64_t ManagerialAccountingReport::liabilities() const {
  const int64_t due = sub(taxCollected, taxReturned, "tax liabilities");
  return due < 0 ? 0 : due;
}

// Assets 2200 less liabilities 30 and supplier payables 200 leave 1970. Payables are taken off
// here because liabilities() covers tax alone.
std::optional<int64_t> ManagerialAccountingReport::ownerEquity() const {
  const auto assets = totalAssets();
  if (!assets) return std::nullopt;
  return sub(sub(*assets, liabilities(), "owner equity"), supplierPayables, "owner equity");
}

ProfitReliability ManagerialAccountingReport::profitReliability() const {
  return {unknownCostLineCount, inventoryGainLossIntegrityIssueCount};
}

namespace {

// A JSON number truncated toward zero; integers are taken exactly.
int64_t truncated(const OrderedJson& v) {
  // Kept away from double, which cannot hold every integer beyond 2^53. Fractions lose their
  // decimals: -2.7 becomes -2.
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  return static_cast<int64_t>(std::trunc(v.get<double>()));
}

// Absent and null both read as none; field() turns that into 0, while the two goods costs keep it
// as unknown.
std::optional<int64_t> optionalField(const OrderedJson& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) {
    // The library's own type error, as any typed read of a wrong value gives.
    return it->get<int64_t>();
  }
  return truncated(*it);
}

int64_t field(const OrderedJson& json, const char* key) { return optionalField(json, key).value_or(0); }

// More lenient than the single fields: a missing or non-object value gives an empty map, and an
// entry that is not a number becomes 0 under its key instead of throwing.
OrderedAmounts mapField(const OrderedJson& json, const char* key) {
  OrderedAmounts map;
  const auto it = json.find(key);
  if (it == json.end() || !it->is_object()) return map;
  for (auto entry = it->begin(); entry != it->end(); ++entry) {
    map[QString::fromStdString(entry.key())] = entry.value().is_number() ? truncated(entry.value()) : 0;
  }
  return map;
}

}  // namespace

OrderedJson ManagerialAccountingReport::toJson() const {
  OrderedJson j = OrderedJson::object();
  j["salesRevenue"] = salesRevenue;
  j["sessionsRevenue"] = sessionsRevenue;
  j["returns"] = returns;
  j["expenses"] = expenses;
  // A group is written whole as soon as one of its members is not zero. Leaving it out loses
  // nothing, since fromJson reads the missing keys as 0.
  if (inventoryGains != 0 || inventoryLosses != 0 || inventoryGainLossIntegrityIssueCount != 0) {
    j["inventoryGains"] = inventoryGains;
    j["inventoryLosses"] = inventoryLosses;
    j["inventoryGainLossIntegrityIssueCount"] = inventoryGainLossIntegrityIssueCount;
  }
  if (unknownCostLineCount != 0) j["unknownCostLineCount"] = unknownCostLineCount;
  if (phaseACostLineCount != 0 || verifiedCostLineCount != 0 || estimatedCostLineCount != 0) {
    j["phaseACostLineCount"] = phaseACostLineCount;
    j["verifiedCostLineCount"] = verifiedCostLineCount;
    j["estimatedCostLineCount"] = estimatedCostLineCount;
  }
  // Always written, with null for unknown: fromJson takes a missing key as unknown, so omitting a
  // known 0 would change its meaning.
  j["costOfGoods"] = costOfGoods ? OrderedJson(*costOfGoods) : OrderedJson(nullptr);
  j["returnedCostOfGoods"] = returnedCostOfGoods ? OrderedJson(*returnedCostOfGoods) : OrderedJson(nullptr);
  j["taxCollected"] = taxCollected;
  j["taxReturned"] = taxReturned;
  j["discounts"] = discounts;
  j["inventoryValue"] = inventoryValue;
  if (unknownInventoryProductCount != 0 || unknownInventoryQuantity != 0) {
    j["unknownInventoryProductCount"] = unknownInventoryProductCount;
    j["unknownInventoryQuantity"] = unknownInventoryQuantity;
  }
  if (supplierPayables != 0) j["supplierPayables"] = supplierPayables;
  j["cashIn"] = cashIn;
  j["cashOut"] = cashOut;
  j["revenueBySource"] = revenueBySource.toJson();
  j["expensesByCategory"] = expensesByCategory.toJson();
  j["cashFlowByPaymentMethod"] = cashFlowByPaymentMethod.toJson();
  return j;
}

// Every field is assigned, so the struct's defaults do not show through: without its key,
// costOfGoods ends up unknown although a new report starts it at 0.
ManagerialAccountingReport ManagerialAccountingReport::fromJson(const OrderedJson& j) {
  ManagerialAccountingReport r;
  r.salesRevenue = field(j, "salesRevenue");
  r.sessionsRevenue = field(j, "sessionsRevenue");
  r.returns = field(j, "returns");
  r.expenses = field(j, "expenses");
  r.inventoryGains = field(j, "inventoryGains");
  r.inventoryLosses = field(j, "inventoryLosses");
  r.inventoryGainLossIntegrityIssueCount = field(j, "inventoryGainLossIntegrityIssueCount");
  r.unknownCostLineCount = field(j, "unknownCostLineCount");
  r.phaseACostLineCount = field(j, "phaseACostLineCount");
  r.verifiedCostLineCount = field(j, "verifiedCostLineCount");
  r.estimatedCostLineCount = field(j, "estimatedCostLineCount");
  r.costOfGoods = optionalField(j, "costOfGoods");
  r.returnedCostOfGoods = optionalField(j, "returnedCostOfGoods");
  r.taxCollected = field(j, "taxCollected");
  r.taxReturned = field(j, "taxReturned");
  r.discounts = field(j, "discounts");
  r.inventoryValue = field(j, "inventoryValue");
  r.unknownInventoryProductCount = field(j, "unknownInventoryProductCount");
  r.unknownInventoryQuantity = field(j, "unknownInventoryQuantity");
  r.supplierPayables = field(j, "supplierPayables");
  r.cashIn = field(j, "cashIn");
  r.cashOut = field(j, "cashOut");
  r.revenueBySource = mapField(j, "revenueBySource");
  r.expensesByCategory = mapField(j, "expensesByCategory");
  r.cashFlowByPaymentMethod = mapField(j, "cashFlowByPaymentMethod");
  return r;
}

void PrintTo(const ManagerialAccountingReport& r, std::ostream* os) { *os << r.toJson().dump(); }

}  // namespace orvanta
