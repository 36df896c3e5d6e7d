/*
 * Two money dialogs that check what was typed, hand it to a caller's asynchronous callback and
 * report success only once that answers without an error. While a save runs, busy_ disables the
 * controls and blocks cancel and close, so the answer finds the dialog open; an error frees it for
 * another try. The collection dialog sends amount, method and a request id in one call. The
 * settings dialog may need two calls, the credit limit first and the payment terms after it.
 * Amounts are whole piastres between field and callback.
 */
#include "features/customers/presentation/widgets/credit_dialogs.h"

#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/money_entry.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Empty means the text is no amount; range checks are left to the callers, since a limit may be
// zero and a collection may not.
std::optional<int64_t> parseMoney(const QString& text) {
  const Result<Money> parsed = Money::parse(text.trimmed());
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value().piastres();
}

// Each value gets a chip in this order, and a stored term missing here opens as a custom one.
constexpr int64_t kPresetDays[] = {7, 15, 30, 60};

}  // namespace

CollectDebtDialog::CollectDebtDialog(int64_t currentDebt, Submit onSubmit, QWidget* parent)
    : AppDialog(QStringLiteral("تحصيل دين"), new QWidget, AppDialogSize::sm, parent),
      debt_(currentDebt),
      onSubmit_(std::move(onSubmit)) {
  setObjectName(QStringLiteral("collect-debt-dialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* owed = new QHBoxLayout;
  owed->addWidget(new AppText(QStringLiteral("المستحق على العميل"), AppTextStyles::label()), 1);
  auto* owedValue = new AppText(formatMoneyWithCurrency(Money::fromPiastres(debt_)), AppTextStyles::bodyStrong());
  owedValue->setObjectName(QStringLiteral("collect-debt-owed"));
  owed->addWidget(owedValue);
  layout->addLayout(owed);

  auto* amountRow = new QHBoxLayout;
  amount_ = new AppTextField(QStringLiteral("collect-debt-amount"), QStringLiteral("المبلغ"));
  amount_->setSuffix(QStringLiteral("ج.م"));
  amount_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(amount_);
  connect(amount_, &AppTextField::textEdited, this, [this] { amount_->setErrorText({}); });
  connect(amount_, &AppTextField::submitted, this, [this] { submit(); });
  // Beside the button the field is narrow and its error wraps to two lines. A field of fixed
  // height never grows past its one-line size hint, so here it follows its height for width.
  QSizePolicy followsItsText = amount_->sizePolicy();
  followsItsText.setVerticalPolicy(QSizePolicy::Preferred);
  followsItsText.setHeightForWidth(true);
  amount_->setSizePolicy(followsItsText);
  amountRow->addWidget(amount_, 1);
  full_ = new AppButton(QStringLiteral("كامل المبلغ"), ButtonKind::text);
  full_->setObjectName(QStringLiteral("collect-debt-full"));
  full_->setOnPressed([this] { fillFullAmount(); });
  amountRow->addWidget(full_, 0, Qt::AlignTop);
  layout->addLayout(amountRow);

  layout->addWidget(new AppText(QStringLiteral("طريقة التحصيل"), AppTextStyles::label()));
  // The segments carry the enum's values as ints, which the callback casts back; the control
  // starts on cash, so method_ has to start there too.
  methods_ = new AppSegmentedControl(
      {AppSegment::of(static_cast<int>(PaymentMethodKind::cash), QStringLiteral("نقدي")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::card), QStringLiteral("بطاقة")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::eWallet), QStringLiteral("محفظة"))},
      static_cast<int>(PaymentMethodKind::cash),
      [this](const QVariant& value) { method_ = static_cast<PaymentMethodKind>(value.toInt()); });
  methods_->setObjectName(QStringLiteral("collect-debt-method"));
  layout->addWidget(methods_, 0, Qt::AlignLeading);

  collect_ = new AppButton(QStringLiteral("تحصيل"), ButtonKind::filled);
  collect_->setObjectName(QStringLiteral("collect-debt-submit"));
  collect_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("collect-debt-cancel"));
  cancel_->setOnPressed([this] {
    if (!busy_) dismiss();
  });
  setActions({cancel_, collect_});
  // The close control is not among the widgets setBusy() disables, so it needs its own check.
  setOnClose([this] {
    if (!busy_) dismiss();
  });
  // Focus waits for the next turn of the event loop, when the constructor has finished; with the
  // line edit as context the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, amount_->lineEdit(), [edit = amount_->lineEdit()] { edit->setFocus(); });
}

// Writes the debt as text that submit() parses back, so the full amount passes the same checks as
// a typed one.
void CollectDebtDialog::fillFullAmount() {
  amount_->setText(Money::fromPiastres(debt_).format());
  amount_->setErrorText({});
}

void CollectDebtDialog::chooseMethod(PaymentMethodKind method) {
  method_ = method;
  methods_->setSelected(static_cast<int>(method));
}

void CollectDebtDialog::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{amount_, full_, methods_, collect_, cancel_}) w->setEnabled(!busy);
}

void CollectDebtDialog::submit() {
  if (busy_ || holdsRefusedEntry(content())) return;
  const std::optional<int64_t> amount = parseMoney(amount_->text());
  if (!amount || *amount <= 0) return amount_->setErrorText(QStringLiteral("مبلغ التحصيل يجب أن يكون أكبر من صفر"));
  // The whole debt may be collected: with 12000 piastres owed, 12000 passes, 12001 stops here and
  // 0 stops above.
  if (*amount > debt_) return amount_->setErrorText(QStringLiteral("مبلغ التحصيل أكبر من المستحق على العميل"));
  // The id is made at the first valid try and kept, so a retry after an error sends the same one.
  if (requestId_.isEmpty()) requestId_ = newUuidV4();
  amount_->setErrorText({});
  setBusy(true);
  if (!onSubmit_) return;
  QPointer<CollectDebtDialog> self(this);
  (void)onSubmit_({*amount, method_, requestId_}).then(continuationContext(this), [self](std::optional<QString> error) {
    // Success closes the dialog while it is still busy, leaving no moment for a second collection;
    // an error unlocks it and shows at the amount.
    if (!self) return;
    if (!error) return self->closeWith(true);
    self->setBusy(false);
    self->amount_->setErrorText(*error);
  });
}

// termsDays_ keeps the term the dialog was opened with, to tell later whether it changed, while
// days_ follows the chips. The terms controls are built only when onSaveTermsDays is given, so the
// other methods test their pointers before using them.
CreditSettingsDialog::CreditSettingsDialog(bool enabled, int64_t limit, SaveCredit onSave,
                                           std::optional<int64_t> termsDays, SaveTerms onSaveTermsDays,
                                           QWidget* parent)
    : AppDialog(QStringLiteral("إعدادات الآجل"), new QWidget, AppDialogSize::sm, parent),
      termsDays_(termsDays),
      onSave_(std::move(onSave)),
      onSaveTermsDays_(std::move(onSaveTermsDays)),
      days_(termsDays) {
  setObjectName(QStringLiteral("credit-settings-dialog"));
  // A term of 45 is no preset, so custom_ becomes true and the field is filled with 45; a term of
  // 30 lights its chip, and no term lights the first chip.
  custom_ = termsDays && std::find(std::begin(kPresetDays), std::end(kPresetDays), *termsDays) == std::end(kPresetDays);
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* switchRow = new QHBoxLayout;
  switchRow->setSpacing(8);
  switchRow->addWidget(new AppText(QStringLiteral("السماح بالآجل"), AppTextStyles::body()), 1);
  enabled_ = new AppSwitch;
  enabled_->setObjectName(QStringLiteral("credit-enabled"));
  enabled_->setAccessibleName(QStringLiteral("السماح بالآجل"));
  enabled_->setChecked(enabled);
  switchRow->addWidget(enabled_);
  layout->addLayout(switchRow);
  auto* note = new AppText(QStringLiteral("إيقاف الآجل يمنع البيع الآجل الجديد فقط، ويبقى الدين كما هو."),
                           AppTextStyles::captionMuted());
  note->setMaxLines(2);
  layout->addWidget(note);
  limit_ = new AppTextField(QStringLiteral("credit-limit"), QStringLiteral("حد الآجل"));
  limit_->setSuffix(QStringLiteral("ج.م"));
  limit_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(limit_);
  limit_->setText(Money::fromPiastres(limit).format());
  layout->addWidget(limit_);

  if (onSaveTermsDays_) {
    layout->addWidget(new AppText(QStringLiteral("مدة السداد (أيام)"), AppTextStyles::label()));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8);
    auto addChip = [&](const QString& label, const QString& key, std::function<void()> onPressed) {
      auto* chip = new AppChoiceChip(label);
      chip->setObjectName(key);
      connect(chip, &QAbstractButton::clicked, this, std::move(onPressed));
      flow->addWidget(chip);
      return chip;
    };
    presets_.emplace_back(std::nullopt, addChip(QStringLiteral("بدون"), QStringLiteral("terms-none"),
                                                [this] { choosePreset(std::nullopt); }));
    for (int64_t d : kPresetDays) {
      presets_.emplace_back(d, addChip(formatNumber(static_cast<double>(d)), QStringLiteral("terms-%1").arg(d),
                                       [this, d] { choosePreset(d); }));
    }
    customChip_ = addChip(QStringLiteral("مخصص"), QStringLiteral("terms-custom"), [this] { chooseCustom(); });
    layout->addWidget(chips);
    customDays_ = new AppTextField(QStringLiteral("terms-custom-field"), QStringLiteral("عدد الأيام (١–٣٦٥)"));
    customDays_->setKeyboard(AppTextField::Keyboard::number);
    if (custom_) customDays_->setText(QString::number(*termsDays));
    layout->addWidget(customDays_);
    auto* termsNote = new AppText(QStringLiteral("تنطبق على المبيعات الآجلة الجديدة فقط"), AppTextStyles::captionMuted());
    termsNote->setObjectName(QStringLiteral("terms-note"));
    layout->addWidget(termsNote);
    // Runs once all chips exist, to light the current one and hide the custom field when it is not
    // in use.
    refreshTerms();
  }

  save_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save_->setObjectName(QStringLiteral("credit-settings-save"));
  save_->setOnPressed([this] { save(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("credit-settings-cancel"));
  cancel_->setOnPressed([this] {
    if (!busy_) dismiss();
  });
  setActions({cancel_, save_});
  setOnClose([this] {
    if (!busy_) dismiss();
  });
}

// Text typed as a custom term stays in the hidden field and is shown again when custom is chosen
// later.
void CreditSettingsDialog::choosePreset(std::optional<int64_t> days) {
  custom_ = false;
  days_ = days;
  if (customDays_) customDays_->setErrorText({});
  refreshTerms();
}

// days_ keeps its last value; save() reads the field instead while custom_ is set.
void CreditSettingsDialog::chooseCustom() {
  custom_ = true;
  refreshTerms();
}

void CreditSettingsDialog::refreshTerms() {
  // With 30 chosen and then custom, days_ is still 30, so !custom_ keeps that chip unselected. No
  // term equals no term, which lights the first chip.
  for (auto& [days, chip] : presets_) chip->setSelected(!custom_ && days == days_);
  if (customChip_) customChip_->setSelected(custom_);
  if (customDays_) customDays_->setVisible(custom_);
}

void CreditSettingsDialog::setBusy(bool busy) {
  busy_ = busy;
  enabled_->setEnabled(!busy);
  limit_->setEnabled(!busy);
  for (auto& entry : presets_) entry.second->setEnabled(!busy);
  if (customChip_) customChip_->setEnabled(!busy);
  if (customDays_) customDays_->setEnabled(!busy);
  save_->setEnabled(!busy);
  cancel_->setEnabled(!busy);
}

// Both saves end here. A failure of the terms is also shown at the limit field, and the dialog
// stays open for another try.
void CreditSettingsDialog::finishWith(const std::optional<QString>& error) {
  if (!error) return closeWith(true);
  setBusy(false);
  limit_->setErrorText(*error);
}

void CreditSettingsDialog::save() {
  if (busy_ || holdsRefusedEntry(content())) return;
  const std::optional<int64_t> limit = parseMoney(limit_->text());
  if (!limit) return limit_->setErrorText(QStringLiteral("أدخل حد الآجل بالأرقام"));
  if (*limit < 0) return limit_->setErrorText(QStringLiteral("حد الآجل لا يمكن أن يكون سالباً"));
  std::optional<int64_t> days = days_;
  // custom_ can be true without a terms field, when the stored term is no preset and terms cannot
  // be edited; both conditions are needed before customDays_ is used.
  if (onSaveTermsDays_ && custom_) {
    days = tryParseIntInput(customDays_->text());
    if (!days) return customDays_->setErrorText(QStringLiteral("أدخل عدد الأيام بالأرقام"));
    // Both ends count: 1 and 365 pass, 0 and 366 are refused.
    if (*days < 1 || *days > 365) return customDays_->setErrorText(QStringLiteral("مدة السداد من ١ إلى ٣٦٥ يوماً"));
  }
  setBusy(true);
  limit_->setErrorText({});
  if (customDays_) customDays_->setErrorText({});
  if (!onSave_) return;
  QPointer<CreditSettingsDialog> self(this);
  (void)onSave_(enabled_->isChecked(), *limit).then(continuationContext(this), [self, days](std::optional<QString> error) {
    if (!self) return;
    // The terms follow only after the credit is stored and only when they changed: 30 to 30 closes
    // now, 30 to 60 makes the second call, and so does 30 to none. After a failed second call the
    // credit is already saved, and another try sends it again.
    if (error || !self->onSaveTermsDays_ || days == self->termsDays_) return self->finishWith(error);
    (void)self->onSaveTermsDays_(days).then(continuationContext(self.data()), [self](std::optional<QString> termsError) {
      if (self) self->finishWith(termsError);
    });
  });
}

}  // namespace orvanta
