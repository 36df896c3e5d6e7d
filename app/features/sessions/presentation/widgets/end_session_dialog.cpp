/*
 * Shows the bill of a running session, takes the payment choice and ends the session through
 * SessionsCubit. The bill lives in the cubit's state; the dialog adds the method, split, loyalty
 * and cash entries. Changes to any of these lead to render(), which recomputes the whole view and
 * decides whether the end button works. loadCurrentBill() refreshes the bill on opening, after a
 * voided line and after a failed end. endSession() sends the request and either closes the dialog
 * with a result or reloads the bill and passes the failure to retryWithOverride(). processing_
 * locks the controls while a request is under way.
 */
#include "features/sessions/presentation/widgets/end_session_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/cash_change.h"
#include "core/utils/clock.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/split_tender_controller.h"
#include "core/widgets/split_tender_editor.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"
#include "features/customers/presentation/widgets/loyalty_checkout.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "features/sessions/presentation/widgets/sessions_board_support.h"
#include "features/sessions/presentation/widgets/tab_void_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

inline constexpr AppIcon kMoney{0xe57d};       // money
inline constexpr AppIcon kCard{0xe870};        // credit_card
inline constexpr AppIcon kBook{0xea19};        // menu_book
inline constexpr AppIcon kRemove{0xe15c};      // remove_circle
inline constexpr AppIcon kSplit{0xe0b6};       // call_split

// The label depends on isTampered(), both in render() and when endSession() restores the button
// after a failure.
const QString kEndLabel = QStringLiteral("إنهاء الجلسة");
const QString kTamperedEndLabel = QStringLiteral("تخطي وإنهاء (مدير)");

// The payment method as EndSessionParams carries it. The on-account token is spelled "on_account",
// unlike the "onAccount" key in the tiles' object names. Split payment has no token here;
// endSession() sends "mixed" for it.
QString methodToken(EndSessionDialog::Method method) {
  switch (method) {
    case EndSessionDialog::Method::cash:
      return QStringLiteral("cash");
    case EndSessionDialog::Method::card:
      return QStringLiteral("card");
    case EndSessionDialog::Method::eWallet:
      return QStringLiteral("eWallet");
    case EndSessionDialog::Method::onAccount:
      break;
  }
  return QStringLiteral("on_account");
}

// Splits minutes into hours and minutes: 135 gives 2 hours and 135 - 120 = 15 minutes. A negative
// count is shown as zero for both parts.
QString durationText(int64_t minutes) {
  const int64_t hours = std::max<int64_t>(0, minutes) / 60;
  return formatNumber(static_cast<double>(hours)) + QStringLiteral("س ") +
         formatNumber(static_cast<double>(std::max<int64_t>(0, minutes) - hours * 60)) + QStringLiteral("د");
}

// Adds a framed label and value to the row and returns both texts, so the caller can rewrite them
// later. Equal stretch shares the width between the cells.
std::pair<AppText*, AppText*> infoCell(const QString& label, const QString& value, QWidget* parent, QHBoxLayout* row) {
  auto* cell = new PanelBox(AppColors::hairline, AppColors::canvas, parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(2);
  auto* labelText = new AppText(label, AppTextStyles::captionMuted(), cell);
  auto* valueText = new AppText(value, AppTextStyles::bodyStrong(), cell);
  // The Ignored policy keeps a long value, such as a customer's name, from forcing the dialog
  // wider.
  valueText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(labelText);
  column->addWidget(valueText);
  row->addWidget(cell, 1);
  return {labelText, valueText};
}

}  // namespace

// Builds the widgets from top to bottom, then renders once and starts loading the bill. render()
// uses the tiles, credit box, cash field and buttons without null checks, so they have to exist
// before it first runs. Only the loyalty box and the split editor are created later, by render()
// itself.
EndSessionDialog::EndSessionDialog(std::shared_ptr<SessionsCubit> sessions, Session session,
                                   std::optional<User> currentUser, std::shared_ptr<const Clock> clock,
                                   std::function<std::shared_ptr<SessionTabCubit>()> newTab, QWidget* parent)
    : AppDialog(QStringLiteral("إنهاء الجلسة"), dialogColumn(12), AppDialogSize::md, parent),
      sessions_(std::move(sessions)),
      session_(std::move(session)),
      currentUser_(std::move(currentUser)),
      clock_(std::move(clock)),
      newTab_(std::move(newTab)) {
  setObjectName(QStringLiteral("end-session-dialog"));
  // The way approval for extra credit is requested; retryWithOverride() passes it on to
  // resendWithCreditOverride().
  requestOverride = defaultCreditOverrideRequest();
  splitController_ = new SplitTenderController(this);
  // The cast is unchecked: it relies on dialogColumn() giving its widget a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());

  // 1. The tampering warning.
  tamperBox_ = new PanelBox(AppColors::danger, AppColors::dangerTint, content());
  tamperBox_->setObjectName(QStringLiteral("end-session-tampered"));
  {
    auto* column = new QVBoxLayout(tamperBox_);
    column->setContentsMargins(12, 10, 12, 10);
    auto* title = new AppText(QStringLiteral("⚠️ تنبيه أمني: تلاعب بالوقت"),
                              AppTextStyles::bodyStrong().withColor(AppColors::danger), tamperBox_);
    auto* text = new AppText(
        QStringLiteral("تم رصد تغيير متأخر في ساعة نظام الجهاز. تم تجميد حساب الوقت لهذه الجلسة لمنع التلاعب المالي.\n\n"
                       "إنهاء هذه الجلسة مسموح فقط للمدير/المالك."),
        AppTextStyles::body().withColor(AppColors::danger), tamperBox_);
    text->setMaxLines(0);
    column->addWidget(title);
    column->addWidget(text);
  }
  layout->addWidget(tamperBox_);

  // 2. Who and how long.
  auto* cells = new QHBoxLayout;
  cells->setSpacing(8);
  infoCell(QStringLiteral("العميل"), session_.customerName, content(), cells);
  // The value starts empty because render() fills it, and changes the label too once billed
  // minutes replace elapsed time.
  std::tie(durationLabel_, durationValue_) = infoCell(QStringLiteral("الوقت المنقضي"), QString(), content(), cells);
  durationValue_->setObjectName(QStringLiteral("end-session-duration"));
  layout->addLayout(cells);

  // 3. The bill.
  auto* billBox = new QWidget(content());
  billBox->setObjectName(QStringLiteral("end-session-bill"));
  billLayout_ = new QVBoxLayout(billBox);
  billLayout_->setContentsMargins(0, 0, 0, 0);
  billLayout_->setSpacing(0);
  layout->addWidget(billBox);

  // 4. Loyalty, created once the bill is there.
  loyaltyHolder_ = new QWidget(content());
  auto* loyaltyLayout = new QVBoxLayout(loyaltyHolder_);
  loyaltyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(loyaltyHolder_);

  // 5, 6. The payment method.
  auto* methodTitle = new AppText(QStringLiteral("طريقة الدفع"), AppTextStyles::sectionTitle(), content());
  methodTitle->setHeading(true);
  layout->addWidget(methodTitle);
  // The order of the entries sets their place in the two-column grid. The on-account subtitle is
  // left empty because render() writes it from the customer's credit.
  const struct {
    Method method;
    QString key;
    QString title;
    QString subtitle;
    AppIcon icon;
  } methods[] = {
      {Method::cash, QStringLiteral("cash"), QStringLiteral("نقدي"), QStringLiteral("الدفع نقداً"), kMoney},
      {Method::card, QStringLiteral("card"), QStringLiteral("بطاقة"), QStringLiteral("الدفع بالبطاقة"), kCard},
      {Method::eWallet, QStringLiteral("eWallet"), QStringLiteral("محفظة إلكترونية"),
       QStringLiteral("الدفع عبر المحفظة الإلكترونية"), AppIcons::accountBalanceWallet},
      {Method::onAccount, QStringLiteral("onAccount"), QStringLiteral("آجل"), QString(), kBook},
  };
  auto* tileGrid = new QGridLayout;
  tileGrid->setHorizontalSpacing(8);
  tileGrid->setVerticalSpacing(8);
  int index = 0;
  for (const auto& m : methods) {
    auto* tile = new PanelBox(AppColors::hairline, AppColors::surface, content());
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* radio = new QRadioButton(tile);
    radio->setObjectName(QStringLiteral("payment-method-") + m.key);
    // Qt's own exclusivity is off because render() decides which tile is checked, and split
    // payment leaves them all unchecked. Clicking the chosen tile again would toggle it off, but
    // the render() that follows sets it back.
    radio->setAutoExclusive(false);
    radio->setAccessibleName(m.title);
    // The signal has to be clicked and not toggled: render() calls setChecked(), which emits
    // toggled and would lead back into this handler.
    connect(radio, &QRadioButton::clicked, this, [this, method = m.method] { choosePaymentMethod(method); });
    row->addWidget(radio);
    row->addWidget(new AppIconView(m.icon, 20, AppColors::textSecondary, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new AppText(m.title, AppTextStyles::bodyStrong(), tile));
    auto* subtitle = new AppText(m.subtitle, AppTextStyles::captionMuted(), tile);
    subtitle->setObjectName(QStringLiteral("payment-method-subtitle-") + m.key);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // Two tiles to a row: index 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1.
    tileGrid->addWidget(tile, index / 2, index % 2);
    tiles_.push_back({m.method, radio, subtitle});
    ++index;
  }
  layout->addLayout(tileGrid);

  // 7. The customer's credit.
  CheckoutCustomerCredit::Options creditOptions;
  creditOptions.actorId = currentUser_ ? std::optional<QString>(currentUser_->id) : std::nullopt;
  // The customer is fixed to the one on the session, so the credit box offers no choice of
  // another.
  creditOptions.pickable = false;
  if (session_.customerId) creditOptions.selected = CustomerPickItem{*session_.customerId, session_.customerName, {}};
  customerCredit_ = new CheckoutCustomerCredit(std::move(creditOptions), content());
  customerCredit_->setObjectName(QStringLiteral("end-session-credit"));
  // Needs both a registered customer and a signed-in user; a session with just a customer name
  // shows no credit box.
  customerCredit_->setVisible(session_.customerId && currentUser_);
  connect(customerCredit_, &CheckoutCustomerCredit::figuresChanged, this, [this] {
    // If new figures withdraw the credit, on-account must not stay chosen: its tile is about to be
    // disabled, yet isPaymentBlocked() would still let the method through. Cash takes its place.
    if (!customerCredit_->creditEnabled() && method_ == Method::onAccount) method_ = Method::cash;
    render();
  });
  layout->addWidget(customerCredit_);

  // 8, 9, 10. Split payment and the cash received.
  splitToggle_ = new AppChoiceChip(QStringLiteral("دفع مقسّم"), content());
  splitToggle_->setObjectName(QStringLiteral("split-payment-toggle"));
  splitToggle_->setAppIcon(kSplit);
  connect(splitToggle_, &QAbstractButton::clicked, this, [this] { setSplit(!split_); });
  layout->addWidget(splitToggle_, 0, Qt::AlignLeading);
  splitHolder_ = new QWidget(content());
  auto* splitLayout = new QVBoxLayout(splitHolder_);
  splitLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitHolder_);
  connect(splitController_, &SplitTenderController::changed, this, [this] { render(); });
  cashField_ = new CashReceivedField(content());
  cashField_->setObjectName(QStringLiteral("end-session-cash"));
  connect(cashField_, &CashReceivedField::edited, this, [this] { render(); });
  layout->addWidget(cashField_);

  end_ = new AppButton(kEndLabel, ButtonKind::filled, this);
  end_->setObjectName(QStringLiteral("end-session-confirm"));
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this);
  cancel_->setObjectName(QStringLiteral("end-session-cancel"));
  setActions({end_, cancel_});
  // Closing is refused while a request runs, so the outcome of ending the session is still
  // reported here.
  setOnClose([this] {
    if (!processing_) dismiss();
  });

  // The cubit is shared with the board, so this also fires for changes that concern other
  // sessions. render() therefore has to be cheap to repeat and give the same view for the same
  // state.
  connect(sessions_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  // Renders before the load starts, so the dialog has its controls and elapsed time at once
  // instead of waiting for the bill.
  render();
  (void)loadCurrentBill();
}

EndSessionDialog::~EndSessionDialog() = default;

// Points into the cubit's state, or is null when no bill is held for this session. Use the pointer
// at once and don't keep it across an asynchronous call or a state change; endSession() takes a
// copy for this reason.
const SessionBill* EndSessionDialog::bill() const {
  const auto& bills = sessions_->state().bills;
  const auto found = bills.find(session_.id);
  return found == bills.end() ? nullptr : &found->second;
}

// Worked out anew at each call, so the answer can change while the dialog is open. Without an
// injected clock the system time is used.
bool EndSessionDialog::isTampered() const {
  return session_.isTampered(clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now());
}

// False when nobody is signed in, which hides both the loyalty box and the void buttons.
bool EndSessionDialog::userHolds(Permission permission) const {
  return currentUser_ &&
         PermissionChecker().hasPermission(currentUser_->role, permission, {.userId = currentUser_->id});
}

// The amount due in piastres, after loyalty: a total of 5000 with a loyalty discount of 500 leaves
// 4500. It is 0 without a bill, so check bill() before reading 0 as nothing to pay.
int64_t EndSessionDialog::totalToPay() const {
  const SessionBill* current = bill();
  if (!current) return 0;
  return current->total - redemption_.discountForBill(current->total);
}

// Says whether the entered payment falls short of what ending needs. Without a bill it answers
// false, so render() tests for the bill separately.
bool EndSessionDialog::isPaymentBlocked() const {
  if (!bill()) return false;
  // In split mode the parts alone decide; the single method and the cash field are not consulted.
  if (split_) return !splitController_->evaluate(totalToPay()).isComplete();
  if (method_ != Method::cash) return false;
  const CashChange change = CashChange::of(Money::fromPiastres(totalToPay()), cashField_->text());
  // Cash has to match the amount due or exceed it with change to give back. Any other status, such
  // as that of an unusable entry, blocks the button.
  return change.status != CashReceivedStatus::exact && change.status != CashReceivedStatus::change;
}

// The order of the checks matters: figures can only be awaited for a registered customer, and
// until they arrive credit counts as still loading, not as switched off.
QString EndSessionDialog::onAccountSubtitle() const {
  if (!session_.customerId) return QStringLiteral("اختر عميلاً مسجلاً للبيع الآجل");
  if (!customerCredit_->figures()) return QStringLiteral("جارٍ تحميل رصيد الآجل...");
  if (customerCredit_->creditEnabled()) return QStringLiteral("تسجيل المبلغ على العميل");
  return QStringLiteral("الآجل غير مفعّل لهذا العميل");
}

// Picking a single method also leaves split mode. On-account is refused here as well as in the
// tile, so a direct call cannot choose it without credit.
void EndSessionDialog::choosePaymentMethod(Method method) {
  if (processing_) return;
  if (method == Method::onAccount && !customerCredit_->creditEnabled()) return;
  method_ = method;
  split_ = false;
  render();
}

// method_ is left untouched, so switching split off returns to the method chosen before.
void EndSessionDialog::setSplit(bool split) {
  if (processing_) return;
  split_ = split;
  render();
}

// Stores the redemption itself and not a discount, so the discount is worked out again whenever a
// reload changes the bill's total.
void EndSessionDialog::setRedemption(const LoyaltyRedemption& redemption) {
  redemption_ = redemption;
  render();
}

void EndSessionDialog::setCreditFigures(const std::optional<CustomerCreditFigures>& figures) {
  customerCredit_->setFigures(figures);
}

// Takes a snapshot of the session times first and asks for the bill only after that has finished.
// The loaded value is ignored because bill() reads it from the cubit's state. The returned future
// finishes after the render, which lets endSession() continue with the fresh total.
QFuture<void> EndSessionDialog::loadCurrentBill() {
  QPointer<EndSessionDialog> self(this);
  // Holding the cubit by shared pointer keeps it alive for the second step, and the QPointer tells
  // whether the dialog is still there.
  auto sessions = sessions_;
  const QString id = session_.id;
  return sessions_->snapshotAllSessionsTimes()
      .then(continuationContext(this),
            [self, sessions, id]() -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              return sessions->loadSessionBill(id).then(continuationContext(self.data()),
                                                        [self](std::optional<SessionBill>) {
                                                          if (!self) return;
                                                          // Cleared even when no bill came back, so that
                                                          // renderBill() can show the error instead of the
                                                          // loading bar. Nothing here sets the flag again;
                                                          // later loads show through isBillLoading in the
                                                          // cubit's state.
                                                          self->loadingBill_ = false;
                                                          self->render();
                                                        });
            })
      .unwrap();
}

// Brings every widget in line with the cubit's state and the dialog's own fields. It may run at
// any time and any number of times, so new state belongs in a field that is read here and not in a
// widget alone.
void EndSessionDialog::render() {
  const SessionsState& state = sessions_->state();
  const SessionBill* current = bill();
  const bool billLoading = loadingBill_ || state.isBillLoading;
  const bool tampered = isTampered();

  if (current) {
    QStringList parts;
    // The activity and pricing option may be missing, so absent or empty parts are dropped and
    // leave no stray separators.
    for (const auto& part : {current->activityName, std::optional<QString>(current->resourceName), current->pricingOptionName}) {
      if (part && !part->isEmpty()) parts << *part;
    }
    setSubtitle(parts.join(QStringLiteral(" · ")));
  }
  tamperBox_->setVisible(tampered);
  if (loadingBill_ || !current) {
    durationLabel_->setText(QStringLiteral("الوقت المنقضي"));
    const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
    // Until a bill is there, the time since the start stands in for it. Division drops the
    // remainder: a count of 3725 gives 62 minutes, shown as 1 hour and 2 minutes.
    durationValue_->setText(durationText(session_.elapsedTime(now).count() / 60));
  } else {
    durationLabel_->setText(QStringLiteral("المدة المحتسبة"));
    durationValue_->setText(durationText(current->billableMinutes));
  }

  renderBill();

  // Loyalty.
  const bool showLoyalty = session_.customerId && userHolds(Permission::viewCustomers) && current;
  const bool loyaltyEnabled = !processing_ && !state.isBillLoading && !loadingBill_;
  // Created once and afterwards only updated, shown or hidden, so what the user entered survives
  // the many calls of render().
  if (showLoyalty && !loyalty_) {
    QPointer<EndSessionDialog> self(this);
    loyalty_ = new LoyaltyCheckout(currentUser_->id, *session_.customerId, current->total,
                                   [self](const LoyaltyRedemption& r) {
                                     if (self) self->setRedemption(r);
                                   },
                                   loyaltyEnabled, loyaltyHolder_);
    loyalty_->setObjectName(QStringLiteral("loyalty-") + *session_.customerId);
    loyaltyHolder_->layout()->addWidget(loyalty_);
  }
  if (loyalty_) {
    // A reload or a voided line can change the total, so the box is told at each render.
    loyalty_->setBill(current ? current->total : 0);
    loyalty_->setEnabled(loyaltyEnabled);
  }
  loyaltyHolder_->setVisible(showLoyalty);

  // Payment tiles.
  const bool creditEnabled = customerCredit_->creditEnabled();
  for (MethodTile& tile : tiles_) {
    tile.radio->setChecked(!split_ && tile.method == method_);
    const bool enabled = !processing_ && (tile.method != Method::onAccount || creditEnabled);
    tile.radio->setEnabled(enabled);
    // The parent is the tile, so the icon and texts are disabled together with the radio button.
    tile.radio->parentWidget()->setEnabled(enabled);
    if (tile.method == Method::onAccount) tile.subtitle->setText(onAccountSubtitle());
  }
  splitToggle_->setSelected(split_);
  splitToggle_->setEnabled(!processing_);

  // Read after the loyalty part, and used for both the split editor and the cash field so that
  // they ask for the same amount.
  const int64_t due = totalToPay();
  const bool showSplit = split_ && current;
  // The editor is created the first time split payment is shown with a bill, then kept and hidden
  // when not needed.
  if (showSplit && !splitEditor_) {
    splitEditor_ = new SplitTenderEditor(splitController_, due, splitHolder_);
    splitEditor_->setObjectName(QStringLiteral("end-session-split-editor"));
    splitHolder_->layout()->addWidget(splitEditor_);
  }
  if (splitEditor_) {
    splitEditor_->setTotal(due);
    splitEditor_->setEditorEnabled(!processing_);
  }
  splitHolder_->setVisible(showSplit);
  const bool showCash = !split_ && method_ == Method::cash && current;
  cashField_->setVisible(showCash);
  if (showCash) {
    cashField_->setChange(CashChange::of(Money::fromPiastres(due), cashField_->text()));
    cashField_->setEnabled(!processing_);
  }

  // Ending needs a loaded bill, no load or request under way and a sufficient payment. With a
  // tampered clock it also needs the admin role.
  const bool canEnd = current && !state.isBillLoading && !loadingBill_ && !isPaymentBlocked() &&
                      (!tampered || (currentUser_ && currentUser_->role == UserRole::admin)) && !processing_;
  end_->setOnPressed(canEnd ? std::function<void()>([this] { endSession(); }) : std::function<void()>());
  // While a request runs, setButtonBusy() is in charge of the button, so its text is left alone.
  if (!processing_) end_->setText(tampered ? kTamperedEndLabel : kEndLabel);
  cancel_->setOnPressed(processing_ ? std::function<void()>() : std::function<void()>([this] { dismiss(); }));
  (void)billLoading;
}

// Clears the bill area and builds it again, so no pointer to a row may be kept between renders. It
// ends in one of three ways: a loading bar, an error text or the full bill.
void EndSessionDialog::renderBill() {
  clearLayoutLater(billLayout_);
  QWidget* parent = billLayout_->parentWidget();
  const SessionsState& state = sessions_->state();
  if (loadingBill_ || state.isBillLoading) {
    billLayout_->addWidget(loadingBar(QStringLiteral("end-session-bill-loading"), parent));
    return;
  }
  const SessionBill* current = bill();
  if (!current) {
    // The cubit's own message is preferred; the general text covers a bill that is missing without
    // one.
    const QString error = state.error.value_or(QString());
    auto* failure = new AppText(error.isEmpty() ? QStringLiteral("فشل تحميل فاتورة الجلسة") : error,
                                AppTextStyles::body().withColor(AppColors::danger), parent);
    failure->setObjectName(QStringLiteral("end-session-bill-error"));
    failure->setMaxLines(0);
    billLayout_->addWidget(failure);
    return;
  }
  auto* title = new AppText(QStringLiteral("تفاصيل الفاتورة"), AppTextStyles::sectionTitle(), parent);
  title->setHeading(true);
  billLayout_->addWidget(title);
  billLayout_->addSpacing(6);
  bool first = true;
  // Adds one bill row, with a dividing line above it except for the first. An empty key leaves the
  // row without an object name.
  auto addRow = [&](const QString& key, const QString& rowTitle, const QString& subtitle, const QString& amount,
                    const QColor& amountColor = AppColors::textPrimary, QWidget* action = nullptr) {
    if (!first) {
      auto* line = new QFrame(parent);
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
      billLayout_->addWidget(line);
    }
    first = false;
    auto* row = new QWidget(parent);
    if (!key.isEmpty()) row->setObjectName(key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* t = new AppText(rowTitle, AppTextStyles::body(), row);
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
      auto* s = new AppText(subtitle, AppTextStyles::captionMuted(), row);
      s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    auto* value = new LtrText(amount, AppTextStyles::bodyStrong().withColor(amountColor).withTabularFigures(), row);
    value->setObjectName(QStringLiteral("bill-amount"));
    h->addWidget(value);
    if (action) {
      // The button arrives without a parent. Giving it to the row means it goes away with the row
      // at the next rebuild.
      action->setParent(row);
      h->addWidget(action);
    }
    billLayout_->addWidget(row);
  };

  QStringList playParts;
  for (const auto& part : {current->activityName, current->pricingOptionName}) {
    if (part && !part->isEmpty()) playParts << *part;
  }
  QString playSubtitle;
  const QString minutesText = formatNumber(static_cast<double>(current->billableMinutes));
  // A fixed price shows the price for the whole session, a bill without packages shows the hourly
  // rate, and one with packages shows only the minutes that they leave uncovered.
  if (current->isFixedPrice) {
    playSubtitle = minutesText + QStringLiteral(" دقيقة • سعر ثابت للجلسة • ") + moneyText(current->timeCost);
  } else if (current->packageCoverages.empty()) {
    playSubtitle = minutesText + QStringLiteral(" دقيقة • ") + formatMoney(Money::fromPiastres(current->hourlyRate)) +
                   QStringLiteral(" ج.م/ساعة");
  } else {
    // With 120 billable minutes and 90 covered, 30 are left at the hourly rate. The floor of zero
    // keeps a larger coverage from showing negative minutes.
    const int64_t uncovered = std::max<int64_t>(0, current->billableMinutes - current->coveredMinutes());
    playSubtitle = QStringLiteral("غير مغطى ") + formatNumber(static_cast<double>(uncovered)) + QStringLiteral(" دقيقة • ") +
                   formatMoney(Money::fromPiastres(current->hourlyRate)) + QStringLiteral(" ج.م/ساعة");
  }
  addRow(QStringLiteral("bill-play-time"), playParts.isEmpty() ? QStringLiteral("وقت اللعب") : playParts.join(QStringLiteral(" · ")),
         playSubtitle, moneyText(current->timeCost));
  // Package minutes are listed with an amount of zero, as they add nothing to the charge.
  for (const BillPackageCoverage& coverage : current->packageCoverages) {
    addRow(QStringLiteral("bill-package-") + coverage.customerPackageId,
           QStringLiteral("مغطى بالباقة · ") + coverage.packageName,
           formatNumber(static_cast<double>(coverage.minutes)) + QStringLiteral(" دقيقة"), moneyText(0));
  }
  // The buttons disappear during a request, so a line cannot be voided while the session is being
  // ended on the same bill.
  const bool mayVoid = userHolds(Permission::voidTabItem) && !processing_;
  for (const BillLine& line : current->lines) {
    QWidget* remove = nullptr;
    if (mayVoid) {
      auto* button = new AppIconButton(kRemove, QStringLiteral("إلغاء من الحساب"), nullptr, 18);
      button->setObjectName(QStringLiteral("bill-void-") + line.sourceId);
      button->setIconColor(AppColors::danger);
      // The line is captured by value because the bill it comes from may be replaced in the cubit
      // before the button is clicked.
      connect(button, &QAbstractButton::clicked, this, [this, line] { voidAddon(line); });
      remove = button;
    }
    addRow({}, line.label, formatNumber(1) + QStringLiteral(" × ") + moneyText(line.unitPrice), moneyText(line.total),
           AppColors::textPrimary, remove);
  }
  addRow(QStringLiteral("bill-lines-total"), QStringLiteral("إجمالي الإضافات"), {}, moneyText(current->linesTotal));
  addRow(QStringLiteral("bill-discount"), QStringLiteral("الخصم"), {}, moneyText(current->discount));
  if (current->memberDiscount > 0) {
    addRow(QStringLiteral("bill-member-discount"),
           QStringLiteral("خصم العضوية ") + formatPercent(static_cast<double>(current->memberDiscountPercent)), {},
           QStringLiteral("−") + moneyText(current->memberDiscount));
  }
  if (current->tax > 0) addRow(QStringLiteral("bill-tax"), QStringLiteral("الضريبة"), {}, moneyText(current->tax));
  // Calculated the same way as in totalToPay(), so this row accounts for the difference between
  // the bill's total and the final amount below.
  const int64_t loyaltyDiscount = redemption_.discountForBill(current->total);
  if (loyaltyDiscount > 0) {
    addRow(QStringLiteral("bill-loyalty-discount"), QStringLiteral("خصم الولاء"), {}, moneyText(loyaltyDiscount));
  }
  billLayout_->addSpacing(8);
  auto* totalBox = new PanelBox(AppColors::ink, AppColors::surfaceMuted, parent);
  totalBox->setObjectName(QStringLiteral("bill-grand-total"));
  auto* totalRow = new QHBoxLayout(totalBox);
  totalRow->setContentsMargins(12, 10, 12, 10);
  totalRow->addWidget(new AppText(QStringLiteral("الإجمالي النهائي"), AppTextStyles::bodyStrong(), totalBox), 1);
  auto* total = new LtrText(moneyText(totalToPay()), AppTextStyles::figureLarge().withTabularFigures(), totalBox);
  total->setObjectName(QStringLiteral("bill-total-value"));
  totalRow->addWidget(total);
  billLayout_->addWidget(totalBox);
}

// Locks the dialog, builds the request from what is on screen and sends it. It runs from the
// button without an override, and again from retryWithOverride() with the approval.
void EndSessionDialog::endSession(std::optional<CreditOverride> creditOverride) {
  processing_ = true;
  setButtonBusy(end_, true, kEndLabel);
  render();
  // Undoes the lock. It holds a plain this pointer, so the continuation calls it only after
  // checking that the dialog still exists. processing_ is cleared before render(), otherwise the
  // controls would stay disabled.
  auto stop = [this] {
    processing_ = false;
    setButtonBusy(end_, false, isTampered() ? kTamperedEndLabel : kEndLabel);
    render();
  };
  if (!currentUser_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    stop();
    return;
  }
  // A copy, so the figures below belong to one bill whatever happens to the cubit's state.
  const std::optional<SessionBill> held = bill() ? std::optional<SessionBill>(*bill()) : std::nullopt;
  const int64_t billTotal = held ? held->total : 0;
  const int64_t afterLoyalty = billTotal - redemption_.discountForBill(billTotal);

  EndSessionParams params;
  params.sessionId = session_.id;
  params.employeeId = currentUser_->id;
  params.paymentMethod = split_ ? QStringLiteral("mixed") : methodToken(method_);
  params.endTrigger = QStringLiteral("manual");
  if (held) {
    params.taxRateBps = held->taxRateBps;
    // The total the user was shown travels with the request, together with the bill's tax rate.
    // Without a bill both keep their defaults.
    params.expectedTotal = afterLoyalty;
  }
  params.creditOverride = creditOverride;
  // The test also protects the division. Points are capped at what the bill can absorb: with 500
  // points worth 10 piastres each and a bill of 3000, 3000 / 10 = 300 are sent. The cap uses the
  // total before loyalty, and the division rounds down.
  if (redemption_.pointValuePiastres > 0) {
    params.loyaltyPoints =
        std::min(redemption_.points, std::max<int64_t>(0, billTotal) / redemption_.pointValuePiastres);
  }
  // Evaluated against the same amount as expectedTotal, so the parts and the total agree.
  if (split_) params.tenderParts = splitController_->evaluate(afterLoyalty).parts;

  QPointer<EndSessionDialog> self(this);
  const QString method = params.paymentMethod;
  sessions_->endSession(params)
      .then(continuationContext(this),
            [self, method, stop](bool ended) -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              if (ended) {
                // processing_ stays set on success, so nothing can be pressed again while the
                // dialog closes. The "success" entry is what showEndSessionDialog() looks for.
                self->closeWith(QVariantMap{{QStringLiteral("success"), true},
                                            {QStringLiteral("paymentMethod"), method},
                                            {QStringLiteral("session"), self->session_.id}});
                return QtFuture::makeReadyFuture();
              }
              // Read before the reload, since loading the bill changes the cubit's state and may
              // replace the error.
              const QString error = self->sessions_->state().error.value_or(QString());
              const QString code = self->sessions_->state().errorCode.value_or(QString());
              return self->loadCurrentBill().then(
                  continuationContext(self.data()), [self, error, code, stop] {
                    if (!self) return;
                    showFailureMessage(self, error.isEmpty() ? QStringLiteral("فشل إنهاء الجلسة") : error);
                    // The lock has to be lifted before the retry, because an approved override
                    // enters endSession() again and sets it anew.
                    stop();
                    // The approval is asked for the bill as reloaded: the one the resend will carry.
                    self->retryWithOverride(code, self->totalToPay());
                  });
            })
      .unwrap()
      .onFailed(continuationContext(this), unexpectedFailureNotice(self, stop));
}

// The dialog gets a fresh cubit for each void. The bill is reloaded only when the line was really
// voided; the new total then reaches the loyalty, split and cash parts through render().
void EndSessionDialog::voidAddon(const BillLine& line) {
  if (!currentUser_) return;
  QPointer<EndSessionDialog> self(this);
  showTabVoidDialog(this, newTab_(), currentUser_->id, line, [self](bool voided) {
    if (self && voided) (void)self->loadCurrentBill();
  });
}

// Called after any failed end, with the failure's code passed on unfiltered. An approval leads to
// a new endSession(), which builds its request from the reloaded bill and the current choices and
// not from the failed request.
void EndSessionDialog::retryWithOverride(const QString& failureCode, int64_t amount) {
  QPointer<EndSessionDialog> self(this);
  resendWithCreditOverride(this, failureCode, amount, currentUser_, customerCredit_->figures(), requestOverride,
                           [self](const CreditOverride& approval) {
                             if (self) self->endSession(approval);
                           });
}

// Opens the dialog and reports through done whether the session was ended. The returned pointer is
// valid only until the dialog closes, because it deletes itself then.
AppDialog* showEndSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit,
                                const SessionDialogSources& sources, Session session, std::optional<User> currentUser,
                                std::shared_ptr<const Clock> clock, std::function<void(bool)> done) {
  auto* dialog = new EndSessionDialog(std::move(cubit), std::move(session), std::move(currentUser), std::move(clock),
                                      sources.newTab, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(false, [done = std::move(done)](std::optional<QVariant> value) {
    // A dialog closed without a value, or with one that lacks "success", reports false. done may
    // be empty.
    if (done) done(value && value->toMap().value(QStringLiteral("success")).toBool());
  });
  return dialog;
}

}  // namespace orvanta
