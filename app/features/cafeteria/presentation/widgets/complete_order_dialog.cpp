/*
 * Confirms the completion of an order and, for a walk-in, settles how it is paid. The constructor
 * fixes the net and tax, then builds either the customer, method and quote body or a plain
 * question. Signals from the credit strip and presses on the segmented control change the held
 * method, and one render step redraws the control from it. Pressing confirm packs the method,
 * customer and figures into a choice and closes the dialog with it.
 */
#include "features/cafeteria/presentation/widgets/complete_order_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/numeric_text.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The two texts of the on-account segment: this one while credit is open, the longer one below
// while the segment is disabled, so that it states its own condition. renderMethods swaps them.
const QString kOnAccount = QStringLiteral("آجل");
const QString kOnAccountNeedsCustomer = QStringLiteral("آجل (يتطلب عميلاً مفعّل الآجل)");

// One label and amount line, with `amount` in piastres. The emphasized form uses stronger styles
// for both; nullopt leaves the amount in its widget's default style.
QWidget* quoteRow(const QString& key, const QString& label, int64_t amount, bool emphasized) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(rowText(label, emphasized ? AppTextStyles::bodyStrong() : AppTextStyles::body()));
  line->addStretch(1);
  line->addWidget(new AppMoneyText(Money::fromPiastres(amount),
                                   emphasized ? std::optional<TextStyle>(AppTextStyles::sectionTitle()) : std::nullopt));
  return row;
}

// The walk-in quote: how the order is collected, net, the tax when there is any, and the amount
// collected.
QWidget* walkInCollectionQuote(int64_t net, int64_t tax) {
  auto* quote = new QWidget;
  auto* column = new QVBoxLayout(quote);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(rowText(QStringLiteral("طلبات الكافتيريا الطيارة تُحصَّل نقداً فقط وتُسجَّل في درج الوردية المفتوحة. "
                                           "للدفع بالبطاقة أو المحفظة استخدم نقطة البيع."),
                            AppTextStyles::captionMuted(), 3));
  column->addWidget(quoteRow(QStringLiteral("quote-net"), QStringLiteral("الصافي"), net, false));
  // No row is made for a zero tax, so "quote-tax" can be absent and a lookup by that key must
  // allow for it.
  if (tax > 0) column->addWidget(quoteRow(QStringLiteral("quote-tax"), QStringLiteral("الضريبة"), tax, false));
  column->addWidget(rowDivider());
  // A net of 5000 with a tax of 700 shows 5700 piastres, the same sum as collected().
  column->addWidget(quoteRow(QStringLiteral("quote-collected"), QStringLiteral("المحصّل"), net + tax, true));
  return quote;
}

}  // namespace

// Members are initialised in the order the class declares them, so `walkIn_` must stay declared
// before `tax_`, whose initialiser reads it. A session order gets tax 0, which makes its collected
// amount equal its total.
CompleteOrderDialog::CompleteOrderDialog(const CafeteriaOrder& order, int64_t taxRateBps, std::optional<QString> actorId,
                                         QWidget* parent)
    // A walk-in order takes the medium size: the customer list and the three credit figures do
    // not fit the small one.
    : AppDialog(order.isWalkIn() ? QStringLiteral("إكمال الطلب وتحصيله") : QStringLiteral("إكمال الطلب"), new QWidget,
                order.isWalkIn() ? AppDialogSize::md : AppDialogSize::sm, parent),
      walkIn_(order.isWalkIn()),
      net_(order.total),
      tax_(walkIn_ ? InvoiceCalculator::taxOnNet(order.total, taxRateBps) : 0) {
  setObjectName(QStringLiteral("cafeteria-complete-dialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Becomes null when the dialog is destroyed; the callbacks below test it before touching a
  // member.
  QPointer<CompleteOrderDialog> self(this);
  if (walkIn_) {
    CheckoutCustomerCredit::Options options;
    options.actorId = std::move(actorId);
    // Created before the segmented control because renderMethods reads it without a null check.
    customerCredit_ = new CheckoutCustomerCredit(std::move(options));
    // A new customer is collected in cash until his figures say credit is enabled.
    connect(customerCredit_, &CheckoutCustomerCredit::customerChanged, this, [this] {
      method_ = PaymentMethodKind::cash;
      renderMethods();
    });
    connect(customerCredit_, &CheckoutCustomerCredit::figuresChanged, this, [this] {
      // Figures can also withdraw credit: an on-account choice made earlier then falls back to
      // cash. The redraw below is needed in either case, since the segment's text and enabled
      // state follow the figures.
      if (!customerCredit_->creditEnabled()) method_ = PaymentMethodKind::cash;
      renderMethods();
    });
    column->addWidget(customerCredit_);
    // The order of the segments matters: renderMethods finds the on-account one at index 1.
    methods_ = new AppSegmentedControl(
        {{int(PaymentMethodKind::cash), QStringLiteral("نقدي")}, {int(PaymentMethodKind::onAccount), kOnAccountNeedsCustomer}},
        int(method_),
        [self](const QVariant& value) {
          if (self) self->choosePaymentMethod(static_cast<PaymentMethodKind>(value.toInt()));
        },
        AppSegmentedLevel::primary);
    methods_->setObjectName(QStringLiteral("cafeteria-complete-method"));
    column->addWidget(methods_, 0, Qt::AlignLeading);
    column->addWidget(walkInCollectionQuote(net_, tax_));
    // Brings the on-account segment in line with the credit state before the dialog is first
    // shown.
    renderMethods();
  } else {
    column->addWidget(rowText(QStringLiteral("هل أنت متأكد من إكمال هذا الطلب؟ يُحصَّل مع فاتورة الجلسة."),
                              AppTextStyles::body(), 3));
  }
  confirm_ = new AppButton(QStringLiteral("إكمال"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("cafeteria-complete-confirm"));
  // The choice is built at the press, so it holds the latest customer and figures. Whoever reads
  // the result must take an OrderCompletionChoice out of the variant.
  confirm_->setOnPressed([self] {
    if (self) self->closeWith(QVariant::fromValue(self->choice()));
  });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(QStringLiteral("cafeteria-complete-cancel"));
  cancel->setOnPressed([self] {
    if (self) self->dismiss();
  });
  setActions({confirm_, cancel});
}

// A session order returns the defaults: cash, no customer, no figures. The early return also
// guards the credit strip, which is null there.
OrderCompletionChoice CompleteOrderDialog::choice() const {
  if (!walkIn_) return {};
  return {method_, customerCredit_->customerId(), customerCredit_->figures()};
}

// A method other than cash or on account is ignored, and so is on account without credit; the held
// method then stays as it was.
void CompleteOrderDialog::choosePaymentMethod(PaymentMethodKind method) {
  if (!walkIn_) return;
  if (method != PaymentMethodKind::cash && !(method == PaymentMethodKind::onAccount && customerCredit_->creditEnabled())) {
    return;
  }
  method_ = method;
  renderMethods();
}

void CompleteOrderDialog::renderMethods() {
  // Null for a session order, which has nothing to redraw.
  if (!methods_) return;
  const bool credit = customerCredit_->creditEnabled();
  // QList::value gives null instead of failing when there is no such button, hence the test below.
  AppSegmentButton* onAccount = methods_->buttons().value(1);
  if (onAccount) {
    const QString label = credit ? kOnAccount : kOnAccountNeedsCustomer;
    if (onAccount->text() != label) {
      onAccount->setText(label);
      onAccount->setAccessibleName(label);
      // The two labels differ in length, so the layout has to ask for the button's size again.
      onAccount->updateGeometry();
    }
    onAccount->setEnabled(credit);
  }
  // Makes the highlighted segment follow the held method, also after a fall back to cash.
  methods_->setSelected(int(method_));
}

}  // namespace orvanta
