/*
 * Keeps customer rows and answers money questions about a customer. upsertSessionCustomer and
 * recordCompletedSession change a single row, reading and writing it in one transaction. Debt,
 * history and profile figures are instead computed from stored transactions, sessions and
 * packages: CustomerIdentityResolver turns the id into a family of ids, the rows of that family
 * are read, and MoneySemantics says what each transaction contributes. The helpers that take a
 * family expect it to be resolved already, which lets loadProfileFacts resolve it once and reuse
 * the same rows for several figures.
 */
#include "core/database/daos/customers_dao.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/customer_phone.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/instant_range.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/money.h"

#include <algorithm>
#include <map>

namespace orvanta {

CustomersDao& AppDatabase::customersDao() { return dao<CustomersDao>(); }

namespace {

// Reaching either of these two thresholds is enough for the VIP tier.
constexpr int64_t kVipSpentPiastres = 500000;    // 5,000.00
constexpr int64_t kVipPlaySeconds = 360000;      // 100 hours
constexpr double kVipDiscountPercent = 10.0;
constexpr size_t kRecentRows = 20;

// Shared by the debt history and the profile. currentDebt applies the same MoneySemantics rule to
// bare columns, so the three agree as long as all use that rule.
int64_t receivableEffect(const TransactionModel& row) {
  return MoneySemantics::receivableEffect(row.type, row.amount, row.paymentMethod);
}

// Every sum of this object is checked: a total that leaves the 64-bit range fails with
// MONEY_ARITHMETIC_OVERFLOW instead of wrapping.
template <class Effect>
int64_t fold(const std::vector<TransactionModel>& rows, Effect effect, const QString& description) {
  int64_t sum = 0;
  // The running sum is what gets checked, so a partial total outside the range fails even if later
  // rows would bring it back. No rows give 0.
  for (const auto& row : rows) sum = checkedAddSignedInt64(sum, effect(row), description);
  return sum;
}

template <class T>
std::vector<T> firstRows(const std::vector<T>& rows, size_t count) {
  // The smaller of the two sizes keeps the end iterator inside the list: 7 rows with a count of 20
  // come back as 7.
  return {rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(count, rows.size()))};
}

}  // namespace

CustomersDao::CustomersDao(AppDatabase& db) : db_(db) {}

std::optional<CustomerModel> CustomersDao::getCustomerById(const QString& id) {
  return db_.customers().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

std::optional<CustomerModel> CustomersDao::getCustomerIncludingDeleted(const QString& id) {
  return db_.customers().lookup("WHERE id = ?", {id});
}

std::optional<CustomerModel> CustomersDao::getCustomerByName(const QString& name) {
  // Two active customers may share a name; picking one would book a session, a debt or points
  // on the wrong person, so the caller is asked to tell them apart.
  const auto rows = db_.customers().list("WHERE name = ? AND is_deleted = 0 LIMIT 2", {name});
  // Two rows are enough to prove the name ambiguous, so the query need not read further namesakes.
  if (rows.size() > 1) {
    throw ConflictException(QStringLiteral("يوجد أكثر من عميل بهذا الاسم. أدخل رقم الهاتف أو اختر العميل من القائمة"),
                            QString::fromLatin1(kNameAmbiguous));
  }
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// Customers who have no visit yet come last. The order also matters to
// findActiveByNormalisedPhone, which takes the first match.
std::vector<CustomerModel> CustomersDao::listActiveCustomers() {
  return db_.customers().list("WHERE is_deleted = 0 ORDER BY " + newestFirst("last_visit_at") + " NULLS LAST");
}

// Expects a number already passed through normalizeCustomerPhone; one with spaces or a plus sign
// matches nothing. If several active customers share the number, the one with the latest visit is
// returned.
std::optional<CustomerModel> CustomersDao::findActiveByNormalisedPhone(const QString& phone) {
  for (auto& customer : listActiveCustomers()) {
    // Stored phones are normalised before comparing, since they may hold separators or Arabic
    // digits. A phone without digits normalises to none, which equals no number. Moving out of the
    // list is fine because the list is discarded here.
    if (normalizeCustomerPhone(customer.phone) == phone) return std::move(customer);
  }
  return std::nullopt;
}

int64_t CustomersDao::insertCustomer(const CustomersCompanion& row) { return db_.customers().insert(row).value_or(0); }

// Writes the changes as given and does not set updated_at itself; upsertSessionCustomer puts it in
// the companion.
int CustomersDao::patchCustomer(const QString& id, const CustomersCompanion& changes) {
  return db_.customers().write(changes, "WHERE id = ?", {id});
}

int CustomersDao::updateCreditTerms(const QString& id, bool creditEnabled, int64_t creditLimit) {
  CustomersCompanion change;
  change.creditEnabled = creditEnabled;
  change.creditLimit = creditLimit;
  change.updatedAt = DateTime::now();
  return db_.customers().write(change, "WHERE id = ?", {id});
}

int CustomersDao::archiveCustomer(const QString& id) {
  // The is_deleted condition keeps a second call from touching a customer who is already archived.
  return db_.customers().softDelete("WHERE id = ? AND is_deleted = 0", {id});
}

// Finds the customer by phone when the phone has at least one digit, otherwise by trimmed name.
// The two are not combined: a known name with an unknown phone creates a new customer, while a
// phone of "--" counts as no phone. The given id is used just for a new row, so callers must go on
// with the id of the returned model.
CustomerModel CustomersDao::upsertSessionCustomer(const QString& id, const QString& name,
                                                  const std::optional<QString>& phone) {
  return db_.transaction([&] {
    const QString trimmedName = name.trimmed();
    const std::optional<QString> normalisedPhone = normalizeCustomerPhone(phone);
    const std::optional<CustomerModel> found =
        normalisedPhone ? findActiveByNormalisedPhone(*normalisedPhone) : getCustomerByName(trimmedName);

    if (!found) {
      const DateTime now = DateTime::now();
      CustomersCompanion row = CustomersCompanion::insert(id, trimmedName, now, now);
      row.phone = normalisedPhone;
      insertCustomer(row);
      // Read back so that the caller gets the row as the database holds it, including columns the
      // companion did not set.
      auto created = getCustomerById(id);
      if (!created) throw std::runtime_error("Failed to create customer profile");
      return *created;
    }

    // Found by phone: the phone is the identity, so the stored name stays and the phone is
    // stored in its normalised form. Found by name: there was no phone to store, and the one on
    // file stays.
    CustomersCompanion change;
    // Exactly one identity column is rewritten: the one by which the customer was found.
    if (normalisedPhone) {
      change.phone = normalisedPhone;
    } else {
      change.name = trimmedName;
    }
    change.updatedAt = DateTime::now();
    patchCustomer(found->id, change);
    auto updated = getCustomerById(found->id);
    if (!updated) throw std::runtime_error("Failed to read back the customer profile");
    return *updated;
  });
}

std::optional<CustomerModel> CustomersDao::recordCompletedSession(const QString& customerId, int64_t spent,
                                                                  int64_t playSeconds, const DateTime& visitTime) {
  // The new totals are computed from the row read here, so read and write must share the
  // transaction; otherwise two completions could overwrite each other's additions.
  return db_.transaction([&]() -> std::optional<CustomerModel> {
    const auto customer = getCustomerById(customerId);
    // An unknown or archived customer gives none and nothing is written.
    if (!customer) return std::nullopt;

    const int64_t totalSpent = checkedAddSignedInt64(customer->totalSpent, spent, QStringLiteral("customer total spent"));
    // Negative play time counts as 0, so it cannot lower the total; the amount spent is added as
    // given.
    const int64_t totalPlaySeconds = checkedAddSignedInt64(customer->totalPlaySeconds, std::max<int64_t>(playSeconds, 0),
                                                           QStringLiteral("customer total play time"));
    // Judged on the new totals: 490000 piastres stored plus 15000 spent makes 505000, which passes
    // 500000 and brings the tier with this very session.
    const bool becomesVip = totalSpent >= kVipSpentPiastres || totalPlaySeconds >= kVipPlaySeconds;

    CustomersCompanion change;
    change.totalVisits = checkedAddSignedInt64(customer->totalVisits, 1, QStringLiteral("customer visits"));
    change.totalPlaySeconds = totalPlaySeconds;
    change.totalSpent = totalSpent;
    // Below the thresholds the stored tier and discount are written back, so a VIP status granted
    // by other means is not taken away here. Above them the discount is set to the fixed rate.
    change.tier = becomesVip ? QStringLiteral("vip") : customer->tier;
    change.vipDiscountPercent = becomesVip ? kVipDiscountPercent : customer->vipDiscountPercent;
    change.lastVisitAt = std::optional<DateTime>(visitTime);
    change.updatedAt = DateTime::now();
    db_.customers().write(change, "WHERE id = ?", {customerId});
    return getCustomerById(customerId);
  });
}

// The newest-first order is relied on by loadProfileFacts, which cuts its recent lists from the
// front.
std::vector<TransactionModel> CustomersDao::customerTransactions(const std::vector<QString>& family) {
  SqlArgs args;
  const std::string filter = dao::familyFilter(family, args);
  return db_.transactions().list("WHERE " + filter + " AND is_deleted = 0 ORDER BY " + newestFirst("created_at"), args);
}

// Sessions of all statuses come back; loadProfileFacts picks out the completed ones itself for the
// visit figures.
std::vector<SessionModel> CustomersDao::customerSessions(const std::vector<QString>& family) {
  SqlArgs args;
  const std::string filter = dao::familyFilter(family, args);
  return db_.sessions().list("WHERE " + filter + " AND is_deleted = 0 ORDER BY " + newestFirst("start_time"), args);
}

int64_t CustomersDao::currentDebt(const QString& customerId) {
  // Only the three columns the receivable effect reads: a customer with years of rows is summed
  // without building a row model per transaction. Newest first, as the whole rows are read.
  SqlArgs args;
  const std::string filter = dao::familyFilter(CustomerIdentityResolver(db_).familyOf(customerId), args);
  int64_t sum = 0;
  for (const SqlRow& r : db_.select("SELECT type, amount, payment_method FROM transactions WHERE " + filter +
                                        " AND is_deleted = 0 ORDER BY " + newestFirst("created_at"),
                                    args)) {
    // Columns are read by position, 0 type, 1 amount, 2 payment method, so a change to the SELECT
    // list has to be repeated here.
    sum = checkedAddSignedInt64(sum, MoneySemantics::receivableEffect(r.at(0).toText(), r.at(1).toInt(), r.at(2).toText()),
                                QStringLiteral("customer debt"));
  }
  return sum;
}

// Builds the running balance from the oldest row forward, then turns the list round to show the
// newest first. Changes of +100 and then -40 give balances 100 and 60, returned as 60, 100, so the
// first entry carries the current debt.
std::vector<DebtHistoryFact> CustomersDao::loadDebtHistory(const QString& customerId) {
  std::vector<TransactionModel> rows = customerTransactions(CustomerIdentityResolver(db_).familyOf(customerId));
  // Sorted afresh by instant and then id: the balance beside a row depends on what came before it,
  // and the id keeps rows of one instant in the same order on each load.
  std::sort(rows.begin(), rows.end(), [](const TransactionModel& a, const TransactionModel& b) {
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return a.id < b.id;
  });
  std::vector<DebtHistoryFact> facts;
  int64_t balance = 0;
  for (auto& row : rows) {
    const int64_t change = receivableEffect(row);
    // Rows that leave the debt unchanged are left out, which does not disturb the balances of the
    // others.
    if (change == 0) continue;
    balance = checkedAddSignedInt64(balance, change, QStringLiteral("customer debt balance"));
    facts.push_back({std::move(row), change, balance});
  }
  std::reverse(facts.begin(), facts.end());
  return facts;
}

int64_t CustomersDao::packageUsageValue(const std::vector<QString>& family) {
  SqlArgs args;
  // The column is given with its table name because the query joins two tables.
  const std::string filter = dao::familyFilter(family, args, "customer_packages.customer_id");
  // Added here, not by SQL's SUM, so that an overflow fails with the money code.
  int64_t sum = 0;
  for (const SqlRow& row : db_.select("SELECT package_entries.value FROM package_entries "
                                      "INNER JOIN customer_packages ON customer_packages.id = package_entries.customer_package_id "
                                      "WHERE " + filter + " AND package_entries.kind IN ('usage', 'usage_reversal')",
                                      args)) {
    // Both kinds are added with the sign they are stored with, unlike the minutes in
    // activePackages, where a reversal is subtracted.
    sum = checkedAddSignedInt64(sum, row.at(0).toInt(), QStringLiteral("package usage value"));
  }
  return sum;
}

std::vector<CustomerPackageFact> CustomersDao::activePackages(const std::vector<QString>& family) {
  SqlArgs args;
  const std::string filter = dao::familyFilter(family, args);
  // Appended after the family ids, because its placeholder comes after theirs in the SQL.
  args.emplace_back(DateTime::now());
  const auto packages = db_.customerPackages().list(
      "WHERE " + filter + " AND status = 'active' AND (expires_at IS NULL OR julianday(expires_at) >= julianday(?))",
      args);
  // Without packages there is nothing to look up, and the entry query below would get an empty id
  // list.
  if (packages.empty()) return {};

  std::vector<QString> ids;
  ids.reserve(packages.size());
  for (const auto& p : packages) ids.push_back(p.id);
  SqlArgs entryArgs;
  dao::appendArgs(entryArgs, ids);
  std::map<QString, int64_t> usedMinutes;
  // One query reads the entries of all the packages found, instead of one query a package.
  for (const auto& entry : db_.packageEntries().list(
           "WHERE customer_package_id IN (" + dao::placeholders(ids.size()) + ")", entryArgs)) {
    // A package seen for the first time starts at 0. Usages of 120 and 90 minutes with a reversal
    // of 90 leave 120 used, so a package of 600 has 480 left.
    int64_t& used = usedMinutes[entry.customerPackageId];
    if (entry.kind == QStringLiteral("usage")) used = checkedAddSignedInt64(used, entry.minutes, QStringLiteral("package minutes used"));
    if (entry.kind == QStringLiteral("usage_reversal")) {
      used = checkedSubtractSignedInt64(used, entry.minutes, QStringLiteral("package minutes used"));
    }
  }

  std::vector<CustomerPackageFact> facts;
  facts.reserve(packages.size());
  for (const auto& p : packages) {
    // The lookup gives 0 used minutes for a package without entries.
    const int64_t remaining =
        checkedSubtractSignedInt64(p.totalMinutes, usedMinutes[p.id], QStringLiteral("package minutes left"));
    // A package used beyond its minutes shows 0 left, not a negative number.
    facts.push_back({p.id, p.nameSnapshot, std::max<int64_t>(remaining, 0), p.status, p.expiresAt});
  }
  return facts;
}

namespace {

// Works on rows already loaded, so loadProfileFacts can reuse its transactions while shopActivity
// reads them itself. Visits and spending are counted from different rows: sales count in both,
// debt collections as visits alone, and returns in spending alone.
CustomerShopActivity shopActivityOf(const std::vector<TransactionModel>& rows) {
  CustomerShopActivity shop;
  for (const auto& r : rows) {
    const bool purchase = r.type == TransactionType::sale;
    if (purchase || r.type == TransactionType::debtCollection) {
      shop.visits = checkedAddSignedInt64(shop.visits, 1, QStringLiteral("customer shop visits"));
      // Compares instants, so the result does not depend on the order of the rows.
      if (!shop.lastVisitAt || r.createdAt > *shop.lastVisitAt) shop.lastVisitAt = r.createdAt;
    }
    // A settlement's correction gives back part of a session, not of a purchase.
    const bool returned =
        r.type == TransactionType::returnType && !MoneySemantics::isSettlementCorrection(r.type, r.idempotencyKey);
    // Collecting a debt adds nothing here, since the sale behind it is the row that counts as
    // spending.
    if (purchase || returned) {
      shop.spent = checkedAddSignedInt64(shop.spent, MoneySemantics::customerServiceValueEffect(r.type, r.amount),
                                         QStringLiteral("customer shop spending"));
    }
  }
  return shop;
}

}  // namespace

CustomerShopActivity CustomersDao::shopActivity(const std::vector<QString>& family) {
  return shopActivityOf(customerTransactions(family));
}

// Accepts the id of a merged customer too and answers with the survivor's profile, covering the
// whole family.
std::optional<CustomerProfileFacts> CustomersDao::loadProfileFacts(const QString& customerId) {
  const CustomerIdentityResolver resolver(db_);
  const auto root = resolver.canonicalOf(customerId);
  // canonicalOf also returns deleted rows, so an archived root has to be turned away here.
  if (!root || root->isDeleted) return std::nullopt;

  const std::vector<QString> family = resolver.familyOfRoot(root->id);
  const std::vector<TransactionModel> txs = customerTransactions(family);
  const std::vector<SessionModel> sessions = customerSessions(family);

  CustomerProfileFacts facts;
  facts.customer = *root;
  for (const auto& s : sessions) {
    if (s.status != QStringLiteral("completed")) continue;
    ++facts.completedVisits;
    // A completed session without an end time is dated by its start.
    const DateTime visit = s.endTime.value_or(s.startTime);
    if (!facts.lastCompletedVisitAt || visit > *facts.lastCompletedVisitAt) facts.lastCompletedVisitAt = visit;
  }
  // Adds the value of package usage to the service value of the transactions, with the final
  // addition checked as well as the sums on both sides.
  facts.serviceValue = checkedAddSignedInt64(
      fold(
          txs, [](const TransactionModel& r) { return MoneySemantics::customerServiceValueEffect(r.type, r.amount); },
          QStringLiteral("customer service value")),
      packageUsageValue(family), QStringLiteral("customer service value"));
  // Uses the payment method as well as type and amount, so it can differ from the service value
  // above, which ignores how a row was paid.
  facts.moneyPaid = fold(
      txs, [](const TransactionModel& r) { return MoneySemantics::tenderEffect(r.type, r.amount, r.paymentMethod); },
      QStringLiteral("customer money paid"));
  // Same family, same rows and same rule as currentDebt, so both give the same figure.
  facts.debt = fold(txs, receivableEffect, QStringLiteral("customer debt"));
  facts.loyaltyBalance = db_.loyaltyEntriesDao().familyBalance(family);
  facts.shop = shopActivityOf(txs);
  // Cut from sessions of all statuses, so one that is still running can appear here without being
  // among the completed visits.
  facts.recentSessions = firstRows(sessions, kRecentRows);
  for (const auto& tx : txs) {
    // Stops once 20 sales are found. Filtering the full list rather than its first 20 rows means
    // that a run of payments or returns does not crowd older sales out.
    if (facts.recentSales.size() == kRecentRows) break;
    if (tx.type == QStringLiteral("sale")) facts.recentSales.push_back(tx);
  }
  facts.recentTransactions = firstRows(txs, kRecentRows);
  facts.activePackages = activePackages(family);
  return facts;
}

}  // namespace orvanta
