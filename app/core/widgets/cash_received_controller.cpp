/*
 * Turns a CashChange into the error, the change line and the exact amount by its status and
 * amounts, keeping no state, so a field can call these functions without a controller object.
 */
#include "core/widgets/cash_received_controller.h"

#include "core/utils/arabic_format.h"
#include "core/widgets/money_entry.h"
#include "l10n/app_localizations.h"

namespace orvanta {

std::optional<QString> CashReceivedController::errorText(const CashChange& change, const AppLocalizations& texts) {
  switch (change.status) {
    case CashReceivedStatus::insufficient: return texts.cashReceivedInsufficient();
    case CashReceivedStatus::invalid: return texts.cashReceivedInvalid();
    case CashReceivedStatus::exact:
    case CashReceivedStatus::change: break;
  }
  return std::nullopt;
}

std::optional<QString> CashReceivedController::changeText(const CashChange& change) {
  if (change.status != CashReceivedStatus::change) return std::nullopt;
  return formatMoneyWithCurrency(change.changeDue());
}

// Carries no currency, because the text goes back into the input.
QString CashReceivedController::exactAmountText(const CashChange& change) { return change.due.format(); }

}  // namespace orvanta
