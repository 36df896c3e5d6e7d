/*
 * Shows a customer's membership and its history, and opens the dialogs that grant or revoke one.
 * The panel holds no membership data itself: each state change of the shared cubit rebuilds its
 * whole content. A dialog validates its fields, calls the cubit and waits for an optional error
 * text, where none means success. It then closes with true, which makes the panel show a success
 * message, or stays open with the error for another try.
 */
#include "features/customers/presentation/widgets/customer_membership_panel.h"

#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/numeric_input.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/status_badge.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/presentation/widgets/clear_layout.h"

#include "core/widgets/day_calendar.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QString percent(int64_t value) { return formatPercent(static_cast<double>(value)); }

// Starts hidden, so an error line takes no room in the layout until showMembershipError gives it
// text.
AppText* membershipErrorText(const QString& key) {
  auto* text = new AppText({}, AppTextStyles::body().withColor(AppColors::danger));
  text->setObjectName(key);
  text->setMaxLines(3);
  text->hide();
  return text;
}

void showMembershipError(AppText* text, const QString& message) {
  text->setText(message);
  text->setVisible(!message.isEmpty());
}

}  // namespace

// Whole hours are rounded up to days: 25 hours give (25 + 23) / 24 = 2 days, 24 hours give 47 / 24
// = 1. Minutes are cut off first, so 24 h 59 min is still 1 day. Under one full hour, or past the
// expiry, hours is 0 or less and the text says it ends today.
QString membershipRemainingText(const DateTime& expiresAt, const DateTime& now) {
  const int64_t hours = (expiresAt.microsecondsSinceEpoch() - now.microsecondsSinceEpoch()) / (3600LL * 1000000LL);
  const int64_t days = hours > 0 ? (hours + 23) / 24 : 0;
  return days > 0 ? formatNumber(static_cast<double>(days)) + QStringLiteral(" يوم") : QStringLiteral("ينتهي اليوم");
}

// A cubit is required, since its state is read at once. The first render is called by hand because
// the signal reports only later changes.
CustomerMembershipPanel::CustomerMembershipPanel(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId,
                                                 QString customerId, bool canManage, QWidget* parent)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      customerId_(std::move(customerId)),
      canManage_(canManage) {
  setObjectName(QStringLiteral("customer-membership-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

// Rebuilds everything from the cubit's current state. Widgets made here last until the next
// render, so no pointer to them may be kept in a member or a long-lived callback.
void CustomerMembershipPanel::render() {
  clearLayout(layout());
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const CustomerMembershipState& s = cubit_->state();
  const DateTime now = cubit_->now();

  auto* card = new QWidget;
  auto* c = new QVBoxLayout(card);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->addWidget(new AppText(QStringLiteral("العضوية"), AppTextStyles::sectionTitle()), 1);
  // The actions wait for the first load, since until then it is unknown whether a membership is
  // active. Grant and revoke depend on that answer.
  if (canManage_ && s.loaded) {
    QPointer<CustomerMembershipPanel> self(this);
    if (s.active) {
      // While a request is being submitted the pill gets an empty callback, so a press cannot open
      // a second dialog. The next render after the submission restores it.
      auto* revoke = new ActionPill(QStringLiteral("إلغاء العضوية"),
                                    s.isSubmitting ? std::function<void()>() : [self] {
                                      if (self) self->openRevoke();
                                    },
                                    {}, ActionPillVariant::secondary);
      revoke->setObjectName(QStringLiteral("membership-revoke-action"));
      header->addWidget(revoke);
    }
    // Granting is blocked by an active membership as well as by a running submission: one
    // membership has to be revoked before another is granted. The hint below the card tells the
    // user so.
    auto* grant = new ActionPill(QStringLiteral("منح عضوية"),
                                 s.active || s.isSubmitting ? std::function<void()>() : [self] {
                                   if (self) self->openGrant();
                                 });
    grant->setObjectName(QStringLiteral("membership-grant-action"));
    header->addWidget(grant);
  }
  c->addLayout(header);

  // The order of these branches matters. A reload with an active membership on hand keeps showing
  // it instead of flickering to the bar, while a failure hides the details even if an old
  // membership is still in the state.
  if (!s.loaded || (s.isLoading && !s.active)) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("membership-loading"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    c->addWidget(bar);
  } else if (s.loadFailure) {
    auto* failure = new AppText(s.loadFailure->message(), AppTextStyles::body().withColor(AppColors::danger));
    failure->setObjectName(QStringLiteral("membership-failure"));
    c->addWidget(failure);
  } else if (!s.active) {
    auto* none = new AppText(QStringLiteral("لا توجد عضوية فعالة"), AppTextStyles::body().withColor(AppColors::textMuted));
    none->setObjectName(QStringLiteral("membership-none"));
    c->addWidget(none);
  } else {
    const CustomerMembership& m = *s.active;
    auto* badge = new StatusBadge(QStringLiteral("عضو ") + percent(m.discountPercent), StatusTone::success);
    badge->setObjectName(QStringLiteral("membership-active-badge"));
    c->addWidget(badge, 0, Qt::AlignLeading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, 120);
    const std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral("نسبة الخصم"), percent(m.discountPercent)},
        {QStringLiteral("تبدأ"), formatDate(m.startsAt)},
        {QStringLiteral("تنتهي"), formatDate(m.expiresAt)},
        {QStringLiteral("المتبقي"), membershipRemainingText(m.expiresAt, now)},
        {QStringLiteral("سبب المنح"), m.reason},
    };
    int row = 0;
    for (const auto& [label, value] : lines) {
      grid->addWidget(new AppText(label, AppTextStyles::captionMuted()), row, 0);
      // The row number advances with the value, after the label has used it, so both land in the
      // same grid row.
      grid->addWidget(new AppText(value, AppTextStyles::body()), row++, 1);
    }
    grid->setColumnStretch(1, 1);
    c->addLayout(grid);
  }
  if (canManage_ && s.active) {
    auto* hint = new AppText(QStringLiteral("لمنح عضوية جديدة ألغِ العضوية الفعالة أولاً."), AppTextStyles::captionMuted());
    hint->setObjectName(QStringLiteral("membership-grant-blocked"));
    c->addWidget(hint);
  }
  layout->addWidget(new CompactCard(card));

  if (!s.history.empty()) {
    std::vector<DenseListRow> rows;
    for (const CustomerMembership& m : s.history) {
      const QString span = formatDate(m.startsAt) + QStringLiteral(" ← ") + formatDate(m.expiresAt);
      DenseListRow row;
      row.id = m.id;
      row.key = QStringLiteral("membership-row-");
      row.title = QStringLiteral("خصم ") + percent(m.discountPercent);
      row.titleKey = QStringLiteral("membership-row-title-");
      // A revoked membership shows why it was revoked; any other shows why it was granted. A
      // missing revoke reason leaves the end of the line blank.
      row.subtitle = m.revokedAt ? span + QStringLiteral(" · أُلغيت: ") + m.revokeReason.value_or(QString())
                                 : span + QStringLiteral(" · ") + m.reason;
      row.subtitleKey = QStringLiteral("membership-row-subtitle-");
      row.titleWidth = 90;
      const QString badge = QStringLiteral("membership-row-badge-");
      // Revocation is tested first because a revoked membership may still lie within its dates and
      // must not read as active. Next come active and not yet started, so what remains has
      // expired. All rows use the same now, taken once at the start of the render.
      if (m.revokedAt) row.trailing.push_back(ListPart::badge(badge, QStringLiteral("ملغاة"), StatusTone::error));
      else if (m.isActiveAt(now)) row.trailing.push_back(ListPart::badge(badge, QStringLiteral("فعالة"), StatusTone::success));
      else if (now < m.startsAt) row.trailing.push_back(ListPart::badge(badge, QStringLiteral("لم تبدأ"), StatusTone::info));
      else row.trailing.push_back(ListPart::badge(badge, QStringLiteral("منتهية"), StatusTone::neutral));
      rows.push_back(std::move(row));
    }
    auto* history = new DenseListPanel(QStringLiteral("سجل العضويات"), nullptr, DenseListPanel::Sizing::shrinkWrap);
    // The list panel is the model's parent, so both go together at the next render.
    auto* model = new DenseListModel(history);
    model->setRows(std::move(rows));
    history->setModel(model)->setObjectName(QStringLiteral("membership-history-rows"));
    layout->addWidget(history);
  }
}

// The dialog shares ownership of the cubit and is deleted through deleteLater once it reports its
// result, since it may still be running its own close code at that point. The panel can be gone by
// then, hence the QPointer. A result other than true shows no message.
void CustomerMembershipPanel::openGrant() {
  auto* dialog = new GrantMembershipDialog(cubit_, actorId_, customerId_, this);
  QPointer<CustomerMembershipPanel> self(this);
  dialog->openModal(false, [self, dialog](std::optional<QVariant> result) {
    dialog->deleteLater();
    if (self && result && result->toBool()) showSuccessMessage(self, QStringLiteral("تم منح العضوية"));
  });
}

void CustomerMembershipPanel::openRevoke() {
  // The membership may have ended between the render and the press, and dereferencing an empty
  // optional below would be undefined behaviour.
  if (!cubit_->state().active) return;
  auto* dialog = new RevokeMembershipDialog(cubit_, actorId_, customerId_, *cubit_->state().active, this);
  QPointer<CustomerMembershipPanel> self(this);
  dialog->openModal(false, [self, dialog](std::optional<QVariant> result) {
    dialog->deleteLater();
    if (self && result && result->toBool()) showSuccessMessage(self, QStringLiteral("تم إلغاء العضوية"));
  });
}

// Collects percentage, expiry and reason. The start is not a field: the dialog states that the
// membership begins now. Edits and date choices all go through refresh, which redraws the texts,
// errors and buttons from the members.
GrantMembershipDialog::GrantMembershipDialog(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId,
                                             QString customerId, QWidget* parent)
    : AppDialog(QStringLiteral("منح عضوية"), new QWidget, AppDialogSize::sm, parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      customerId_(std::move(customerId)) {
  setObjectName(QStringLiteral("grant-membership-dialog"));
  setFixedWidth(460);
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  percent_ = new AppTextField(QStringLiteral("membership-percent"), QStringLiteral("نسبة الخصم على وقت اللعب (1 إلى 50)"));
  percent_->setSuffix(QStringLiteral("%"));
  percent_->setKeyboard(AppTextField::Keyboard::number);
  // The validator limits typing to whole numbers; the range of 1 to 50 is checked in percentError.
  percent_->lineEdit()->setValidator(&NumericInput::wholeNumber());
  layout->addWidget(percent_);
  auto* start = new AppText(QStringLiteral("تبدأ العضوية الآن"), AppTextStyles::captionMuted());
  start->setObjectName(QStringLiteral("membership-start"));
  layout->addWidget(start);
  layout->addWidget(new AppText(QStringLiteral("تاريخ الانتهاء"), AppTextStyles::label()));
  auto* presets = new QWidget;
  auto* flow = new FlowLayout(presets, 8);
  for (int days : {30, 90, 365}) {
    auto* preset = new AppButton(formatNumber(days) + QStringLiteral(" يوم"), ButtonKind::outlined);
    preset->setObjectName(QStringLiteral("membership-preset-%1").arg(days));
    // days is captured by value because the loop variable is gone by the time the button is
    // pressed.
    preset->setOnPressed([this, days] { choosePreset(days); });
    flow->addWidget(preset);
  }
  auto* pick = new AppButton(QStringLiteral("اختيار تاريخ"), ButtonKind::outlined);
  pick->setObjectName(QStringLiteral("membership-pick-date"));
  pick->setOnPressed([this] { openDatePicker(); });
  flow->addWidget(pick);
  layout->addWidget(presets);
  expiryText_ = new AppText({}, AppTextStyles::body());
  expiryText_->setObjectName(QStringLiteral("membership-expiry-text"));
  layout->addWidget(expiryText_);
  expiryError_ = membershipErrorText(QStringLiteral("membership-expiry-error"));
  layout->addWidget(expiryError_);
  reason_ = new AppTextArea(QStringLiteral("membership-reason"), QStringLiteral("سبب المنح (مطلوب)"), 2);
  layout->addWidget(reason_);
  error_ = membershipErrorText(QStringLiteral("membership-error"));
  layout->addWidget(error_);
  connect(percent_, &AppTextField::textEdited, this, [this] { refresh(); });
  connect(reason_, &AppTextArea::textEdited, this, [this] { refresh(); });

  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("membership-grant-cancel"));
  // Cancel and close are ignored during a save, so the dialog stays open to receive the outcome.
  cancel_->setOnPressed([this] {
    if (!saving_) closeWith(false);
  });
  submit_ = new AppButton(QStringLiteral("منح العضوية"), ButtonKind::filled);
  submit_->setObjectName(QStringLiteral("membership-grant-submit"));
  submit_->setOnPressed([this] { save(); });
  setActions({cancel_, submit_});
  setOnClose([this] {
    if (!saving_) dismiss();
  });
  refresh();
}

// Returns the error text, or an empty string when the value is valid. Both ends are allowed: 1 and
// 50 pass, 0 and 51 do not. save relies on this check before it dereferences the parsed number.
QString GrantMembershipDialog::percentError() const {
  const QString text = percent_->text().trimmed();
  if (text.isEmpty()) return QStringLiteral("أدخل نسبة الخصم");
  const auto value = tryParseIntInput(text);
  if (!value || *value < 1 || *value > 50) return QStringLiteral("النسبة يجب أن تكون رقماً صحيحاً بين 1 و50");
  return {};
}

QString GrantMembershipDialog::expiryError() const {
  if (!expiry_) return QStringLiteral("اختر تاريخ انتهاء العضوية");
  // Compared with the clock at the time of the call, so an expiry that was valid when chosen can
  // be refused later if the dialog stays open. An expiry equal to now is refused too.
  if (!(*expiry_ > cubit_->now())) return QStringLiteral("تاريخ الانتهاء يجب أن يكون في المستقبل");
  return {};
}

QString GrantMembershipDialog::reasonError() const {
  return reason_->text().trimmed().isEmpty() ? QStringLiteral("سبب منح العضوية مطلوب") : QString();
}

// Field errors stay blank until the first save attempt and are then recomputed on each edit.
// lastError_ comes from the cubit and is not affected by edits; it stays visible until the next
// valid save attempt clears it.
void GrantMembershipDialog::refresh() {
  expiryText_->setText(expiry_ ? QStringLiteral("تنتهي في ") + formatDate(*expiry_) : QStringLiteral("لم يتم اختيار تاريخ"));
  percent_->setErrorText(attempted_ ? percentError() : QString());
  showMembershipError(expiryError_, attempted_ ? expiryError() : QString());
  reason_->setErrorText(attempted_ ? reasonError() : QString());
  showMembershipError(error_, lastError_);
  submit_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
}

// Counts full 24-hour periods from this moment, so 30 days add 2,592,000 seconds. The expiry keeps
// the current time of day instead of moving to the end of the day, unlike a date from the
// calendar.
void GrantMembershipDialog::choosePreset(int days) {
  expiry_ = cubit_->now().addSeconds(static_cast<int64_t>(days) * 24 * 3600);
  refresh();
}

// The chosen day counts almost to its end, at 23:59 local time. This is what lets today be picked:
// midnight at its start would already be in the past and expiryError would refuse it.
void GrantMembershipDialog::pickDay(const QDate& day) {
  expiry_ = DateTime::local(day.year(), day.month(), day.day(), 23, 59);
  refresh();
}

// Opens a second dialog over this one. Days from today to 3650 days ahead can be chosen, and the
// calendar starts on the expiry already set or, without one, 30 days from now.
void GrantMembershipDialog::openDatePicker() {
  const DateTime now = cubit_->now();
  const QDate first = now.toQDateTime().date();
  const QDate initial = (expiry_ ? *expiry_ : now.addSeconds(30LL * 24 * 3600)).toQDateTime().date();
  auto* picker = new AppDialog(QStringLiteral("تاريخ الانتهاء"), new QWidget, AppDialogSize::sm, this);
  picker->setObjectName(QStringLiteral("membership-date-picker"));
  auto* l = new QVBoxLayout(picker->content());
  l->setContentsMargins(0, 0, 0, 0);
  calendar_ = new DayCalendar(QStringLiteral("membership-date-calendar"));
  calendar_->setMinimumDate(first);
  calendar_->setMaximumDate(now.addSeconds(3650LL * 24 * 3600).toQDateTime().date());
  calendar_->setSelectedDate(initial);
  calendar_->setLayoutDirection(Qt::RightToLeft);
  l->addWidget(calendar_);
  auto* choose = new AppButton(QStringLiteral("اختيار"), ButtonKind::filled);
  choose->setObjectName(QStringLiteral("membership-date-choose"));
  // The button's callback watches the calendar through a QPointer and does nothing if the widget
  // has been destroyed.
  QPointer<QCalendarWidget> calendar = calendar_;
  choose->setOnPressed([picker, calendar] {
    if (calendar) picker->closeWith(calendar->selectedDate());
  });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([picker] { picker->dismiss(); });
  picker->setActions({cancel, choose});
  QPointer<GrantMembershipDialog> self(this);
  picker->openModal(true, [self, picker](std::optional<QVariant> picked) {
    picker->deleteLater();
    if (!self) return;
    // The calendar goes with the picker, so the member is cleared before it can dangle. The date
    // is taken from the result, not from the widget.
    self->calendar_ = nullptr;
    // Leaving the picker without choosing carries no date, and the earlier expiry then stays as it
    // was.
    if (picked && picked->canConvert<QDate>()) self->pickDay(picked->toDate());
  });
}

// Validates, locks the dialog and sends the grant. The saving_ test stops a second press from
// sending a second request. All three checks have to pass before params is built, because it
// dereferences both the parsed percentage and the expiry.
void GrantMembershipDialog::save() {
  if (saving_) return;
  attempted_ = true;
  if (!percentError().isEmpty() || !expiryError().isEmpty() || !reasonError().isEmpty()) return refresh();
  saving_ = true;
  lastError_.clear();
  // Redraws before the request starts, so the buttons are disabled and the previous error is gone
  // while it runs.
  refresh();
  const GrantMembershipParams params{actorId_, customerId_, *tryParseIntInput(percent_->text().trimmed()), *expiry_,
                                     reason_->text().trimmed()};
  // The answer arrives later and the dialog may have been destroyed meanwhile, so the continuation
  // checks self before touching any member.
  QPointer<GrantMembershipDialog> self(this);
  (void)cubit_->grant(params).then(continuationContext(this), [self](std::optional<QString> error) {
    if (!self) return;
    // No error means success, and closing with true is what the panel turns into its message. On
    // failure saving_ has to be reset before refresh, or the buttons would stay disabled.
    if (!error) return self->closeWith(true);
    self->saving_ = false;
    self->lastError_ = *error;
    self->refresh();
  });
}

// Takes its own copy of the membership, so the percentage shown and the id sent by save stay those
// the user was asked about, even if the cubit's state changes while the dialog is open.
RevokeMembershipDialog::RevokeMembershipDialog(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId,
                                               QString customerId, CustomerMembership membership, QWidget* parent)
    : AppDialog(QStringLiteral("إلغاء العضوية"), new QWidget, AppDialogSize::sm, parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      customerId_(std::move(customerId)),
      membership_(std::move(membership)) {
  setObjectName(QStringLiteral("revoke-membership-dialog"));
  setFixedWidth(420);
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* text = new AppText(QStringLiteral("سيتوقف خصم ") + percent(membership_.discountPercent) +
                               QStringLiteral(" على الجلسات الجديدة فوراً. لا يمكن التراجع عن الإلغاء."),
                           AppTextStyles::body());
  text->setMaxLines(3);
  layout->addWidget(text);
  reason_ = new AppTextArea(QStringLiteral("membership-revoke-reason"), QStringLiteral("سبب الإلغاء (مطلوب)"), 2);
  layout->addWidget(reason_);
  error_ = membershipErrorText(QStringLiteral("membership-error"));
  layout->addWidget(error_);
  connect(reason_, &AppTextArea::textEdited, this, [this] { refresh(); });
  cancel_ = new AppButton(QStringLiteral("تراجع"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("membership-revoke-cancel"));
  cancel_->setOnPressed([this] {
    if (!saving_) closeWith(false);
  });
  submit_ = new AppButton(QStringLiteral("إلغاء العضوية"), ButtonKind::filled);
  submit_->setDestructive(true);
  submit_->setObjectName(QStringLiteral("membership-revoke-submit"));
  submit_->setOnPressed([this] { save(); });
  setActions({cancel_, submit_});
  setOnClose([this] {
    if (!saving_) dismiss();
  });
  refresh();
}

// Same scheme as in the grant dialog: the missing-reason error waits for the first attempt, while
// the cubit's error shows whenever lastError_ holds text.
void RevokeMembershipDialog::refresh() {
  reason_->setErrorText(attempted_ && reason_->text().trimmed().isEmpty() ? QStringLiteral("سبب الإلغاء مطلوب") : QString());
  showMembershipError(error_, lastError_);
  submit_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
}

// A blank reason stops here with the error shown and no request sent. Otherwise the dialog locks
// until the cubit answers: it closes with true on success, or unlocks and shows the error so that
// the user can try again with the reason still in place.
void RevokeMembershipDialog::save() {
  if (saving_) return;
  attempted_ = true;
  if (reason_->text().trimmed().isEmpty()) return refresh();
  saving_ = true;
  lastError_.clear();
  refresh();
  QPointer<RevokeMembershipDialog> self(this);
  (void)cubit_->revoke(actorId_, customerId_, membership_.id, reason_->text().trimmed())
      .then(continuationContext(this), [self](std::optional<QString> error) {
        if (!self) return;
        if (!error) return self->closeWith(true);
        self->saving_ = false;
        self->lastError_ = *error;
        self->refresh();
      });
}

}  // namespace orvanta
