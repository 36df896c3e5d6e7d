#pragma once

#include "core/utils/money.h"

#include <QString>

#include <ostream>

namespace orvanta {

enum class CashReceivedStatus { exact, change, insufficient, invalid };

const char* cashReceivedStatusName(CashReceivedStatus status);

// One check of the cash a customer hands over against the amount due. The change to give back
// is received − due, meaningful only when the status is `change`.
struct CashChange {
  CashReceivedStatus status = CashReceivedStatus::exact;
  Money due;
  Money received;  // 0 when the text is invalid

  // An empty or blank text means the customer paid exactly; an unreadable or negative amount, or
  // one past kMoneyEntryLimit, is `invalid`.
  [[nodiscard]] static CashChange of(Money due, const QString& receivedText);

  [[nodiscard]] Money changeDue() const { return received - due; }

  friend bool operator==(const CashChange&, const CashChange&) = default;
};

void PrintTo(const CashChange& change, std::ostream* os);

}  // namespace orvanta
