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
  return PaymentMethod::cash;
}

std::optional<PaymentMethodKind> parsePaymentMethod(const QString& token) {
  if (token == PaymentMethod::cash) return PaymentMethodKind::cash;
  if (token == PaymentMethod::card) return PaymentMethodKind::card;
  if (token.compare(PaymentMethod::eWallet, Qt::CaseInsensitive) == 0) return PaymentMethodKind::eWallet;
  if (token == PaymentMethod::mixed) return PaymentMethodKind::mixed;
  if (token == PaymentMethod::onAccount) return PaymentMethodKind::onAccount;
  return std::nullopt;
}

}  // namespace orvanta
