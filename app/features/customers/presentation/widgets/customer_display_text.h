#pragma once

#include <QString>

namespace orvanta {

// Arabic labels for the tokens a customer's profile reads from the database. A token none of
// them knows is shown as stored, so a new one is never hidden.
[[nodiscard]] QString customerSessionStatusLabel(const QString& status);   // active, paused, completed, cancelled
[[nodiscard]] QString customerPaymentMethodLabel(const QString& method);   // cash, card, eWallet, on_account, ...
[[nodiscard]] QString customerTransactionTypeLabel(const QString& type);   // sale, return, debt_collection, ...

}  // namespace orvanta
