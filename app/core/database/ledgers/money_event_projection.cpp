#include "core/database/ledgers/money_event_projection.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/revenue_ledger.h"
#include "core/database/money_semantics.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/money.h"

#include <QMap>

#include <algorithm>
#include <map>

namespace orvanta {
namespace {

const QLatin1String kReversal{"settlement-reversal:"};
const QLatin1String kCreditNote{"settlement-credit-note:"};
const QLatin1String kTournamentRefund{"tournament-refund:"};

// Rows keyed by id in insertion order; a later row with the same id replaces the earlier.
template <class Row>
class Keyed {
 public:
  void put(Row row) {
    const auto it = index_.constFind(row.id);
    if (it != index_.constEnd()) {
      rows_[*it] = std::move(row);
    } else {
      index_.insert(row.id, rows_.size());
      rows_.push_back(std::move(row));
    }
  }
  void putAll(std::vector<Row> rows) {
    if (rows_.capacity() < rows_.size() + rows.size()) rows_.reserve(std::max(2 * rows_.capacity(), rows_.size() + rows.size()));
    for (Row& r : rows) put(std::move(r));
  }
  [[nodiscard]] bool contains(const QString& id) const { return index_.contains(id); }
  [[nodiscard]] const Row* find(const QString& id) const {
    const auto it = index_.constFind(id);
    return it == index_.constEnd() ? nullptr : &rows_[*it];
  }
  [[nodiscard]] size_t size() const { return rows_.size(); }
  [[nodiscard]] std::vector<Row> takeRows() { return std::move(rows_); }
  [[nodiscard]] QHash<QString, size_t> takeIndex() { return std::move(index_); }
  [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }
  [[nodiscard]] std::vector<QString> ids() const {
    std::vector<QString> out;
    for (const Row& r : rows_) out.push_back(r.id);
    return out;
  }

 private:
  std::vector<Row> rows_;
  QHash<QString, size_t> index_;
};

std::optional<QString> originalIdOf(const TransactionModel& t) {
  if (t.originalSaleId) return t.originalSaleId;
  const QString key = t.idempotencyKey.value_or(QString());
  for (const QLatin1String prefix : {kReversal, kCreditNote, kTournamentRefund}) {
    if (key.startsWith(prefix)) {
      if (key.size() >= prefix.size() + 36) return key.mid(prefix.size(), 36);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<QString> displayNotes(const std::optional<QString>& notes) {
  if (!notes) return std::nullopt;
  const qsizetype marker = notes->indexOf(NoteTag::settlementAllocationsMarker);
  return marker < 0 ? *notes : notes->left(marker);
}

// The rows whose `column` is one of `ids`, in one statement: the ids go in as one JSON array.
template <class Row>
std::vector<Row> listByIds(const std::vector<QString>& ids, const char* column, const std::string& head,
                           const std::function<std::vector<Row>(const std::string&, const SqlArgs&)>& list) {
  if (ids.empty()) return {};
  return list(head + column + ledger::kInIdSet, {ledger::idSet(ids)});
}

// The same by a set already built by ledger::idSet; none for none.
template <class Row>
std::vector<Row> listByIds(const std::optional<SqlValue>& idSet, const char* column, const std::string& head,
                           const std::function<std::vector<Row>(const std::string&, const SqlArgs&)>& list) {
  if (!idSet) return {};
  return list(head + column + ledger::kInIdSet, {*idSet});
}

// The money effects of one transaction row on its event; `paymentMethod` is already set.
void setEffects(MoneyEvent& e, const QString& type, int64_t amount, int64_t tax, const std::optional<QString>& key,
                const std::optional<QString>& notes, const std::vector<TenderShare>& parts) {
  const QString& method = *e.paymentMethod;
  e.revenue = MoneySemantics::datedRevenueEffect(type, amount, key, tax);
  e.moneyReceived = MoneySemantics::tenderEffect(type, amount, method);
  e.drawerDelta = MoneySemantics::drawerEffect(amount, notes, parts, method, type);
  e.debtCreated = MoneySemantics::receivableEffect(type, amount, method);
  if (method == PaymentMethod::mixed) e.tenders = MoneySemantics::tenderShares(type, amount, parts, method);
}

std::optional<QString> parentKeyOf(const std::optional<QString>& transactionId, const std::optional<QString>& sessionId) {
  if (transactionId) return transactionId;
  if (sessionId) return QStringLiteral("session:") + *sessionId;
  return std::nullopt;
}

// One load of the money history of a period. The steps run in this order, each reading what the
// ones before it gathered: the period's own rows; the rows they belong with (the settlements of
// their sessions, the originals they name, the sessions they point at, the rows that return,
// correct or refund them); the links between rows; an event for each row; then the listed page
// and the details of every event built.
class MoneyEventLoader {
 public:
  MoneyEventLoader(AppDatabase& db, const DateTime& start, const DateTime& end, const MoneyEventFilters& filters)
      : db_(db), start_(start), end_(end), filters_(filters) {}

  MoneyEventPage load() {
    resolveFamily();
    readPeriodRows();
    addSessionSettlements();
    addOriginals();
    addPointedSessions();
    addRelations();
    linkRows();
    buildTransactionEvents();
    buildSessionEvents();
    buildLoyaltyEvents();
    buildPackageEvents();
    std::vector<MoneyEvent> listed = listedEvents();
    return MoneyEventPage(details(), std::move(listed));
  }

 private:
  // Read with the columns the history uses only: the models never leave the load.
  std::vector<TransactionModel> readTransactions(const std::string& from, const SqlArgs& args) const {
    return ledger::readTransactionSummaries(db_, from, args);
  }
  std::vector<TransactionModel> transactions(const std::string& clause, const SqlArgs& args) const {
    return readTransactions("transactions t " + clause, args);
  }
  std::vector<SessionModel> sessionsBy(const std::string& clause, const SqlArgs& args) const {
    return db_.sessions().list(clause, args);
  }
  std::vector<LoyaltyEntryModel> loyaltyBy(const std::string& clause, const SqlArgs& args) const {
    return db_.loyaltyEntries().list(clause, args);
  }
  std::vector<PackageEntryModel> packagesBy(const std::string& clause, const SqlArgs& args) const {
    return db_.packageEntries().list(clause, args);
  }
  // The transactions by the ids of `ids` in `column`.
  std::vector<TransactionModel> transactionsIn(const std::vector<QString>& ids, const char* column,
                                               const std::string& head) const {
    return listByIds<TransactionModel>(ids, column, head, [this](const std::string& clause, const SqlArgs& args) {
      return transactions(clause, args);
    });
  }
  // `clause` narrowed to the customer's family when the filter names a customer.
  std::pair<std::string, SqlArgs> withFamily(std::string clause, SqlArgs args, const char* column) const {
    if (family_) {
      clause += std::string(" AND ") + column + ledger::kInIdSet;
      args.push_back(ledger::idSet(*family_));
    }
    return std::make_pair(clause, args);
  }

  void resolveFamily() {
    if (filters_.customerId) family_ = CustomerIdentityResolver(db_).familyOf(*filters_.customerId);
  }

  // The period's own rows: its transactions, the sessions it recognizes, its loyalty redemptions
  // and its package entries.
  void readPeriodRows() {
    const SqlCondition created = instantBetween("created_at", start_, end_);
    const auto [tClause, tArgs] = withFamily("WHERE is_deleted = 0 AND " + created.sql, created.args, "customer_id");
    periodTransactions_ = transactions(tClause, tArgs);
    primaryIds_.reserve(periodTransactions_.size());
    for (const TransactionModel& t : periodTransactions_) primaryIds_.push_back(t.id);
    sessions_ = RevenueLedger(db_).recognizedSessions(start_, end_, family_);
    primarySessions_ = sessions_.size();
    const auto [lClause, lArgs] = withFamily("WHERE kind = 'redeem' AND " + created.sql, created.args, "customer_id");
    redemptions_ = loyaltyBy(lClause, lArgs);
    std::string pClause = "WHERE " + created.sql;
    SqlArgs pArgs = created.args;
    if (family_) {
      pClause += " AND customer_package_id IN (SELECT id FROM customer_packages WHERE customer_id IN "
                 "(SELECT value FROM json_each(?)))";
      pArgs.push_back(ledger::idSet(*family_));
    }
    packageEntries_ = packagesBy(pClause, pArgs);
  }

  // The working set: the period's transactions and the settlements of its sessions.
  void addSessionSettlements() {
    for (const SessionModel& s : sessions_) sessionIds_.push_back(s.id);
    X_.putAll(std::move(periodTransactions_));
    X_.putAll(transactionsIn(sessionIds_, "session_id", kSettlementsHead));
  }

  // The transactions that the working set, the redemptions and the package entries name as theirs.
  void addOriginals() {
    std::vector<QString> originals;
    for (const TransactionModel& t : X_.rows()) {
      if (const auto o = originalIdOf(t)) originals.push_back(*o);
    }
    for (const auto& e : redemptions_) {
      if (e.transactionId) originals.push_back(*e.transactionId);
    }
    for (const auto& e : packageEntries_) {
      if (e.transactionId) originals.push_back(*e.transactionId);
    }
    X_.putAll(transactionsIn(ledger::distinct(originals), "id", "WHERE is_deleted = 0 AND "));
  }

  // The completed sessions the working set points at beyond the period's, and their settlements.
  void addPointedSessions() {
    QSet<QString> known(sessionIds_.begin(), sessionIds_.end());
    std::vector<QString> extra;
    auto note = [&](const std::optional<QString>& id) {
      if (id && !known.contains(*id)) extra.push_back(*id);
    };
    for (const TransactionModel& t : X_.rows()) note(t.sessionId);
    for (const auto& e : redemptions_) note(e.sessionId);
    for (const auto& e : packageEntries_) note(e.sessionId);
    extra = ledger::distinct(extra);
    const std::optional<SqlValue> extraSet = extra.empty() ? std::nullopt : std::optional<SqlValue>(ledger::idSet(extra));
    // By the ids: the unary + keeps the status index (every completed session) out of the plan.
    for (SessionModel& s : listByIds<SessionModel>(extraSet, "id", "WHERE +status = 'completed' AND is_deleted = 0 AND ",
                                                      [this](const std::string& clause, const SqlArgs& args) {
                                                        return sessionsBy(clause, args);
                                                      })) {
      sessions_.push_back(std::move(s));
    }
    X_.putAll(listByIds<TransactionModel>(extraSet, "session_id", kSettlementsHead,
                                          [this](const std::string& clause, const SqlArgs& args) {
                                            return transactions(clause, args);
                                          }));
    for (const SessionModel& s : sessions_) sessionList_.push_back(s.id);
    if (!sessionList_.empty()) sessionSet_ = ledger::idSet(sessionList_);
  }

  // Rows that return, correct or refund a row of the working set: by their original, or by the
  // key that names a row of the set, looked up id by id on the key's index (a scan of every key
  // with the prefix would read the returns of all time). A row found by its key is kept only
  // when the id its key names is in the set.
  void addRelations() {
    const std::vector<QString> ids = X_.ids();
    const QSet<QString> inSet(ids.begin(), ids.end());
    if (ids.empty()) return;
    const SqlValue idSet = ledger::idSet(ids);
    std::vector<TransactionModel> related =
        transactions(std::string("WHERE is_deleted = 0 AND original_sale_id") + ledger::kInIdSet, {idSet});
    // A credit note's key goes on past the id ("…:<id>:<request>"); the others end with it.
    std::vector<TransactionModel> keyed = readTransactions(
        "json_each(?3) j JOIN transactions t ON t.idempotency_key IN (?1 || j.value, ?2 || j.value) "
        "WHERE +t.type = 'return' AND t.is_deleted = 0",
        {SqlValue(QString(kReversal)), SqlValue(QString(kTournamentRefund)), idSet});
    std::vector<TransactionModel> creditNotes = readTransactions(
        "json_each(?2) j JOIN transactions t ON t.idempotency_key >= ?1 || j.value || ':' "
        "AND t.idempotency_key < ?1 || j.value || ';' WHERE +t.type = 'return' AND t.is_deleted = 0",
        {SqlValue(QString(kCreditNote)), idSet});
    keyed.insert(keyed.end(), std::make_move_iterator(creditNotes.begin()), std::make_move_iterator(creditNotes.end()));
    for (TransactionModel& t : keyed) {
      for (const QLatin1String prefix : {kReversal, kCreditNote, kTournamentRefund}) {
        if (!t.idempotencyKey->startsWith(prefix)) continue;
        const QString rest = t.idempotencyKey->mid(prefix.size());
        const bool named = prefix == kCreditNote ? inSet.contains(rest.section(QLatin1Char(':'), 0, 0)) &&
                                                       rest.contains(QLatin1Char(':'))
                                                 : inSet.contains(rest);
        if (named) related.push_back(std::move(t));
        break;
      }
    }
    X_.putAll(std::move(related));
  }

  // Which rows name each row as their original, the tender parts of every row, and the
  // settlements of each session.
  void linkRows() {
    if (!X_.rows().empty()) linkedSet_ = ledger::idSet(X_.ids());
    for (const TransactionModel& t : X_.rows()) {
      if (const auto o = originalIdOf(t)) relatedOf_[*o].insert(t.id);
    }
    shares_ = db_.transactionTendersDao().sharesFor(X_.rows());
    for (const TransactionModel& t : X_.rows()) {
      if (t.type == TransactionType::sessionSettlement && t.sessionId) settlementsOf_[*t.sessionId].push_back(&t);
    }
  }

  static std::vector<QString> sortedIds(const QSet<QString>& set) {
    std::vector<QString> ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void buildTransactionEvents() {
    for (const TransactionModel& t : X_.rows()) {
      MoneyEvent e;
      e.id = e.sourceId = t.id;
      e.sourceType = QStringLiteral("transaction");
      e.kind = MoneyEventProjection::transactionKind(t.type, t.paymentMethod, t.idempotencyKey, t.notes);
      e.occurredAt = t.createdAt.toLocal();
      e.amount = t.amount;
      e.paymentMethod = t.paymentMethod;
      e.employeeId = t.employeeId;
      e.customerId = t.customerId;
      e.sessionId = t.sessionId;
      e.notes = displayNotes(t.notes);
      e.originalId = originalIdOf(t);
      e.relatedIds = sortedIds(relatedOf_.value(t.id));
      if (t.type == TransactionType::sessionSettlement && t.sessionId) e.parentKey = QStringLiteral("session:") + *t.sessionId;
      setEffects(e, t.type, t.amount, t.tax, t.idempotencyKey, t.notes, shares_.value(t.id));
      E_.put(std::move(e));
    }
  }

  // A session's revenue: its total cost less its settlements' tax, paid by its settlements'
  // method (mixed when there are several) and taken by the employee of the last one.
  void buildSessionEvents() {
    for (const SessionModel& s : sessions_) {
      std::vector<const TransactionModel*> settled = settlementsOf_.value(s.id);
      std::sort(settled.begin(), settled.end(), [](const TransactionModel* a, const TransactionModel* b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
      });
      MoneyEvent e;
      e.id = QStringLiteral("session:") + s.id;
      e.sourceType = QStringLiteral("session");
      e.sourceId = s.id;
      e.sessionId = s.id;
      e.kind = QStringLiteral("session_revenue");
      e.occurredAt = s.endTime.value_or(s.startTime).toLocal();
      e.amount = s.totalCost;
      e.customerId = s.customerId;
      int64_t tax = 0;
      QSet<QString> seen;
      for (const TransactionModel* t : settled) {
        tax = checkedAddSignedInt64(tax, t->tax, QStringLiteral("session settlement tax"));
        for (const QString& r : sortedIds(relatedOf_.value(t->id))) {
          if (!seen.contains(r)) {
            seen.insert(r);
            e.relatedIds.push_back(r);
          }
        }
        e.transactionIds.push_back(t->id);
      }
      std::sort(e.transactionIds.begin(), e.transactionIds.end());
      if (settled.empty()) {
        e.employeeId = s.employeeId;
      } else {
        e.paymentMethod = settled.size() == 1 ? settled.front()->paymentMethod : QString(PaymentMethod::mixed);
        e.employeeId = settled.back()->employeeId;
      }
      e.revenue = checkedSubtractSignedInt64(s.totalCost, tax, QStringLiteral("session revenue"));
      E_.put(std::move(e));
    }
  }

  // The period's redemptions and those of the working set's rows and sessions.
  void buildLoyaltyEvents() {
    Keyed<LoyaltyEntryModel> loyalty;
    auto loyaltyWhere = [this](const std::string& clause, const SqlArgs& args) { return loyaltyBy(clause, args); };
    loyalty.putAll(redemptions_);
    loyalty.putAll(listByIds<LoyaltyEntryModel>(linkedSet_, "transaction_id", "WHERE kind = 'redeem' AND ", loyaltyWhere));
    loyalty.putAll(listByIds<LoyaltyEntryModel>(sessionSet_, "session_id", "WHERE kind = 'redeem' AND ", loyaltyWhere));
    for (const LoyaltyEntryModel& l : loyalty.rows()) {
      MoneyEvent e;
      e.id = QStringLiteral("loyalty:") + l.id;
      e.sourceType = QStringLiteral("loyalty");
      e.sourceId = l.id;
      e.kind = QStringLiteral("loyalty_redemption");
      e.occurredAt = l.createdAt.toLocal();
      e.amount = l.moneyBasis;
      e.employeeId = l.employeeId;
      e.customerId = l.customerId;
      e.sessionId = l.sessionId;
      e.parentKey = parentKeyOf(l.transactionId, l.sessionId);
      if (e.parentKey) children_.emplace_back(*e.parentKey, e.id);
      E_.put(std::move(e));
    }
  }

  // The period's package entries and those of the working set's rows and sessions, each with the
  // customer of its package; a refund earns nothing.
  void buildPackageEvents() {
    Keyed<PackageEntryModel> packages;
    auto packagesWhere = [this](const std::string& clause, const SqlArgs& args) { return packagesBy(clause, args); };
    packages.putAll(packageEntries_);
    packages.putAll(listByIds<PackageEntryModel>(linkedSet_, "transaction_id", "WHERE ", packagesWhere));
    packages.putAll(listByIds<PackageEntryModel>(sessionSet_, "session_id", "WHERE ", packagesWhere));
    std::vector<QString> packageIds;
    for (const PackageEntryModel& p : packages.rows()) packageIds.push_back(p.customerPackageId);
    QHash<QString, QString> customerOfPackage;
    const std::vector<QString> distinctPackages = ledger::distinct(packageIds);
    if (!distinctPackages.empty()) {
      for (const SqlRow& r : db_.select(std::string("SELECT id, customer_id FROM customer_packages WHERE id") + ledger::kInIdSet,
                                        {ledger::idSet(distinctPackages)})) {
        customerOfPackage.insert(r.at(0).toText(), r.at(1).toText());
      }
    }
    for (const PackageEntryModel& p : packages.rows()) {
      MoneyEvent e;
      e.id = QStringLiteral("package:") + p.id;
      e.sourceType = QStringLiteral("package");
      e.sourceId = p.id;
      e.kind = QStringLiteral("package_") + p.kind;
      e.occurredAt = p.createdAt.toLocal();
      e.amount = p.value;
      e.employeeId = p.employeeId;
      e.sessionId = p.sessionId;
      if (customerOfPackage.contains(p.customerPackageId)) e.customerId = customerOfPackage.value(p.customerPackageId);
      e.parentKey = parentKeyOf(p.transactionId, p.sessionId);
      e.revenue = p.kind == QLatin1String("refund") ? 0 : p.value;
      if (e.parentKey) children_.emplace_back(*e.parentKey, e.id);
      E_.put(std::move(e));
    }
  }

  // The events of the period's own rows that pass the filters (the customer's was applied when
  // the rows were read), newest first, then by id.
  std::vector<MoneyEvent> listedEvents() const {
    MoneyEventFilters listFilter = filters_;
    listFilter.customerId.reset();
    std::vector<QString> listed;
    QSet<QString> listedSet;
    auto list = [&](const QString& id) {
      if (!listedSet.contains(id)) {
        listedSet.insert(id);
        listed.push_back(id);
      }
    };
    for (const QString& id : primaryIds_) list(id);
    for (size_t i = 0; i < primarySessions_; ++i) list(QStringLiteral("session:") + sessions_[i].id);
    for (const auto& l : redemptions_) list(QStringLiteral("loyalty:") + l.id);
    for (const auto& p : packageEntries_) list(QStringLiteral("package:") + p.id);
    // Sorted as pointers, then copied once in order: an event is too large to move about in a sort.
    // Attribution to a method changes neither the instant nor the id the order reads.
    std::vector<const MoneyEvent*> picked;
    picked.reserve(listed.size());
    for (const QString& id : listed) {
      const MoneyEvent* e = E_.find(id);
      if (!e || !listFilter.matches(*e)) continue;
      picked.push_back(e);
    }
    std::sort(picked.begin(), picked.end(), [](const MoneyEvent* a, const MoneyEvent* b) {
      return a->occurredAt != b->occurredAt ? b->occurredAt < a->occurredAt : a->id < b->id;
    });
    std::vector<MoneyEvent> events;
    events.reserve(picked.size());
    for (const MoneyEvent* e : picked) events.push_back(filters_.method ? e->attributedTo(*filters_.method) : *e);
    return events;
  }

  // `ids` without repeats, each where it first appears. An event names a handful of others, so
  // a search of the few kept beats a hash set built for each event.
  static std::vector<QString> firstOfEach(std::vector<QString> ids) {
    if (ids.size() > 16) return ledger::distinct(ids);
    size_t kept = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(kept), ids[i]) != ids.begin() + static_cast<std::ptrdiff_t>(kept)) continue;
      if (kept != i) ids[kept] = std::move(ids[i]);
      ++kept;
    }
    ids.resize(kept);
    return ids;
  }

  // Every event built with the events related to it: its original, the rows related to it, its
  // settlements, its parent and its children, as positions among the events. Moves the events out.
  MoneyEventDetails details() {
    QHash<QString, std::vector<QString>> childrenOf;
    for (const auto& [parent, child] : children_) childrenOf[parent].push_back(child);
    MoneyEventDetails details;
    details.relatedStart.reserve(E_.size() + 1);
    for (const MoneyEvent& e : E_.rows()) {
      details.relatedStart.push_back(static_cast<uint32_t>(details.related.size()));
      std::vector<QString> ids;
      if (e.originalId) ids.push_back(*e.originalId);
      ids.insert(ids.end(), e.relatedIds.begin(), e.relatedIds.end());
      ids.insert(ids.end(), e.transactionIds.begin(), e.transactionIds.end());
      if (e.parentKey) ids.push_back(*e.parentKey);
      if (const auto kids = childrenOf.constFind(e.id); kids != childrenOf.constEnd()) ids.insert(ids.end(), kids->begin(), kids->end());
      for (const QString& id : firstOfEach(std::move(ids))) {
        if (const MoneyEvent* rel = E_.find(id)) details.related.push_back(static_cast<uint32_t>(rel - E_.rows().data()));
      }
    }
    details.relatedStart.push_back(static_cast<uint32_t>(details.related.size()));
    details.byId = E_.takeIndex();
    details.events = E_.takeRows();
    return details;
  }

  // By the session index (the unary + keeps the type index out of the plan).
  static constexpr const char* kSettlementsHead = "WHERE +type = 'session_settlement' AND is_deleted = 0 AND ";

  AppDatabase& db_;
  const DateTime& start_;
  const DateTime& end_;
  const MoneyEventFilters& filters_;
  std::optional<std::vector<QString>> family_;

  // The period's own rows; its transactions move into the working set.
  std::vector<TransactionModel> periodTransactions_;
  std::vector<QString> primaryIds_;
  std::vector<LoyaltyEntryModel> redemptions_;
  std::vector<PackageEntryModel> packageEntries_;
  // The period's sessions first (primarySessions_ of them), then those the working set points at.
  std::vector<SessionModel> sessions_;
  size_t primarySessions_ = 0;
  std::vector<QString> sessionIds_;   // of the period's sessions
  std::vector<QString> sessionList_;  // of every session read
  std::optional<SqlValue> sessionSet_;  // the same as one set; none for none

  Keyed<TransactionModel> X_;  // the working set of transactions
  std::optional<SqlValue> linkedSet_;  // its ids as one set, once it is complete
  QHash<QString, QSet<QString>> relatedOf_;
  QHash<QString, std::vector<TenderShare>> shares_;
  QHash<QString, std::vector<const TransactionModel*>> settlementsOf_;

  Keyed<MoneyEvent> E_;  // every event built, by id
  std::vector<std::pair<QString, QString>> children_;  // parent key, child event id, in the order built
};

}  // namespace

QString MoneyEventProjection::transactionKind(const QString& type, const QString& method,
                                              const std::optional<QString>& key, const std::optional<QString>& notes) {
  const QString k = key.value_or(QString());
  if (k.startsWith(kReversal)) return QStringLiteral("settlement_correction");
  if (k.startsWith(kCreditNote)) return QStringLiteral("settlement_credit_note");
  if (k.startsWith(kTournamentRefund)) return QStringLiteral("tournament_entry_refund");
  // The tag opens the notes; free text that merely mentions it is no entry fee.
  if (type == TransactionType::sale && notes && notes->startsWith(NoteTag::tournamentEntryFee)) {
    return QStringLiteral("tournament_entry_fee");
  }
  if (method == PaymentMethod::onAccount) return QStringLiteral("on_account_") + type;
  return type;
}

MoneyEventPage MoneyEventProjection::load(const DateTime& start, const DateTime& end,
                                          const MoneyEventFilters& filters) const {
  if (end < start) throw ValidationException(QStringLiteral("نهاية الفترة تسبق بدايتها"), QStringLiteral("VALIDATION_ERROR"));
  return db_.transaction([&] { return loadInTransaction(start, end, filters); });
}

MoneyEventTotals MoneyEventProjection::totals(const DateTime& start, const DateTime& end,
                                              const MoneyEventFilters& filters) const {
  // A filter decides event by event what is listed; only the whole period is summed as read.
  if (!(filters == MoneyEventFilters{})) return load(start, end, filters).totals();
  if (end < start) throw ValidationException(QStringLiteral("نهاية الفترة تسبق بدايتها"), QStringLiteral("VALIDATION_ERROR"));
  return db_.transaction([&] {
    MoneyEventTotals totals;
    // The period's rows: of each only what its effects read. The key tells a return that corrects
    // a settlement, the notes an expense that bought stock; neither changes the effects of other
    // rows, so the texts of the others are not read.
    const SqlCondition created = instantBetween("created_at", start, end);
    // Each row's instant comes as its julianday (milliseconds, rounded), which orders rows as their
    // instants do without reading their texts; only the rows that share a method's newest
    // julianday are read again for the exact instant and id that decide which comes first.
    const std::vector<SqlRow> rows = db_.select(
        "SELECT CASE WHEN payment_method = 'mixed' THEN id END, type, amount, tax, payment_method, "
        "CASE WHEN type = 'return' THEN idempotency_key END, CASE WHEN type = 'expense' THEN notes END, rowid, "
        "julianday(created_at) FROM transactions "
        "WHERE is_deleted = 0 AND " + created.sql,
        created.args);
    std::vector<QString> mixed;
    for (const SqlRow& r : rows) {
      if (!r.at(0).isNull()) mixed.push_back(r.at(0).toText());
    }
    const auto shares = db_.transactionTendersDao().sharesForIds(mixed);
    // The listed page meets its events newest first (then by id), and each event's shares in
    // their order; its methods keep the order in which they are first met there, so here each
    // method remembers the first place it would be met.
    struct FirstMet {
      DateTime at;
      QString id;
      size_t share = 0;
      [[nodiscard]] bool before(const FirstMet& other) const {
        if (at != other.at) return other.at < at;
        if (id != other.id) return id < other.id;
        return share < other.share;
      }
    };
    // Per method: the newest julianday it is met at, and the rows (row number, first share) met there.
    struct Newest {
      double julianDay = 0;
      std::vector<std::pair<int64_t, size_t>> rows;
    };
    QHash<QString, Newest> newest;
    for (const SqlRow& r : rows) {
      MoneyEvent e;
      e.paymentMethod = r.at(4).toText();
      const std::vector<TenderShare> parts = r.at(0).isNull() ? std::vector<TenderShare>{} : shares.value(r.at(0).toText());
      setEffects(e, r.at(1).toText(), r.at(2).toInt(), r.at(3).toInt(), ledger::optionalText(r.at(5)),
                 ledger::optionalText(r.at(6)), parts);
      totals.add(e);
      const double julianDay = r.at(8).toReal();
      const int64_t rowNumber = r.at(7).toInt();
      auto meet = [&](const QString& method, size_t share) {
        const auto known = newest.find(method);
        if (known == newest.end()) {
          newest.insert(method, Newest{julianDay, {{rowNumber, share}}});
        } else if (julianDay > known->julianDay) {
          *known = Newest{julianDay, {{rowNumber, share}}};
        } else if (julianDay == known->julianDay && (known->rows.empty() || known->rows.back().first != rowNumber)) {
          known->rows.emplace_back(rowNumber, share);
        }
      };
      for (size_t i = 0; i < e.tenders.size(); ++i) meet(e.tenders[i].method, i);
      if (e.tenders.empty() && e.moneyReceived != 0) meet(*e.paymentMethod, 0);
    }
    std::vector<QString> candidateRows;
    for (const Newest& n : newest) {
      for (const auto& [rowNumber, share] : n.rows) candidateRows.push_back(QString::number(rowNumber));
    }
    QHash<int64_t, std::pair<DateTime, QString>> candidates;  // row number -> instant, id
    if (!candidateRows.empty()) {
      for (const SqlRow& r : db_.select("SELECT rowid, created_at, id FROM transactions WHERE rowid IN "
                                        "(SELECT CAST(value AS INTEGER) FROM json_each(?))",
                                        {ledger::idSet(candidateRows)})) {
        candidates.insert(r.at(0).toInt(), {DateTime::fromStorageText(r.at(1).toText()).toLocal(), r.at(2).toText()});
      }
    }
    QHash<QString, FirstMet> firstMet;
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
      std::optional<FirstMet> best;
      for (const auto& [rowNumber, share] : it->rows) {
        const auto& [at, id] = candidates.value(rowNumber);
        const FirstMet here{at, id, share};
        if (!best || here.before(*best)) best = here;
      }
      if (best) firstMet.insert(it.key(), *best);
    }
    std::vector<std::pair<QString, int64_t>> methods = totals.tenderByMethod.entries();
    std::stable_sort(methods.begin(), methods.end(), [&](const auto& a, const auto& b) {
      return firstMet.value(a.first).before(firstMet.value(b.first));
    });
    totals.tenderByMethod = OrderedAmounts();
    for (const auto& [method, amount] : methods) totals.tenderByMethod[method] = amount;
    // Sessions that ended in the period: their total cost less their settlements' tax, read with
    // their settlement rows by one join from the window's sessions.
    const SqlCondition ended = instantBetween("s.end_time", start, end);
    QHash<int64_t, std::pair<int64_t, int64_t>> sessions;  // row number -> total cost, settlement tax
    for (const SqlRow& r : db_.select("SELECT s.rowid, s.total_cost, x.tax FROM sessions s LEFT JOIN transactions x "
                                      "ON x.session_id = s.id AND +x.type = 'session_settlement' AND x.is_deleted = 0 "
                                      "WHERE +s.status = 'completed' AND s.is_deleted = 0 AND " + ended.sql,
                                      ended.args)) {
      auto& [cost, tax] = sessions[r.at(0).toInt()];
      cost = r.at(1).toInt();
      if (!r.at(2).isNull()) tax = checkedAddSignedInt64(tax, r.at(2).toInt(), QStringLiteral("settlement tax"));
    }
    for (const auto& [cost, tax] : sessions) {
      MoneyEvent e;
      e.revenue = checkedSubtractSignedInt64(cost, tax, QStringLiteral("session revenue"));
      totals.add(e);
    }
    // Package entries earn their value, refunds nothing; loyalty redemptions move no money.
    MoneyEvent packages;
    packages.revenue = RevenueLedger(db_).packageRevenueBetween(start, end);
    totals.add(packages);
    return totals;
  });
}

std::optional<MoneyEventDetail> MoneyEventProjection::getDetail(const QString& id) const {
  return db_.transaction([&]() -> std::optional<MoneyEventDetail> {
    std::optional<DateTime> at;
    if (id.startsWith(QLatin1String("session:"))) {
      const auto r = db_.selectOne("SELECT end_time FROM sessions WHERE id = ? AND is_deleted = 0 AND status = 'completed'",
                                   {id.mid(8)});
      if (r && !r->at(0).isNull()) at = r->at(0).toDateTime();
    } else if (id.startsWith(QLatin1String("loyalty:"))) {
      const auto r = db_.selectOne("SELECT created_at FROM loyalty_entries WHERE id = ? AND kind = 'redeem'", {id.mid(8)});
      if (r) at = r->at(0).toDateTime();
    } else if (id.startsWith(QLatin1String("package:"))) {
      const auto r = db_.selectOne("SELECT created_at FROM package_entries WHERE id = ?", {id.mid(8)});
      if (r) at = r->at(0).toDateTime();
    } else {
      const auto r = db_.selectOne("SELECT created_at FROM transactions WHERE id = ? AND is_deleted = 0", {id});
      if (r) at = r->at(0).toDateTime();
    }
    if (!at) return std::nullopt;
    return loadInTransaction(*at, *at, {}).detailById(id);
  });
}

MoneyEventPage MoneyEventProjection::loadInTransaction(const DateTime& start, const DateTime& end,
                                                       const MoneyEventFilters& filters) const {
  return MoneyEventLoader(db_, start, end, filters).load();
}

}  // namespace orvanta
