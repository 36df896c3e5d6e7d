/*
 * Takes a cart through checkout in a modal dialog: customer, loyalty points, session, payment and
 * notes. Choices are kept in state_, while the cart and its quotes come from the cubit; handlers
 * change the state and then call render, which brings the widgets in line with both. Confirming
 * runs confirm, send and the cubit's checkout, and a success closes the dialog with the completed
 * sale. A credit limit failure goes through runCreditOverride, which may send again with an
 * approval. While state_.processing is set, the inputs are disabled and the dialog's own ways of
 * closing are blocked.
 */
#include "features/pos/presentation/widgets/process_sale_dialog.h"

#include "core/error/exceptions.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/split_tender_editor.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/customers/presentation/widgets/customer_credit_checkout.h"
#include "features/customers/presentation/widgets/loyalty_checkout.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "core/widgets/active_session_picker.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// Shared by the title and the confirm button, and passed to setButtonBusy both when work starts
// and when it ends.
const QString kCompleteSaleLabel = QStringLiteral("إتمام البيع");

AppText* saleHeading(const QString& text, QWidget* parent) {
  auto* title = new AppText(text, AppTextStyles::sectionTitle(), parent);
  title->setHeading(true);
  return title;
}

// The payment section casts this widget's layout to QVBoxLayout, so it has to remain a vertical
// box.
QWidget* saleColumn(QWidget* parent, int spacing = 8) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

// The sections under the bill (key "sale-sections"). The dialog asks for their whole height; in a
// window too short for it they scroll on their own, so the bill with the amount due stays in view
// above the cash received, the split parts or the method being chosen.
class SaleSections : public QScrollArea {
 public:
  // In a short window the sections may be squeezed to this height before the dialog itself has to
  // grow.
  static constexpr int kLeastShown = 160;

  SaleSections(QWidget* body, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("sale-sections"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    setWidget(body);
    body->installEventFilter(this);
  }

  [[nodiscard]] QSize sizeHint() const override {
    QWidget* body = widget();
    // The height of wrapped text depends on its width, so it is asked for at the width the body
    // will have. With a viewport of 300 and a body that needs 360, 360 counts, as the scroll area
    // does not shrink the body below its minimum.
    const int width = std::max(viewport()->width(), body->minimumSizeHint().width());
    const int height = body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    return {body->sizeHint().width(), height};
  }
  // A body 90 high asks for 90 and one 600 high for 160, so short content reserves no empty space.
  // The width of 0 leaves the width to the dialog.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, std::min(kLeastShown, sizeHint().height())}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A section shown or hidden changes the height the dialog asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    // The event still has to reach the base class, which uses this filter to resize the body.
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

// The four single methods: one row from 420 units wide, two taller rows below that.
class ProcessSaleDialog::MethodChoices : public QWidget {
 public:
  static constexpr int kOneRowWidth = 420;

  MethodChoices(std::function<void(PaymentMethodKind)> onChosen, QWidget* parent)
      : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    const struct {
      PaymentMethodKind method;
      const char* key;
      QString label;
    } methods[] = {
        {PaymentMethodKind::cash, "cash", QStringLiteral("نقدي")},
        {PaymentMethodKind::card, "card", QStringLiteral("بطاقة")},
        {PaymentMethodKind::eWallet, "eWallet", QStringLiteral("محفظة إلكترونية")},
        {PaymentMethodKind::onAccount, "onAccount", QStringLiteral("آجل")},
    };
    for (const auto& m : methods) {
      auto* chip = new AppChoiceChip(m.label, this);
      chip->setObjectName(QStringLiteral("payment-method-") + QLatin1String(m.key));
      chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // The click reports the method and does not mark the chip; the selection appears when the
      // dialog renders its state through show.
      connect(chip, &QAbstractButton::clicked, this, [onChosen, method = m.method] { onChosen(method); });
      chips_.push_back({m.method, chip});
    }
    // Gives the chips a place before the first resize, which then picks the arrangement for the
    // real width.
    arrange(true);
  }

  void show(const ProcessSaleDialogState& state) {
    for (const auto& [method, chip] : chips_) {
      // A split payment has no single method, so no chip is marked even if the state still holds
      // one.
      chip->setSelected(!state.splitMode && state.paymentMethod == method);
      chip->setEnabled(!state.processing && (method != PaymentMethodKind::onAccount || state.onAccountAvailable()));
    }
  }

  [[nodiscard]] bool isOneRow() const { return oneRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    arrange(width() >= kOneRowWidth);
  }

 private:
  void arrange(bool oneRow) {
    // Resizing calls this often, and setting heights can cause another resize, so an unchanged
    // arrangement is left alone. The count check makes sure that chips not yet in the grid are
    // placed.
    if (oneRow == oneRow_ && grid_->count() == static_cast<int>(chips_.size())) return;
    oneRow_ = oneRow;
    // The chips are taken out before they are placed again, so none keeps its old cell.
    for (const auto& entry : chips_) grid_->removeWidget(entry.second);
    for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
      AppChoiceChip* chip = chips_[i].second;
      chip->setFixedHeight(oneRow ? 40 : 48);
      // The fourth chip, i = 3, goes to row 0, column 3 in one row, and to row 3 / 2 = 1, column 3
      // % 2 = 1 in two.
      grid_->addWidget(chip, oneRow ? 0 : i / 2, oneRow ? i : i % 2);
    }
  }

  QGridLayout* grid_;
  std::vector<std::pair<PaymentMethodKind, AppChoiceChip*>> chips_;
  bool oneRow_ = false;
};

ProcessSaleDialog::ProcessSaleDialog(std::shared_ptr<PosCubit> cubit, std::optional<User> currentUser, QWidget* parent)
    : AppDialog(kCompleteSaleLabel, dialogColumn(12), AppDialogSize::md, parent),
      cubit_(std::move(cubit)),
      currentUser_(std::move(currentUser)) {
  setObjectName(QStringLiteral("process-sale-dialog"));
  // Read once from the parent. In the retail edition the session widgets are not created, so later
  // code tests their pointers first.
  retail_ = RetailShellScope::isRetailOf(parent);
  splitController_ = new SplitTenderController(this);
  auto* column = static_cast<QVBoxLayout*>(content()->layout());
  // For callbacks handed to child widgets and helpers, which may run after the dialog is gone.
  QPointer<ProcessSaleDialog> self(this);

  // 1. The bill, which stays in view; everything under it scrolls when the window is short.
  billBox_ = new PanelBox(AppColors::hairline, AppColors::canvas, content());
  billBox_->setObjectName(QStringLiteral("sale-bill"));
  // The bill keeps the height of its rows, and the sections, added with a stretch of 1, get the
  // rest.
  billBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* billLayout = new QVBoxLayout(billBox_);
  billLayout->setContentsMargins(14, 10, 14, 10);
  billLayout->setSpacing(4);
  column->addWidget(billBox_);
  QWidget* sectionsBody = dialogColumn(12);
  auto* layout = static_cast<QVBoxLayout*>(sectionsBody->layout());
  sections_ = new SaleSections(sectionsBody, content());
  column->addWidget(sections_, 1);

  // 2, 3, 4. The customer with the on-account figures, and the loyalty points.
  CheckoutCustomerCredit::Options customerOptions;
  customerOptions.actorId = currentUser_ ? std::optional<QString>(currentUser_->id) : std::nullopt;
  customer_ = new CheckoutCustomerCredit(std::move(customerOptions), sectionsBody);
  customer_->setObjectName(QStringLiteral("sale-customer"));
  connect(customer_, &CheckoutCustomerCredit::customerChanged, this, [this] {
    // The customer is set before the figures, so that the figures are stored for the customer they
    // belong to.
    state_.selectCustomer(customer_->customer());
    // A strip that answered at once reported its figures before the change itself.
    if (customer_->figures()) state_.receiveCreditFigures(customer_->figures());
    render();
  });
  connect(customer_, &CheckoutCustomerCredit::figuresChanged, this, [this] {
    state_.receiveCreditFigures(customer_->figures());
    render();
  });
  layout->addWidget(customer_);
  loyaltyHolder_ = saleColumn(sectionsBody);
  layout->addWidget(loyaltyHolder_);

  // 5. A running session's tab, outside the retail edition.
  if (!retail_) {
    sessionSection_ = saleColumn(sectionsBody);
    sessionSection_->setObjectName(QStringLiteral("sale-session-section"));
    sessionSection_->layout()->addWidget(saleHeading(QStringLiteral("إضافة إلى حساب جلسة"), sessionSection_));
    const PosState& pos = cubit_->state();
    sessionPicker_ = new ActiveSessionPicker(
        pos.activeSessions, pos.resources, std::nullopt,
        [self](std::optional<QString> id) {
          if (self) self->selectSession(std::move(id));
        },
        true, sessionSection_);
    sessionPicker_->setObjectName(QStringLiteral("sale-session-picker"));
    sessionSection_->layout()->addWidget(sessionPicker_);
    sessionNote_ = new AppText(QStringLiteral("ستُضاف هذه العملية إلى حساب الجلسة وتُسدّد عند إنهائها."),
                               AppTextStyles::captionMuted(), sessionSection_);
    sessionNote_->setObjectName(QStringLiteral("sale-session-note"));
    sessionNote_->setMaxLines(0);
    sessionSection_->layout()->addWidget(sessionNote_);
    layout->addWidget(sessionSection_);
  }

  // 6, 7. The payment.
  paymentSection_ = saleColumn(sectionsBody);
  paymentSection_->setObjectName(QStringLiteral("sale-payment-section"));
  auto* payment = static_cast<QVBoxLayout*>(paymentSection_->layout());
  payment->addWidget(saleHeading(QStringLiteral("طريقة الدفع"), paymentSection_));
  methods_ = new MethodChoices(
      [self](PaymentMethodKind method) {
        if (self) self->choosePaymentMethod(method);
      },
      paymentSection_);
  methods_->setObjectName(QStringLiteral("sale-payment-methods"));
  payment->addWidget(methods_);
  splitToggle_ = new AppChoiceChip(QStringLiteral("دفع مقسّم"), paymentSection_);
  splitToggle_->setObjectName(QStringLiteral("split-payment-toggle"));
  // The new mode is worked out from the state, not from the chip, whose look render sets
  // afterwards.
  connect(splitToggle_, &QAbstractButton::clicked, this, [this] { setSplitMode(!state_.splitMode); });
  payment->addWidget(splitToggle_, 0, Qt::AlignLeading);
  // The total of 0 is a start value; render sets the amount due.
  splitEditor_ = new SplitTenderEditor(splitController_, 0, paymentSection_);
  splitEditor_->setObjectName(QStringLiteral("sale-split-editor"));
  payment->addWidget(splitEditor_);
  connect(splitController_, &SplitTenderController::changed, this, [this] { render(); });
  cashField_ = new CashReceivedField(paymentSection_);
  cashField_->setObjectName(QStringLiteral("sale-cash-received"));
  // Typing changes both the change shown and whether the sale can be confirmed, so the whole
  // dialog is rendered.
  connect(cashField_, &CashReceivedField::edited, this, [this] { render(); });
  payment->addWidget(cashField_);
  layout->addWidget(paymentSection_);

  // 8. Notes.
  layout->addWidget(saleHeading(QStringLiteral("ملاحظات"), sectionsBody));
  notes_ = new AppTextArea(QStringLiteral("sale-notes"), QString(), 2, sectionsBody);
  notes_->textEdit()->setPlaceholderText(QStringLiteral("أضف ملاحظات للبيع..."));
  // The text edit would take Enter as a new line before the dialog saw it; eventFilter catches it
  // first.
  notes_->textEdit()->installEventFilter(this);
  layout->addWidget(notes_);

  confirm_ = new AppButton(kCompleteSaleLabel, ButtonKind::filled, this);
  confirm_->setObjectName(QStringLiteral("sale-confirm"));
  confirm_->setOnPressed([this] { confirm(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this);
  cancel_->setObjectName(QStringLiteral("sale-cancel"));
  // Cancel and the close button both do nothing during a checkout, so the dialog is still there to
  // receive the result.
  cancel_->setOnPressed([this] {
    if (!state_.processing) dismiss();
  });
  setActions({confirm_, cancel_});
  setOnClose([this] {
    if (!state_.processing) dismiss();
  });
  // Lets the dialog itself hold the focus, which showProcessSaleDialog gives it so that Enter
  // reaches keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);

  // The cart, its totals and the sessions belong to the cubit and can change while the dialog is
  // open.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] {
    if (sessionPicker_) sessionPicker_->setSessions(cubit_->state().activeSessions, cubit_->state().resources);
    render();
  });
  // Comes last because render uses the widgets created above, most of them without a null test.
  render();
}

// The controller is a child, and QWidget's destructor deletes children after this class's members
// are gone. A change signalled at that stage would run render on a half-destroyed dialog.
ProcessSaleDialog::~ProcessSaleDialog() { disconnect(splitController_, nullptr, this, nullptr); }

// Reads the cubit's state at the time of the call, so the result must not be kept across a change
// of the cart.
CheckoutCart ProcessSaleDialog::cart() const {
  const PosState& pos = cubit_->state();
  return {pos.cartItems, pos.subtotal(), pos.tax(), pos.total()};
}

ConnectedCustomerPicker* ProcessSaleDialog::customerPicker() const { return customer_->picker(); }

// The points are valued against the cart's full total, and the cubit then works the discount into
// net, tax and total.
CheckoutQuote ProcessSaleDialog::quote() const {
  return cubit_->quoteCheckout(state_.loyaltyDiscount(cubit_->state().total()));
}

bool ProcessSaleDialog::canConfirm() const {
  // Cash and split parts are both checked against this one amount, so points redeemed meanwhile
  // count for either.
  const int64_t due = amountDue();
  return state_.canConfirm(cart(), CashChange::of(Money::fromPiastres(due), cashField_->text()),
                           splitController_->evaluate(due));
}

void ProcessSaleDialog::showEvent(QShowEvent* event) {
  AppDialog::showEvent(event);
  // The sections open scrolled to the payment: on a window 768 high the customer's block above it
  // would push the cash received below the fold, out of sight beside the amount due.
  QTimer::singleShot(0, this, [self = QPointer(this)] {
    // Runs from the event loop, when the layout has given the sections their sizes. The margins of
    // 0 scroll no further than the payment needs.
    if (self && self->sections_ && self->paymentSection_) self->sections_->ensureWidgetVisible(self->paymentSection_, 0, 0);
  });
}

// Without a user the answer is no, and the role is not read. renderLoyalty relies on this when it
// uses currentUser_ without a test of its own.
bool ProcessSaleDialog::mayViewCustomers() const {
  return currentUser_ &&
         PermissionChecker().hasPermission(currentUser_->role, Permission::viewCustomers, {.userId = currentUser_->id});
}

void ProcessSaleDialog::choosePaymentMethod(PaymentMethodKind method) {
  state_.choosePaymentMethod(method);
  render();
}

void ProcessSaleDialog::setSplitMode(bool on) {
  state_.setSplitMode(on);
  render();
}

void ProcessSaleDialog::selectSession(std::optional<QString> sessionId) {
  // The request is built when sending starts, so a session picked after that would show a choice
  // the sale does not have.
  if (state_.processing) return;
  state_.selectSession(std::move(sessionId));
  render();
}

// Called by the loyalty widget. The render that follows keeps that widget, since the customer is
// the same, and updates the bill and the amount due.
void ProcessSaleDialog::setRedemption(const LoyaltyRedemption& redemption) {
  state_.loyaltyRedemption = redemption;
  render();
}

void ProcessSaleDialog::renderLoyalty() {
  QPointer<ProcessSaleDialog> self(this);
  const std::optional<QString> customerId =
      state_.selectedCustomer ? std::optional<QString>(state_.selectedCustomer->id) : std::nullopt;

  // The loyalty points, for each customer anew and never onto a session.
  const bool showLoyalty = customerId && !state_.selectedSessionId && mayViewCustomers();
  const std::optional<QString> wanted = showLoyalty ? customerId : std::nullopt;
  // The widget is replaced when the customer it is for changes, not on each render, which would
  // lose what was entered. Choosing a session makes `wanted` empty and removes it; clearing the
  // session builds a new one.
  if (wanted != loyaltyCustomerId_) {
    if (loyalty_) discardLater(loyalty_);
    loyalty_ = nullptr;
    // Set before the new widget exists, so a render started while it is being built finds the id
    // in place and does not build a second one.
    loyaltyCustomerId_ = wanted;
    if (wanted) {
      loyalty_ = new LoyaltyCheckout(currentUser_->id, *wanted, cubit_->state().total(),
                                     [self](const LoyaltyRedemption& r) {
                                       if (self) self->setRedemption(r);
                                     },
                                     !state_.processing, loyaltyHolder_);
      loyalty_->setObjectName(QStringLiteral("sale-loyalty"));
      // The figures of the sale write (SaleQuote), as the bill below shows them.
      loyalty_->setSplitter([self](int64_t value) {
        if (!self) return LoyaltyValueSplit{value, 0};
        // The tax share is the difference between two quotes: if the tax is 1400 without points
        // and 1260 with them, the second part is 140.
        const CheckoutQuote unreduced = self->cubit_->quoteCheckout(0);
        const CheckoutQuote reduced = self->cubit_->quoteCheckout(value);
        return LoyaltyValueSplit{reduced.discount, unreduced.tax - reduced.tax};
      });
      loyaltyHolder_->layout()->addWidget(loyalty_);
    }
  }
  if (loyalty_) {
    // Gets the cart's total before points, not the amount due, so redeeming does not lower the
    // bill the points are measured against.
    loyalty_->setBill(cubit_->state().total());
    loyalty_->setEnabled(!state_.processing);
  }
  loyaltyHolder_->setVisible(loyalty_ != nullptr);
}

void ProcessSaleDialog::renderBill() {
  auto* layout = billBox_->layout();
  // The rows are rebuilt on each render because which of them appear depends on the tax and the
  // discount.
  clearLayoutLater(layout);
  // The figures the sale stores: redeemed points come off net and tax in proportion.
  const CheckoutQuote bill = quote();
  const int64_t discount = bill.discount;
  auto addRow = [&](const QString& key, const QString& label, const QString& amount, bool large) {
    auto* row = new QWidget(billBox_);
    row->setObjectName(key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, large ? 6 : 0, 0, 0);
    h->addWidget(new AppText(label, large ? AppTextStyles::bodyStrong() : AppTextStyles::body(), row), 1);
    // Read in the line's own direction, so the minus of a reduction leads the amount.
    auto* value = new AppText(amount, (large ? AppTextStyles::figureLarge() : AppTextStyles::bodyStrong()).withTabularFigures(), row);
    value->setObjectName(QStringLiteral("sale-bill-amount"));
    h->addWidget(value);
    layout->addWidget(row);
  };
  // With neither tax nor discount the subtotal would repeat the amount due, so that row stands
  // alone.
  if (bill.tax > 0 || discount > 0) {
    addRow(QStringLiteral("sale-bill-subtotal"), QStringLiteral("المجموع الفرعي"),
           formatPiastresWithCurrency(bill.subtotal), false);
    if (bill.tax > 0)
      addRow(QStringLiteral("sale-bill-tax"), QStringLiteral("الضريبة"), formatPiastresWithCurrency(bill.tax), false);
    if (discount > 0) {
      // The discount is held as a positive amount and negated for display: 500 appears as -500.
      addRow(QStringLiteral("sale-bill-loyalty"), QStringLiteral("خصم الولاء"),
             formatPiastresWithCurrency(-discount), false);
    }
  }
  addRow(QStringLiteral("sale-bill-due"), QStringLiteral("المبلغ المستحق"), formatPiastresWithCurrency(bill.total),
         true);
}

void ProcessSaleDialog::render() {
  const bool busy = state_.processing;
  const int64_t due = amountDue();
  renderBill();
  renderLoyalty();

  if (sessionSection_) {
    sessionPicker_->setSelectedSessionId(state_.selectedSessionId);
    sessionPicker_->setPickerEnabled(!busy);
    sessionNote_->setVisible(state_.selectedSessionId.has_value());
  }

  // A sale added to a session is settled when the session ends, so the payment section is hidden
  // as a whole.
  const bool paying = !state_.selectedSessionId;
  paymentSection_->setVisible(paying);
  methods_->show(state_);
  splitToggle_->setSelected(state_.splitMode);
  splitToggle_->setEnabled(!busy);
  splitEditor_->setVisible(paying && state_.splitMode);
  // Set even while the editor is hidden, because canConfirm evaluates the controller in either
  // case and the editor must be right once shown.
  splitEditor_->setTotal(due);
  splitEditor_->setEditorEnabled(!busy);
  cashField_->setVisible(state_.takesCash());
  // Worked out again on each render, since the change depends on the amount due as well as on the
  // text typed.
  cashField_->setChange(CashChange::of(Money::fromPiastres(due), cashField_->text()));
  cashField_->setEnabled(!busy);
  notes_->setEnabled(!busy);

  // Decided after the editor has the new total, so the button reflects the figures now on screen.
  confirm_->setEnabled(canConfirm());
  cancel_->setEnabled(!busy);
}

void ProcessSaleDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // A held key repeats; the repeats are accepted but do not confirm again.
    if (!event->isAutoRepeat()) confirm();
    event->accept();
    return;
  }
  // Keeps Escape from the base class during a checkout, as with the cancel button. At other times
  // it takes the usual path.
  if (event->key() == Qt::Key_Escape && state_.processing) {
    event->accept();
    return;
  }
  AppDialog::keyPressEvent(event);
}

bool ProcessSaleDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the notes confirms like anywhere else in the dialog.
  if (watched == notes_->textEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!key->isAutoRepeat()) confirm();
      // Returning true keeps the key from the text edit, so no line break is added, not even by a
      // repeat.
      return true;
    }
  }
  return AppDialog::eventFilter(watched, event);
}

void ProcessSaleDialog::confirm() {
  // Enter calls this without going through the button, so the button being disabled is not enough.
  if (!canConfirm()) return;
  send(std::nullopt);
}

void ProcessSaleDialog::stopProcessing() {
  // Cleared before render, which reads it to enable the inputs again.
  state_.processing = false;
  setButtonBusy(confirm_, false, kCompleteSaleLabel);
  render();
}

void ProcessSaleDialog::send(std::optional<CreditOverride> creditOverride) {
  // Bars a second checkout while one is running. The callers that send again therefore clear the
  // flag through stopProcessing first.
  if (state_.processing) return;
  state_.processing = true;
  setButtonBusy(confirm_, true, kCompleteSaleLabel);
  render();
  // The user's id goes into the request below, so a missing user ends here with the dialog usable
  // again.
  if (!currentUser_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    stopProcessing();
    return;
  }
  state_.requestKey();
  const int64_t due = amountDue();
  // The request is put together once from the current cart, notes and split parts, and that one
  // object is what checkout gets.
  const ProcessSaleParams params =
      state_.request(cart(), currentUser_->id, notes_->text(), splitController_->evaluate(due).parts,
                     std::move(creditOverride));

  QPointer<ProcessSaleDialog> self(this);
  QWidget* anchor = parentWidget();
  // The success message is placed on the parent so that it outlasts the dialog, which closes right
  // after it; without a parent the dialog has to serve.
  QPointer<QWidget> notice(anchor ? anchor : this);
  cubit_->checkout(params)
      .then(continuationContext(this),
            [self, notice](Result<CompletedCheckout> result) {
              // The answer comes later, and the dialog may have been destroyed in the meantime.
              if (!self) return;
              if (result.isFailure()) {
                const Failure failure = result.failure();
                if (isCreditLimitFailure(failure.code())) {
                  // Must come before runCreditOverride, which returns at once while processing is
                  // set.
                  self->stopProcessing();
                  self->runCreditOverride(failure.code());
                  return;
                }
                showFailureMessage(self, failure.is(FailureKind::Unexpected) ? QStringLiteral("حدث خطأ: ") + failure.message()
                                                                              : failure.message());
                self->stopProcessing();
                return;
              }
              const CompletedCheckout completed = std::move(result).value();
              // The sale's notice comes before the dialog closes: closing hands the sale to the
              // screen, which then watches its receipt, and a receipt that already failed must
              // say so over this notice, not under it.
              if (notice) {
                showSuccessMessage(notice, QStringLiteral("تم إتمام البيع بنجاح - المبلغ: ") +
                                               formatMoney(Money::fromPiastres(completed.sale.total)) +
                                               QStringLiteral(" ج.م"));
              }
              // The sale travels as a QVariant, which showProcessSaleDialog unpacks for its
              // caller.
              self->closeWith(QVariant::fromValue(completed));
            })
      .onFailed(continuationContext(this), unexpectedFailureNotice(self, [self] { self->stopProcessing(); }));
}

void ProcessSaleDialog::runCreditOverride(const QString& failureCode) {
  // The approval is judged against the customer's figures, so without them the dialog just stays
  // open after the failure.
  if (state_.processing || !state_.creditFigures) return;
  // Marked busy again so that the dialog cannot be cancelled or confirmed underneath the approval.
  state_.processing = true;
  setButtonBusy(confirm_, true, kCompleteSaleLabel);
  render();
  QPointer<ProcessSaleDialog> self(this);
  std::optional<CreditOverride> approval;
  // The callback writes to a local variable by reference, so it is valid only if it runs before
  // this call returns.
  resendWithCreditOverride(this, failureCode, amountDue(), currentUser_, state_.creditFigures, requestOverride,
                           [&approval](const CreditOverride& given) { approval = given; });
  // The dialog can be destroyed while the approval is open; its members must not be touched then.
  if (!self) return;
  // send refuses to run while processing is set, so the flag is cleared first. Without an approval
  // this leaves the dialog ready for another choice.
  stopProcessing();
  if (approval) send(approval);
}

AppDialog* showProcessSaleDialog(QWidget* context, std::shared_ptr<PosCubit> cubit, std::optional<User> currentUser,
                                 std::function<void(std::optional<CompletedCheckout>)> done) {
  auto* dialog = new ProcessSaleDialog(std::move(cubit), std::move(currentUser), context);
  // The dialog deletes itself when closed, so the returned pointer must not be used after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(false, [done = std::move(done)](std::optional<QVariant> value) {
    if (!done) return;
    // The type is checked because the dialog also closes without a sale, and `done` then gets no
    // value.
    if (value && value->metaType() == QMetaType::fromType<CompletedCheckout>()) done(value->value<CompletedCheckout>());
    else done(std::nullopt);
  });
  // The focus goes to the dialog rather than to a field, so Enter confirms straight away.
  dialog->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace orvanta
