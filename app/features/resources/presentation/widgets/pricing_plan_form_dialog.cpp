/*
 * Turns the texts of the pricing form into amounts and saves them as a new or changed plan. The
 * reading is kept in free functions that take plain texts, so it works without the dialog. In the
 * dialog, mode_ and saving_ decide what is visible and what is enabled, and changes to them go
 * through setBillingMode() and setSaving(), which bring the controls back in line. A save reads
 * the form, locks it, calls the cubit and then either closes the dialog or unlocks it with the
 * message shown.
 */
#include "features/resources/presentation/widgets/pricing_plan_form_dialog.h"

#include "core/database/tables/pricing_plans_table.h"
#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/digits.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/money_entry.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/widgets/resource_screen_support.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

const QString kSessionPriceRequired = QStringLiteral("أدخل سعر الجلسة أكبر من صفر");
const QString kInvalidValues = QStringLiteral("قيم التعرفة غير صالحة");

// Gives piastres, or none when the text cannot be read as money. The sign and size are not judged
// here; the callers add what limits they need.
std::optional<int64_t> parsePrice(const QString& text) {
  const Result<Money> parsed = Money::parse(text);
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value().piastres();
}

// Reads a whole number in any digit set that normalizeDigits() converts, with spaces around it
// allowed. "+15" gives 15 and "-5" gives -5, since the range is not checked; "1.5" is refused at
// the point.
std::optional<int64_t> parseWholeNumber(const QString& text) {
  const QString digits = normalizeDigits(text).trimmed();
  // Qt's conversion stops at an embedded NUL ("1\0:92" reads as 1): every character after an
  // optional sign must be a digit.
  const qsizetype first = digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) ? 1 : 0;
  // Covers both an empty text, where first and size are 0, and a lone sign, where both are 1.
  if (first == digits.size()) return std::nullopt;
  for (qsizetype i = first; i < digits.size(); ++i) {
    if (digits[i] < QLatin1Char('0') || digits[i] > QLatin1Char('9')) return std::nullopt;
  }
  // The characters are known to be digits by now, so the conversion can fail only on a number too
  // large for 64 bits.
  bool ok = false;
  const qlonglong value = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> parsePricingPlanFixedPrice(const QString& text) {
  const std::optional<int64_t> price = parsePrice(text);
  if (!price || *price <= 0) return std::nullopt;
  return price;
}

// The session price is checked first and returns at once, so it wins when several fields are
// wrong: in the fixed mode a price of "0" with "x" for the rounding gives the refusal for the
// price field, not the general one.
std::variant<PricingPlanFormAmounts, PricingPlanFormRefusal> readPricingPlanForm(const PricingPlanFormTexts& texts) {
  PricingPlanFormAmounts amounts;
  const bool fixed = texts.billingMode == PricingBillingMode::Fixed;
  if (fixed) {
    amounts.fixedPrice = parsePricingPlanFixedPrice(texts.fixedPrice);
    if (!amounts.fixedPrice) return PricingPlanFormRefusal{true, kSessionPriceRequired};
  }
  // The hourly text is not read in the fixed mode. Its field is hidden then but keeps its text,
  // and an unreadable leftover there must not block the save.
  const std::optional<int64_t> rate = fixed ? std::optional<int64_t>(0) : parsePrice(texts.hourlyRate);
  const std::optional<int64_t> minimum = parsePrice(texts.minimumCharge);
  const std::optional<int64_t> rounding = parseWholeNumber(texts.roundingMinutes);
  // These tests ask whether a value was read, not whether it is above zero, so the rate of 0 set
  // for the fixed mode and a minimum charge of 0 both pass.
  if (!rate || !minimum || !rounding) return PricingPlanFormRefusal{false, kInvalidValues};
  amounts.hourlyRate = *rate;
  amounts.minimumCharge = *minimum;
  amounts.roundingIncrementMinutes = *rounding;
  return amounts;
}

// The title is chosen from `plan` before the parameter is moved into plan_, because the base class
// is initialised first.
PricingPlanFormDialog::PricingPlanFormDialog(std::vector<Activity> activities, std::shared_ptr<PricingPlansCubit> cubit,
                                             QString actorUserId, std::optional<PricingPlan> plan, QWidget* parent)
    : AppDialog(plan ? QStringLiteral("تعديل خيار التسعير") : QStringLiteral("إضافة خيار تسعير"), new QWidget,
                AppDialogSize::sm, parent),
      activities_(std::move(activities)),
      cubit_(std::move(cubit)),
      actorUserId_(std::move(actorUserId)),
      plan_(std::move(plan)) {
  setObjectName(QStringLiteral("pricing-plan-form-dialog"));
  auto* body = new QVBoxLayout(content());
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);

  activity_ = labelledCombo(QStringLiteral("pricing-plan-activity"), QStringLiteral("النشاط"), content(), body);
  for (const Activity& activity : activities_) activity_->addItem(activity.name, activity.id);
  // The index is set after the items are added, as Qt can select the first item by itself when the
  // list was empty. A new plan starts with no activity, and so does a plan whose activity is not
  // in the list, because findData() gives -1 for it; the save button then stays disabled until one
  // is chosen.
  activity_->setCurrentIndex(plan_ && plan_->activityId ? activity_->findData(*plan_->activityId) : -1);
  // Connected only after the first selection is made: refresh() uses save_, which does not exist
  // yet at this point.
  connect(activity_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

  name_ = new AppTextField(QStringLiteral("pricing-plan-name"), QStringLiteral("اسم التعرفة"), content());
  limitToStoredLength(name_, PricingPlans::definition(), u"name");
  body->addWidget(name_);

  mode_ = plan_ ? plan_->billingMode : PricingBillingMode::Hourly;
  modeSwitch_ = new AppSegmentedControl(
      {{QVariant(static_cast<int>(PricingBillingMode::Hourly)), QStringLiteral("بالساعة")},
       {QVariant(static_cast<int>(PricingBillingMode::Fixed)), QStringLiteral("سعر ثابت للجلسة")}},
      QVariant(static_cast<int>(mode_)),
      [this](const QVariant& value) {
        // A choice made during a save is ignored, since the mode must stay the one that was sent.
        if (!saving_) setBillingMode(static_cast<PricingBillingMode>(value.toInt()));
      },
      AppSegmentedLevel::primary, content());
  modeSwitch_->setObjectName(QStringLiteral("pricing-plan-mode"));
  body->addWidget(modeSwitch_, 0, Qt::AlignLeading);

  rate_ = new AppTextField(QStringLiteral("pricing-plan-rate"), QStringLiteral("السعر بالساعة (ج.م)"), content());
  rate_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(rate_);
  body->addWidget(rate_);
  fixedPrice_ = new AppTextField(QStringLiteral("pricing-plan-fixed-price"), QStringLiteral("سعر الجلسة (ج.م)"), content());
  fixedPrice_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(fixedPrice_);
  fixedPrice_->setHelperText(QStringLiteral("يُحسب سعر ثابت مهما كانت المدة"));
  body->addWidget(fixedPrice_);
  minimum_ = new AppTextField(QStringLiteral("pricing-plan-minimum"), QStringLiteral("الحد الأدنى (ج.م)"), content());
  minimum_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(minimum_);
  body->addWidget(minimum_);
  rounding_ = new AppTextField(QStringLiteral("pricing-plan-rounding"), QStringLiteral("التقريب بالدقائق"), content());
  rounding_->setKeyboard(AppTextField::Keyboard::number);
  body->addWidget(rounding_);

  // Stored amounts are in piastres and go through Money to become the text that parsePrice() reads
  // back. The rounding is a plain count of minutes and is written as a number. Without a stored
  // session price that field stays empty.
  if (plan_) {
    name_->setText(plan_->name);
    rate_->setText(Money::fromPiastres(plan_->hourlyRate).format());
    if (plan_->fixedPrice) fixedPrice_->setText(Money::fromPiastres(*plan_->fixedPrice).format());
    minimum_->setText(Money::fromPiastres(plan_->minimumCharge).format());
    rounding_->setText(QString::number(plan_->roundingIncrementMinutes));
    auto* note = new AppText(QStringLiteral("التغيير يسري على الجلسات الجديدة فقط"), AppTextStyles::captionMuted(),
                             content());
    note->setObjectName(QStringLiteral("pricing-plan-note"));
    body->addWidget(note);
  } else {
    // A new plan starts with no minimum charge and rounding to one minute; the name and both price
    // fields start empty.
    minimum_->setText(QStringLiteral("0"));
    rounding_->setText(QStringLiteral("1"));
  }

  error_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), content());
  error_->setObjectName(QStringLiteral("pricing-plan-error"));
  error_->setMaxLines(0);
  error_->hide();
  body->addWidget(error_);

  save_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save_->setObjectName(QStringLiteral("pricing-plan-save"));
  save_->setOnPressed([this] { save(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("pricing-plan-cancel"));
  cancel_->setOnPressed([this] {
    if (!saving_) closeWith(false);
  });
  setActions({save_, cancel_});
  setOnClose([this] {
    if (!saving_) closeWith(false);
  });
  // Must come last: it shows one price field, hides the other and sets the save button, so all of
  // these controls have to exist.
  setBillingMode(mode_);
}

// No selection is reported as none rather than as an empty id, which lets the save button and
// save() use the same test.
std::optional<QString> PricingPlanFormDialog::activityId() const {
  if (activity_->currentIndex() < 0) return std::nullopt;
  return activity_->currentData().toString();
}

void PricingPlanFormDialog::setBillingMode(PricingBillingMode mode) {
  mode_ = mode;
  // The selection is written back to the control so that it matches mode_ also when the call comes
  // from the constructor.
  modeSwitch_->setSelected(QVariant(static_cast<int>(mode)));
  // A message on the session price belongs to the mode being left and would otherwise still stand
  // there on switching back.
  fixedPrice_->setErrorText({});
  // Both fields keep their text while hidden, so switching back shows what was typed.
  rate_->setVisible(mode == PricingBillingMode::Hourly);
  fixedPrice_->setVisible(mode == PricingBillingMode::Fixed);
  refresh();
}

void PricingPlanFormDialog::refresh() { save_->setEnabled(!saving_ && activityId().has_value()); }

// The save button is left out of the list below because it also depends on the activity; refresh()
// decides its state, which is why saving_ must be set before that call.
void PricingPlanFormDialog::setSaving(bool saving) {
  saving_ = saving;
  save_->setText(saving ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("حفظ"));
  for (QWidget* control : std::initializer_list<QWidget*>{activity_, name_, modeSwitch_, rate_, fixedPrice_, minimum_,
                                                          rounding_, cancel_}) {
    control->setEnabled(!saving);
  }
  refresh();
}

// Nothing is sent while a save runs, without an activity, or while the check on the content
// reports an entry. These tests come first, so the texts are not even read in those cases.
void PricingPlanFormDialog::save() {
  const std::optional<QString> activity = activityId();
  if (saving_ || !activity || holdsRefusedEntry(content())) return;
  const auto reading = readPricingPlanForm({.billingMode = mode_,
                                            .hourlyRate = rate_->text(),
                                            .fixedPrice = fixedPrice_->text(),
                                            .minimumCharge = minimum_->text(),
                                            .roundingMinutes = rounding_->text()});
  // This refusal belongs to one field and returns before the form is locked, so nothing has to be
  // undone.
  if (const auto* refusal = std::get_if<PricingPlanFormRefusal>(&reading); refusal && refusal->onSessionPrice) {
    fixedPrice_->setErrorText(refusal->message);
    return;
  }
  setSaving(true);
  fixedPrice_->setErrorText({});
  error_->hide();

  // The remaining refusals are wrapped in a future that is already finished. They then take the
  // same way as an answer from the cubit, and one continuation unlocks the form and shows the
  // message.
  QFuture<std::optional<QString>> outcome;
  if (const auto* refusal = std::get_if<PricingPlanFormRefusal>(&reading)) {
    outcome = QtFuture::makeReadyFuture(std::optional<QString>(refusal->message));
  } else {
    const auto& amounts = std::get<PricingPlanFormAmounts>(reading);
    // Both calls carry the same amounts; the update also names the plan by its id. The billing
    // mode goes along with them, so the rate of 0 in the fixed mode is not mistaken for an hourly
    // price.
    if (plan_) {
      outcome = cubit_->update({.id = plan_->id,
                                .actorUserId = actorUserId_,
                                .name = name_->text(),
                                .hourlyRate = amounts.hourlyRate,
                                .minimumCharge = amounts.minimumCharge,
                                .roundingIncrementMinutes = amounts.roundingIncrementMinutes,
                                .activityId = activity,
                                .billingMode = mode_,
                                .fixedPrice = amounts.fixedPrice});
    } else {
      outcome = cubit_->create({.name = name_->text(),
                                .hourlyRate = amounts.hourlyRate,
                                .actorUserId = actorUserId_,
                                .billingMode = mode_,
                                .fixedPrice = amounts.fixedPrice,
                                .minimumCharge = amounts.minimumCharge,
                                .roundingIncrementMinutes = amounts.roundingIncrementMinutes,
                                .activityId = activity});
    }
  }
  // The dialog may be gone before the answer arrives, so the continuation holds a guarded pointer
  // instead of `this`.
  QPointer<PricingPlanFormDialog> self(this);
  outcome.then(continuationContext(this), [self](const std::optional<QString>& message) {
    if (!self) return;
    if (!message) {
      self->closeWith(true);
      return;
    }
    // Unlocking touches no text, so everything typed is still there next to the message.
    self->setSaving(false);
    self->error_->setText(*message);
    self->error_->show();
  });
}

}  // namespace orvanta
