#pragma once

#include "core/database/tender_split.h"
#include "features/customers/domain/entities/customer_credit.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

struct StartSessionParams {
  QString resourceId;
  QString employeeId;
  std::optional<QString> customerId;
  std::optional<QString> customerName;
  std::optional<QString> customerPhone;
  std::optional<QString> pricingPlanId;
  std::optional<QString> reservationId;
  QString startTrigger = QStringLiteral("manual");
};

struct VoidSessionParams {
  QString sessionId;
  QString actorId;
  QString reason;
};

struct EndSessionParams {
  QString sessionId;
  QString employeeId;
  QString paymentMethod = QStringLiteral("cash");  // "cash", "card", "eWallet", "mixed", "on_account"
  QString endTrigger = QStringLiteral("manual");
  std::optional<int64_t> taxRateBps;  // none: the current preference
  std::optional<int64_t> expectedTotal;  // the amount due the operator confirmed; none skips the check
  std::optional<CreditOverride> creditOverride;
  int64_t loyaltyPoints = 0;
  std::optional<std::vector<TenderPart>> tenderParts;
};

}  // namespace orvanta
