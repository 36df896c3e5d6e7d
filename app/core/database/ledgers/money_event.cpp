/*
 * Narrows, filters and sums money events, and puts together the detail of one event on request.
 * Totals are always built through add(), one event at a time with checked sums. A split payment is
 * recognized by its tender shares, which take precedence over the event's own payment method when
 * money is divided by method.
 */
#include "core/database/ledgers/money_event.h"

#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"

namespace orvanta {

MoneyEvent MoneyEvent::attributedTo(const QString& method) const {
  if (tenders.empty()) return *this;
  int64_t share = 0;
  for (const TenderShare& t : tenders) {
    if (t.method == method) share = checkedAddSignedInt64(share, t.amount, QStringLiteral("tender share"));
  }
  MoneyEvent e = *this;
  e.moneyReceived = share;
  // Only cash touches the drawer: of shares cash 300 and another method 700, cash gives 300 for
  // both figures, the other 700 received and 0 in the drawer. Revenue and debt stay those of the
  // whole event.
  e.drawerDelta = method == PaymentMethod::cash ? share : 0;
  e.tenders = {{method, share}};
  return e;
}

bool MoneyEventFilters::matches(const MoneyEvent& e) const {
  if (!kinds.isEmpty() && !kinds.contains(e.kind)) return false;
  // A split payment also matches through any of its shares.
  if (method && e.paymentMethod != method) {
    bool viaTender = false;
    for (const TenderShare& t : e.tenders) viaTender = viaTender || t.method == *method;
    if (!viaTender) return false;
  }
  if (employeeId && e.employeeId != employeeId) return false;
  if (customerId && e.customerId != customerId) return false;
  return true;
}

MoneyEventTotals MoneyEventTotals::fromEvents(const std::vector<MoneyEvent>& events) {
  MoneyEventTotals t;
  for (const MoneyEvent& e : events) t.add(e);
  return t;
}

void MoneyEventTotals::add(const MoneyEvent& e) {
  const QString what = QStringLiteral("money event totals");
  revenue = checkedAddSignedInt64(revenue, e.revenue, what);
  moneyReceived = checkedAddSignedInt64(moneyReceived, e.moneyReceived, what);
  drawerDelta = checkedAddSignedInt64(drawerDelta, e.drawerDelta, what);
  if (e.debtCreated > 0) debtCreated = checkedAddSignedInt64(debtCreated, e.debtCreated, what);
  // Shares or the event's own method, never both, or the same money would count twice.
  if (!e.tenders.empty()) {
    for (const TenderShare& s : e.tenders) {
      int64_t& entry = tenderByMethod[s.method];
      entry = checkedAddSignedInt64(entry, s.amount, what);
    }
  } else if (e.moneyReceived != 0 && e.paymentMethod) {
    int64_t& entry = tenderByMethod[*e.paymentMethod];
    entry = checkedAddSignedInt64(entry, e.moneyReceived, what);
  }
}

// The totals read events_, not the moved-from parameter, so events_ must stay declared before
// totals_.
MoneyEventPage::MoneyEventPage(MoneyEventDetails details, std::vector<MoneyEvent> events)
    : details_(std::move(details)), events_(std::move(events)), totals_(MoneyEventTotals::fromEvents(events_)) {}

std::optional<MoneyEventDetail> MoneyEventDetails::detailById(const QString& id) const {
  const auto it = byId.constFind(id);
  if (it == byId.constEnd()) return std::nullopt;
  const size_t at = *it;
  MoneyEventDetail detail;
  detail.event = events[at];
  // Starts {0, 2, 3} give event 0 the positions related[0] and related[1], and event 1 related[2].
  if (at + 1 < relatedStart.size()) {
    detail.related.reserve(relatedStart[at + 1] - relatedStart[at]);
    for (uint32_t i = relatedStart[at]; i < relatedStart[at + 1]; ++i) detail.related.push_back(events[related[i]]);
  }
  return detail;
}

}  // namespace orvanta
