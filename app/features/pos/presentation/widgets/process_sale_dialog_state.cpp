/*
 * Keeps the checkout choices consistent with one another and turns them into a sale request. A
 * chosen session overrides the rest: the sale then goes out as cash, with no redemption, customer
 * or tender parts. The mutators drop what a new choice makes invalid, such as on account after a
 * change of customer. requestKey() has to run before request(), which only copies the key it
 * finds.
 */
#include "features/pos/presentation/widgets/process_sale_dialog_state.h"

#include "core/utils/id_generator.h"

#include <algorithm>

namespace orvanta {

int64_t ProcessSaleDialogState::loyaltyDiscount(int64_t total) const {
  if (selectedSessionId) return 0;
  return loyaltyRedemption.discountForBill(total);
}

int64_t ProcessSaleDialogState::redeemPoints(int64_t total) const {
  if (selectedSessionId || loyaltyRedemption.pointValuePiastres < 1) return 0;
  // Caps the points at what the bill can absorb, in whole points: 500 points worth 5 piastres each
  // on a total of 1203 give 1203 / 5 = 240, so 240 are sent. Negative points or totals count as 0,
  // and the check above rules out a division by zero.
  return std::min(std::max<int64_t>(loyaltyRedemption.points, 0),
                  std::max<int64_t>(total, 0) / loyaltyRedemption.pointValuePiastres);
}

PaymentMethodKind ProcessSaleDialogState::sentMethod() const {
  if (selectedSessionId) return PaymentMethodKind::cash;
  return splitMode ? PaymentMethodKind::mixed : paymentMethod;
}

bool ProcessSaleDialogState::canConfirm(const CheckoutCart& cart, const CashChange& cash,
                                        const SplitTenderDraft& split) const {
  if (processing || !cart.hasItems()) return false;
  // The order matters: a session sale passes before any tender check, and split mode is tested
  // before paymentMethod, which still holds the last single method while the split is on.
  if (selectedSessionId) return true;
  if (splitMode) return split.isComplete();
  if (paymentMethod == PaymentMethodKind::onAccount) return onAccountAvailable();
  if (paymentMethod == PaymentMethodKind::cash) {
    return cash.status == CashReceivedStatus::exact || cash.status == CashReceivedStatus::change;
  }
  return true;
}

void ProcessSaleDialogState::choosePaymentMethod(PaymentMethodKind method) {
  if (processing || method == PaymentMethodKind::mixed) return;
  if (method == PaymentMethodKind::onAccount && !onAccountAvailable()) return;
  paymentMethod = method;
  splitMode = false;
}

void ProcessSaleDialogState::setSplitMode(bool on) {
  if (processing) return;
  splitMode = on;
  if (on && paymentMethod == PaymentMethodKind::onAccount) paymentMethod = PaymentMethodKind::cash;
}

void ProcessSaleDialogState::selectSession(std::optional<QString> sessionId) {
  if (sessionId) {
    paymentMethod = PaymentMethodKind::cash;
    splitMode = false;
  }
  selectedSessionId = std::move(sessionId);
  // Points are cleared both on entering and on leaving a session; the point value stays, since the
  // customer has not changed.
  loyaltyRedemption.points = 0;
}

void ProcessSaleDialogState::selectCustomer(std::optional<CustomerPickItem> customer) {
  selectedCustomer = std::move(customer);
  // These belong to the previous customer. Without figures onAccountAvailable() is false, so on
  // account cannot stay chosen until receiveCreditFigures() brings new ones.
  creditFigures.reset();
  loyaltyRedemption = {};
  if (paymentMethod == PaymentMethodKind::onAccount) paymentMethod = PaymentMethodKind::cash;
}

void ProcessSaleDialogState::receiveCreditFigures(std::optional<CustomerCreditFigures> figures) {
  creditFigures = std::move(figures);
  if (paymentMethod == PaymentMethodKind::onAccount && !onAccountAvailable()) paymentMethod = PaymentMethodKind::cash;
}

const QString& ProcessSaleDialogState::requestKey() {
  if (!idempotencyKey) idempotencyKey = newUuidV4();
  return *idempotencyKey;
}

ProcessSaleParams ProcessSaleDialogState::request(const CheckoutCart& cart, const QString& employeeId,
                                                  const QString& notes, const std::vector<TenderPart>& tenderParts,
                                                  std::optional<CreditOverride> creditOverride) const {
  ProcessSaleParams params;
  params.items = cart.items;
  params.subtotal = cart.subtotal;
  params.discount = 0;
  params.tax = cart.tax;
  params.total = cart.total;
  params.paymentMethod = sentMethod();
  params.employeeId = employeeId;
  params.sessionId = selectedSessionId;
  const QString trimmed = notes.trimmed();
  if (!trimmed.isEmpty()) params.notes = trimmed;
  params.idempotencyKey = idempotencyKey;
  if (!selectedSessionId && selectedCustomer) params.customerId = selectedCustomer->id;
  params.creditOverride = std::move(creditOverride);
  params.redeemPoints = redeemPoints(cart.total);
  if (splitMode && !selectedSessionId) params.tenderParts = tenderParts;
  return params;
}

}  // namespace orvanta
