#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// A payment method as a value, for the commands that take one. The stored tokens are the texts of
// the PaymentMethod namespace in transaction_kinds.h ("cash", "card", "eWallet", "mixed",
// "on_account"); "session_tab" is a bookkeeping marker, never a method a user picks.
enum class PaymentMethodKind { cash, card, eWallet, mixed, onAccount };

// The stored token of a method.
[[nodiscard]] QString paymentMethodToken(PaymentMethodKind method);
// The five tokens in any letter case ("EWALLET", "Cash"); none for anything else.
[[nodiscard]] std::optional<PaymentMethodKind> parsePaymentMethod(const QString& token);

}  // namespace orvanta
