/*
 * Gathers a customer, a resource and a pricing option, then starts a session and closes with true.
 * Choosing a resource makes the pricing cubit load its options; the cubit's state change calls
 * renderState, which redraws the pricing section and decides whether the start button works. A
 * customer is either picked, and then held in selectedCustomer_, or typed as a walk-in.
 * submitting_ is the shared lock: while it is set, the fields, tiles and closing are off. Replies
 * that arrive later check a guarded pointer first, since the dialog may be gone.
 */
#include "features/sessions/presentation/widgets/start_session_dialog.h"

#include "core/database/tables/sessions_table.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digit_normalizer.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_choice.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/status_badge.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "features/sessions/presentation/widgets/sessions_board_support.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

inline constexpr AppIcon kPhone{0xe0cd};

// Used to create the button and again by setSubmitting, so the busy state is given the same label
// the button began with.
const QString kStartLabel = QStringLiteral("بدء الجلسة");

// A resource's radio tile: a stored name of up to a few hundred characters is cut with an
// ellipsis in its middle at the width the dialog gives it (the whole name in its tooltip), so it
// never widens the dialog past the window and keeps its end, where a table's number is written.
class StartResourceRadio : public QRadioButton {
 public:
  // The name goes to the base class as its text and is also kept in name_, because resizeEvent
  // overwrites the text with the cut version.
  StartResourceRadio(const QString& name, QWidget* parent) : QRadioButton(name, parent), name_(name) {
    setToolTip(name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // One ellipsis beside the indicator is the least width, which lets a layout squeeze the radio
  // far below its full name.
  [[nodiscard]] QSize minimumSizeHint() const override {
    return {indicatorWidth() + fontMetrics().horizontalAdvance(QStringLiteral("…")), QRadioButton::minimumSizeHint().height()};
  }
  // Measured from name_, not from the text shown: a hint taken from a cut text would keep the
  // radio small after room came back. The 4 spare pixels are the same 4 that resizeEvent takes
  // off. With 24 for the indicator and 200 for the name the hint is 228, and at that width 200
  // remain, so nothing is cut.
  [[nodiscard]] QSize sizeHint() const override {
    const int full = indicatorWidth() + fontMetrics().horizontalAdvance(name_) + 4;
    return {full, QRadioButton::sizeHint().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QRadioButton::resizeEvent(event);
    // The floor of 0 covers a width smaller than the indicator. The text is set only when it
    // differs, since a new text makes Qt ask for the layout again.
    const QString shown = fontMetrics().elidedText(name_, Qt::ElideMiddle, qMax(0, width() - indicatorWidth() - 4));
    if (shown != text()) setText(shown);
  }

 private:
  [[nodiscard]] int indicatorWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
  }

  // The uncut name, the source for both the size hint and the ellipsis.
  QString name_;
};

AppText* heading(const QString& text, QWidget* parent) {
  auto* title = new AppText(text, AppTextStyles::sectionTitle(), parent);
  title->setHeading(true);
  return title;
}

}  // namespace

StartSessionDialog::StartSessionDialog(std::shared_ptr<SessionsCubit> sessions, std::shared_ptr<SessionPricingCubit> pricing,
                                       std::shared_ptr<GetActiveMembership> membership, std::vector<Resource> resources,
                                       std::optional<User> currentUser, std::optional<QString> initialResourceId,
                                       CustomerSearch search, QWidget* parent)
    : AppDialog(QStringLiteral("بدء جلسة جديدة"), dialogColumn(12), AppDialogSize::md, parent),
      sessions_(std::move(sessions)),
      pricing_(std::move(pricing)),
      membership_(std::move(membership)),
      resources_(std::move(resources)),
      currentUser_(std::move(currentUser)) {
  setObjectName(QStringLiteral("start-session-dialog"));
  // The cast relies on dialogColumn having given the content a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());

  name_ = new AppTextField(QStringLiteral("start-customer-name"), QStringLiteral("اسم العميل"), content());
  name_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل اسم العميل"));
  // The walk-in name is kept on the session row.
  if (const std::optional<int> limit = Sessions::definition().maxTextLength(u"customer_name")) {
    // The limit comes from the table's own definition, so the field follows the column if that
    // changes. A column without a limit leaves the field at its default.
    name_->lineEdit()->setMaxLength(*limit);
  }
  name_->addLeading(new AppIconView(AppIcons::person, 18, AppColors::textMuted));
  // phone_ is created further down; the lambda reads it when the signal arrives, not now.
  connect(name_, &AppTextField::submitted, this, [this] { phone_->lineEdit()->setFocus(); });
  layout->addWidget(name_);

  phone_ = new AppTextField(QStringLiteral("start-customer-phone"), QStringLiteral("رقم الهاتف"), content());
  phone_->lineEdit()->setPlaceholderText(QStringLiteral("اختياري للولاء والزيارات"));
  phone_->setKeyboard(AppTextField::Keyboard::phone);
  phone_->addLeading(new AppIconView(kPhone, 18, AppColors::textMuted));
  layout->addWidget(phone_);

  QPointer<StartSessionDialog> self(this);
  ConnectedCustomerPicker::Options options;
  options.actorId = currentUser_ ? std::optional<QString>(currentUser_->id) : std::nullopt;
  options.search = std::move(search);
  options.onSelected = [self](const CustomerPickItem& item) {
    if (self) self->selectCustomer(item);
  };
  options.onCleared = [self] {
    if (self) self->selectCustomer(std::nullopt);
  };
  // A customer created in the picker arrives through onSelected.
  options.onCreate = [](const CustomerFormData&) {};
  picker_ = new ConnectedCustomerPicker(std::move(options), content());
  picker_->setObjectName(QStringLiteral("start-customer-picker"));
  layout->addWidget(picker_);

  memberBadge_ = new StatusBadge(QString(), StatusTone::success, false, content());
  memberBadge_->setObjectName(QStringLiteral("start-member-badge"));
  memberBadge_->hide();
  layout->addWidget(memberBadge_, 0, Qt::AlignLeading);

  layout->addWidget(heading(QStringLiteral("اختر المورد"), content()));
  if (resources_.empty()) {
    auto* none = new AppText(QStringLiteral("لا توجد موارد متاحة حالياً"), AppTextStyles::body(), content());
    none->setObjectName(QStringLiteral("start-no-resources"));
    layout->addWidget(none);
  }
  // This array fixes the order of the groups on screen. A resource whose category is not listed
  // here gets no tile, so a new category needs an entry.
  const std::pair<ResourceCategory, QString> groups[] = {{ResourceCategory::Gaming, QStringLiteral("أجهزة الألعاب")},
                                                         {ResourceCategory::Rooms, QStringLiteral("الغرف")},
                                                         {ResourceCategory::Tables, QStringLiteral("الطاولات")},
                                                         {ResourceCategory::Custom, QStringLiteral("موارد أخرى")}};
  for (const auto& [category, label] : groups) {
    // A first pass looks for a member of the group, so that an empty category leaves no label
    // behind.
    bool any = false;
    for (const Resource& resource : resources_) any = any || resource.category == category;
    if (!any) continue;
    layout->addWidget(new AppText(label, AppTextStyles::label().withColor(AppColors::textMuted), content()));
    for (const Resource& resource : resources_) {
      if (resource.category != category) continue;
      auto* tile = new QWidget(content());
      auto* row = new QHBoxLayout(tile);
      row->setContentsMargins(4, 0, 4, 0);
      row->setSpacing(8);
      auto* radio = new StartResourceRadio(resource.name, tile);
      radio->setObjectName(QStringLiteral("start-resource-") + resource.id);
      // Each radio sits in its own tile, while Qt's automatic exclusion works among children of
      // one parent. The checks are therefore set by renderState from selectedResourceId_. Clicking
      // the chosen radio again would toggle it off, but the click leads to chooseResource, whose
      // render checks it again.
      radio->setAutoExclusive(false);
      connect(radio, &QRadioButton::clicked, this, [this, id = resource.id] { chooseResource(id); });
      row->addWidget(radio);
      auto* type = new AppText(resourceTypeLabel(resource.type), AppTextStyles::captionMuted(), tile);
      type->setObjectName(QStringLiteral("start-resource-type-") + resource.id);
      type->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // the name gives way, not the type
      row->addWidget(type);
      row->addStretch(1);
      layout->addWidget(tile);
      resourceTiles_.push_back(radio);
    }
  }

  pricingSection_ = new QWidget(content());
  pricingSection_->setObjectName(QStringLiteral("start-pricing-section"));
  pricingLayout_ = new QVBoxLayout(pricingSection_);
  pricingLayout_->setContentsMargins(0, 0, 0, 0);
  pricingLayout_->setSpacing(8);
  layout->addWidget(pricingSection_);
  layout->addStretch(1);

  start_ = new AppButton(kStartLabel, ButtonKind::filled, this);
  start_->setObjectName(QStringLiteral("start-session-confirm"));
  start_->setOnPressed([this] { startSession(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this);
  cancel_->setObjectName(QStringLiteral("start-session-cancel"));
  cancel_->setOnPressed([this] { dismiss(); });
  setActions({start_, cancel_});
  // A close request is ignored during a submission, so the dialog is still there to show the
  // outcome. The cancel button is disabled by renderState for the same time.
  setOnClose([this] {
    if (!submitting_) dismiss();
  });

  // Connected before the initial resource is chosen, so the states of that first load are drawn
  // too.
  connect(pricing_.get(), &CubitSignals::stateChanged, this, [this] { renderState(); });
  setFocusPolicy(Qt::StrongFocus);
  // Done last, because chooseResource renders and so needs the badge, fields and buttons to exist.
  // An initial id that is not among the resources is ignored, and the dialog opens with nothing
  // chosen.
  for (const Resource& resource : resources_) {
    if (initialResourceId && resource.id == *initialResourceId) {
      chooseResource(resource.id);
      break;
    }
  }
  renderState();
  // The dialog itself takes the focus, so Enter reaches keyPressEvent without a field being
  // clicked first.
  setFocus();
}

// Closes the pricing cubit, which showStartSessionDialog makes for this dialog. The sessions cubit
// comes from the caller and is left open.
StartSessionDialog::~StartSessionDialog() { pricing_->close(); }

// Enter calls startSession directly and so bypasses the button's state. That is why startSession
// repeats the checks that renderState makes for the button.
void StartSessionDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    startSession();
    event->accept();
    return;
  }
  AppDialog::keyPressEvent(event);
}

void StartSessionDialog::chooseResource(const QString& resourceId) {
  if (submitting_) return;
  // Stored before the load starts, because a state change from the load renders the pricing
  // section, which reads this id for its retry button, its combo's name and the summary.
  selectedResourceId_ = resourceId;
  loadPricing(resourceId);
  renderState();
}

// Also used by the retry button. The resource supplies the activity and plan for the load; an id
// that is not in resources_ loads nothing.
void StartSessionDialog::loadPricing(const QString& resourceId) {
  for (const Resource& resource : resources_) {
    if (resource.id == resourceId) {
      (void)pricing_->load(resourceId, resource.activityId, resource.pricingPlanId);
      return;
    }
  }
}

void StartSessionDialog::selectCustomer(const std::optional<CustomerPickItem>& item) {
  selectedCustomer_ = item;
  // Dropped before the new lookup, so the previous customer's discount does not stay on the badge
  // while the answer is awaited.
  memberPercent_.reset();
  if (item) loadMemberPercent(item->id);
  if (!item) {
    name_->setText(QString());
    phone_->setText(QString());
  } else {
    name_->setText(item->name);
    phone_->setText(item->phone.value_or(QString()));
  }
  // An error left from a one-letter typed name no longer applies once a customer is picked or
  // cleared.
  name_->setErrorText(QString());
  renderState();
}

// Fetches the discount for the badge alone; starting the session does not wait for it. Without a
// membership use case or a signed-in user there is no lookup and the badge stays hidden.
void StartSessionDialog::loadMemberPercent(const QString& customerId) {
  if (!membership_ || !currentUser_) return;
  QPointer<StartSessionDialog> self(this);
  membership_->call({currentUser_->id, customerId})
      .then(continuationContext(this),
            [self, customerId](Result<std::optional<CustomerMembership>> result) {
              // A reply counts only for the customer still selected: if A is picked and then B,
              // A's late answer is dropped here.
              if (!self || !self->selectedCustomer_ || self->selectedCustomer_->id != customerId) return;
              // A failed lookup and a customer without a membership look the same to the user: no
              // badge and no message.
              if (result.isFailure() || !result.value()) return;
              self->memberPercent_ = result.value()->discountPercent;
              self->renderState();
            })
      .onFailed(continuationContext(this), [] {});
}

// Derives the whole dialog from the fields and the pricing state, so it can be called after any
// change and in any order.
void StartSessionDialog::renderState() {
  const SessionPricingState& pricing = pricing_->state();
  for (QRadioButton* tile : resourceTiles_) {
    tile->setChecked(selectedResourceId_ && tile->objectName() == QStringLiteral("start-resource-") + *selectedResourceId_);
    tile->setEnabled(!submitting_);
  }
  if (memberPercent_) {
    memberBadge_->setLabel(QStringLiteral("عضو −") + formatPercent(static_cast<double>(*memberPercent_)));
    memberBadge_->show();
  } else {
    memberBadge_->hide();
  }
  renderPricing();
  // A missing user or a one-letter name does not switch the button off; startSession answers those
  // with a message. An empty handler stands for a button that cannot be used.
  const bool canStart = !submitting_ && !pricing.isLoading && pricing.selected() != nullptr;
  start_->setOnPressed(canStart ? std::function<void()>([this] { startSession(); }) : std::function<void()>());
  cancel_->setEnabled(!submitting_);
  name_->setEnabled(!submitting_);
  phone_->setEnabled(!submitting_);
}

// Builds the section anew on each render. The branches go from loading to error to no options, and
// each of these returns, so the choice and the summary appear only for a loaded, non-empty list.
void StartSessionDialog::renderPricing() {
  const SessionPricingState& pricing = pricing_->state();
  // This can run inside the combo's own activated signal, when a selection changes the state, so
  // the old widgets must outlive the current call.
  clearLayoutLater(pricingLayout_);
  pricingSection_->setVisible(pricing.hasResource);
  if (!pricing.hasResource) return;
  pricingLayout_->addWidget(heading(QStringLiteral("خيار التسعير"), pricingSection_));
  if (pricing.isLoading) {
    pricingLayout_->addWidget(loadingBar(QStringLiteral("start-pricing-progress"), pricingSection_));
    return;
  }
  const TextStyle red = AppTextStyles::body().withColor(AppColors::danger);
  if (pricing.errorMessage) {
    auto* error = new AppText(*pricing.errorMessage, red, pricingSection_);
    error->setObjectName(QStringLiteral("start-pricing-error"));
    error->setMaxLines(0);
    pricingLayout_->addWidget(error);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, pricingSection_);
    retry->setObjectName(QStringLiteral("start-pricing-retry"));
    // The id is copied when the button is built, so a retry loads the resource this error was
    // drawn for.
    if (!submitting_ && selectedResourceId_) {
      retry->setOnPressed([this, id = *selectedResourceId_] { loadPricing(id); });
    } else {
      retry->setOnPressed({});
    }
    pricingLayout_->addWidget(retry, 0, Qt::AlignLeading);
    return;
  }
  if (pricing.options.empty()) {
    auto* none = new AppText(
        QStringLiteral("المورد لا يملك خيار تسعير نشطًا وصالحًا؛ اضبط النشاط وخيارات التسعير أولاً"), red, pricingSection_);
    none->setObjectName(QStringLiteral("start-pricing-none"));
    none->setMaxLines(0);
    pricingLayout_->addWidget(none);
    return;
  }
  // A single option needs no choice, so only its summary is shown below.
  if (pricing.options.size() >= 2) {
    pricingLayout_->addWidget(new AppText(QStringLiteral("خيار التسعير"), AppTextStyles::label(), pricingSection_));
    auto* combo = new ElidedComboBox(pricingSection_);
    combo->setObjectName(QStringLiteral("session-pricing-") + selectedResourceId_.value_or(QString()));
    combo->setAccessibleName(QStringLiteral("خيار التسعير"));
    for (const PricingPlan& option : pricing.options) combo->addItem(option.name, option.id);
    // Without a selection the index is -1, which makes the combo show its placeholder. No summary
    // is drawn then, and the start button stays off until an option is picked.
    combo->setCurrentIndex(pricing.selectedId ? combo->findData(*pricing.selectedId) : -1);
    if (!pricing.selectedId) combo->setPlaceholderText(QStringLiteral("اختر خيار التسعير"));
    combo->setEnabled(!submitting_);
    // activated comes from the user's choice and not from setCurrentIndex, so rebuilding the combo
    // does not select again and start a loop of renders.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
      pricing_->select(combo->itemData(index).toString());
    });
    pricingLayout_->addWidget(combo);
  }
  if (const PricingPlan* selected = pricing.selected()) {
    std::optional<QString> resourceName;
    for (const Resource& resource : resources_) {
      if (selectedResourceId_ && resource.id == *selectedResourceId_) resourceName = resource.name;
    }
    QStringList parts;
    // Missing and empty names are left out together with their separator: with no activity name, a
    // resource "Table 3" and a plan "Evening" give "Table 3 · Evening".
    for (const auto& part : {pricing.activityName, resourceName, std::optional<QString>(selected->name)}) {
      if (part && !part->isEmpty()) parts << *part;
    }
    auto* summary = new AppText(parts.join(QStringLiteral(" · ")), AppTextStyles::bodyStrong(), pricingSection_);
    summary->setObjectName(QStringLiteral("session-pricing-summary"));
    // Names of any length: cut at the dialog's width, never widening it.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary->setToolTip(summary->text());
    pricingLayout_->addWidget(summary);
    // Only Fixed shows a single price, with 0 standing in when none is stored. Any other billing
    // mode is shown by its hourly rate.
    if (selected->billingMode == PricingBillingMode::Fixed) {
      auto* price = new AppText(QStringLiteral("سعر ثابت: ") + moneyText(selected->fixedPrice.value_or(0)),
                                AppTextStyles::body(), pricingSection_);
      price->setObjectName(QStringLiteral("session-fixed-price"));
      pricingLayout_->addWidget(price);
      auto* note = new AppText(QStringLiteral("لا تُستخدم دقائق الباقة"), AppTextStyles::captionMuted(), pricingSection_);
      note->setObjectName(QStringLiteral("session-fixed-no-package"));
      pricingLayout_->addWidget(note);
    } else {
      auto* rate = new AppText(formatMoney(Money::fromPiastres(selected->hourlyRate)) +
                                   QStringLiteral(" ج.م/ساعة — سعر ثابت طوال الجلسة"),
                               AppTextStyles::body(), pricingSection_);
      rate->setObjectName(QStringLiteral("session-hourly-rate"));
      pricingLayout_->addWidget(rate);
    }
  }
}

// The flag is set before renderState, which reads it to lock or release the controls.
void StartSessionDialog::setSubmitting(bool submitting) {
  submitting_ = submitting;
  setButtonBusy(start_, submitting, kStartLabel);
  renderState();
}

void StartSessionDialog::startSession() {
  if (submitting_) return;
  const QString typed = name_->text().trimmed();
  // One letter is refused, but an empty field is allowed and becomes the guest name further down.
  // A picked customer skips this test, since the typed text is not what gets sent.
  if (!selectedCustomer_ && typed.size() == 1) {
    name_->setErrorText(QStringLiteral("اسم العميل يجب أن يكون حرفين على الأقل"));
    return;
  }
  name_->setErrorText(QString());
  if (!selectedResourceId_) {
    showFailureMessage(this, QStringLiteral("الرجاء اختيار مورد"));
    return;
  }
  const SessionPricingState& pricing = pricing_->state();
  // No message here: the pricing section already shows the loading bar, the error or the open
  // choice.
  if (pricing.isLoading || !pricing.selected()) return;
  setSubmitting(true);
  if (!currentUser_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    setSubmitting(false);
    return;
  }
  StartSessionParams params;
  params.resourceId = *selectedResourceId_;
  // A picked customer's own name wins over the field, which may have been edited or cut to its
  // maximum length. The phone, in contrast, is read from the field in both cases.
  params.customerName = selectedCustomer_ ? selectedCustomer_->name : typed.isEmpty() ? QStringLiteral("زائر") : typed;
  params.customerPhone = normalizeOptionalDigits(phone_->text());
  // Left unset for a walk-in, who is recorded by name and phone alone.
  if (selectedCustomer_) params.customerId = selectedCustomer_->id;
  params.pricingPlanId = pricing.selectedId;
  params.employeeId = currentUser_->id;
  params.startTrigger = QStringLiteral("manual");
  QPointer<StartSessionDialog> self(this);
  sessions_->startSession(params)
      .then(continuationContext(this),
            [self](bool started) {
              if (!self) return;
              if (started) {
                // This true reaches the done callback through openModal as the dialog's result.
                self->closeWith(true);
                return;
              }
              // The future says only whether the start succeeded, so the reason is read from the
              // cubit's state, with a general message when it holds none. Releasing the lock
              // afterwards leaves the entries in place for another try.
              const QString error = self->sessions_->state().error.value_or(QString());
              showFailureMessage(self, error.isEmpty() ? QStringLiteral("فشل بدء الجلسة") : error);
              self->setSubmitting(false);
            })
      .onFailed(continuationContext(this), unexpectedFailureNotice(self, [self] { self->setSubmitting(false); }));
}

// newPricing runs for each opening, so no choice carries over from an earlier dialog. A missing
// activeMembership source passes null, which turns the member badge off.
AppDialog* showStartSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit,
                                  const SessionDialogSources& sources, std::vector<Resource> resources,
                                  std::optional<User> currentUser, std::optional<QString> initialResourceId,
                                  CustomerSearch search, std::function<void(bool)> done) {
  auto* dialog = new StartSessionDialog(std::move(cubit), sources.newPricing(),
                                        sources.activeMembership ? sources.activeMembership() : nullptr,
                                        std::move(resources), std::move(currentUser), std::move(initialResourceId),
                                        std::move(search), context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true, [done = std::move(done)](std::optional<QVariant> value) {
    // A dialog dismissed without a value reports false, so done sees no difference between
    // cancelling and not starting.
    if (done) done(value && value->toBool());
  });
  return dialog;
}

}  // namespace orvanta
