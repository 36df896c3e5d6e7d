/*
 * Builds and runs the form that creates a booking or edits an existing one, depending on whether a
 * reservation was passed in. The choices made by button or chip (customer, resource, day, time,
 * length, weeks) live in members, while text fields, switches and token drop-downs are read from
 * their widgets at submit. Picking a resource loads its pricing options through a pricing state
 * holder, and each state change there redraws the pricing box and re-evaluates which controls are
 * enabled. Submitting validates, locks the form through submitting_, hands the parameters to the
 * bookings cubit, and either closes with a result of true or unlocks the form with an error.
 * Setters store a value and then redraw, so code that changes a member directly must call the
 * matching render method too.
 */
#include "features/reservations/presentation/widgets/create_reservation_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digits.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Pairs the token that is stored and sent with the label shown to the user. tokenBox reads the
// label as UTF-8 and the token as Latin-1, so tokens must stay plain ASCII while labels may be
// Arabic.
struct TokenChoice {
  const char* token;
  const char* label;
};
constexpr TokenChoice kSources[] = {{"staff", "الموظف"}, {"phone", "هاتف"}, {"whatsapp", "واتساب"}, {"web", "ويب"}};
// The first entry is what tokenBox falls back to for a token it can't find, so "none" has to stay
// in front.
constexpr TokenChoice kDepositStatuses[] = {
    {"none", "بدون"}, {"pending", "مطلوب"}, {"paid", "مدفوع"}, {"refunded", "مسترد"}, {"forfeited", "مصادر"}};

// The box always carries a QVBoxLayout. The constructor relies on that when it casts the layouts
// of content() and pricingBox_ back with static_cast, so another layout type here would break
// those casts.
QWidget* formColumn(QWidget* parent, int spacing) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return box;
}

// A caption above a drop-down, as the text fields show their labels.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
  auto* box = formColumn(parent, 4);
  box->layout()->addWidget(new AppText(label, AppTextStyles::label(), box));
  // Fields from tokenBox and the resource drop-down are created without a parent; this is where
  // they get an owner.
  field->setParent(box);
  box->layout()->addWidget(field);
  return box;
}

// Each item shows the label and carries the token as its data, so callers read the choice with
// currentData() and never by its text. The box has no parent yet and must be handed to labelled or
// another owner.
QComboBox* tokenBox(const QString& key, const TokenChoice* choices, size_t count, const QString& current) {
  auto* box = new QComboBox;
  box->setObjectName(key);
  box->setMinimumHeight(38);
  for (size_t i = 0; i < count; ++i) box->addItem(QString::fromUtf8(choices[i].label), QString::fromLatin1(choices[i].token));
  const int at = box->findData(current);
  // findData gives -1 for an unknown token, which becomes row 0. With kSources, "web" selects row
  // 3 and an unlisted source selects "staff".
  box->setCurrentIndex(at < 0 ? 0 : at);
  return box;
}

// Hands the switch back through out, since the caller needs it later to read or connect, while the
// returned row is what goes into the layout. out must not be null.
QWidget* switchRow(const QString& key, const QString& label, bool on, AppSwitch** out, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto* toggle = new AppSwitch(row);
  toggle->setObjectName(key);
  toggle->setChecked(on);
  line->addWidget(new AppText(label, AppTextStyles::body(), row), 1);
  line->addWidget(toggle);
  *out = toggle;
  return row;
}

}  // namespace

// The base class is initialised before the members, so the title still sees the editing argument
// before it is moved into editing_. pricing_ is made from the member context_, not from the
// moved-from argument, which needs context_ to be declared before pricing_ in the class.
CreateReservationDialog::CreateReservationDialog(std::vector<Resource> resources, ReservationDialogContext context,
                                                 std::optional<DateTime> initialDay, std::optional<Reservation> editing,
                                                 QWidget* parent)
    : AppDialog(editing ? QStringLiteral("تعديل الحجز") : QStringLiteral("حجز جديد"), formColumn(nullptr, 14),
                AppDialogSize::lg, parent),
      resources_(std::move(resources)),
      context_(std::move(context)),
      editing_(std::move(editing)),
      pricing_(context_.newPricing()) {
  setObjectName(QStringLiteral("create-reservation-dialog"));
  auto* column = static_cast<QVBoxLayout*>(content()->layout());
  const QDateTime now = context_.cubit->now().toLocal().toQDateTime();
  if (editing_) {
    const Reservation& r = *editing_;
    // Only a booking linked to a customer record fills customer_. One without a customerId keeps
    // it empty, so its name and phone are edited in the text fields instead.
    if (r.customerId) customer_ = CustomerPickItem{*r.customerId, r.customerName, r.customerPhone};
    resourceId_ = r.resourceId;
    const QDateTime start = r.reservationTime.toLocal().toQDateTime();
    day_ = start.date();
    // Seconds are dropped, so 14:37:52 is held as 14:37 and sent back that way.
    time_ = QTime(start.time().hour(), start.time().minute());
    // A length that isn't in kDurations leaves every chip unselected, yet it stays in duration_
    // and is sent unless the user picks a chip.
    duration_ = static_cast<int>(wholeMinutes(r.estimatedDuration));
  } else {
    // A new booking starts on the day the caller passed, or today by the cubit's clock. The time
    // is the current minute in either case, even when the day is a later one.
    day_ = initialDay ? initialDay->toLocal().toQDateTime().date() : now.date();
    time_ = QTime(now.time().hour(), now.time().minute());
  }

  ConnectedCustomerPicker::Options pickerOptions;
  pickerOptions.actorId = context_.userId();
  pickerOptions.selected = customer_;
  pickerOptions.onSelected = [this](const CustomerPickItem& item) { chooseCustomer(item); };
  pickerOptions.onCleared = [this] { chooseCustomer(std::nullopt); };
  picker_ = new ConnectedCustomerPicker(std::move(pickerOptions), content());
  picker_->setObjectName(QStringLiteral("reservation-customer-picker"));
  column->addWidget(picker_);

  nameRow_ = new QWidget(content());
  auto* nameLine = new QHBoxLayout(nameRow_);
  nameLine->setContentsMargins(0, 0, 0, 0);
  nameLine->setSpacing(12);
  name_ = new AppTextField(QStringLiteral("reservation-name"), QStringLiteral("اسم العميل"), nameRow_);
  name_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل اسم العميل"));
  phone_ = new AppTextField(QStringLiteral("reservation-phone"), QStringLiteral("رقم الهاتف"), nameRow_);
  phone_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل رقم الهاتف"));
  phone_->setKeyboard(AppTextField::Keyboard::phone);
  // Filled even when a customer is linked and the row is hidden, because submit() reads the name
  // and phone from these fields in both cases.
  if (editing_) {
    name_->setText(editing_->customerName);
    phone_->setText(editing_->customerPhone);
  }
  nameLine->addWidget(name_, 1, Qt::AlignTop);
  nameLine->addWidget(phone_, 1, Qt::AlignTop);
  column->addWidget(nameRow_);

  // Without resources there is no drop-down, so resource_ and resourceError_ are not created here.
  // Code that touches them has to check resource_ first, as chooseResource, refreshControls and
  // validate do.
  if (resources_.empty()) {
    auto* none = new AppText(QStringLiteral("لا توجد موارد متاحة حالياً"), AppTextStyles::captionMuted(), content());
    none->setObjectName(QStringLiteral("reservation-no-resources"));
    column->addWidget(none);
  } else {
    resource_ = new QComboBox;
    resource_->setObjectName(QStringLiteral("reservation-resource"));
    resource_->setMinimumHeight(38);
    // The placeholder row carries an empty id, which is how the handler below recognises it.
    // Choosing it again is ignored and leaves the earlier resourceId_ in place.
    resource_->addItem(QStringLiteral("اختر المورد"), QString());
    for (const Resource& r : resources_) resource_->addItem(r.name + QStringLiteral(" - ") + resourceTypeLabel(r.type), r.id);
    const int at = resourceId_ ? resource_->findData(*resourceId_) : 0;
    resource_->setCurrentIndex(at < 0 ? 0 : at);
    // activated is emitted for the user's choices only, so the setCurrentIndex call in
    // chooseResource doesn't come back through this handler.
    connect(resource_, &QComboBox::activated, this, [this](int index) {
      const QString id = resource_->itemData(index).toString();
      if (!id.isEmpty()) chooseResource(id);
    });
    auto* box = labelled(QStringLiteral("المورد"), resource_, content());
    resourceError_ = new AppText({}, AppTextStyles::captionMuted().withColor(AppColors::danger), box);
    resourceError_->setObjectName(QStringLiteral("reservation-resource-error"));
    resourceError_->hide();
    box->layout()->addWidget(resourceError_);
    column->addWidget(box);
  }

  pricingBox_ = formColumn(content(), 6);
  pricingBox_->setObjectName(QStringLiteral("reservation-pricing"));
  // Kept apart from the box because renderPricing empties and refills this layout on every pricing
  // change, while the box itself keeps its place in the form.
  pricingLayout_ = static_cast<QVBoxLayout*>(pricingBox_->layout());
  column->addWidget(pricingBox_);

  auto* when = new QWidget(content());
  auto* whenLine = new QHBoxLayout(when);
  whenLine->setContentsMargins(0, 0, 0, 0);
  whenLine->setSpacing(12);
  dayButton_ = new AppButton({}, ButtonKind::outlined);
  dayButton_->setObjectName(QStringLiteral("reservation-date"));
  dayButton_->setAppIcon(AppIcons::event);
  dayButton_->setOnPressed([this] { pickDay(); });
  timeButton_ = new AppButton({}, ButtonKind::outlined);
  timeButton_->setObjectName(QStringLiteral("reservation-time"));
  timeButton_->setAppIcon(AppIcons::schedule);
  timeButton_->setOnPressed([this] { pickTime(); });
  whenLine->addWidget(labelled(QStringLiteral("التاريخ"), dayButton_, when), 1);
  whenLine->addWidget(labelled(QStringLiteral("الوقت"), timeButton_, when), 1);
  column->addWidget(when);

  column->addWidget(new AppText(QStringLiteral("المدة"), AppTextStyles::label(), content()));
  auto* durations = new QWidget(content());
  auto* durationFlow = new FlowLayout(durations, 8);
  durationFlow->setContentsMargins(0, 0, 0, 0);
  // The chips are stored in the order of kDurations; renderChoices matches chip i to kDurations[i]
  // by position alone.
  for (int minutes : kDurations) {
    auto* chip = new AppChoiceChip(formatNumber(minutes) + QStringLiteral(" دقيقة"), durations);
    chip->setObjectName(QStringLiteral("reservation-duration-%1").arg(minutes));
    connect(chip, &QAbstractButton::clicked, this, [this, minutes] { setDuration(minutes); });
    durationChips_.push_back(chip);
    durationFlow->addWidget(chip);
  }
  column->addWidget(durations);

  auto* sourceRow = new QWidget(content());
  auto* sourceLine = new QHBoxLayout(sourceRow);
  sourceLine->setContentsMargins(0, 0, 0, 0);
  sourceLine->setSpacing(12);
  source_ = tokenBox(QStringLiteral("reservation-source"), kSources, std::size(kSources),
                     editing_ ? editing_->source : QStringLiteral("staff"));
  sourceLine->addWidget(labelled(QStringLiteral("مصدر الحجز"), source_, sourceRow), 1);
  sourceLine->addStretch(1);
  column->addWidget(sourceRow);

  auto* depositRow = new QWidget(content());
  auto* depositLine = new QHBoxLayout(depositRow);
  depositLine->setContentsMargins(0, 0, 0, 0);
  depositLine->setSpacing(12);
  deposit_ = new AppTextField(QStringLiteral("reservation-deposit"), QStringLiteral("العربون"), depositRow);
  deposit_->lineEdit()->setPlaceholderText(QStringLiteral("0.00"));
  deposit_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(deposit_);
  // The amount is held in piastres and shown as money text. A zero deposit leaves the field empty,
  // which submit() reads as zero again.
  if (editing_ && editing_->depositAmount != 0) deposit_->setText(Money::fromPiastres(editing_->depositAmount).format());
  depositStatus_ = tokenBox(QStringLiteral("reservation-deposit-status"), kDepositStatuses, std::size(kDepositStatuses),
                            editing_ ? editing_->depositStatus : QStringLiteral("none"));
  depositLine->addWidget(deposit_, 1, Qt::AlignTop);
  depositLine->addWidget(labelled(QStringLiteral("حالة العربون"), depositStatus_, depositRow), 1, Qt::AlignTop);
  column->addWidget(depositRow);

  // The waitlist and weekly switches exist for new bookings only. submit() reads them only on its
  // create branch, and setWeekly returns early when weekly_ is missing.
  if (!editing_) {
    column->addWidget(switchRow(QStringLiteral("reservation-waitlist"), QStringLiteral("إضافة لقائمة الانتظار عند التعارض"),
                                true, &waitlist_, content()));
  }
  column->addWidget(switchRow(QStringLiteral("reservation-reminder"), QStringLiteral("تجهيز تذكير للعميل"),
                              editing_ && editing_->reminderStatus == QLatin1String("queued"), &reminder_, content()));
  if (!editing_) {
    column->addWidget(switchRow(QStringLiteral("reservation-weekly"), QStringLiteral("حجز أسبوعي متكرر"), false,
                                &weekly_, content()));
    // setWeekly may itself flip the switch, which raises this signal again. The nested call finds
    // the state already equal and doesn't flip it a second time, so the loop ends there.
    connect(weekly_, &QAbstractButton::toggled, this, [this](bool on) { setWeekly(on); });
    weeksRow_ = formColumn(content(), 6);
    weeksRow_->layout()->addWidget(new AppText(QStringLiteral("عدد الأسابيع"), AppTextStyles::label(), weeksRow_));
    auto* chips = new QWidget(weeksRow_);
    auto* weeksFlow = new FlowLayout(chips, 8);
    weeksFlow->setContentsMargins(0, 0, 0, 0);
    for (int n : kWeeks) {
      auto* chip = new AppChoiceChip(formatNumber(n), chips);
      chip->setObjectName(QStringLiteral("reservation-weeks-%1").arg(n));
      connect(chip, &QAbstractButton::clicked, this, [this, n] { setWeeks(n); });
      weekChips_.push_back(chip);
      weeksFlow->addWidget(chip);
    }
    weeksRow_->layout()->addWidget(chips);
    weeksRow_->hide();
    column->addWidget(weeksRow_);
  }

  notes_ = new AppTextArea(QStringLiteral("reservation-notes"), QStringLiteral("ملاحظات (اختياري)"), 3, content());
  notes_->textEdit()->setPlaceholderText(QStringLiteral("أدخل أي ملاحظات إضافية"));
  if (editing_ && editing_->notes) notes_->setText(*editing_->notes);
  column->addWidget(notes_);

  submit_ = new AppButton(editing_ ? QStringLiteral("حفظ التغييرات") : QStringLiteral("إنشاء الحجز"), ButtonKind::filled);
  submit_->setObjectName(QStringLiteral("reservation-submit"));
  submit_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("reservation-cancel"));
  cancel_->setOnPressed([this] { if (!submitting_) dismiss(); });
  setActions({submit_, cancel_});
  // The close button follows the same rule as cancel: while a send is running the dialog stays
  // open, so its answer can still be shown here.
  setOnClose([this] { if (!submitting_) dismiss(); });

  // Connected before the load below, so the first state of an edited booking's pricing is drawn as
  // well. The order inside matters little to the drawing, but both calls are needed: one rebuilds
  // the pricing box, the other decides whether submit is enabled.
  connect(pricing_.get(), &CubitSignals::stateChanged, this, [this] {
    renderPricing();
    refreshControls();
  });
  // An edited booking asks for the plan it was saved with, not the resource's usual one. A new
  // booking loads nothing until a resource is chosen.
  if (editing_) loadPricing(editing_->resourceId, editing_->pricingPlanId);
  renderChoices();
  renderPricing();
  refreshControls();
}

// pricing_ was made for this dialog by newPricing(), so it is closed with it. The bookings cubit
// comes from the context and is left open.
CreateReservationDialog::~CreateReservationDialog() {
  if (pricing_) pricing_->close();
}

// Starts loading the plans for a resource. The plan to preselect is the preferred one if given,
// otherwise the resource's own pricingPlanId. An id that isn't in resources_ is still loaded, but
// without an activity and without that fallback.
void CreateReservationDialog::loadPricing(const QString& resourceId, const std::optional<QString>& preferred) {
  const Resource* resource = nullptr;
  for (const Resource& r : resources_) {
    if (r.id == resourceId) resource = &r;
  }
  std::optional<QString> preferredId = preferred;
  if (!preferredId && resource) preferredId = resource->pricingPlanId;
  (void)pricing_->load(resourceId, resource ? resource->activityId : std::nullopt, preferredId);
}

void CreateReservationDialog::chooseResource(const QString& resourceId) {
  // Choosing the current resource again changes nothing, which keeps a plan the user has already
  // picked from being replaced by a new load.
  if (submitting_ || (resourceId_ && *resourceId_ == resourceId)) return;
  resourceId_ = resourceId;
  if (resource_) {
    const int at = resource_->findData(resourceId);
    if (at >= 0) resource_->setCurrentIndex(at);
  }
  // No preferred plan is passed, since one picked for the previous resource doesn't carry over;
  // the new resource's own plan is used.
  loadPricing(resourceId, std::nullopt);
}

// Picking a customer copies their name and phone into the text fields, which submit() sends.
// Clearing passes an empty item: the link goes, but the copied text stays and reappears for
// editing once refreshControls shows the row.
void CreateReservationDialog::chooseCustomer(const std::optional<CustomerPickItem>& item) {
  customer_ = item;
  if (item) {
    name_->setText(item->name);
    phone_->setText(item->phone.value_or(QString()));
  }
  // picker_ is still unset until its constructor returns, and the callbacks given to it lead here.
  if (picker_) picker_->setSelected(item);
  refreshControls();
}

void CreateReservationDialog::setDay(const QDate& day) {
  day_ = day;
  renderChoices();
}

void CreateReservationDialog::setStartTime(const QTime& time) {
  time_ = QTime(time.hour(), time.minute());
  renderChoices();
}

void CreateReservationDialog::setDuration(int minutes) {
  duration_ = minutes;
  renderChoices();
}

// Keeps the switch, the week count and the row of week chips in step, whether the call comes from
// the switch or from code. Turning it off resets weeks_ to 1, so a count picked earlier isn't
// brought back when it is turned on again.
void CreateReservationDialog::setWeekly(bool on) {
  if (!weekly_) return;
  if (weekly_->isChecked() != on) weekly_->setChecked(on);
  if (!on) weeks_ = 1;
  weeksRow_->setVisible(on);
  renderChoices();
}

void CreateReservationDialog::setWeeks(int weeks) {
  weeks_ = weeks;
  renderChoices();
}

// Redraws the date and time buttons and the chip selection from the members. It changes no state,
// so it can be called after any change and as often as needed.
void CreateReservationDialog::renderChoices() {
  dayButton_->setText(day_.isValid() ? formatDate(DateTime::local(day_.year(), day_.month(), day_.day()))
                                     : QStringLiteral("اختر التاريخ"));
  // 1 January 2000 only fills the date part, because formatTime takes a full DateTime and time_
  // holds just a time of day.
  timeButton_->setText(time_.isValid() ? formatTime(DateTime::local(2000, 1, 1, time_.hour(), time_.minute()), true)
                                       : QStringLiteral("اختر الوقت"));
  for (size_t i = 0; i < durationChips_.size(); ++i) durationChips_[i]->setSelected(kDurations[i] == duration_);
  for (size_t i = 0; i < weekChips_.size(); ++i) weekChips_[i]->setSelected(kWeeks[i] == weeks_);
}

// Rebuilds the pricing box from the pricing state. The cases are tested in order and each ends the
// drawing: no resource, loading, error, no options. Only then come the drop-down and the chosen
// plan's name and rate.
void CreateReservationDialog::renderPricing() {
  while (QLayoutItem* item = pricingLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // This can run from inside a signal of the very drop-down or retry button being removed, so
      // deletion waits for the event loop. Hiding it first keeps the old widget from showing
      // beside its replacement.
      w->deleteLater();
    }
    // takeAt gives up ownership of the layout item, which is separate from the widget it holds, so
    // it is deleted here.
    delete item;
  }
  const SessionPricingState& s = pricing_->state();
  pricingBox_->setVisible(s.hasResource);
  if (!s.hasResource) return;
  pricingLayout_->addWidget(new AppText(QStringLiteral("خيار التسعير"), AppTextStyles::label(), pricingBox_));
  if (s.isLoading) {
    auto* bar = new LinearProgress(pricingBox_);
    bar->setObjectName(QStringLiteral("reservation-pricing-loading"));
    // A fixed value that doesn't follow the progress of the load.
    bar->setValue(40);
    pricingLayout_->addWidget(bar);
    return;
  }
  if (s.errorMessage) {
    auto* error = new AppText(*s.errorMessage, AppTextStyles::body().withColor(AppColors::danger), pricingBox_);
    error->setMaxLines(0);
    pricingLayout_->addWidget(error);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, pricingBox_);
    retry->setObjectName(QStringLiteral("reservation-pricing-retry"));
    retry->setOnPressed([this] {
      // resourceId_ is read when the button is pressed, so the retry is for the resource selected
      // at that moment.
      if (!submitting_ && resourceId_) loadPricing(*resourceId_, std::nullopt);
    });
    retry->setEnabled(!submitting_);
    pricingLayout_->addWidget(retry, 0, Qt::AlignLeading);
    return;
  }
  if (s.options.empty()) {
    pricingLayout_->addWidget(new AppText(QStringLiteral("لا توجد خيارات تسعير صالحة لهذا المورد"),
                                          AppTextStyles::captionMuted(), pricingBox_));
    return;
  }
  // A single option needs no drop-down; its name and rate are shown below if it is the selected
  // one.
  if (s.options.size() > 1) {
    auto* options = new QComboBox(pricingBox_);
    // The key holds both the resource and the selected plan, for example
    // "reservation-pricing-r1-p2", with "null" in place of a missing id. It therefore changes when
    // either of them does.
    options->setObjectName(QStringLiteral("reservation-pricing-") + resourceId_.value_or(QStringLiteral("null")) +
                           QLatin1Char('-') + s.selectedId.value_or(QStringLiteral("null")));
    options->setMinimumHeight(38);
    options->addItem(QStringLiteral("اختر خيار التسعير"), QString());
    for (const PricingPlan& p : s.options) options->addItem(p.name, p.id);
    const int at = s.selectedId ? options->findData(*s.selectedId) : 0;
    options->setCurrentIndex(at < 0 ? 0 : at);
    options->setEnabled(!submitting_);
    connect(options, &QComboBox::activated, this, [this, options](int index) {
      const QString id = options->itemData(index).toString();
      // The handler doesn't touch the labels itself. The selection goes to pricing_, and its state
      // change redraws the box.
      if (!id.isEmpty() && !submitting_) pricing_->select(id);
    });
    pricingLayout_->addWidget(options);
  }
  if (const PricingPlan* selected = s.selected()) {
    auto* name = new AppText(selected->name, AppTextStyles::bodyStrong(), pricingBox_);
    name->setObjectName(QStringLiteral("reservation-pricing-name"));
    pricingLayout_->addWidget(name);
    // hourlyRate is in piastres, so 5000 stands for fifty pounds an hour.
    auto* rate = new AppText(formatMoney(Money::fromPiastres(selected->hourlyRate)) + QStringLiteral(" ج.م/ساعة"),
                             AppTextStyles::captionMuted(), pricingBox_);
    rate->setObjectName(QStringLiteral("reservation-pricing-rate"));
    pricingLayout_->addWidget(rate);
  }
}

// Derives visibility and enabled states from customer_, submitting_ and the pricing state. It has
// to run after any change to one of these, or the form may stay locked or offer a submit that does
// nothing.
void CreateReservationDialog::refreshControls() {
  nameRow_->setVisible(!customer_);
  const SessionPricingState& s = pricing_->state();
  // Submit needs a loaded and selected plan. With no resource chosen, or while its plans load, the
  // button stays off.
  submit_->setEnabled(!submitting_ && !s.isLoading && s.selected() != nullptr);
  submit_->setBusy(submitting_);
  cancel_->setEnabled(!submitting_);
  closeButton()->setEnabled(!submitting_);
  picker_->setEnabled(!submitting_);
  if (resource_) resource_->setEnabled(!submitting_);
  // The option drop-down and the retry are drawn by renderPricing; a send that starts or ends
  // after they were drawn turns them off or on again here.
  for (QComboBox* options : pricingBox_->findChildren<QComboBox*>()) options->setEnabled(!submitting_);
  if (auto* retry = pricingBox_->findChild<AppButton*>(QStringLiteral("reservation-pricing-retry"))) {
    retry->setEnabled(!submitting_);
  }
}

void CreateReservationDialog::pickDay() {
  const QDate today = context_.cubit->now().toLocal().toQDateTime().date();
  // A new booking can't be moved before today. An edited one may already lie in the past, so its
  // range starts far enough back to include such days. Both ranges end 365 days from today.
  const QDate first = editing_ ? QDate(2020, 1, 1) : today;
  pickReservationDate(this, day_.isValid() ? day_ : today, first, today.addDays(365),
                      [this](const QDate& day) { setDay(day); });
}

void CreateReservationDialog::pickTime() {
  pickReservationTime(this, time_, [this](const QTime& time) { setStartTime(time); });
}

// Checks all fields without stopping at the first error, so every message shows at once. It writes
// the messages into the fields and returns true only when none is left.
bool CreateReservationDialog::validate() {
  bool ok = true;
  // Name and phone are checked only when typed by hand. With a picked customer the fields are
  // hidden, and an error there couldn't be seen or corrected.
  if (!customer_) {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) name_->setErrorText(QStringLiteral("الرجاء إدخال اسم العميل"));
    else if (name.size() < 2) name_->setErrorText(QStringLiteral("اسم العميل يجب أن يكون حرفين على الأقل"));
    else name_->setErrorText({});
    const QString phone = phone_->text().trimmed();
    if (phone.isEmpty()) phone_->setErrorText(QStringLiteral("الرجاء إدخال رقم الهاتف"));
    else if (phone.size() < 10) phone_->setErrorText(QStringLiteral("رقم الهاتف يجب أن يكون 10 أرقام على الأقل"));
    else phone_->setErrorText({});
    ok = name_->errorText().isEmpty() && phone_->errorText().isEmpty();
  }
  // With no resources there is no place for this message, so a missing resource passes here and is
  // caught by the check in submit().
  if (resource_) {
    const bool missing = !resourceId_;
    resourceError_->setText(missing ? QStringLiteral("الرجاء اختيار مورد") : QString());
    resourceError_->setVisible(missing);
    ok = ok && !missing;
  }
  const QString deposit = deposit_->text().trimmed();
  deposit_->setErrorText({});
  // An empty deposit is valid and means zero. Otherwise the text must parse and must not be
  // negative.
  if (!deposit.isEmpty()) {
    const Result<Money> parsed = Money::parse(deposit);
    if (parsed.isFailure()) deposit_->setErrorText(QStringLiteral("قيمة غير صالحة"));
    else if (parsed.value().piastres() < 0) deposit_->setErrorText(QStringLiteral("العربون لا يمكن أن يكون سالباً"));
  }
  return ok && deposit_->errorText().isEmpty();
}

// Collects the form and sends it. Each early return before submitting_ is set leaves the form
// usable; after that point, every way out must clear submitting_ and call refreshControls, or the
// dialog could no longer be closed or sent.
void CreateReservationDialog::submit() {
  const SessionPricingState& s = pricing_->state();
  if (submitting_ || s.isLoading || holdsRefusedEntry(content())) return;
  if (!validate()) return;
  if (!resourceId_) {
    showFailureMessage(this, QStringLiteral("الرجاء اختيار مورد"));
    return;
  }
  const PricingPlan* option = s.selected();
  if (!option) {
    showFailureMessage(this, QStringLiteral("الرجاء اختيار خيار تسعير صالح"));
    return;
  }
  if (!time_.isValid()) {
    showFailureMessage(this, QStringLiteral("الرجاء اختيار وقت الحجز"));
    return;
  }
  submitting_ = true;
  refreshControls();
  if (!context_.user) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    submitting_ = false;
    refreshControls();
    return;
  }
  const DateTime start = DateTime::local(day_.year(), day_.month(), day_.day(), time_.hour(), time_.minute());
  const std::chrono::microseconds duration = std::chrono::minutes(duration_);
  const QString depositText = deposit_->text().trimmed();
  // value() can be read without a check because validate() has already parsed this same text.
  // "12.50" becomes 1250 piastres.
  const int64_t deposit = depositText.isEmpty() ? 0 : Money::parse(depositText).value().piastres();
  // A status without an amount is dropped: with "paid" chosen and the deposit left empty, "none"
  // is sent.
  const QString depositStatus = deposit > 0 ? depositStatus_->currentData().toString() : QStringLiteral("none");
  const QString phone = normalizeDigits(phone_->text().trimmed(), DigitNormalization{.separators = false});
  const QString notesText = notes_->text().trimmed();
  const std::optional<QString> notes = notesText.isEmpty() ? std::nullopt : std::optional<QString>(notesText);
  const QString reminder = reminder_->isChecked() ? QStringLiteral("queued") : QStringLiteral("none");
  const QString source = source_->currentData().toString();
  const QString name = name_->text().trimmed();
  const std::optional<QString> customerId = customer_ ? std::optional<QString>(customer_->id) : std::nullopt;

  QFuture<bool> sent;
  if (!editing_) {
    CreateReservationParams p;
    p.resourceId = *resourceId_;
    p.customerName = name;
    p.customerPhone = phone;
    p.reservationTime = start;
    p.estimatedDuration = duration;
    p.employeeId = context_.user->id;
    p.customerId = customerId;
    p.pricingPlanId = option->id;
    p.notes = notes;
    p.source = source;
    p.depositAmount = deposit;
    p.depositStatus = depositStatus;
    p.reminderStatus = reminder;
    p.allowWaitlist = waitlist_->isChecked();
    const bool weekly = weekly_->isChecked();
    if (weekly) p.recurrenceRule = QStringLiteral("weekly");
    // The count applies only to a weekly booking; any other is sent as a single one.
    p.repeatCount = weekly ? weeks_ : 1;
    sent = context_.cubit->createReservationData(p);
  } else {
    UpdateReservationParams p;
    p.reservationId = editing_->id;
    p.resourceId = *resourceId_;
    p.customerId = customerId;
    p.pricingPlanId = option->id;
    // True only when the booking had a customer and the user removed them. An empty customerId
    // alone would look the same for a booking that never had one.
    p.clearCustomerId = !customer_ && editing_->customerId.has_value();
    p.customerName = name;
    p.customerPhone = phone;
    p.reservationTime = start;
    p.estimatedDuration = duration;
    p.notes = notes;
    p.source = source;
    p.depositAmount = deposit;
    p.depositStatus = depositStatus;
    p.reminderStatus = reminder;
    // The form has no control for the status, so the booking's current one is passed through
    // unchanged.
    p.status = editing_->status;
    // The weekly switch isn't shown when editing, so the rule is carried over from the booking.
    if (editing_->recurrenceRule == QStringLiteral("weekly")) p.recurrenceRule = QStringLiteral("weekly");
    p.employeeId = context_.user->id;
    sent = context_.cubit->updateReservationData(p);
  }
  auto cubit = context_.cubit;
  whenAnswered(
      this, sent,
      [this, cubit](bool ok) {
        submitting_ = false;
        refreshControls();
        if (ok) {
          // The success message is anchored to the parent when there is one, because this dialog
          // is being closed as the message appears.
          QWidget* anchor = parentWidget() ? parentWidget() : this;
          const QString text = editing_ ? QStringLiteral("تم تعديل الحجز بنجاح") : QStringLiteral("تم إنشاء الحجز بنجاح");
          // Read before closing, along with the text above, so nothing has to be fetched from the
          // dialog's members afterwards. A notice from the cubit is appended after the success
          // text.
          const std::optional<QString> notice = cubit->state().message;
          closeWith(true);
          showSuccessMessage(anchor, notice ? text + QStringLiteral(" · ") + *notice : text);
          return;
        }
        // The dialog stays open with everything the user entered, so they can change it and send
        // again. The error is cleared only after its text has been read, and a general message
        // stands in when the cubit gives none.
        showFailureMessage(this, cubit->state().error.value_or(QStringLiteral("فشل تنفيذ العملية")));
        cubit->clearError();
      },
      [this](const QString& error) {
        // A send that ends in an error instead of an answer must release the form as well;
        // otherwise cancel, close and submit would all stay blocked.
        submitting_ = false;
        refreshControls();
        showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error);
      });
}

}  // namespace orvanta
