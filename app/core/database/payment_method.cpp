/*
 * Converts between the payment method enum and its stored text through one explicit pair per
 * method in each direction, so a new method needs a line in both functions.
 */
#include "core/database/payment_method.h"

#include "core/database/transaction_kinds.h"

namespace orvanta {

QString paymentMethodToken(PaymentMethodKind method) {
  switch (method) {
    case PaymentMethodKind::cash: return PaymentMethod::cash;
    case PaymentMethodKind::card: return PaymentMethod::card;
    case PaymentMethodKind::eWallet: return PaymentMethod::eWallet;
    case PaymentMethodKind::mixed: return PaymentMethod::mixed;
    case PaymentMethodKind::onAccount: return PaymentMethod::onAccount;
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return PaymentMethod::cash;
}

std::optional<PaymentMethodKind> parsePaymentMethod(const QString& token) {
  // Compares the whole text, so a token with surrounding spaces matches nothing.
  const auto is = [&token](const auto& stored) { return token.compare(stored, Qt::CaseInsensitive) == 0; };
  if (is(PaymentMethod::cash)) return PaymentMethodKind::cash;
  if (is(PaymentMethod::card)) return PaymentMethodKind::card;
  if (is(PaymentMethod::eWallet)) return PaymentMethodKind::eWallet;
  if (is(PaymentMethod::mixed)) return PaymentMethodKind::mixed;
  if (is(PaymentMethod::onAccount)) return PaymentMethodKind::onAccount;
  return std::nullopt;
}

}  // namespace orvanta
