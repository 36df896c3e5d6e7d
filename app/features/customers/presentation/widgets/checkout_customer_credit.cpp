/*
 * Ties a customer picker to a credit strip and reports what both hold through two signals. A pick
 * or a clear runs through choose(), which drops the figures, replaces the strip and emits
 * customerChanged; the new strip answers through setFigures(), which emits figuresChanged.
 * resendWithCreditOverride() stands apart from the widget: it takes the held figures as an
 * argument and repeats a refused command with the approval.
 */
#include "features/customers/presentation/widgets/checkout_customer_credit.h"

#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/customers/presentation/widgets/customer_credit_checkout.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

CheckoutCustomerCredit::CheckoutCustomerCredit(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), customer_(options_.selected) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  if (options_.pickable) {
    QPointer<CheckoutCustomerCredit> self(this);
    ConnectedCustomerPicker::Options pickerOptions;
    pickerOptions.actorId = options_.actorId;
    pickerOptions.search = options_.search;
    pickerOptions.searchIsDefault = options_.searchIsDefault;
    pickerOptions.selected = customer_;
    pickerOptions.confirmExisting = options_.confirmExisting;
    pickerOptions.onSelected = [self](const CustomerPickItem& item) {
      if (self) self->choose(item);
    };
    pickerOptions.onCleared = [self] {
      if (self) self->choose(std::nullopt);
    };
    // A customer created in the picker arrives through onSelected.
    pickerOptions.onCreate = [](const CustomerFormData&) {};
    picker_ = new ConnectedCustomerPicker(std::move(pickerOptions), this);
    picker_->setObjectName(QStringLiteral("checkout-customer-picker"));
    layout_->addWidget(picker_);
  }
  rebuildLookup();
}

CheckoutCustomerCredit::~CheckoutCustomerCredit() = default;

std::optional<QString> CheckoutCustomerCredit::customerId() const {
  return customer_ ? std::optional<QString>(customer_->id) : std::nullopt;
}

void CheckoutCustomerCredit::choose(const std::optional<CustomerPickItem>& customer) {
  const auto id = [](const std::optional<CustomerPickItem>& item) { return item ? item->id : QString(); };
  // No customer counts as an empty id here, so clearing twice is the same choice and ends without
  // a signal.
  const bool same = id(customer) == id(customer_);
  customer_ = customer;
  // After a pick in the picker this call ends at once: the picker has already stored that id, so
  // the pick and choose() do not call each other in a circle.
  if (picker_) picker_->setSelected(customer);
  if (same) return;
  // No figuresChanged is emitted for this drop; listeners learn of it from customerChanged.
  figures_.reset();
  rebuildLookup();
  emit customerChanged();
}

void CheckoutCustomerCredit::setFigures(const std::optional<CustomerCreditFigures>& figures) {
  figures_ = figures;
  emit figuresChanged();
}

void CheckoutCustomerCredit::setPickerEnabled(bool enabled) {
  if (picker_) picker_->setEnabled(enabled);
}

void CheckoutCustomerCredit::rebuildLookup() {
  // deleteLater keeps the old strip alive until the event loop runs, so it is hidden first and
  // does not stand beside the new one.
  if (lookup_) {
    lookup_->hide();
    lookup_->deleteLater();
    lookup_ = nullptr;
  }
  if (!customer_ || !options_.actorId) return;
  QPointer<CheckoutCustomerCredit> self(this);
  // The id is copied into the callback: after a change from A to B, the strip of A still carries
  // A, which no longer equals customerId(), and its figures are dropped.
  const QString customerId = customer_->id;
  lookup_ = new CustomerCreditLookup(*options_.actorId, customerId,
                                     [self, customerId](const std::optional<CustomerCreditFigures>& figures) {
                                       // A strip on its way out may still answer for the customer before.
                                       if (self && self->customerId() == customerId) self->setFigures(figures);
                                     },
                                     this);
  layout_->addWidget(lookup_);
}

CreditOverrideRequest defaultCreditOverrideRequest() {
  return [](QWidget* context, int64_t amount, const std::optional<User>& currentUser,
            const CustomerCreditFigures& figures) { return requestCreditOverride(context, amount, currentUser, figures); };
}

bool resendWithCreditOverride(QWidget* context, const QString& failureCode, int64_t amount,
                              const std::optional<User>& currentUser,
                              const std::optional<CustomerCreditFigures>& figures, const CreditOverrideRequest& request,
                              const std::function<void(const CreditOverride&)>& resend) {
  if (!isCreditLimitFailure(failureCode) || !figures || !request || !resend) return false;
  QPointer<QWidget> alive(context);
  const std::optional<CreditOverride> approval = request(context, amount, currentUser, *figures);
  // A null context was never there to lose, so only a context destroyed during the request stops
  // the resend.
  if (!approval || (context && !alive)) return false;
  resend(*approval);
  return true;
}

}  // namespace orvanta
