// Settlement corrections on the 1,000,000-money-row lounge file with 100,000 completed sessions,
// against hand-written SQL reading and writing the same rows, measured in one run:
//   - opening the settlement history: the 50 sessions that ended last and the correction summary
//     of each, as the history's list reads them (a worker call for the sessions, one for their summaries),
//     against hand-written queries of the same rows in one worker call;
//   - the correction summary of a settlement (what the history opens the correction dialog with);
//   - a credit note of 20 lines: the actor's right, the settlement and its earlier corrections
//     read, the open shift, one "return" row, the stock engine's repeat-request lookup, 20 stock
//     restores (pool, value event, movement), 20 returned item rows and the audit row, in one
//     transaction.
// Both sides go through the database worker. The settlement's lines hold enough units that every
// repetition credits one more unit of each. The run works on a copy of the generated file (VACUUM
// INTO), so the shared file is never written and every run starts from the same settlement.

#include "core/costing/passive_movement_identity.h"
#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/audit_logger.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/sessions/data/datasources/session_local_data_source.h"
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using namespace orvanta;

// Compares the ratio of the program's data sources to hand-written SQL for three operations, each
// as a pair of functions that do the same work. One lazily built Bench holds the private database
// copy, the stock and audit collaborators and the credit note lines, and both sides of each pair
// run against it. main builds it first, refuses to measure unless both sides of the history agree
// on their figures, then registers the pairs and runs them. The history and summary pairs only
// read. The credit note pair commits its rows, so the settlement gathers corrections as the run
// goes on.
constexpr int kLines = 20;
constexpr int kHistoryLimit = 50;  // the sessions the settlement history lists
constexpr int64_t kUnits = 1000000;  // units of every line: room for every repetition's credit
// Fixed so that the setup, the cleanup of the copy and both sides of each pair name the same
// session. The settlement's idempotency key is this id behind "session-settlement:", which is how
// Bench finds the row again.
const QString kSessionId = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000020");

// A completed session on the generated file whose card settlement carries 20 tab lines.
void addCorrectableSession(AppDatabase& d) {
  const DateTime now = DateTime::now();
  // Any resource and any admin will do here; the generated file must already hold at least one of
  // each, because the rows are read without a check.
  const QString resource = d.selectOne("SELECT id FROM resources LIMIT 1")->at(0).toText();
  const QString employee = d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
  auto session = SessionsCompanion::insert(kSessionId, resource, QStringLiteral("زائر"), now, QStringLiteral("completed"), now, now);
  session.endTime = std::optional<DateTime>(now);
  d.sessions().insert(session);
  const QString charge = newUuidV4();
  // The charge totals 20 lines x 1,000,000 units x 100 = 2,000,000,000. The product query below
  // has its own literal LIMIT 20, which has to stay equal to kLines, or this total and the sum of
  // the lines part ways.
  auto chargeRow = TransactionsCompanion::insert(charge, QStringLiteral("session_charge"), kLines * kUnits * 100,
                                                 QStringLiteral("session_tab"), employee, now, now);
  chargeRow.sessionId = std::optional<QString>(kSessionId);
  d.transactions().insert(chargeRow);
  // Filled in step with the item rows, then stored as text in the settlement's notes. The
  // summaries take the lines from those notes, not from the charge's items.
  SettlementAllocations snapshot;
  int64_t amount = 0;
  for (const SqlRow& row : d.select("SELECT id, name FROM products WHERE is_deleted = 0 ORDER BY id LIMIT 20")) {
    const QString item = newUuidV4();
    auto itemRow = TransactionItemsCompanion::insert(item, charge, row.at(0).toText(), row.at(1).toText(), kUnits, 100,
                                                     kUnits * 100, now);
    // Each unit cost 60 and sells at 100. The cost is kept for the whole line, 60,000,000, so a
    // correction has to work out the share of the units it returns.
    itemRow.totalCostSnapshot = std::optional<int64_t>(kUnits * 60);
    itemRow.costBasis = std::optional<QString>(QStringLiteral("moving_weighted_average"));
    d.transactionItems().insert(itemRow);
    // The item's id becomes the line's ref. Later lookups of costs and of returned units all go by
    // this ref, so it has to be the id of the row just inserted. The line has no tax, may go back
    // to stock and names no cafeteria order.
    snapshot.lines.push_back({item, row.at(0).toText(), row.at(1).toText(), kUnits, 100, kUnits * 100, 0, true, std::nullopt});
    amount += kUnits * 100;
  }
  auto settlement = TransactionsCompanion::insert(newUuidV4(), QStringLiteral("session_settlement"), amount,
                                                  QStringLiteral("card"), employee, now, now);
  // Bench looks the settlement up by this key, both to clear its corrections and to read its
  // notes.
  settlement.idempotencyKey = std::optional<QString>(QStringLiteral("session-settlement:") + kSessionId);
  settlement.sessionId = std::optional<QString>(kSessionId);
  settlement.notes = std::optional<QString>(snapshot.settlementNotes());
  d.transactions().insert(settlement);
  // Runs after the items are inserted, because it finds the products through them. The pool holds
  // 1,000,000,000 units worth 60,000,000,000, or 60 each, the same as the unit cost of the lines,
  // so a unit restored at 60 leaves the average cost where it was.
  d.execute("UPDATE products SET quantity = 1000000000, inventory_value_total = 60000000000, "
            "inventory_valuation_status = 'verified' WHERE id IN (SELECT product_id FROM transaction_items WHERE transaction_id = ?)",
            {charge});
}

// The fixture all the measured functions share. Members are destroyed in reverse order of
// declaration, so the database handle declared after dir lets go before the temporary folder is
// removed; keep dir first.
struct Bench {
  QTemporaryDir dir{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-corrections-bench-XXXXXX")};
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<StockMutationPort> writer;
  std::shared_ptr<AuditRepositoryImpl> auditRepository;
  std::shared_ptr<AuditLogger> audit;
  QString admin;
  // One unit of each settlement line, filled once by the constructor and passed unchanged to every
  // credit note of the program's side.
  std::vector<CreditNoteLine> lines;

  // Prepares the copy in a strict order: generate or open the shared file, copy it, close it, open
  // the copy, clear its corrections, then build the collaborators on it. Each worker call is
  // waited for, so the next step sees its result and the constructor returns with admin and lines
  // filled.
  Bench() {
    LoungeDataOptions options = yearsOfALounge(1000000, 5000);
    options.completedSessions = 100000;
    const QString copy = dir.filePath(QStringLiteral("corrections.db"));
    {
      std::shared_ptr<AppDatabase> shared = generatedBenchFile(QStringLiteral("corrections_1000000.db"), options, addCorrectableSession);
      // VACUUM INTO cannot run inside a transaction and needs a target that does not exist yet or
      // is empty, which the fresh temporary folder provides. The wait matters: the shared database
      // is closed on the next line.
      shared->run([copy](AppDatabase& d) { d.execute("VACUUM INTO ?", {copy}); }).waitForFinished();
      shared->close();
    }
    db = AppDatabase::overFile(copy);
    // Earlier versions of this benchmark wrote their credit notes into the shared file: the copy
    // starts from the settlement as generated, with no correction. (Their stock movements stay;
    // the stock ledgers are append-only.)
    db->run([](AppDatabase& d) {
        // Both deletes commit together, so the copy cannot be left with return rows stripped of
        // their items.
        d.transaction([&] {
          const SqlArgs settlement{QStringLiteral("session-settlement:") + kSessionId};
          // The items go first, because they are found through the return rows that the second
          // delete removes. In the other order this subquery would match nothing and the items
          // would stay behind.
          d.execute("DELETE FROM transaction_items WHERE transaction_id IN (SELECT id FROM transactions WHERE type = 'return' "
                    "AND original_sale_id = (SELECT id FROM transactions WHERE idempotency_key = ?))",
                    settlement);
          d.execute("DELETE FROM transactions WHERE type = 'return' AND original_sale_id = "
                    "(SELECT id FROM transactions WHERE idempotency_key = ?)",
                    settlement);
        });
      })
        .waitForFinished();
    // The writer needs the store and the audit logger needs the repository, so each is created
    // after the one it is given.
    store = std::make_shared<InventoryValuePoolStore>(*db);
    writer = std::make_shared<MwaStockWriter>(*db, store);
    auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
    audit = std::make_shared<AuditLogger>(*auditRepository);
    db->run([this](AppDatabase& d) {
        admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' AND is_active = 1 AND is_deleted = 0 LIMIT 1")->at(0).toText();
        // Relies on the settlement that addCorrectableSession wrote: both the row and a snapshot
        // that parses from its notes have to be there, as neither is checked before use.
        const QString settlementNotes =
            d.selectOne("SELECT notes FROM transactions WHERE idempotency_key = ?", {QStringLiteral("session-settlement:") + kSessionId})
                ->at(0)
                .toText();
        const std::optional<SettlementAllocations> snapshot = SettlementAllocations::fromNotes(settlementNotes);
        for (const SettlementLineSnapshot& line : snapshot->lines) lines.push_back({line.ref, 1});
      })
        .waitForFinished();
  }

  // A function-local static, built on the first call. main makes that call before anything is
  // timed, which keeps the copying and cleanup out of the measurements.
  static Bench& instance() {
    static Bench bench;
    return bench;
  }

  // Builds a data source around the database handed to the worker call, sharing the fixture's
  // audit logger and stock writer. It is called inside the measured lambdas, so this construction
  // counts towards the program's side.
  SettlementCorrectionLocalDataSource source(AppDatabase& d) const {
    return SettlementCorrectionLocalDataSource(d, nullptr, audit, writer, {});
  }
};

// ---- The summary ----

void summary() {
  Bench& b = Bench::instance();
  // result() blocks until the worker has finished, so the time covers the whole round trip, as it
  // does on the hand-written side.
  const SettlementCorrectionSummary s = b.db->run([&b](AppDatabase& d) { return b.source(d).getSummary(kSessionId); }).result();
  benchmark::DoNotOptimize(s.lines.size());
}

// The same reads by hand: the session, its settlement, the correction rows with their items and
// names, and the lines' costs.
void handWrittenSummary() {
  // Runs all its statements in one worker call, as summary() does, so both sides pay for one trip.
  // The row counts are added up and returned only to give the reads a visible result; no summary
  // object is built.
  Bench& b = Bench::instance();
  const size_t n = b.db->run([](AppDatabase& d) {
                       (void)d.selectOne("SELECT status FROM sessions WHERE id = ? AND is_deleted = 0", {kSessionId});
                       const SqlRow settlement = *d.selectOne(
                           "SELECT id, notes, amount, tax FROM transactions WHERE type = 'session_settlement' AND session_id = ? "
                           "AND is_deleted = 0",
                           {kSessionId});
                       const QString id = settlement.at(0).toText();
                       const auto snapshot = SettlementAllocations::fromNotes(settlement.at(1).toText());
                       const auto rows = d.select(
                           "SELECT id, amount, tax, idempotency_key, notes, employee_id FROM transactions WHERE type = 'return' "
                           "AND original_sale_id = ? AND is_deleted = 0 ORDER BY julianday(created_at)",
                           {id});
                       // Quantities of returned items are stored as negative numbers, hence ABS.
                       // Grouping by original_item_id adds up the units of a line over all its
                       // corrections.
                       const auto items = d.select(
                           "SELECT original_item_id, SUM(ABS(quantity)) FROM transaction_items WHERE transaction_id IN (SELECT id "
                           "FROM transactions WHERE type = 'return' AND original_sale_id = ? AND is_deleted = 0) GROUP BY "
                           "original_item_id",
                           {id});
                       (void)d.select("SELECT username FROM users WHERE id IN (SELECT DISTINCT employee_id FROM transactions "
                                      "WHERE type = 'return' AND original_sale_id = ?)",
                                      {id});
                       // The ids to look up come out of the parsed notes, so the cost query can
                       // only be built after the settlement has been read. It gets one placeholder
                       // for each ref.
                       SqlArgs refs;
                       for (const auto& line : snapshot->lines) refs.push_back(line.ref);
                       const auto costs = d.select("SELECT id, total_cost_snapshot, cost_basis FROM transaction_items WHERE id IN (" +
                                                       dao::placeholders(refs.size()) + ")",
                                                   refs);
                       return rows.size() + items.size() + costs.size();
                     })
                       .result();
  benchmark::DoNotOptimize(n);
}

// ---- Opening the settlement history ----

// The list's reads: the sessions, then their summaries in one call, as the history reads them;
// a summary that cannot be read leaves its session without one.
size_t history() {
  Bench& b = Bench::instance();
  // The ids are needed to ask for the summaries, so this call has to finish first. That makes two
  // worker trips here against one on the hand-written side, and the ratio includes the difference.
  const std::vector<Session> sessions =
      b.db->run([](AppDatabase& d) {
            return SessionLocalDataSource(d, nullptr, nullptr)
                .getLatestCompletedSessions(kHistoryLimit);
          })
          .result();
  std::vector<QString> ids;
  for (const Session& session : sessions) ids.push_back(session.id);
  // Adding up the lines uses what was read and gives main a figure to print.
  size_t read = 0;
  for (const auto& [id, summary] :
       b.db->run([&b, &ids](AppDatabase& d) { return b.source(d).getSummaries(ids); }).result()) {
    read += summary.lines.size();
  }
  return sessions.size() + read;
}

// The same figures by hand, in one worker call: the 50 sessions with their settlement rows; the
// settlements' correction rows with their actors' names (what they paid back, the units they
// credited without stock, what they refunded per tender part); the units taken back per line,
// and of them those credited by a credit note; the lines of the settlements' snapshots with the
// costs and cafeteria orders they name, found through json_each; the tender parts of the mixed
// settlements; the debt of each on-account settlement's customer, summed in SQL.
struct HandSummary {
  SettlementCorrectionSummary summary;  // every figure but the corrections themselves
  std::vector<QString> actors;          // the correction rows' actors' names
};

// Builds the summaries in passes over one vector. The first query creates an entry for each
// session that has a settlement; every later query covers all settlements at once, and its rows
// are matched to entries in memory through the settlement id. This keeps the number of statements
// fixed apart from one debt query for each distinct on-account customer.
std::vector<HandSummary> handWrittenHistorySummaries() {
  Bench& b = Bench::instance();
  return b.db
      ->run([](AppDatabase& d) {
        std::vector<HandSummary> out;
        // The inner query applies the limit before the join, so it counts sessions rather than
        // joined rows, and rowid settles ties between equal end times. The unary plus in +status
        // and +t.type keeps SQLite from using an index on that term, which steers it to the other
        // conditions.
        const std::vector<SqlRow> sessions = d.select(
            "SELECT s.*, t.id, t.amount, t.tax, t.payment_method, t.notes, t.customer_id, t.idempotency_key "
            "FROM (SELECT * FROM sessions WHERE +status = 'completed' AND is_deleted = 0 AND end_time IS NOT NULL "
            "ORDER BY julianday(end_time) DESC, rowid DESC LIMIT ?) s "
            "LEFT JOIN transactions t ON t.session_id = s.id AND +t.type = 'session_settlement' AND t.is_deleted = 0",
            {int64_t{kHistoryLimit}});
        SqlArgs settlements;
        SqlArgs mixed;
        // Maps a settlement to its index in out. An index stays valid while the vector grows,
        // where a pointer or reference to an entry would not.
        QHash<QString, size_t> bySettlement;
        // Runs parallel to out: notesOf[i] belongs to out[i]. Both grow in the same iteration,
        // after the check that may skip a session, and must keep doing so.
        std::vector<std::optional<QString>> notesOf;
        std::vector<std::pair<QString, size_t>> debtors;
        for (const SqlRow& row : sessions) {
          // The settlement's seven columns come last, after s.*, so they are counted from the end
          // and survive a new column in sessions. If sessions had 15 columns, the row would have
          // 22 and t.id would be at 15. Adding a column to the t part of the query means changing
          // the 7.
          const size_t at = row.size() - 7;
          // The left join yields nulls for a session without a settlement. Such a session gets no
          // entry at all.
          if (row.at(at).isNull()) continue;
          HandSummary& h = out.emplace_back();
          SettlementCorrectionSummary& s = h.summary;
          s.sessionId = row.at(0).toText();
          s.settlementId = row.at(at).toText();
          s.amount = row.at(at + 1).toInt();
          s.tax = row.at(at + 2).toInt();
          s.paymentMethod = row.at(at + 3).toText();
          bySettlement.insert(s.settlementId, out.size() - 1);
          notesOf.push_back(row.at(at + 4).isNull() ? std::nullopt : std::optional<QString>(row.at(at + 4).toText()));
          settlements.push_back(s.settlementId);
          // Only these two payment methods need a further query: a mixed settlement has tender
          // parts, and an on-account one with a customer has a debt to show.
          if (s.paymentMethod == QLatin1String("mixed")) mixed.push_back(s.settlementId);
          if (s.paymentMethod == QLatin1String("on_account") && !row.at(at + 5).isNull()) {
            debtors.emplace_back(row.at(at + 5).toText(), out.size() - 1);
          }
        }
        // Without a settlement there is nothing left to look up, and the queries below would be
        // built with an empty id list.
        if (settlements.empty()) return out;
        const std::string in = "(" + dao::placeholders(settlements.size()) + ")";
        // Per settlement: units credited without stock per line, and refunds per tender part.
        QHash<QString, QHash<QString, int64_t>> unrestocked;
        QHash<QString, std::map<int64_t, int64_t>> refunded;
        // The left join on users keeps a correction whose actor is missing or deleted: its amounts
        // still count, and only the name is left out.
        for (const SqlRow& r : d.select("SELECT r.amount, r.tax, r.idempotency_key, r.notes, r.original_sale_id, u.username "
                                        "FROM transactions r LEFT JOIN users u ON u.id = r.employee_id AND u.is_deleted = 0 "
                                        "WHERE r.original_sale_id IN " + in + " AND +r.type = 'return' AND r.is_deleted = 0",
                                        settlements)) {
          const QString settlement = r.at(4).toText();
          HandSummary& h = out[bySettlement.value(settlement)];
          // Return rows carry negative amounts, so the absolute values add up to what was paid
          // back: two rows of -2000 give 4000.
          h.summary.correctedAmount += std::abs(r.at(0).toInt());
          h.summary.correctedTax += std::abs(r.at(1).toInt());
          if (!r.at(5).isNull()) h.actors.push_back(r.at(5).toText());
          const std::optional<QString> key = r.at(2).isNull() ? std::nullopt : std::optional<QString>(r.at(2).toText());
          // Only a row whose key yields an ordinal refunds a particular tender part. Other
          // corrections count in the totals above but in no part.
          if (const std::optional<int64_t> ordinal = tenderPartOrdinal(key)) refunded[settlement][*ordinal] += std::abs(r.at(0).toInt());
          const QString notes = r.at(3).toText();
          const qsizetype from = notes.indexOf(QLatin1String("|unrestocked="));
          if (from < 0) continue;
          // 13 is the length of "|unrestocked=", so start points just past the equals sign. In
          // "x|unrestocked=a:2,b:1|y" the text up to the next bar is "a:2,b:1". With no further
          // bar, the length -1 takes everything to the end.
          const qsizetype start = from + 13;
          const qsizetype stop = notes.indexOf(QLatin1Char('|'), start);
          for (const QStringView piece : QStringView(notes).mid(start, stop < 0 ? -1 : stop - start).tokenize(QLatin1Char(','))) {
            const qsizetype colon = piece.indexOf(QLatin1Char(':'));
            // A piece counts only with exactly one colon between ref and units; anything else is
            // skipped rather than read in part.
            if (colon < 0 || piece.indexOf(QLatin1Char(':'), colon + 1) >= 0) continue;
            // Adds rather than assigns, since several corrections may credit the same line without
            // stock: "a:2" in one row and "a:1" in another make 3.
            unrestocked[settlement][piece.left(colon).toString()] += piece.mid(colon + 1).toLongLong();
          }
        }
        QHash<QString, QHash<QString, std::pair<int64_t, int64_t>>> units;  // restocked, credited by a credit note
        // One pass gives two sums per line: all units returned, and those returned under a credit
        // note's key. If 3 units came back by credit note and 2 under another key, the pair is 5
        // and 3. Units credited without stock are not here; they come from the notes.
        for (const SqlRow& r : d.select("SELECT t.original_sale_id, i.original_item_id, SUM(ABS(i.quantity)), SUM(ABS(i.quantity)) "
                                        "FILTER (WHERE t.idempotency_key GLOB 'settlement-credit-note:*') FROM transaction_items i "
                                        "JOIN transactions t ON t.id = i.transaction_id WHERE t.original_sale_id IN " + in +
                                            " AND +t.type = 'return' AND t.is_deleted = 0 AND i.original_item_id IS NOT NULL "
                                            "GROUP BY 2, 1",
                                        settlements)) {
          units[r.at(0).toText()].insert(r.at(1).toText(), {r.at(2).toInt(), r.at(3).toInt()});
        }
        // The snapshots' lines, with the costs of the items and the statuses of the orders they name.
        std::vector<std::optional<SettlementAllocations>> snapshots(out.size());
        SqlArgs tabRefs;
        SqlArgs cafeteriaRefs;
        SqlArgs orders;
        for (size_t at = 0; at < out.size(); ++at) {
          // When no snapshot comes out of the notes, the settlement keeps its amounts but gets no
          // lines, and the loops below pass over it.
          snapshots[at] = SettlementAllocations::fromNotes(notesOf[at]);
          if (!snapshots[at]) continue;
          for (const SettlementLineSnapshot& line : snapshots[at]->lines) {
            // A line's ref points into a different table depending on where the line came from, so
            // the refs are split here and each set is looked up in its own table. Several lines
            // may name the same order; the repeated id does no harm in an IN list.
            if (line.cafeteriaOrderId) {
              cafeteriaRefs.push_back(line.ref);
              orders.push_back(*line.cafeteriaOrderId);
            } else {
              tabRefs.push_back(line.ref);
            }
          }
        }
        // Keeps the raw values, so that a null cost or basis can still be told from a zero or an
        // empty text when the lines are built.
        QHash<QString, std::pair<SqlValue, SqlValue>> costs;
        // The table name is spliced into the statement because SQL cannot bind one. It comes only
        // from the two literals below; the ids are bound as arguments.
        const auto readCosts = [&](const char* table, const SqlArgs& refs) {
          if (refs.empty()) return;
          for (const SqlRow& r : d.select(std::string("SELECT id, total_cost_snapshot, cost_basis FROM ") + table + " WHERE id IN (" +
                                              dao::placeholders(refs.size()) + ")",
                                          refs)) {
            costs.insert(r.at(0).toText(), {r.at(1), r.at(2)});
          }
        };
        readCosts("transaction_items", tabRefs);
        readCosts("cafeteria_order_items", cafeteriaRefs);
        // Holds the orders that are still pending, being prepared or ready. An order in another
        // state, or a deleted one, is simply absent.
        QSet<QString> openOrders;
        if (!orders.empty()) {
          for (const SqlRow& r : d.select("SELECT id FROM cafeteria_orders WHERE id IN (" + dao::placeholders(orders.size()) +
                                              ") AND is_deleted = 0 AND status IN ('pending', 'preparing', 'ready')",
                                          orders)) {
            openOrders.insert(r.at(0).toText());
          }
        }
        // Brings the passes together: each snapshot line receives its cost, its stock state and
        // the units already taken back. It has to come after all the queries above, since it reads
        // only their results.
        for (size_t at = 0; at < out.size(); ++at) {
          if (!snapshots[at]) continue;
          const QString& settlement = out[at].summary.settlementId;
          const QHash<QString, std::pair<int64_t, int64_t>> lineUnits = units.value(settlement);
          const QHash<QString, int64_t> lineUnrestocked = unrestocked.value(settlement);
          for (const SettlementLineSnapshot& s : snapshots[at]->lines) {
            CorrectableLine line{s.ref, s.productId, s.name, s.quantity, 0, 0, s.unitPrice, s.net, s.tax, s.restockable,
                                 std::nullopt, std::nullopt};
            // For a cafeteria line the order's present state overrides what the snapshot recorded:
            // the line can go back to stock only while its order is open.
            if (s.cafeteriaOrderId) line.restockable = openOrders.contains(*s.cafeteriaOrderId);
            if (const auto cost = costs.constFind(s.ref); cost != costs.constEnd()) {
              if (!cost->first.isNull()) line.totalCostSnapshot = cost->first.toInt();
              if (!cost->second.isNull()) line.costBasis = cost->second.toText();
            }
            // A line with no returned units is not in the hash, and value() then gives a pair of
            // zeros.
            const auto [restocked, credited] = lineUnits.value(line.ref);
            line.restockedQuantity = restocked;
            // Credited units are those returned by credit note plus those credited without stock.
            // With a pair of 5 and 3 and 2 more units in the notes, restocked is 5 and credited is
            // 5.
            line.creditedQuantity = credited + lineUnrestocked.value(line.ref);
            // A line stays on the list while something can still be done with it: units left to
            // credit, or units left to return to stock. Of 5 units with 5 credited and 3
            // restocked, it stays if restockable and drops out otherwise.
            if (line.quantity - line.creditedQuantity > 0 || (line.restockable && line.quantity - line.restockedQuantity > 0)) {
              out[at].summary.lines.push_back(std::move(line));
            }
          }
        }
        if (!mixed.empty()) {
          for (const SqlRow& r : d.select("SELECT transaction_id, ordinal, method, amount FROM transaction_tenders WHERE "
                                          "transaction_id IN (" + dao::placeholders(mixed.size()) + ") AND is_deleted = 0 "
                                          "ORDER BY transaction_id, ordinal",
                                          mixed)) {
            const QString settlement = r.at(0).toText();
            const int64_t ordinal = r.at(1).toInt();
            // For a settlement without refunds the subscript adds an empty map, so the lookup
            // finds nothing and the part shows 0 refunded. The reference is used only within this
            // iteration, before another insertion could move it.
            const auto& parts = refunded[settlement];
            const auto it = parts.find(ordinal);
            out[bySettlement.value(settlement)].summary.tenderParts.push_back(
                {ordinal, r.at(2).toText(), r.at(3).toInt(), it == parts.end() ? 0 : it->second});
          }
        }
        QHash<QString, int64_t> debts;
        for (const auto& [customer, at] : debtors) {
          // Several of the listed settlements can belong to one customer, so the debt is computed
          // once and reused for the others.
          auto debt = debts.find(customer);
          if (debt == debts.end()) {
            // The order of the CASE branches matters: a debt collection lowers the debt however it
            // was paid, so it comes before the branch that zeroes everything not on account. An
            // on-account sale of 500, a collection of 200 and an on-account return of 50 leave
            // 250. Customers merged into this one count too; ?1 lets both conditions share the one
            // bound id.
            debt = debts.insert(
                customer,
                d.selectOne("SELECT coalesce(SUM(CASE WHEN type = 'debt_collection' THEN -abs(amount) "
                            "WHEN payment_method <> 'on_account' THEN 0 WHEN type IN ('sale', 'session_settlement') THEN amount "
                            "WHEN type = 'return' THEN -abs(amount) ELSE 0 END), 0) FROM transactions WHERE customer_id IN "
                            "(SELECT id FROM customers WHERE id = ?1 OR merged_into_id = ?1) AND is_deleted = 0",
                            {customer})
                    ->at(0)
                    .toInt());
          }
          out[at].summary.customerDebt = *debt;
        }
        return out;
      })
      .result();
}

// Counts one for each settlement plus its lines, the same measure history() returns, so main can
// print the two side by side.
size_t handWrittenHistory() {
  size_t n = 0;
  for (const HandSummary& h : handWrittenHistorySummaries()) n += 1 + h.summary.lines.size();
  return n;
}

// Whether the hand-written figures are the program's, session by session.
bool sameHistoryFigures() {
  Bench& b = Bench::instance();
  const std::vector<Session> sessions =
      b.db->run([](AppDatabase& d) { return SessionLocalDataSource(d, nullptr, nullptr).getLatestCompletedSessions(kHistoryLimit); })
          .result();
  std::vector<QString> ids;
  for (const Session& session : sessions) ids.push_back(session.id);
  std::map<QString, SettlementCorrectionSummary> program =
      b.db->run([&b, &ids](AppDatabase& d) { return b.source(d).getSummaries(ids); }).result();
  const std::vector<HandSummary> hand = handWrittenHistorySummaries();
  // Asks for a full list on both sides. A session without a settlement gets no hand-written entry,
  // so each of the 50 latest sessions needs one for the check to pass.
  if (hand.size() != program.size() || program.size() != kHistoryLimit) return false;
  for (const HandSummary& h : hand) {
    // Matching by session id makes the order in which the two sides list their sessions
    // irrelevant.
    const auto it = program.find(h.summary.sessionId);
    if (it == program.end()) return false;
    SettlementCorrectionSummary p = it->second;
    std::vector<QString> actors;
    // The names have to be collected before the corrections are cleared. Corrections without a
    // name are skipped, as they are on the hand-written side.
    for (const SettlementCorrection& c : p.corrections) {
      if (c.actorName) actors.push_back(*c.actorName);
    }
    // The hand-written summary leaves its corrections empty, so they are removed from this copy
    // before the two are compared as a whole.
    p.corrections.clear();
    std::vector<QString> handActors = h.actors;
    // The hand-written query does not order its correction rows, so both lists are sorted. Names
    // are not made unique, so a differing number of named corrections still shows.
    std::sort(actors.begin(), actors.end());
    std::sort(handActors.begin(), handActors.end());
    if (!(p == h.summary) || actors != handActors) {
      std::fprintf(stderr, "the hand-written figures differ for session %s\n", qPrintable(h.summary.sessionId));
      return false;
    }
  }
  return true;
}

// ---- A credit note of 20 lines ----

void creditNote() {
  // Every call passes a fresh id, so it is a new credit note and not a repeat of the last one. Its
  // rows stay in the copy: both sides credit the same lines, so they share the 1,000,000 units of
  // each and find more earlier corrections with every repetition.
  Bench& b = Bench::instance();
  b.db->run([&b](AppDatabase& d) {
        (void)b.source(d).issueCreditNote(b.admin, std::nullopt, std::nullopt, b.lines, QStringLiteral("تعويض"), newUuidV4(),
                                          kSessionId);
      })
      .waitForFinished();
}

void handWrittenCreditNote() {
  Bench& b = Bench::instance();
  b.db->run([&b](AppDatabase& d) {
        // Everything from the permission check to the audit row is one transaction, so a failure
        // part way leaves neither a correction without its stock nor stock without its correction.
        d.transaction([&] {
          // The actor's right (and name, for the result), then the session and its settlement.
          (void)d.selectOne("SELECT role, is_active, username FROM users WHERE id = ? AND is_deleted = 0", {b.admin});
          (void)d.select("SELECT permission, granted FROM user_permission_grants WHERE user_id = ?", {b.admin});
          (void)d.selectOne("SELECT status FROM sessions WHERE id = ? AND is_deleted = 0", {kSessionId});
          const SqlRow settlement = *d.selectOne(
              "SELECT id, notes, amount, tax FROM transactions WHERE type = 'session_settlement' AND session_id = ? AND "
              "is_deleted = 0",
              {kSessionId});
          const QString settlementId = settlement.at(0).toText();
          const auto snapshot = SettlementAllocations::fromNotes(settlement.at(1).toText());
          // The earlier corrections: what they paid back, and the lines they credited without stock.
          int64_t corrected = 0;
          int unrestocked = 0;
          bool reversed = false;
          const std::vector<SqlRow> rows = d.select(
              "SELECT id, amount, tax, idempotency_key, notes FROM transactions WHERE type = 'return' AND original_sale_id = ? "
              "AND is_deleted = 0",
              {settlementId});
          for (const SqlRow& row : rows) {
            // The stored amounts are negative, so subtracting them makes corrected positive: after
            // two credit notes of -2000 it is 4000.
            corrected -= row.at(1).toInt();
            reversed = reversed || row.at(3).toText().startsWith(QLatin1String("settlement-reversal:"));
            if (row.at(4).toText().contains(QLatin1String("|unrestocked="))) ++unrestocked;
          }
          // The count has no other use in this function; this keeps the compiler from dropping the
          // work of finding it.
          benchmark::DoNotOptimize(unrestocked);
          // The settlement is fully corrected once it has been reversed or nothing of its amount
          // is left. With 2,000,000,000 settled and 4000 paid back, the status before is
          // "partial"; with no correction rows it is "none".
          const bool whole = reversed || settlement.at(2).toInt() - corrected <= 0;
          const QString statusBefore = rows.empty() ? QStringLiteral("none") : whole ? QStringLiteral("full") : QStringLiteral("partial");
          // The units each line already had back in stock, and those of them credited by a credit note.
          QHash<QString, int64_t> restocked;
          // Only the first sum is kept; it is the number of units already returned, from which the
          // cost of the next one is worked out below.
          for (const SqlRow& row : d.select(
                   "SELECT i.original_item_id, SUM(ABS(i.quantity)), SUM(ABS(i.quantity)) FILTER (WHERE "
                   "t.idempotency_key GLOB 'settlement-credit-note:*') FROM transactions t JOIN transaction_items i "
                   "ON i.transaction_id = t.id WHERE t.type = 'return' AND t.original_sale_id = ? AND t.is_deleted = 0 "
                   "GROUP BY i.original_item_id",
                   {settlementId})) {
            restocked.insert(row.at(0).toText(), row.at(1).toInt());
          }
          // The lines' costs, the share of which goes back to stock with each unit.
          SqlArgs refs;
          for (const SettlementLineSnapshot& line : snapshot->lines) refs.push_back(line.ref);
          QHash<QString, std::pair<int64_t, QString>> lineCosts;
          for (const SqlRow& row : d.select("SELECT id, total_cost_snapshot, cost_basis FROM transaction_items WHERE id IN (" +
                                                dao::placeholders(refs.size()) + ")",
                                            refs)) {
            lineCosts.insert(row.at(0).toText(), {row.at(1).toInt(), row.at(2).toText()});
          }
          // The new id at the end makes the key unique, so the lookup that follows finds nothing
          // and the insert goes ahead.
          const QString key = QStringLiteral("settlement-credit-note:") + settlementId + QLatin1Char(':') + newUuidV4();
          (void)d.selectOne("SELECT id FROM transactions WHERE idempotency_key = ?", {key});
          // The open shift the correction is recorded under.
          const std::optional<SqlRow> shift = d.selectOne("SELECT id FROM shifts WHERE closed_at IS NULL AND is_deleted = 0 "
                                                          "ORDER BY julianday(opened_at) DESC LIMIT 1");
          // Stays null when no shift is open, and the correction is then recorded without one.
          const SqlValue shiftId = shift ? shift->at(0) : SqlValue();
          const DateTime now = DateTime::now();
          // Created before the stock work because the request ids, the movements, the item rows
          // and the audit row all refer to it.
          const QString id = newUuidV4();
          // The amount is written out as 20 lines x 1 unit x 100 = 2000, negative because money
          // goes back. It has to follow kLines and the unit price if either changes, as does the
          // 2000 in the audit text.
          d.execute(
              "INSERT INTO transactions (id, type, amount, discount, tax, payment_method, idempotency_key, session_id, "
              "shift_id, original_sale_id, employee_id, notes, created_at, updated_at, is_deleted) VALUES (?, 'return', ?, 0, 0, "
              "'card', ?, ?, ?, ?, ?, ?, ?, ?, 0)",
              {id, int64_t{-2000}, key, kSessionId, shiftId, settlementId, b.admin,
               QStringLiteral("settlement_correction|kind=credit_note|session_id=") + kSessionId +
                   QStringLiteral("|settlement_id=") + settlementId + QStringLiteral("|reason=تعويض"),
               now, now});
          // The stock engine's repeat-request lookup of the whole batch: movements and value events
          // already written under its request ids, and the movements already made for the correction.
          std::vector<QString> requests;
          for (const SettlementLineSnapshot& line : snapshot->lines) {
            // The request id is made from the product and the correction, not from the line. This
            // suits the settlement here, where every line has a different product.
            requests.push_back(passiveMovementId(StockDirection::inbound, line.productId, id,
                                                 QStringLiteral("settlement_correction")));
          }
          // The whole set of ids travels as one JSON argument that json_each unpacks, so the
          // statements stay the same whatever the number of lines, and both lookups reuse it.
          const SqlArgs set{ledger::idSet(requests)};
          (void)d.select("SELECT id FROM inventory_movements WHERE id IN (SELECT value FROM json_each(?))", set);
          (void)d.select("SELECT request_id FROM inventory_value_events WHERE request_id IN (SELECT value FROM json_each(?))", set);
          (void)d.select("SELECT product_id, quantity_after - quantity_before FROM inventory_movements WHERE reference_id = ? "
                         "AND reference_type = 'settlement_correction'",
                         {id});
          // For each line the pool is read, then updated, then recorded as value event, movement
          // and returned item. The records need the figures from before the update, so the read
          // has to come first.
          for (size_t at = 0; at < snapshot->lines.size(); ++at) {
            const SettlementLineSnapshot& line = snapshot->lines[at];
            const QString& request = requests[at];
            const QString item = newUuidV4();
            const int64_t returned = restocked.value(line.ref);
            const auto [whole, basis] = lineCosts.value(line.ref);
            // Takes the difference of two running shares instead of dividing once, so rounding
            // never loses anything over the whole line. A cost of 100 over 3 units gives 33, 33
            // and 34, which add up to 100. Here every unit gives 60,000,000 / 1,000,000 = 60.
            const int64_t cost = whole * (returned + 1) / line.quantity - whole * returned / line.quantity;
            // The request as the stock engine fingerprints it, to tell a repeat from a clash.
            const QString costText = QString::number(cost);
            // The lines of this settlement carry the basis "moving_weighted_average", so the text
            // says "estimated"; only the basis ending in "_verified" takes the other branch.
            const QString fingerprint =
                QStringLiteral("[\"restore\",\"") + line.productId + QStringLiteral("\",\"settlement_correction\",\"") + id +
                QStringLiteral("\",\"return\",\"") + b.admin + QStringLiteral("\",\"تصحيح تسوية جلسة\",\"inbound\",1,") + costText +
                (basis == QLatin1String("moving_weighted_average_verified") ? QStringLiteral(",\"verified\",[[\"")
                                                                             : QStringLiteral(",\"estimated\",[[\"")) +
                item + QStringLiteral("\",1,") + costText + QStringLiteral(",\"") + basis + QStringLiteral("\"]]]");
            const SqlRow pool =
                *d.selectOne("SELECT quantity, inventory_value_total, inventory_valuation_status FROM products WHERE id = ?",
                             {line.productId});
            const int64_t before = pool.at(0).toInt();
            const int64_t value = pool.at(1).toInt();
            const SqlValue& status = pool.at(2);
            // Quantity and value move together: on the first restore 1,000,000,000 units become
            // 1,000,000,001 and 60,000,000,000 becomes 60,000,000,060. Changing one without the
            // other would shift the average cost.
            d.execute("UPDATE products SET quantity = ?, inventory_value_total = ?, updated_at = ? WHERE id = ?",
                      {before + 1, value + cost, now, line.productId});
            // Records the value on both sides of the change. The valuation status is the same
            // before and after, and the cost of goods sold is 0.
            d.execute(
                "INSERT INTO inventory_value_events (request_id, product_id, operation, quantity_before, quantity_after, "
                "value_before, value_after, cogs_piastres, status_before, status_after, request_fingerprint, created_at) "
                "VALUES (?, ?, 'restore', ?, ?, ?, ?, 0, ?, ?, ?, ?)",
                {request, line.productId, before, before + 1, value, value + cost, status, status, fingerprint, now});
            // Uses the same request id as the value event, which is what lets the lookup before
            // the loop search both tables with one set.
            d.execute(
                "INSERT INTO inventory_movements (id, product_id, type, quantity, quantity_before, quantity_after, reason, "
                "reference_id, reference_type, performed_by, created_at) VALUES (?, ?, 'return', 1, ?, ?, ?, ?, "
                "'settlement_correction', ?, ?)",
                {request, line.productId, before, before + 1, QStringLiteral("تصحيح تسوية جلسة"), id, b.admin, now});
            // Quantity, total and cost are negative, mirroring the sale. original_item_id holds
            // the line's ref; the restocked and credited units of later summaries are grouped by
            // it, so without it this unit would not count as returned.
            d.execute(
                "INSERT INTO transaction_items (id, transaction_id, product_id, product_name, quantity, unit_price, total, "
                "discount, tax, original_item_id, total_cost_snapshot, cost_basis, created_at) VALUES (?, ?, ?, ?, -1, 100, "
                "-100, 0, 0, ?, ?, ?, ?)",
                {item, id, line.productId, line.name, line.ref, -cost, basis, now});
          }
          // The audit row names what was credited, line by line.
          QString audit = QStringLiteral("{\"kind\":\"partial\",\"session_id\":\"") + kSessionId +
                          QStringLiteral("\",\"settlement_id\":\"") + settlementId +
                          QStringLiteral("\",\"amount\":2000,\"tax\":0,\"payment_method\":\"card\",\"reason\":\"تعويض\",\"lines\":[");
          for (size_t at = 0; at < snapshot->lines.size(); ++at) {
            const SettlementLineSnapshot& line = snapshot->lines[at];
            // The comma goes in front of every object but the first, which keeps the array valid
            // JSON.
            audit += (at ? QStringLiteral(",{\"source_line_ref\":\"") : QStringLiteral("{\"source_line_ref\":\"")) + line.ref +
                     QStringLiteral("\",\"product_id\":\"") + line.productId +
                     QStringLiteral("\",\"quantity\":1,\"restocked\":true}");
          }
          // The status after is written as "partial" without a calculation. That holds because one
          // credit note takes 2000 out of 2,000,000,000, so the settlement is far from used up for
          // as long as the units last.
          audit += QStringLiteral("],\"restocked\":true,\"status_before\":\"") +
                   statusBefore +
                   QStringLiteral("\",\"status_after\":\"partial\"}");
          d.execute(
              "INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, old_value, new_value, created_at) "
              "VALUES (?, ?, 'settlementCorrection', 'transaction', ?, NULL, ?, ?)",
              {newUuidV4(), b.admin, id, audit, now});
        });
      })
      .waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Drops all log records, so that writing them neither adds to the measured time nor mixes with
  // the printed results.
  Logger::setSinkForTesting([](const LogRecord&) {});
  (void)Bench::instance();
  // Runs before anything is registered, on the copy just cleared of corrections, and ends the
  // program with status 1 rather than report a ratio between two different results.
  if (!sameHistoryFigures()) {
    std::fprintf(stderr, "the settlement history's hand-written figures are not the program's\n");
    return 1;
  }
  std::printf("settlement history: %zu sessions and summary lines, %zu rows by hand\n", history(), handWrittenHistory());
  // Pushes the line out before the benchmarks start printing, so the output keeps its order when
  // it goes to a file or a pipe.
  std::fflush(stdout);
  // The program's side is given first and the hand-written side second, as in the label, so a
  // ratio above 1 means that the program is slower. The lambdas drop the counts, which the runner
  // does not need.
  registerRatio(
      "settlement history (50 latest completed sessions with their summaries) / hand-written SQL",
      [] { return RatioSides{[] { (void)history(); }, [] { (void)handWrittenHistory(); }}; },
      RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  registerRatio(
      "settlement correction summary: data source / hand-written SQL",
      [] { return RatioSides{summary, handWrittenSummary}; }, RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  // The one pair that writes. Its credit notes stay in the copy, so any summary read afterwards
  // has more corrections to go through.
  registerRatio(
      "20-line credit note: data source / hand-written SQL",
      [] { return RatioSides{creditNote, handWrittenCreditNote}; },
      RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
