#pragma once

#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/database/tender_split.h"
#include "core/utils/date_time.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One row of the money history, whatever table the movement is stored in.
struct MoneyEvent {
  QString id;
  QString sourceType;
  QString sourceId;
  QString kind;
  DateTime occurredAt;
  int64_t amount = 0;
  std::optional<QString> paymentMethod;
  std::optional<QString> employeeId;
  std::optional<QString> customerId;
  std::optional<QString> sessionId;
  std::optional<QString> notes;
  std::optional<QString> originalId;
  std::vector<QString> relatedIds;
  std::vector<QString> transactionIds;
  std::optional<QString> parentKey;
  int64_t revenue = 0;
  int64_t moneyReceived = 0;
  int64_t drawerDelta = 0;
  int64_t debtCreated = 0;
  std::vector<TenderShare> tenders;

  // The event as seen by one payment method: for a split payment only that method's share.
  [[nodiscard]] MoneyEvent attributedTo(const QString& method) const;

  friend bool operator==(const MoneyEvent&, const MoneyEvent&) = default;
};

struct MoneyEventFilters {
  QSet<QString> kinds;
  std::optional<QString> method;
  std::optional<QString> employeeId;
  std::optional<QString> customerId;

  [[nodiscard]] bool matches(const MoneyEvent& event) const;

  friend bool operator==(const MoneyEventFilters&, const MoneyEventFilters&) = default;
};

struct MoneyEventTotals {
  int64_t revenue = 0;
  int64_t moneyReceived = 0;
  int64_t drawerDelta = 0;
  int64_t debtCreated = 0;  // debt created only; settled debt does not reduce it
  OrderedAmounts tenderByMethod;

  [[nodiscard]] static MoneyEventTotals fromEvents(const std::vector<MoneyEvent>& events);
  // Adds one event's effects and tender shares.
  void add(const MoneyEvent& event);

  friend bool operator==(const MoneyEventTotals&, const MoneyEventTotals&) = default;
};

struct MoneyEventDetail {
  MoneyEvent event;
  std::vector<MoneyEvent> related;

  friend bool operator==(const MoneyEventDetail&, const MoneyEventDetail&) = default;
};

// Every event a load built, each once, with the events related to each as positions among them:
// a detail is put together only when it is asked for, so a page holds no copies of its events.
struct MoneyEventDetails {
  std::vector<MoneyEvent> events;
  QHash<QString, size_t> byId;     // event id -> position in events
  std::vector<uint32_t> related;   // the related positions of every event, one event after another
  std::vector<uint32_t> relatedStart;  // where each event's run in related starts; one more at the end

  [[nodiscard]] std::optional<MoneyEventDetail> detailById(const QString& id) const;

  friend bool operator==(const MoneyEventDetails& a, const MoneyEventDetails& b) {
    return a.events == b.events && a.related == b.related && a.relatedStart == b.relatedStart;
  }
};

class MoneyEventPage {
 public:
  MoneyEventPage() = default;
  MoneyEventPage(MoneyEventDetails details, std::vector<MoneyEvent> events);

  [[nodiscard]] const std::vector<MoneyEvent>& events() const { return events_; }
  [[nodiscard]] const MoneyEventTotals& totals() const { return totals_; }
  [[nodiscard]] const MoneyEventDetails& details() const { return details_; }
  [[nodiscard]] std::optional<MoneyEventDetail> detailById(const QString& id) const { return details_.detailById(id); }

 private:
  MoneyEventDetails details_;
  std::vector<MoneyEvent> events_;
  MoneyEventTotals totals_;
};

}  // namespace orvanta
