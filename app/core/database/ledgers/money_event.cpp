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
  e.drawerDelta = method == PaymentMethod::cash ? share : 0;
  e.tenders = {{method, share}};
  return e;
}

bool MoneyEventFilters::matches(const MoneyEvent& e) const {
  if (!kinds.isEmpty() && !kinds.contains(e.kind)) return false;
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
  const QString what = QStringLiteral("money event totals");
  for (const MoneyEvent& e : events) {
    t.revenue = checkedAddSignedInt64(t.revenue, e.revenue, what);
    t.moneyReceived = checkedAddSignedInt64(t.moneyReceived, e.moneyReceived, what);
    t.drawerDelta = checkedAddSignedInt64(t.drawerDelta, e.drawerDelta, what);
    if (e.debtCreated > 0) t.debtCreated = checkedAddSignedInt64(t.debtCreated, e.debtCreated, what);
    if (!e.tenders.empty()) {
      for (const TenderShare& s : e.tenders) {
        int64_t& entry = t.tenderByMethod[s.method];
        entry = checkedAddSignedInt64(entry, s.amount, what);
      }
    } else if (e.moneyReceived != 0 && e.paymentMethod) {
      int64_t& entry = t.tenderByMethod[*e.paymentMethod];
      entry = checkedAddSignedInt64(entry, e.moneyReceived, what);
    }
  }
  return t;
}

MoneyEventPage::MoneyEventPage(QHash<QString, MoneyEventDetail> details, std::vector<MoneyEvent> events)
    : details_(std::move(details)), events_(std::move(events)), totals_(MoneyEventTotals::fromEvents(events_)) {}

std::optional<MoneyEventDetail> MoneyEventPage::detailById(const QString& id) const {
  const auto it = details_.constFind(id);
  if (it == details_.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace orvanta
