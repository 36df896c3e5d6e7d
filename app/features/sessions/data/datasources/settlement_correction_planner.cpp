/*
 * Works out corrections of a settled session bill, either a reversal of what is left or a credit
 * note for some lines or a sum, from state that was read beforehand. When reading, startState
 * opens the state, snapshotLines or rebuiltLines gives the bill lines, countCorrections sets their
 * counters and summaryOf folds the stored rows back into corrections. When correcting, plan checks
 * the request and fixes the amounts, then rowsOf, stockSplit, journalRows, stockBatch and itemRows
 * turn the plan into rows and stock movements. The two sides meet through ids, idempotency keys
 * and note text, so a change to what one writes must be matched in what the other reads. The
 * counters must be set before summaryOf and plan run, since both compare units against them.
 */
#include "features/sessions/data/datasources/settlement_correction_planner.h"

#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "features/sessions/domain/services/settlement_allocation.h"

#include <QStringTokenizer>

#include <algorithm>
#include <map>

namespace orvanta {

namespace {

const QString kUnreadable = QStringLiteral("تعذرت قراءة تفاصيل هذه التسوية، فلا يمكن تصحيحها من هنا");
// correctionOf tells a reversal from a credit note by this prefix alone. If it changes, stored
// reversals under the old prefix read back as credit notes.
const QString kReversalPrefix = QStringLiteral("settlement-reversal:");
// Shared by both unit checks in plan: too many returned units in a reversal raise the same code as
// too many credited units in a credit note.
const QString kExceeds = QStringLiteral("CREDIT_NOTE_LINE_EXCEEDS_QUANTITY");

int64_t correctionMagnitude(int64_t v) { return v < 0 ? -v : v; }

// The text after "<name>=" of the first "|"-separated piece that starts with it.
// Read over every correction row whenever a settlement is summarised: no copy of the pieces.
std::optional<QString> noteToken(const std::optional<QString>& notes, QLatin1String name) {
  if (!notes) return std::nullopt;
  for (const QStringView piece : QStringView(*notes).tokenize(QLatin1Char('|'))) {
    // The size test comes first so that at() stays inside the piece. Requiring "=" right after the
    // name keeps a longer field name with the same beginning from matching. A piece such as
    // "reason=" gives an empty string, which is different from no value at all.
    if (piece.size() > name.size() && piece.startsWith(name) && piece.at(name.size()) == QLatin1Char('=')) {
      return piece.mid(name.size() + 1).toString();
    }
  }
  return std::nullopt;
}

// Merges repeated refs into one total each, in order of first appearance: A:2, B:1, A:1 becomes
// A:3, B:1. plan compares each total with what the line has left, so without the merge two
// requests of 2 units on a line with 3 left would each pass.
std::vector<std::pair<QString, int64_t>> byRef(const std::vector<CreditNoteLine>& requests) {
  std::vector<std::pair<QString, int64_t>> out;
  for (const CreditNoteLine& request : requests) {
    // Checked per request and before adding, so a zero or negative quantity cannot hide inside a
    // positive total.
    if (request.quantity < 1) throw ValidationException(QStringLiteral("الكمية يجب أن تكون موجبة"));
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == request.ref; });
    if (it == out.end()) {
      out.emplace_back(request.ref, request.quantity);
    } else {
      it->second += request.quantity;
    }
  }
  return out;
}

// The result refers into the caller's vector, which must outlive it; plan copies the line into its
// Entry. A ref that is not on the bill is a conflict, not an empty result.
const CorrectableLine& correctableLineOf(const std::vector<CorrectableLine>& lines, const QString& ref) {
  for (const CorrectableLine& line : lines) {
    if (line.ref == ref) return line;
  }
  throw ConflictException(QStringLiteral("هذا البند ليس من بنود الفاتورة المسواة"), QStringLiteral("CREDIT_NOTE_LINE_NOT_FOUND"));
}

// Writes "ref:units" pairs joined by commas, for example "A:2,B:1". countCorrections splits on the
// same two characters, and skips a pair that does not fall into exactly two parts, so both must
// change together.
QString entriesText(const std::vector<const SettlementCorrectionPlanner::Entry*>& entries) {
  QStringList pieces;
  for (const SettlementCorrectionPlanner::Entry* e : entries) {
    pieces << e->line.ref + QLatin1Char(':') + QString::number(e->units);
  }
  return pieces.join(QLatin1Char(','));
}

OrderedJson auditLine(const SettlementCorrectionPlanner::Entry& e, bool restocked) {
  OrderedJson line = OrderedJson::object();
  line["source_line_ref"] = e.line.ref;
  line["product_id"] = e.line.productId;
  line["quantity"] = e.units;
  line["restocked"] = restocked;
  return line;
}

bool isReversal(const SettlementCorrectionLocalDataSource::Request& request) {
  return request.kind == SettlementCorrectionKind::reversal;
}

}  // namespace

const QString SettlementCorrectionPlanner::kCreditNotePrefix = QStringLiteral("settlement-credit-note:");

std::optional<int64_t> SettlementCorrectionPlanner::reversalCost(const CorrectableLine& line, int64_t units) {
  // The quantity check also guards the divisions below against zero.
  if (!line.totalCostSnapshot || !line.costBasis || line.quantity < 1) return std::nullopt;
  const __int128 s = correctionMagnitude(*line.totalCostSnapshot);
  const __int128 r = line.restockedQuantity;
  const __int128 q = line.quantity;
  // Takes the difference of two running totals instead of rounding each return by itself. With a
  // cost of 100 over 3 units, returning one at a time gives 33, then 66 - 33 = 33, then 100 - 66 =
  // 34, which adds up to 100. This depends on restockedQuantity counting the units returned so
  // far.
  return -static_cast<int64_t>(s * (r + units) / q - s * r / q);
}

std::vector<QString> SettlementCorrectionPlanner::distinct(std::vector<QString> values) {
  // std::unique drops only neighbouring duplicates, so the sort must come first. The caller gets
  // the values in sorted order, not in the order given.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// ---- Reading ----

std::vector<CorrectableLine> SettlementCorrectionPlanner::snapshotLines(const SettlementAllocations& snapshot,
                                                                        const LineSources& sources) {
  std::vector<CorrectableLine> lines;
  for (const SettlementLineSnapshot& s : snapshot.lines) {
    // The two zeros are the credited and restocked counters, which countCorrections fills in
    // later. The costs start empty and stay so when the item is not found, and reversalCost then
    // gives none.
    CorrectableLine line{s.ref, s.productId, s.name, s.quantity, 0, 0, s.unitPrice, s.net, s.tax, s.restockable,
                         std::nullopt, std::nullopt};
    // For a cafeteria line the snapshot's own flag is replaced: it can go back to stock only while
    // its order is among the open ones now. Tab lines keep the flag stored with the settlement.
    if (s.cafeteriaOrderId) line.restockable = sources.openOrders.contains(*s.cafeteriaOrderId);
    const QHash<QString, ItemCost>& items = s.cafeteriaOrderId ? sources.cafeteriaItems : sources.tabItems;
    if (const auto item = items.find(s.ref); item != items.end()) {
      line.totalCostSnapshot = item->totalCostSnapshot;
      line.costBasis = item->costBasis;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Works in two steps: first it lists the items of the bill with net and tax at zero, then it
// allocates the settlement's amount and tax again and copies the shares over by line ref.
std::vector<CorrectableLine> SettlementCorrectionPlanner::rebuiltLines(const TransactionModel& settlement,
                                                                       const StoredBill& bill) {
  std::vector<CorrectableLine> lines;
  for (const auto& [charge, items] : bill.charges) {
    for (const TransactionItemModel& item : items) {
      lines.push_back({item.id, item.productId, item.productName, item.quantity, 0, 0, item.unitPrice, 0, 0, true,
                       item.totalCostSnapshot, item.costBasis});
    }
  }
  for (const auto& [order, items] : bill.orders) {
    // Decided once per order from its present status, so the items of one order are either all
    // restockable or all not.
    const bool open = SessionPlanner::isKitchenOpen(order.status);
    for (const CafeteriaOrderItemModel& item : items) {
      lines.push_back({item.id, item.productId, item.productName, item.quantity, 0, 0, item.unitPrice, 0, 0, open,
                       item.totalCostSnapshot, item.costBasis});
    }
  }
  const auto [charges, orders] = SessionPlanner::settledTab(bill);
  const SettlementAllocation allocation = allocateSettlement(settlement.amount, charges, orders, settlement.tax);
  for (CorrectableLine& line : lines) {
    const auto it = allocation.lines.find(line.ref);
    // A line without a share keeps net and tax at zero but stays in the list, so its units can
    // still be found by ref.
    if (it == allocation.lines.end()) continue;
    line.net = it->second.net;
    line.tax = it->second.tax;
  }
  return lines;
}

// Credited units come from two places because itemRows writes items only for stock going back;
// units credited without stock exist only in the "unrestocked=" note. Example: 1 unit from items
// and a note "A:2" make 3 credited for A, of which only the item units can count as restocked. The
// counters are assigned, not added to, so a second run gives the same result.
void SettlementCorrectionPlanner::countCorrections(SettlementState& state, const CorrectedUnits& units) {
  QHash<QString, int64_t> lineCredited = units.credited;
  for (const TransactionModel& row : state.rows) {
    // Adding over all rows is right only because journalRows puts this field in the first row of a
    // correction. Repeated in each tender part, the same units would be counted several times.
    const std::optional<QString> token = noteToken(row.notes, QLatin1String("unrestocked"));
    if (!token) continue;
    for (const QString& piece : token->split(QLatin1Char(','))) {
      const QStringList parts = piece.split(QLatin1Char(':'));
      if (parts.size() != 2) continue;
      bool ok = false;
      const qlonglong count = parts[1].toLongLong(&ok);
      // A count that does not parse adds nothing, and the other pairs of the note are still read.
      lineCredited[parts[0]] += ok ? count : 0;
    }
  }
  for (CorrectableLine& line : state.lines) {
    line.creditedQuantity = lineCredited.value(line.ref, 0);
    line.restockedQuantity = units.restocked.value(line.ref, 0);
  }
}

// An unreadable snapshot is stored as an exception instead of thrown, so one bad settlement does
// not stop others being read with it; read.state then stays empty. Otherwise the rows and lines
// are left empty for the caller to fill.
void SettlementCorrectionPlanner::startState(StateRead& read, const TransactionModel& settlement) {
  const SettlementSnapshotRead snapshot = SettlementAllocations::readNotes(settlement.notes, settlement.id);
  if (snapshot.state == SettlementSnapshotState::unreadable) {
    read.failure = std::make_exception_ptr(
        ConflictException(kUnreadable, QString::fromLatin1(SettlementCorrectionLocalDataSource::kSnapshotUnreadable)));
    return;
  }
  SettlementState& state = read.state.emplace();
  state.settlement = settlement;
  state.allocations = snapshot.allocations;
  state.mixed = state.settlement.paymentMethod == PaymentMethod::mixed;
}

// Turns one stored row, plus the companion rows written with it, into a single correction. Stored
// amounts are negative, so magnitudes are added: a debt row of -300 with a cash companion of -200
// shows as 500. Id, reason, employee and time come from the main row.
SettlementCorrection SettlementCorrectionPlanner::correctionOf(const TransactionModel& row,
                                                               const std::vector<const TransactionModel*>& companions,
                                                               bool mixed, const QHash<QString, QString>& names) {
  SettlementCorrection c;
  c.id = row.id;
  // A row without an idempotency key also counts as a credit note.
  c.kind = row.idempotencyKey && row.idempotencyKey->startsWith(kReversalPrefix) ? SettlementCorrectionKind::reversal
                                                                                  : SettlementCorrectionKind::creditNote;
  c.settlementId = row.originalSaleId.value_or(QString());
  c.sessionId = row.sessionId.value_or(QString());
  c.amount = correctionMagnitude(row.amount);
  c.tax = correctionMagnitude(row.tax);
  for (const TransactionModel* other : companions) {
    c.amount += correctionMagnitude(other->amount);
    c.tax += correctionMagnitude(other->tax);
  }
  c.paymentMethod = mixed ? QString(PaymentMethod::mixed) : row.paymentMethod;
  c.reason = noteToken(row.notes, QLatin1String("reason")).value_or(QString());
  c.employeeId = row.employeeId;
  c.createdAt = row.createdAt;
  if (const auto it = names.find(row.employeeId); it != names.end()) c.actorName = *it;
  return c;
}

// Goes over the rows three times: to total them and group tender parts, to index the on-account
// refund rows by key, and to emit one correction per group or main row. The groups hold pointers
// into state.rows, which must not change meanwhile.
SettlementCorrectionSummary SettlementCorrectionPlanner::summaryOf(const QString& sessionId, const SettlementState& state,
                                                                   const QHash<QString, QString>& names) {
  SettlementCorrectionSummary s;
  s.sessionId = sessionId;
  s.settlementId = state.settlement.id;
  s.amount = state.settlement.amount;
  s.tax = state.settlement.tax;
  s.paymentMethod = state.settlement.paymentMethod;
  std::map<QString, std::vector<std::pair<int64_t, const TransactionModel*>>> groups;
  for (const TransactionModel& row : state.rows) {
    // Each row counts here, companions included, so the totals cover the full amount however many
    // rows a correction was split into.
    s.correctedAmount += correctionMagnitude(row.amount);
    s.correctedTax += correctionMagnitude(row.tax);
    if (!state.mixed) continue;
    if (const std::optional<QString> base = tenderPartBaseKey(row.idempotencyKey)) {
      groups[*base].emplace_back(*tenderPartOrdinal(row.idempotencyKey), &row);
    }
  }
  for (auto& [base, group] : groups) {
    // Puts the lowest ordinal first. That row stands for the whole group below, and
    // earliestPartRow picks by the same rule, so repeated can match the two by id.
    std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // The rows that may pay back another's debt part, by key: a settlement corrected many times
  // would otherwise be scanned whole for every row.
  QHash<QString, std::vector<const TransactionModel*>> refundsByKey;
  for (const TransactionModel& row : state.rows) {
    if (row.idempotencyKey && row.idempotencyKey->endsWith(QLatin1String(":refund"))) {
      refundsByKey[*row.idempotencyKey].push_back(&row);
    }
  }
  for (const TransactionModel& row : state.rows) {
    // Skipped because this row is the cash half of an on-account correction and is added as a
    // companion of its debt row. Listing it too would show the correction twice.
    if (isOnAccountRefundKey(row.idempotencyKey)) continue;
    std::vector<const TransactionModel*> companions;
    const std::optional<QString> base = state.mixed ? tenderPartBaseKey(row.idempotencyKey) : std::nullopt;
    if (base) {
      const auto& group = groups[*base];
      // Only the group's first row yields a correction; its other parts are passed as companions.
      if (group.front().second != &row) continue;
      for (size_t i = 1; i < group.size(); ++i) companions.push_back(group[i].second);
    } else if (row.idempotencyKey) {
      if (const auto refunds = refundsByKey.constFind(onAccountRefundIdempotencyKey(*row.idempotencyKey));
          refunds != refundsByKey.constEnd()) {
        companions = *refunds;
      }
    }
    s.corrections.push_back(correctionOf(row, companions, state.mixed, names));
  }
  for (const CorrectableLine& line : state.lines) {
    // A line stays listed while it has units to credit or units that can still return to stock.
    // With 3 units all credited but only 1 restocked, a restockable line remains because 2 can
    // still come back.
    if (line.quantity - line.creditedQuantity > 0 || (line.restockable && line.quantity - line.restockedQuantity > 0)) {
      s.lines.push_back(line);
    }
  }
  return s;
}

// ---- Correcting ----

std::optional<TransactionModel> SettlementCorrectionPlanner::earliestPartRow(const SettlementState& state,
                                                                             const QString& key) {
  std::optional<TransactionModel> earliest;
  std::optional<int64_t> lowest;
  for (const TransactionModel& row : state.rows) {
    // A row without a part key gives an empty optional, which differs from any key and is passed
    // over.
    if (tenderPartBaseKey(row.idempotencyKey) != key) continue;
    const int64_t ordinal = *tenderPartOrdinal(row.idempotencyKey);
    // The strict comparison keeps the first of two equal ordinals, which is the older row since
    // the rows are oldest first.
    if (!lowest || ordinal < *lowest) {
      lowest = ordinal;
      earliest = row;
    }
  }
  return earliest;
}

SettlementCorrection SettlementCorrectionPlanner::repeated(const SettlementCorrectionLocalDataSource::Request& request,
                                                           const SettlementCorrectionSummary& summary,
                                                           const SettlementState& state, const TransactionModel& earlier) {
  if (isReversal(request)) {
    throw ConflictException(QStringLiteral("تم عكس هذه التسوية من قبل"), QStringLiteral("SETTLEMENT_ALREADY_REVERSED"));
  }
  for (const SettlementCorrection& c : summary.corrections) {
    if (c.id == earlier.id) return c;
  }
  // Used when the summary does not list the row under its own id. Without companions or names, the
  // answer carries only that row's amount and no actor name.
  return correctionOf(earlier, {}, state.mixed, {});
}

void SettlementCorrectionPlanner::requireSomethingLeft(const SettlementCorrectionLocalDataSource::Request& request,
                                                       const SettlementCorrectionSummary& summary,
                                                       const SettlementState& state) {
  if (summary.remaining() > 0) return;
  const bool otherPartsToUndo =
      state.settlement.amount == 0 ||
      (state.allocations && (state.allocations->loyaltyRedeemEntryId || !state.allocations->packageUsageEntryIds.empty()));
  if (!isReversal(request) || !otherPartsToUndo) {
    throw ConflictException(QStringLiteral("لا يوجد رصيد متبقٍ قابل للتصحيح في هذه التسوية"),
                            QStringLiteral("SETTLEMENT_NOTHING_LEFT"));
  }
}

// Only checks and computes, throwing before anything is built from the plan. A reversal takes all
// the money left, and its returned lines decide only what goes to stock. A credit note takes its
// amount either from the lines asked for or from a plain sum, and a plain sum credits no lines, so
// it moves no stock.
SettlementCorrectionPlanner::Plan SettlementCorrectionPlanner::plan(
    const SettlementCorrectionLocalDataSource::Request& request, const SettlementCorrectionSummary& summary,
    const std::vector<CorrectableLine>& lines) {
  Plan p;
  const int64_t taxLeft = summary.tax - summary.correctedTax;
  if (isReversal(request)) {
    for (const auto& [ref, units] : byRef(request.returnedLines)) {
      const CorrectableLine& line = correctableLineOf(lines, ref);
      if (!line.restockable) {
        throw ConflictException(line.name + QStringLiteral(" تم تسليمه ولا يعود للمخزون"),
                                QStringLiteral("RETURNED_LINE_NOT_ELIGIBLE"));
      }
      // Measured against restocked units, not credited ones: a line whose money was already
      // credited can still return to stock.
      if (units > line.quantity - line.restockedQuantity) {
        throw ConflictException(QStringLiteral("الكمية المرتجعة لـ ") + line.name + QStringLiteral(" أكبر من المتاح"), kExceeds);
      }
      p.returned.push_back({line, units, line.returnFor(units)});
    }
    // Not the sum of the returned lines: a reversal that returns nothing to stock still pays back
    // all that is left.
    p.amount = std::max<int64_t>(0, summary.remaining());
    p.tax = std::max<int64_t>(0, taxLeft);
    return p;
  }
  if (request.lines) {
    int64_t taxSum = 0;
    for (const auto& [ref, units] : byRef(*request.lines)) {
      const CorrectableLine& line = correctableLineOf(lines, ref);
      // Measured against credited units, so units credited without going back to stock use up the
      // limit too.
      if (units > line.quantity - line.creditedQuantity) {
        throw ConflictException(QStringLiteral("الكمية المطلوبة لـ ") + line.name + QStringLiteral(" أكبر من المتاح"), kExceeds);
      }
      const LineValuation value = line.creditFor(units);
      p.credited.push_back({line, units, value});
      p.amount += value.net + value.tax;
      taxSum += value.tax;
    }
    // Tax is capped at what the settlement has left, while the amount is not touched. Lines worth
    // 200 net and 28 tax with 27 tax left give an amount of 228 and a tax of 27.
    p.tax = std::min(taxSum, taxLeft);
  } else {
    p.amount = request.amount.value_or(0);
    p.tax = summary.taxFor(p.amount);
  }
  // Also catches a request with neither lines nor amount, and an empty list of lines, since both
  // leave the amount at zero.
  if (p.amount < 1) throw ValidationException(QStringLiteral("مبلغ الإشعار يجب أن يكون موجباً"));
  if (p.amount > summary.remaining()) {
    throw ConflictException(QStringLiteral("مبلغ الإشعار أكبر من المتبقي من التسوية"),
                            QStringLiteral("CORRECTION_EXCEEDS_REMAINING"));
  }
  return p;
}

bool SettlementCorrectionPlanner::paysCashOut(const TransactionModel& settlement, const Plan& plan,
                                              const std::optional<OnAccountCorrectionSplit>& split,
                                              const std::vector<RefundPartRow>& parts) {
  // A cash settlement counts only when money moves, so reversing a zero amount pays nothing out.
  // The money part of an on-account split counts because rowsOf writes it as cash.
  bool cashOut = (settlement.paymentMethod == PaymentMethod::cash && plan.amount > 0) || (split && split->moneyPart > 0);
  for (const RefundPartRow& part : parts) cashOut = cashOut || part.method == PaymentMethod::cash;
  return cashOut;
}

// The first row always takes correctionId, because itemRows attaches the items to that id and the
// stock batch refers to it. Further rows get new ids and keys derived from the same base key, by
// which summaryOf joins them again.
std::vector<SettlementCorrectionPlanner::CorrectionRow> SettlementCorrectionPlanner::rowsOf(
    const Plan& p, const QString& correctionId, const QString& key, const std::vector<RefundPartRow>& parts,
    const QString& method, const std::optional<OnAccountCorrectionSplit>& split) {
  std::vector<CorrectionRow> rows;
  if (!parts.empty()) {
    for (const RefundPartRow& part : parts) {
      rows.push_back({rows.empty() ? correctionId : newUuidV4(), part.amount, part.tax, part.method,
                      tenderPartIdempotencyKey(key, part.ordinal)});
    }
    return rows;
  }
  // A zero amount skips the split and falls through to the single row at the end, so the
  // correction still has a row under its id.
  if (split && p.amount != 0) {
    const int64_t whole = split->debtPart + split->moneyPart;
    // The debt part's share of the tax is rounded down and the cash row takes the rest, so the two
    // add up exactly: a tax of 100 over debt 1 and money 2 gives 33 and 67. The product is taken
    // in 128 bits so that it cannot overflow.
    const int64_t debtTax =
        whole == 0 ? 0 : static_cast<int64_t>(static_cast<__int128>(p.tax) * split->debtPart / whole);
    if (split->debtPart > 0) {
      rows.push_back({correctionId, split->debtPart, split->moneyPart > 0 ? debtTax : p.tax,
                      QString(PaymentMethod::onAccount), key});
    }
    if (split->moneyPart > 0) {
      // With no debt row before it, the cash row is the main row: it takes the correction's id,
      // the plain key and the whole tax. After a debt row it takes the refund key that summaryOf
      // looks up.
      const bool afterDebt = !rows.empty();
      rows.push_back({afterDebt ? newUuidV4() : correctionId, split->moneyPart, afterDebt ? p.tax - debtTax : p.tax,
                      QString(PaymentMethod::cash), afterDebt ? onAccountRefundIdempotencyKey(key) : key});
    }
    return rows;
  }
  rows.push_back({correctionId, p.amount, p.tax, method, key});
  return rows;
}

// The pointers refer into the plan, which must stay alive and unchanged while the lists are used.
// Returned lines need no test here because plan has already refused those that cannot be
// restocked.
std::pair<std::vector<const SettlementCorrectionPlanner::Entry*>, std::vector<const SettlementCorrectionPlanner::Entry*>>
SettlementCorrectionPlanner::stockSplit(const Plan& plan) {
  std::vector<const Entry*> toStock;
  std::vector<const Entry*> unrestocked;
  for (const Entry& e : plan.credited) (e.line.restockable ? toStock : unrestocked).push_back(&e);
  for (const Entry& e : plan.returned) toStock.push_back(&e);
  return {std::move(toStock), std::move(unrestocked)};
}

std::vector<TransactionRow> SettlementCorrectionPlanner::journalRows(
    const SettlementCorrectionLocalDataSource::Request& request, const std::vector<CorrectionRow>& rows,
    const TransactionModel& settlement, const std::vector<const Entry*>& unrestocked,
    const std::optional<QString>& shiftId, const DateTime& now) {
  // The tag loses its last character because the join below puts its own "|" between the pieces.
  const QStringList head{QString(NoteTag::settlementCorrection).chopped(1),
                         QStringLiteral("kind=") + (isReversal(request) ? QStringLiteral("reversal") : QStringLiteral("credit_note")),
                         QStringLiteral("session_id=") + request.sessionId, QStringLiteral("settlement_id=") + settlement.id};
  // The reason is free text, so it goes through sanitizeNoteField and is placed last. noteToken
  // splits on "|" and takes the first match, so the fixed fields are met before it.
  const QString reasonField = QStringLiteral("reason=") + sanitizeNoteField(request.reason);
  QStringList firstNotes = head;
  if (!unrestocked.empty()) firstNotes << QStringLiteral("unrestocked=") + entriesText(unrestocked);
  firstNotes << reasonField;
  const QString otherNotes = QStringList(head + QStringList{reasonField}).join(QLatin1Char('|'));

  std::vector<TransactionRow> out;
  out.reserve(rows.size());
  for (const CorrectionRow& row : rows) {
    // The notes are chosen while this row is still being built, so out is empty only for the first
    // one. Amount and tax change sign here; up to this point they are positive.
    out.push_back({.id = row.id,
                   .type = QString(TransactionType::returnType),
                   .amount = -row.amount,
                   .discount = 0,
                   .tax = -row.tax,
                   .paymentMethod = row.paymentMethod,
                   .employeeId = request.actorId,
                   .at = now,
                   .idempotencyKey = row.idempotencyKey,
                   .sessionId = request.sessionId,
                   .shiftId = shiftId,
                   .originalSaleId = settlement.id,
                   .customerId = settlement.customerId,
                   .notes = out.empty() ? firstNotes.join(QLatin1Char('|')) : otherNotes});
  }
  return out;
}

// Each line gets a fresh id that itemRows reuses as the id of the item row, tying the stock
// movement to the item.
StockLineMutationBatch SettlementCorrectionPlanner::stockBatch(const std::vector<const Entry*>& toStock,
                                                               const QString& correctionId, const QString& actor) {
  StockLineMutationBatch batch;
  batch.referenceType = QStringLiteral("settlement_correction");
  batch.referenceId = correctionId;
  batch.direction = StockDirection::inbound;
  batch.movementType = QStringLiteral("return");
  batch.performedBy = actor;
  batch.reason = QStringLiteral("تصحيح تسوية جلسة");
  for (const Entry* e : toStock) {
    const std::optional<int64_t> cost = reversalCost(e->line, e->units);
    // reversalCost is negative, and the stock coming in needs it positive, hence the sign change.
    // Without a known cost the line is still restocked, with no cost given.
    batch.lines.push_back({newUuidV4(), e->line.productId, e->units, false,
                           cost ? std::optional<int64_t>(-*cost) : std::nullopt, e->line.costBasis});
  }
  return batch;
}

// Pairs toStock and batch.lines by position, so the batch must be the one stockBatch built from
// this same list, in the same order.
std::vector<TransactionItemRow> SettlementCorrectionPlanner::itemRows(const std::vector<const Entry*>& toStock,
                                                                      const StockLineMutationBatch& batch,
                                                                      const StockLineMutationOutcome& outcome,
                                                                      const QString& correctionId, const DateTime& now) {
  std::vector<TransactionItemRow> items;
  for (size_t i = 0; i < toStock.size(); ++i) {
    const Entry& e = *toStock[i];
    const QString& itemId = batch.lines[i].lineId;
    const std::optional<int64_t> cost = reversalCost(e.line, e.units);
    // The cost is kept only if stock reports the line as restored and a cost was worked out;
    // otherwise both cost fields stay empty, so that an unknown cost is not recorded as a figure.
    // A line missing from the outcome is left to requireRestoreDisposition.
    const bool known = requireRestoreDisposition(outcome.restoreDispositions, itemId) == StockRestoreDisposition::restored &&
                       cost.has_value() && e.line.costBasis.has_value();
    // Quantity, total and tax are negative while the unit price stays positive. The total is the
    // net value, with tax kept apart, and originalItemId holds the bill line's ref so the units
    // can be traced to it.
    items.push_back({.id = itemId,
                     .transactionId = correctionId,
                     .productId = e.line.productId,
                     .productName = e.line.name,
                     .quantity = -e.units,
                     .unitPrice = e.line.unitPrice,
                     .total = -e.value.net,
                     .discount = 0,
                     .tax = -e.value.tax,
                     .at = now,
                     .originalItemId = e.line.ref,
                     .totalCostSnapshot = known ? cost : std::nullopt,
                     .costBasis = known ? e.line.costBasis : std::nullopt});
  }
  return items;
}

// Builds the answer from the plan rather than from stored rows. The payment method is the
// settlement's own, and only credited lines are listed, so a reversal's returned lines do not
// appear.
SettlementCorrection SettlementCorrectionPlanner::written(const SettlementCorrectionLocalDataSource::Request& request,
                                                          const QString& correctionId, const TransactionModel& settlement,
                                                          const Plan& plan, const DateTime& now) {
  SettlementCorrection correction;
  correction.id = correctionId;
  correction.kind = request.kind;
  correction.settlementId = settlement.id;
  correction.sessionId = request.sessionId;
  correction.amount = plan.amount;
  correction.tax = plan.tax;
  correction.paymentMethod = settlement.paymentMethod;
  correction.reason = request.reason;
  correction.employeeId = request.actorId;
  correction.createdAt = now;
  for (const Entry& e : plan.credited) correction.lines.push_back({e.line.name, e.units, e.line.unitPrice, e.line.restockable});
  return correction;
}

// The summary must be the one read before this correction: its status is the "before", and adding
// plan.amount to it gives the "after". The kinds are named "full" and "partial" here, unlike
// "reversal" and "credit_note" in the notes.
AuditLogger::SettlementCorrection SettlementCorrectionPlanner::auditEvent(
    const SettlementCorrectionLocalDataSource::Request& request, const QString& correctionId,
    const TransactionModel& settlement, const SettlementCorrectionSummary& summary, const Plan& plan, bool restocked) {
  AuditLogger::SettlementCorrection event;
  event.correctionId = correctionId;
  event.kind = isReversal(request) ? QStringLiteral("full") : QStringLiteral("partial");
  event.sessionId = request.sessionId;
  event.settlementId = settlement.id;
  event.amountPiastres = plan.amount;
  event.taxPiastres = plan.tax;
  event.paymentMethod = settlement.paymentMethod;
  event.reason = request.reason;
  // Uses the same restockable flag that stockSplit sorts by, so the event agrees with the stock
  // movement line by line. Returned lines are all marked as restocked.
  for (const Entry& e : plan.credited) event.lines.push_back(auditLine(e, e.line.restockable));
  for (const Entry& e : plan.returned) event.lines.push_back(auditLine(e, true));
  event.restocked = restocked;
  event.statusBefore = settlementCorrectionStatusName(summary.status());
  event.statusAfter = settlementCorrectionStatusName(summary.statusAfter(plan.amount));
  event.userId = request.actorId;
  return event;
}

}  // namespace orvanta
