/*
 * Shows a customer's loyalty balance and history, and lets the balance and the programme's rates
 * be edited in dialogs. The panel and the settings section are redrawn whole from their cubit's
 * state whenever it changes, so they keep no figures of their own. The dialogs check the entries,
 * lock themselves through setSaving() and hand the request to a function that answers later with
 * an optional error text. finishSave() then closes the dialog or unlocks it with the error. The
 * section owns and closes its cubit, while the panel uses one it is given and leaves loading and
 * retrying to its caller.
 */
#include "features/customers/presentation/widgets/loyalty_widgets.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/customers/presentation/cubit/loyalty_cubit.h"
#include "features/customers/presentation/widgets/clear_layout.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>
#include <tuple>

namespace orvanta {

namespace {

constexpr int kHistoryRows = 20;
constexpr AppIcon kHistoryIcon{0xe889};  // "history"

// The settings offer the section only where the loyalty registrations ran.
std::shared_ptr<LoyaltyCubit> newLoyaltySettingsCubit() {
  const auto& newCubit = customerWidgetSources().newLoyaltyCubit;
  // The section uses its cubit without null checks, so a missing factory has to stop the
  // construction here.
  if (!newCubit) throw std::logic_error("The loyalty settings section needs the loyalty state holders");
  return newCubit();
}

// A figure that may carry a sign, in Arabic-Indic digits kept left to right inside Arabic text:
// "-١٥", not "١٥-".
QString signedFigure(int64_t value, bool plusSign = false) {
  // With plusSign, 15 becomes an isolated "+" and digits, while 0 carries no sign. Without it, 15
  // is returned as bare digits, since only a sign can end up on the wrong side.
  const QString digits = toArabicDigits(QString::number(value));
  if (value < 0) return leftToRightIsolate(digits);
  return plusSign && value >= 1 ? leftToRightIsolate(QStringLiteral("+") + digits) : digits;
}

QString pointsText(int64_t points) { return signedFigure(points) + QStringLiteral(" نقطة"); }

QString loyaltyMoneyText(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

// A failure line with "إعادة المحاولة", as the panel and the section show it.
QWidget* failureLine(const QString& message, std::function<void()> onRetry, const QString& key) {
  // Built without a parent; the layout the caller adds it to gives it one. The retry button's
  // object name is derived from the row's key, so each caller needs its own key.
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* text = new AppText(message, AppTextStyles::body().withColor(AppColors::danger));
  text->setMaxLines(3);
  row->addWidget(text, 1);
  auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text);
  retry->setObjectName(key + QStringLiteral("-retry"));
  retry->setOnPressed(std::move(onRetry));
  row->addWidget(retry);
  return box;
}

// Also installs the layout on the widget, so it must run before a render() that casts layout() to
// QVBoxLayout. The dialogs widen the spacing to 12 afterwards.
QVBoxLayout* columnOf(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  return layout;
}

// Collects the parts that have a value and joins them at the end, so a missing reason or session
// leaves no empty separator behind. The date is always there and comes first.
QString historySubtitle(const LoyaltyHistoryEntry& e) {
  QStringList parts{formatDate(e.createdAt)};
  auto add = [&parts](const QString& prefix, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) parts << prefix + *value;
  };
  // An id is a Latin run: without its isolate a first group of digits joins the Arabic around it
  // and the line reads reordered.
  auto addId = [&add](const QString& prefix, const std::optional<QString>& id) {
    // The emptiness test is needed before isolating: the isolate marks would make an empty id look
    // filled to add(), and its bare prefix would be printed.
    if (id && !id->isEmpty()) add(prefix, leftToRightIsolate(*id));
  };
  add(QString(), e.reason);
  // The employee by the name he signs in with; the id only for an account no longer stored.
  if (e.employeeName && !e.employeeName->isEmpty()) add(QStringLiteral("الموظف "), leftToRightIsolate(*e.employeeName));
  else addId(QStringLiteral("الموظف "), e.employeeId);
  addId(QStringLiteral("المعاملة "), e.transactionId);
  addId(QStringLiteral("الجلسة "), e.sessionId);
  addId(QStringLiteral("الحركة الأصلية "), e.sourceEntryId);
  return parts.join(QStringLiteral(" · "));
}

// The "حفظ" (filled) and "إلغاء" (outlined) actions of an edit dialog; neither cancelling nor the
// close button does anything while `saving` holds.
std::pair<AppButton*, AppButton*> saveAndCancel(AppDialog* dialog, const QString& keyPrefix, std::function<void()> onSave,
                                                const bool* saving) {
  auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save->setObjectName(keyPrefix + QStringLiteral("-save"));
  save->setOnPressed(std::move(onSave));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(keyPrefix + QStringLiteral("-cancel"));
  // Reads the flag through the pointer at the moment of the press, not when the dialog is built.
  // The pointer must therefore stay valid as long as the dialog does; both callers pass the
  // address of a member of the dialog itself.
  auto dismiss = [dialog, saving] {
    if (!*saving) dialog->dismiss();
  };
  cancel->setOnPressed(dismiss);
  dialog->setActions({save, cancel});
  dialog->setOnClose(dismiss);
  return {save, cancel};
}

// Closes `dialog` with true when the save answers no error; else `failed` shows the text.
template <class Dialog>
void finishSave(Dialog* dialog, QFuture<std::optional<QString>> answer, std::function<void(const QString&)> failed) {
  (void)answer.then(continuationContext(dialog), [self = QPointer<Dialog>(dialog), failed](std::optional<QString> error) {
    // The dialog may be destroyed while the save is still running. Nothing may be called then, as
    // `failed` captures the dialog's bare `this`.
    if (!self) return;
    if (!error) return self->closeWith(true);
    failed(*error);
  });
}

}  // namespace

QString loyaltyKindLabel(const QString& kind) {
  if (kind == QLatin1String("earn")) return QStringLiteral("اكتساب");
  if (kind == QLatin1String("redeem")) return QStringLiteral("استبدال");
  if (kind == QLatin1String("reverse")) return QStringLiteral("عكس اكتساب");
  if (kind == QLatin1String("restore")) return QStringLiteral("إعادة نقاط");
  if (kind == QLatin1String("adjust")) return QStringLiteral("تعديل يدوي");
  return kind;
}

// The cubit is dereferenced right away and must not be null. The layout has to exist before the
// first render(), which fills it.
LoyaltyProfilePanel::LoyaltyProfilePanel(std::shared_ptr<LoyaltyCubit> cubit, bool showHistory,
                                         std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), showHistory_(showHistory), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("loyalty-profile-panel"));
  columnOf(this);
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

void LoyaltyProfilePanel::render() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // Everything is rebuilt on each state, so no pointer to a child widget is kept between two
  // renders.
  clearLayout(layout);
  const LoyaltyState& s = cubit_->state();
  layout->addWidget(new AppText(QStringLiteral("الرصيد والولاء"), AppTextStyles::sectionTitle()));
  // Loading, failure and balance are tested separately: a reload can show its loading or failure
  // line above the balance still held in the state.
  if (s.isLoading) layout->addWidget(new AppText(QStringLiteral("جارٍ تحميل رصيد الولاء..."), AppTextStyles::captionMuted()));
  if (s.failure) layout->addWidget(failureLine(s.failure->message(), onRetry_, QStringLiteral("loyalty-panel-failure")));
  // The history needs the balance too, because the figure in each row is counted back from it.
  if (!s.balance) return;
  const int64_t balance = s.balance->points;
  QList<StatStripItem> cells;
  // A negative balance is shown as a shortage without its sign: -15 gives a shortage of 15 and, in
  // the next cell, 0 points to redeem.
  if (balance < 0) cells << StatStripItem{QStringLiteral("عجز نقاط الولاء"), pointsText(-balance)};
  else cells << StatStripItem{QStringLiteral("رصيد الولاء"), pointsText(balance)};
  cells << StatStripItem{QStringLiteral("المتاح للاستبدال"), pointsText(std::max<int64_t>(balance, 0))};
  auto* strip = new StatStrip(cells);
  strip->setObjectName(QStringLiteral("loyalty-balance-strip"));
  layout->addWidget(strip);
  if (!showHistory_) return;

  auto* panel = new DenseListPanel(QStringLiteral("سجل الولاء"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  panel->setObjectName(QStringLiteral("loyalty-history-panel"));
  panel->setEmptyState(new EmptyState(kHistoryIcon, QStringLiteral("لا توجد حركات ولاء")));
  std::vector<DenseListRow> rows;
  // Counts back from today's balance, which requires the history to be ordered newest first. With
  // a balance of 120 and entries of +20 and then -50, the first row shows 120, the second 100, and
  // a third would show 150.
  int64_t running = balance;
  for (size_t i = 0; i < s.history.size() && i < kHistoryRows; ++i) {
    const LoyaltyHistoryEntry& e = s.history[i];
    DenseListRow row;
    // The id is the row's position in this drawing, not the entry's own id, so it moves to another
    // entry when a newer one arrives.
    row.id = QString::number(i);
    row.key = QStringLiteral("loyalty-entry-");
    row.title = loyaltyKindLabel(e.kind) + QStringLiteral(" · ") + signedFigure(e.points, true) +
                QStringLiteral(" نقطة · الرصيد ") + signedFigure(running);
    row.titleKey = QStringLiteral("loyalty-entry-title-");
    row.subtitle = historySubtitle(e);
    row.subtitleKey = QStringLiteral("loyalty-entry-subtitle-");
    row.titleWidth = 230;
    rows.push_back(std::move(row));
    // Done after the row is built: the row shows the balance that includes its entry, and the
    // next, older row the one before it.
    running -= e.points;
  }
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("loyalty-history-rows"));
  layout->addWidget(panel);
}

// The base class receives a new empty widget as its content, and the fields are laid out on it
// through content().
LoyaltyAdjustDialog::LoyaltyAdjustDialog(Submit onSubmit, QWidget* parent)
    : AppDialog(QStringLiteral("تعديل نقاط الولاء"), new QWidget, AppDialogSize::sm, parent),
      onSubmit_(std::move(onSubmit)) {
  setObjectName(QStringLiteral("loyalty-adjust-dialog"));
  auto* layout = columnOf(content());
  layout->setSpacing(12);
  points_ = new AppTextField(QStringLiteral("loyalty-adjust-points"), QStringLiteral("تعديل النقاط"));
  points_->setHelperText(QStringLiteral("موجب للإضافة، سالب للخصم"));
  points_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  points_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  layout->addWidget(points_);
  reason_ = new AppTextArea(QStringLiteral("loyalty-adjust-reason"), QStringLiteral("السبب (مطلوب)"), 2);
  layout->addWidget(reason_);
  // The saving flag is passed by address, so that cancel and close follow each later change made
  // by setSaving().
  std::tie(save_, cancel_) = saveAndCancel(this, QStringLiteral("loyalty-adjust"), [this] { save(); }, &saving_);
}

// The flag and the disabled widgets work together: the flag also stops a direct call of save() and
// the dialog's close button, which disabling the listed widgets does not cover.
void LoyaltyAdjustDialog::setSaving(bool saving) {
  saving_ = saving;
  for (QWidget* w : std::initializer_list<QWidget*>{points_, reason_, save_, cancel_}) w->setEnabled(!saving);
}

// The reason is checked before the number, and both errors appear under the reason field. A
// negative number is accepted as a deduction; 0 is refused because it would change nothing.
void LoyaltyAdjustDialog::save() {
  if (saving_) return;
  const std::optional<int64_t> points = tryParseIntInput(points_->text());
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty()) return reason_->setErrorText(QStringLiteral("سبب تعديل النقاط مطلوب"));
  if (!points || *points == 0) return reason_->setErrorText(QStringLiteral("عدد النقاط المطلوب غير صالح"));
  // Made only once the entries pass the checks, and left in place when a save fails.
  if (requestId_.isEmpty()) requestId_ = newUuidV4();
  reason_->setErrorText({});
  // Set before the request goes out, so a second press during the save ends at the first line of
  // this method.
  setSaving(true);
  if (!onSubmit_) return;
  // On an error the dialog stays open with the entries as typed, ready for another attempt with
  // the same request id.
  finishSave(this, onSubmit_({*points, reason, requestId_}), [this](const QString& error) {
    setSaving(false);
    reason_->setErrorText(error);
  });
}

// Starts from the current rules and copies them into the widgets, so the reference is not needed
// after construction. The two amounts are held in piastres but shown and typed in pounds.
LoyaltySettingsDialog::LoyaltySettingsDialog(const LoyaltySettings& settings, Save onSave, QWidget* parent)
    : AppDialog(QStringLiteral("إعدادات الولاء"), new QWidget, AppDialogSize::sm, parent), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("loyalty-settings-dialog"));
  auto* layout = columnOf(content());
  layout->setSpacing(12);
  enabled_ = new QCheckBox(QStringLiteral("تفعيل برنامج الولاء"));
  enabled_->setObjectName(QStringLiteral("loyalty-settings-enabled"));
  enabled_->setChecked(settings.enabled);
  layout->addWidget(enabled_);
  auto* note = new AppText(QStringLiteral("تُكتسب النقاط على المبالغ المحصّلة فقط."), AppTextStyles::captionMuted());
  note->setMaxLines(2);
  layout->addWidget(note);
  points_ = new AppTextField(QStringLiteral("loyalty-settings-points"), QStringLiteral("النقاط المكتسبة"));
  points_->setText(QString::number(settings.pointsPerUnit));
  points_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  layout->addWidget(points_);
  unit_ = new AppTextField(QStringLiteral("loyalty-settings-unit"), QStringLiteral("لكل مبلغ مدفوع"));
  unit_->setSuffix(QStringLiteral("ج.م"));
  unit_->setKeyboard(AppTextField::Keyboard::decimal);
  // Works together with the holdsRefusedEntry() test at the start of save(); both money fields
  // need it.
  limitToMoneyEntry(unit_);
  unit_->setText(Money::fromPiastres(settings.unitPiastres).format());
  layout->addWidget(unit_);
  pointValue_ = new AppTextField(QStringLiteral("loyalty-settings-point-value"), QStringLiteral("قيمة النقطة عند الاستبدال"));
  pointValue_->setSuffix(QStringLiteral("ج.م"));
  pointValue_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(pointValue_);
  pointValue_->setText(Money::fromPiastres(settings.pointValuePiastres).format());
  layout->addWidget(pointValue_);
  std::tie(save_, cancel_) = saveAndCancel(this, QStringLiteral("loyalty-settings"), [this] { save(); }, &saving_);
}

// Covers every input and both buttons, so the values on screen stay the ones being saved. A new
// input has to be added to this list as well.
void LoyaltySettingsDialog::setSaving(bool saving) {
  saving_ = saving;
  for (QWidget* w : std::initializer_list<QWidget*>{enabled_, points_, unit_, pointValue_, save_, cancel_}) {
    w->setEnabled(!saving);
  }
}

void LoyaltySettingsDialog::save() {
  // Stops a second save while one is running, and any save while an entry under content() is still
  // refused.
  if (saving_ || holdsRefusedEntry(content())) return;
  const std::optional<int64_t> points = tryParseIntInput(points_->text());
  const Result<Money> unit = Money::parse(unit_->text().trimmed());
  const Result<Money> value = Money::parse(pointValue_->text().trimmed());
  // Both results must be successes before value() is read below. The message goes under the last
  // field, whichever of the two amounts is wrong.
  if (unit.isFailure() || value.isFailure()) {
    return pointValue_->setErrorText(QStringLiteral("أدخل مبالغ صحيحة بالجنيه حتى منزلتين عشريتين"));
  }
  // Each rate must be at least 1 in its smallest unit: an amount of 1.25 pounds is 125 piastres
  // and passes, while 0 pounds parses well but is refused here. LoyaltyRedeemField::maximum() in
  // turn allows no points when the point value is below 1.
  if (!points || *points < 1 || unit.value().piastres() < 1 || value.value().piastres() < 1) {
    return pointValue_->setErrorText(QStringLiteral("معدلات الولاء يجب أن تكون أعداداً صحيحة موجبة"));
  }
  // Clears the message of an earlier attempt before the new one starts.
  pointValue_->setErrorText({});
  setSaving(true);
  if (!onSave_) return;
  // The values are matched to the members by position, so their order must stay that of
  // LoyaltySettings; swapped amounts would still compile.
  const LoyaltySettings next{enabled_->isChecked(), *points, unit.value().piastres(), value.value().piastres()};
  finishSave(this, onSave_(next), [this](const QString& error) {
    setSaving(false);
    pointValue_->setErrorText(error);
  });
}

// The cubit is created in the initializer list, so a missing factory throws before any widget is
// built. The signal is connected ahead of load() so that no state of the load is missed.
LoyaltySettingsSection::LoyaltySettingsSection(QString actorId, QWidget* parent)
    : QWidget(parent), actorId_(std::move(actorId)), cubit_(newLoyaltySettingsCubit()) {
  setObjectName(QStringLiteral("loyalty-settings-section"));
  columnOf(this);
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  (void)cubit_->load(actorId_);
  render();
}

// Closes the cubit but need not destroy it: a save started from the dialog may still share its
// ownership.
LoyaltySettingsSection::~LoyaltySettingsSection() { cubit_->close(); }

void LoyaltySettingsSection::render() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // Starts from an empty column each time. The loading and failure lines can stand above the
  // rates, which stay visible as long as the state holds settings.
  clearLayout(layout);
  const LoyaltyState& s = cubit_->state();
  if (s.isLoading) layout->addWidget(new AppText(QStringLiteral("جارٍ تحميل إعدادات الولاء..."), AppTextStyles::captionMuted()));
  if (s.failure) {
    // The retry repeats the load made by the constructor, for the same actor.
    layout->addWidget(failureLine(s.failure->message(), [this] { (void)cubit_->load(actorId_); },
                                  QStringLiteral("loyalty-settings-failure")));
  }
  if (!s.settings) return;
  const LoyaltySettings& rules = *s.settings;
  auto* badge = rules.enabled ? new StatusBadge(QStringLiteral("مفعّل"), StatusTone::success)
                              : new StatusBadge(QStringLiteral("غير مفعّل"), StatusTone::neutral);
  badge->setObjectName(QStringLiteral("loyalty-settings-status"));
  layout->addWidget(badge, 0, Qt::AlignLeading);
  auto* rate = new AppText(signedFigure(rules.pointsPerUnit) + QStringLiteral(" نقطة لكل ") +
                               loyaltyMoneyText(rules.unitPiastres) + QStringLiteral(" مدفوعة"),
                           AppTextStyles::body());
  rate->setObjectName(QStringLiteral("loyalty-settings-rate"));
  layout->addWidget(rate);
  auto* value =
      new AppText(QStringLiteral("قيمة النقطة ") + loyaltyMoneyText(rules.pointValuePiastres), AppTextStyles::body());
  value->setObjectName(QStringLiteral("loyalty-settings-point-value-line"));
  layout->addWidget(value);
  // While a save is running the pill is given an empty function in place of openSettings(). The
  // render() of the next state after the save puts the action back.
  auto* edit = new ActionPill(QStringLiteral("تعديل إعدادات الولاء"), s.isSaving ? std::function<void()>() : [this] { openSettings(); },
                              AppIcons::edit, ActionPillVariant::primary);
  edit->setObjectName(QStringLiteral("loyalty-settings-edit"));
  layout->addWidget(edit, 0, Qt::AlignLeading);
}

void LoyaltySettingsSection::openSettings() {
  // This method is public and can be called before the first load has finished; without rules
  // there is nothing to edit, so no dialog opens.
  const auto& settings = cubit_->state().settings;
  if (!settings) return;
  // A shared copy for the save function: it keeps the cubit alive until the answer arrives, even
  // if this section has been destroyed by then.
  auto cubit = cubit_;
  auto* dialog = new LoyaltySettingsDialog(
      *settings,
      [cubit, actorId = actorId_](const LoyaltySettings& next) {
        // Turns the cubit's yes or no into the answer the dialog expects. The text of a failed
        // save is not part of the future's result, so it is read from the cubit's state.
        return cubit->saveSettings(actorId, next).then(continuationContext(cubit.get()), [cubit](bool ok) -> std::optional<QString> {
          if (ok) return std::nullopt;
          if (cubit->state().failure) return cubit->state().failure->message();
          return std::nullopt;
        });
      },
      this);
  // The close result is ignored, as the section draws its rates from the cubit's state alone.
  // deleteLater() lets the dialog finish its own closing code before it is destroyed.
  dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
}

}  // namespace orvanta
