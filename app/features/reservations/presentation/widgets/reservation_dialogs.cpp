/*
 * Runs the dialogs around an existing booking: date and time pickers, cancellation with a reason,
 * and the details view with its actions. The details dialog starts from the booking it was given,
 * while separate lookups fill in the resource, pricing option and linked session; each answer
 * updates the state and calls rebuild(), which replaces the body and the buttons. Editing and
 * cancelling swap that dialog for another over the same parent and report the outcome to the
 * follow-up callback. Dialogs opened here delete themselves on closing, so whatever is needed
 * afterwards is copied out beforehand.
 */
#include "features/reservations/presentation/widgets/reservation_dialogs.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/status_badge.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/reservations/presentation/widgets/create_reservation_dialog.h"
#include "features/reservations/presentation/widgets/reservation_card.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/sessions/domain/repositories/session_repository.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The layout is a QVBoxLayout by contract: rebuild() casts it back without a check, so another
// layout type here would break that cast.
QWidget* detailColumn(QWidget* parent, int spacing = 10) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return box;
}

// A label in a fixed column and its value beside it.
QWidget* detailRow(const QString& label, QWidget* value, int labelWidth, QWidget* parent) {
  // Callers may create the value without a parent; the row takes it over and deletes it with
  // itself.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto* caption = new AppText(label, AppTextStyles::captionMuted(), row);
  caption->setFixedWidth(labelWidth);
  line->addWidget(caption, 0, Qt::AlignTop);
  value->setParent(row);
  // A button keeps its natural size at the leading edge, with the stretch taking the rest. Other
  // values get the full remaining width, which long text needs.
  if (qobject_cast<QAbstractButton*>(value)) {
    line->addWidget(value, 0, Qt::AlignLeading | Qt::AlignVCenter);
    line->addStretch(1);
  } else {
    line->addWidget(value, 1);
  }
  return row;
}

// Wraps plain text in a label and passes it to the widget version with the 120-wide caption used
// throughout the details dialog. The object name is set only when a key is given.
QWidget* detailRow(const QString& label, const QString& value, QWidget* parent, const QString& key = {}) {
  auto* text = new AppText(value, AppTextStyles::body());
  text->setMaxLines(0);
  if (!key.isEmpty()) text->setObjectName(key);
  return detailRow(label, text, 120, parent);
}

// The button is made without a parent; callers place it in a dialog through setActions().
AppButton* dialogButton(const QString& key, const QString& label, ButtonKind kind, AppIcon icon = {}) {
  auto* button = new AppButton(label, kind);
  button->setObjectName(key);
  if (!icon.isNull()) button->setAppIcon(icon);
  return button;
}

// An empty or unknown token reads as no reminder, the same as a booking that never had one.
QString reminderLabel(const QString& status) {
  if (status == QLatin1String("queued")) return QStringLiteral("جاهز للإرسال");
  if (status == QLatin1String("sent")) return QStringLiteral("تم الإرسال");
  if (status == QLatin1String("failed")) return QStringLiteral("فشل الإرسال");
  return QStringLiteral("بدون");
}

// Compares local dates, so 23:50 and 00:10 the next morning are different days. It decides whether
// a session may be started from the booking.
bool sameCalendarDay(const DateTime& a, const DateTime& b) {
  const DateTime::Fields fa = a.toLocal().fields();
  const DateTime::Fields fb = b.toLocal().fields();
  return fa.year == fb.year && fa.month == fb.month && fa.day == fb.day;
}

}  // namespace

// Once opened, the dialog deletes itself on closing, so the caller must not keep the pointer.
// `done` receives true only when the dialog closes with a value that reads as true; closing
// without a value gives false, and `done` may be empty.
void openReservationDialog(AppDialog* dialog, std::function<void(bool)> done) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true, [done = std::move(done)](std::optional<QVariant> value) {
    if (done) done(value && value->toBool());
  });
}

namespace {

// A small picker over `parent`: `body`, "تم" that closes with `value()` and "إلغاء"; `chosen` runs
// with the picked value only while `parent` is still there.
AppDialog* reservationPicker(QWidget* parent, const QString& title, const QString& key, QWidget* body,
                             std::function<QVariant()> value, std::function<void(const QVariant&)> chosen) {
  auto* dialog = new AppDialog(title, body, AppDialogSize::sm, parent);
  dialog->setObjectName(key);
  auto* ok = dialogButton(key + QStringLiteral("-ok"), QStringLiteral("تم"), ButtonKind::filled);
  // The value is read at the moment of the press, while the picker's body still exists, and
  // travels on as a QVariant.
  ok->setOnPressed([dialog, value = std::move(value)] { dialog->closeWith(value()); });
  auto* cancel = dialogButton(key + QStringLiteral("-cancel"), QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({ok, cancel});
  // The pointer turns null when the parent is destroyed. A picker opened with no parent starts
  // with it null, so its result would be dropped.
  QPointer<QWidget> owner(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true, [owner, chosen = std::move(chosen)](std::optional<QVariant> picked) {
    // Closing without a value leaves `picked` empty, so the caller hears nothing and keeps what it
    // had.
    if (owner && picked) chosen(*picked);
  });
  return dialog;
}

}  // namespace

AppDialog* pickReservationDate(QWidget* parent, const QDate& initial, const QDate& first, const QDate& last,
                               std::function<void(const QDate&)> chosen) {
  auto* calendar = new DayCalendar(QStringLiteral("reservation-date-picker-calendar"));
  calendar->setFirstDayOfWeek(Qt::Sunday);
  calendar->setDateRange(first, last);
  // Pulls a start outside the range to the nearest end: 1 March with a range from 10 March selects
  // 10 March. `first` must not be after `last`, since std::clamp is undefined for reversed bounds.
  calendar->setSelectedDate(std::clamp(initial, first, last));
  // The calendar is the picker's body, so the captured pointer is read before the dialog goes. An
  // invalid date is dropped rather than passed on.
  return reservationPicker(
      parent, QStringLiteral("اختر تاريخ"), QStringLiteral("reservation-date-picker"), calendar,
      [calendar] { return QVariant(calendar->selectedDate()); },
      [chosen = std::move(chosen)](const QVariant& v) { if (v.toDate().isValid()) chosen(v.toDate()); });
}

AppDialog* pickReservationTime(QWidget* parent, const QTime& initial, std::function<void(const QTime&)> chosen) {
  // With no valid start time, the editor opens at the current time.
  auto* edit = new QTimeEdit(initial.isValid() ? initial : QTime::currentTime());
  edit->setObjectName(QStringLiteral("reservation-time-picker-edit"));
  edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
  // Keeps the hour to the left of the minutes, which a right-to-left layout could otherwise
  // disturb.
  edit->setLayoutDirection(Qt::LeftToRight);
  edit->setMinimumHeight(40);
  return reservationPicker(
      parent, QStringLiteral("اختر الوقت"), QStringLiteral("reservation-time-picker"), edit,
      [edit] { return QVariant(edit->time()); },
      [chosen = std::move(chosen)](const QVariant& v) { if (v.toTime().isValid()) chosen(v.toTime()); });
}

// ---- Cancel ----

CancelReservationDialog::CancelReservationDialog(const Reservation& reservation, ReservationDialogContext context,
                                                 QWidget* parent)
    : AppDialog(QStringLiteral("إلغاء الحجز"), detailColumn(nullptr, 12), AppDialogSize::sm, parent),
      reservation_(reservation),
      context_(std::move(context)) {
  // The booking is a copy, so the dialog can outlive the one that opened it, as it does when the
  // details dialog hands over to it.
  setObjectName(QStringLiteral("cancel-reservation-dialog"));
  setSubtitle(QStringLiteral("هل أنت متأكد من إلغاء هذا الحجز؟"));
  auto* name = new AppText(reservation_.customerName, AppTextStyles::bodyStrong());
  content()->layout()->addWidget(detailRow(QStringLiteral("العميل"), name, 64, content()));
  auto* phone = new AppTechnicalText(reservation_.customerPhone);
  content()->layout()->addWidget(detailRow(QStringLiteral("الهاتف"), phone, 64, content()));
  reason_ = new AppTextArea(QStringLiteral("cancel-reservation-reason"), QStringLiteral("سبب الإلغاء (اختياري)"), 3,
                            content());
  reason_->textEdit()->setPlaceholderText(QStringLiteral("أدخل سبب إلغاء الحجز"));
  content()->layout()->addWidget(reason_);

  confirm_ = dialogButton(QStringLiteral("cancel-reservation-confirm"), QStringLiteral("تأكيد الإلغاء"),
                          ButtonKind::filled);
  confirm_->setDestructive(true);
  confirm_->setOnPressed([this] { confirm(); });
  back_ = dialogButton(QStringLiteral("cancel-reservation-back"), QStringLiteral("رجوع"), ButtonKind::outlined);
  back_->setOnPressed([this] { dismiss(); });
  setActions({confirm_, back_});
  // A close request is ignored while the cancellation is running, so the user stays to see whether
  // it succeeded.
  setOnClose([this] { if (!busy_) dismiss(); });
}

// Keeps the flag and the controls in step: the flag stops confirm() and the close request, and the
// disabled controls show why.
void CancelReservationDialog::setBusy(bool busy) {
  busy_ = busy;
  confirm_->setEnabled(!busy);
  confirm_->setBusy(busy);
  back_->setEnabled(!busy);
  reason_->setEnabled(!busy);
}

void CancelReservationDialog::confirm() {
  // Drops a second press while the first request is still waiting, so one booking is not cancelled
  // twice.
  if (busy_) return;
  setBusy(true);
  // The request carries the user's id, so nothing is sent without one. Busy was set above, so this
  // early exit has to clear it again.
  if (!context_.user) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    setBusy(false);
    return;
  }
  // A reason made only of spaces counts as empty and takes the default text, so the request never
  // carries a blank reason.
  QString reason = reason_->text().trimmed();
  if (reason.isEmpty()) reason = QStringLiteral("تم الإلغاء بواسطة الموظف");
  whenAnswered(
      this, context_.cancelReservation->call({reservation_.id, reason, context_.user->id}),
      [this](const Result<Reservation>& result) {
        if (result.isOk()) {
          // Clears only the flag: the dialog is closing, so its controls can stay disabled.
          busy_ = false;
          closeWith(true);
          return;
        }
        // The dialog stays open with the typed reason, so the user can try again.
        showFailureMessage(this, QStringLiteral("فشل إلغاء الحجز: ") + result.failure().message());
        setBusy(false);
      },
      [this](const QString& error) {
        // Reached when the call itself breaks instead of answering with a failed result; both
        // paths must clear busy or the dialog could not be closed.
        showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error);
        setBusy(false);
      });
}

// ---- Details ----

ReservationDetailsDialog::ReservationDetailsDialog(const Reservation& reservation, ReservationDialogContext context,
                                                   std::function<void(bool)> onFollowUp, QWidget* parent)
    : AppDialog(QStringLiteral("تفاصيل الحجز"), detailColumn(nullptr, 0), AppDialogSize::md, parent),
      reservation_(reservation),
      context_(std::move(context)),
      onFollowUp_(std::move(onFollowUp)) {
  setObjectName(QStringLiteral("reservation-details-dialog"));
  setOnClose([this] { if (!busy_) dismiss(); });
  // Draws at once from the booking itself, then starts the lookups. Their answers may come in any
  // order, because each one sets its own fields and redraws everything.
  rebuild();
  loadResourceName();
  loadOptionName();
  loadStartedSession();
}

void ReservationDetailsDialog::loadResourceName() {
  whenAnswered(
      this, context_.getAllResources->call(),
      [this](const Result<std::vector<Resource>>& result) {
        // The fallback is set first and overwritten on a match, so a failed request and a resource
        // missing from the list read the same.
        resourceText_ = QStringLiteral("مورد غير معروف");
        if (result.isOk()) {
          for (const Resource& r : result.value()) {
            if (r.id == reservation_.resourceId) resourceText_ = r.name + QStringLiteral(" - ") + resourceTypeLabel(r.type);
          }
        }
        rebuild();
      },
      [this](const QString&) {
        resourceText_ = QStringLiteral("مورد غير معروف");
        rebuild();
      });
}

void ReservationDetailsDialog::loadOptionName() {
  // Without a plan on the booking, or without the use case to list plans, the text keeps its
  // initial value and no redraw is needed.
  if (!reservation_.pricingPlanId || !context_.getPricingPlans) return;
  whenAnswered(
      this, context_.getPricingPlans->call(false),
      [this](const Result<std::vector<PricingPlan>>& result) {
        // Separates plans that could not be loaded from a plan that is no longer in the loaded
        // list, which gets its own text below.
        if (result.isFailure()) {
          optionText_ = QStringLiteral("تعذر تحميل خيار التسعير");
        } else {
          optionText_ = QStringLiteral("خيار تسعير غير متاح");
          for (const PricingPlan& p : result.value()) {
            if (p.id == *reservation_.pricingPlanId) optionText_ = p.name;
          }
        }
        rebuild();
      },
      [this](const QString&) {
        optionText_ = QStringLiteral("تعذر تحميل خيار التسعير");
        rebuild();
      });
}

void ReservationDetailsDialog::loadStartedSession() {
  // With no session repository there is nothing to wait for. Clearing the flag matters because the
  // start button stays disabled while it is set.
  if (!context_.sessions) {
    lookingUp_ = false;
    rebuild();
    return;
  }
  whenAnswered(
      this, context_.sessions->getSessionByReservationId(reservation_.id),
      [this](const Result<std::optional<Session>>& result) {
        lookingUp_ = false;
        if (result.isFailure()) {
          startError_ = result.failure().message();
        } else {
          // An empty answer leaves sessionStarted_ as it is, so a lookup made after a successful
          // start cannot turn the booking back into an unstarted one.
          if (result.value()) {
            startedSessionName_ = result.value()->customerName;
            startedSessionId_ = result.value()->id;
            sessionStarted_ = true;
          }
          startError_.reset();
        }
        rebuild();
      },
      [this](const QString& error) {
        // The lookup is over even though it broke; the start button no longer waits for it, and
        // the error appears in the body.
        lookingUp_ = false;
        startError_ = error;
        rebuild();
      });
}

// Builds a complete new body from the current fields, swaps it for the old one, then chooses the
// buttons anew. State must be set before calling it, since nothing is updated in place.
void ReservationDetailsDialog::rebuild() {
  auto* body = detailColumn(content(), 10);
  auto* column = static_cast<QVBoxLayout*>(body->layout());
  // The booking held here is the copy from opening time, so a session that has started overrides
  // its stored status with completed.
  const ReservationStatusPresentation status = reservationStatusPresentation(
      sessionStarted_ ? ReservationStatus::Completed : reservation_.status);
  auto* badge = new StatusBadge(status.label, status.tone, true, body);
  badge->setObjectName(QStringLiteral("reservation-details-status"));
  column->addWidget(badge, 0, Qt::AlignLeading);

  if (sessionStarted_) {
    // Right after a start the name is not known yet, so the general text stands in until the
    // lookup answers.
    const QString label = startedSessionName_ ? QStringLiteral("بدأت الجلسة · ") + *startedSessionName_
                                              : QStringLiteral("تم بدء الجلسة");
    auto* link = new AppButton(label, ButtonKind::text);
    link->setObjectName(QStringLiteral("reservation-started-session"));
    link->setToolTip(startedSessionId_.value_or(QStringLiteral("تم بدء الجلسة")));
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    link->setOnPressed([this] {
      // Copied out before dismiss(), because closing leads to this dialog's deletion and the
      // callback lives in its context.
      auto open = context_.openSessions;
      dismiss();
      if (open) open();
    });
    column->addWidget(detailRow(QStringLiteral("الجلسة المرتبطة"), link, 120, body));
  }
  // Stays in the body across redraws until a lookup succeeds or a new start clears it, unlike the
  // passing message bars of the other actions.
  if (startError_) {
    auto* error = new AppText(*startError_, AppTextStyles::body().withColor(AppColors::danger), body);
    error->setMaxLines(0);
    error->setObjectName(QStringLiteral("reservation-start-error"));
    column->addWidget(error);
  }

  // Adds a heading with extra space above it; it writes to the column being built, so the call
  // order is the order on screen.
  auto section = [&](const QString& title) {
    auto* text = new AppText(title, AppTextStyles::sectionTitle(), body);
    column->addSpacing(6);
    column->addWidget(text);
  };
  section(QStringLiteral("معلومات العميل"));
  column->addWidget(detailRow(QStringLiteral("الاسم"), reservation_.customerName, body));
  column->addWidget(detailRow(QStringLiteral("الهاتف"), new AppTechnicalText(reservation_.customerPhone), 120, body));

  section(QStringLiteral("المورد والوقت"));
  // Shows whatever the lookup has stored so far; the redraw after its answer replaces this text,
  // and the pricing option below works the same way.
  column->addWidget(detailRow(QStringLiteral("المورد المحجوز"), resourceText_, body,
                              QStringLiteral("reservation-details-resource")));
  column->addWidget(detailRow(QStringLiteral("خيار التسعير"), optionText_, body,
                              QStringLiteral("reservation-details-option")));
  column->addWidget(detailRow(QStringLiteral("التاريخ"),
                              new AppDateText(reservation_.reservationTime, AppDateKind::date), 120, body));
  column->addWidget(detailRow(QStringLiteral("وقت البداية"),
                              new AppDateText(reservation_.reservationTime, AppDateKind::time), 120, body));
  column->addWidget(detailRow(QStringLiteral("وقت النهاية"),
                              new AppDateText(reservation_.endTime(), AppDateKind::time), 120, body));
  column->addWidget(detailRow(
      QStringLiteral("المدة"),
      formatNumber(static_cast<double>(wholeMinutes(reservation_.estimatedDuration))) + QStringLiteral(" دقيقة"), body));

  section(QStringLiteral("بيانات الحجز المتقدمة"));
  column->addWidget(detailRow(QStringLiteral("المصدر"), reservationSourceLabel(reservation_.source), body));
  if (reservation_.depositAmount > 0) {
    auto* deposit = new QWidget;
    deposit->setObjectName(QStringLiteral("reservation-details-deposit"));
    auto* line = new QHBoxLayout(deposit);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new AppMoneyText(Money::fromPiastres(reservation_.depositAmount), AppTextStyles::body(),
                                     QStringLiteral("ج.م"), deposit));
    // The fallback makes an unknown deposit status read "بدون" after the amount, where the card
    // would leave the label out.
    line->addWidget(new AppText(QStringLiteral("- ") + reservationDepositLabel(reservation_.depositStatus,
                                                                               QStringLiteral("بدون")),
                                AppTextStyles::body(), deposit));
    line->addStretch(1);
    column->addWidget(detailRow(QStringLiteral("العربون"), deposit, 120, body));
  } else {
    column->addWidget(detailRow(QStringLiteral("العربون"), QStringLiteral("بدون"), body));
  }
  // The rank is dereferenced only behind isWaitlisted(), which must guarantee that it is set.
  column->addWidget(detailRow(
      QStringLiteral("قائمة الانتظار"),
      reservation_.isWaitlisted()
          ? QStringLiteral("رقم ") + formatNumber(static_cast<double>(*reservation_.waitlistRank))
          : QStringLiteral("ليس على الانتظار"),
      body));
  // Only the token "weekly" counts as repeating; anything else reads as none.
  column->addWidget(detailRow(QStringLiteral("التكرار"),
                              reservation_.recurrenceRule == QStringLiteral("weekly") ? QStringLiteral("أسبوعي")
                                                                                       : QStringLiteral("بدون"),
                              body));
  column->addWidget(detailRow(QStringLiteral("التذكير"), reminderLabel(reservation_.reminderStatus), body));
  if (reservation_.notes && !reservation_.notes->isEmpty()) {
    section(QStringLiteral("ملاحظات"));
    auto* notes = new AppText(*reservation_.notes, AppTextStyles::body(), body);
    notes->setMaxLines(0);
    column->addWidget(notes);
  }

  // Null on the first call, when there is nothing to replace. Later, the old body is hidden at
  // once because deleteLater() waits for the event loop and both bodies would show until then.
  if (body_) {
    content()->layout()->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  content()->layout()->addWidget(body_);

  // Actions.
  const DateTime now = context_.cubit->now();
  // A started session rules out every button except close: it blocks confirm, start and no-show
  // directly, and edit and cancel through `changeable`.
  const bool started = sessionStarted_;
  const bool changeable = !started && (reservation_.isActive() || reservation_.isWaitlisted());
  QList<QWidget*> actions;
  // Offered up to and including the start time. The no-show button below needs a time strictly
  // after it, so the two never appear together: for 18:00, confirm can show at 18:00 and no-show
  // from the next moment.
  if (!started && reservation_.status == ReservationStatus::Pending && !reservation_.isWaitlisted() &&
      !(now > reservation_.reservationTime)) {
    auto* b = dialogButton(QStringLiteral("reservation-details-confirm"), QStringLiteral("تأكيد"), ButtonKind::filled,
                           AppIcons::check);
    b->setOnPressed([this] { confirmReservation(); });
    b->setEnabled(!busy_);
    actions << b;
  }
  // Depends on the date and not the hour, so an active 18:00 booking can be started at 09:00 or at
  // 21:00 the same day, but not the day before.
  if (!started && reservation_.isActive() && sameCalendarDay(reservation_.reservationTime, now)) {
    auto* b = dialogButton(QStringLiteral("reservation-details-start"),
                           busy_ ? QStringLiteral("جارٍ بدء الجلسة...") : QStringLiteral("بدء الجلسة"),
                           ButtonKind::filled, AppIcons::playCircle);
    b->setOnPressed([this] { startSession(); });
    // Waits for the session lookup, since the booking may already have a session, and needs a
    // signed-in user because the start request carries that id.
    b->setEnabled(!busy_ && !lookingUp_ && context_.user.has_value());
    actions << b;
  }
  if (!started && reservation_.isActive() && now > reservation_.reservationTime) {
    auto* b = dialogButton(QStringLiteral("reservation-details-no-show"), QStringLiteral("لم يحضر"),
                           ButtonKind::outlined, AppIcons::personOff);
    b->setOnPressed([this] { markNoShow(); });
    b->setEnabled(!busy_);
    actions << b;
  }
  // Editing ends once the booking is past, while the cancel button below does not check that.
  if (changeable && !reservation_.isPast(now)) {
    auto* b = dialogButton(QStringLiteral("reservation-details-edit"), QStringLiteral("تعديل"), ButtonKind::outlined,
                           AppIcons::edit);
    b->setOnPressed([this] { editReservation(); });
    b->setEnabled(!busy_);
    actions << b;
  }
  auto* close = dialogButton(QStringLiteral("reservation-details-close"), QStringLiteral("إغلاق"), ButtonKind::outlined);
  close->setOnPressed([this] { dismiss(); });
  close->setEnabled(!busy_);
  actions << close;
  // The gap sets the destructive button apart from close, so that it is harder to press by
  // mistake.
  if (changeable) {
    auto* gap = new QWidget;
    gap->setFixedWidth(16);
    actions << gap;
    auto* b = dialogButton(QStringLiteral("reservation-details-cancel"), QStringLiteral("إلغاء الحجز"),
                           ButtonKind::text, AppIcons::cancel);
    b->setDestructive(true);
    b->setOnPressed([this] { cancelReservation(); });
    b->setEnabled(!busy_);
    actions << b;
  }
  setActions(actions);
  // The dialog's own close button follows the same flag, matching the handler that ignores closing
  // while busy.
  closeButton()->setEnabled(!busy_);
}

void ReservationDetailsDialog::confirmReservation() {
  if (busy_) return;
  // Fills in only the booking, the employee and the new status. With no signed-in user, the
  // employee id goes out empty.
  UpdateReservationParams params;
  params.reservationId = reservation_.id;
  params.employeeId = context_.userId().value_or(QString());
  params.status = ReservationStatus::Confirmed;
  auto cubit = context_.cubit;
  whenAnswered(
      this, cubit->updateReservationData(params),
      [this, cubit](bool ok) {
        if (ok) {
          // Found before closing and used after it: the message needs a widget that stays on
          // screen, which is the parent. Without a parent it falls back to this dialog.
          QWidget* anchor = parentWidget() ? parentWidget() : this;
          closeWith(true);
          showSuccessMessage(anchor, QStringLiteral("تم تأكيد الحجز بنجاح"));
          return;
        }
        // The answer is only true or false, so the reason is read from the cubit's state. It is
        // cleared after being shown so that it does not linger there as a current error.
        showFailureMessage(this, cubit->state().error.value_or(QStringLiteral("فشل تأكيد الحجز")));
        cubit->clearError();
      },
      [this](const QString& error) { showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error); });
}

// Follows the same path as confirmReservation(): close with true so the opener knows of the
// change, then show the message on the parent. On failure the dialog stays open.
void ReservationDetailsDialog::markNoShow() {
  if (busy_) return;
  auto cubit = context_.cubit;
  whenAnswered(
      this, cubit->markReservationAsNoShowData({reservation_.id, context_.userId().value_or(QString())}),
      [this, cubit](bool ok) {
        if (ok) {
          QWidget* anchor = parentWidget() ? parentWidget() : this;
          closeWith(true);
          // Shown as information rather than success.
          MessageBar::show(anchor, QStringLiteral("تم تسجيل عدم حضور العميل"), MessageKind::info);
          return;
        }
        showFailureMessage(this, cubit->state().error.value_or(QStringLiteral("فشل تسجيل عدم الحضور")));
        cubit->clearError();
      },
      [this](const QString& error) { showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error); });
}

void ReservationDetailsDialog::startSession() {
  // Repeats the button's own conditions, because the redraw that disables it is queued and a
  // second press could arrive first.
  if (busy_ || sessionStarted_ || lookingUp_ || !context_.user) return;
  busy_ = true;
  // Removes the error of an earlier attempt, so it does not stand beside the new one.
  startError_.reset();
  // The press came from one of the action buttons that the redraw replaces: redraw after it.
  QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  auto cubit = context_.cubit;
  whenAnswered(
      this,
      cubit->startSessionFromReservation(reservation_.customerName, context_.user->id, reservation_.id,
                                         reservation_.resourceId),
      [this, cubit](bool ok) {
        busy_ = false;
        // On success this alone makes the next redraw show completed and drop the start button,
        // before the session itself has been fetched.
        sessionStarted_ = ok;
        if (ok) {
          startError_.reset();
          // The answer carries no session data, so the lookup runs again to fetch the name and id
          // for the link. The redraw comes first, so the user sees the result without waiting for
          // it.
          lookingUp_ = true;
          rebuild();
          loadStartedSession();
          return;
        }
        // Kept in the body instead of a message bar; with busy cleared, the redraw offers the
        // start button again.
        startError_ = cubit->state().error.value_or(QStringLiteral("فشل بدء الجلسة"));
        rebuild();
      },
      [this](const QString& error) {
        busy_ = false;
        startError_ = QStringLiteral("حدث خطأ: ") + error;
        rebuild();
      });
}

void ReservationDetailsDialog::editReservation() {
  if (busy_) return;
  // The form needs the list of resources, so it is fetched at the press. Until it arrives the
  // details stay open, and a failure leaves them so.
  whenAnswered(
      this, context_.getAllResources->call(),
      [this](const Result<std::vector<Resource>>& result) {
        if (result.isFailure()) {
          showFailureMessage(this, QStringLiteral("فشل تحميل الموارد: ") + result.failure().message());
          return;
        }
        // The form is parented to this dialog's parent: as a child of this dialog it would be
        // destroyed along with it.
        QWidget* over = parentWidget();
        auto* edit = new CreateReservationDialog(result.value(), context_, std::nullopt, reservation_, over);
        // Copied out because the form reports back long after this dialog has gone; capturing
        // `this` would leave the callback with a dangling pointer.
        auto followUp = onFollowUp_;
        dismiss();
        // Opened after dismissing, so the two dialogs do not stack. The follow-up hears false when
        // the form closes without saving.
        openReservationDialog(edit, [followUp](bool changed) { if (followUp) followUp(changed); });
      },
      [this](const QString& error) { showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error); });
}

// Swaps to the cancel dialog in the same way as editing, but at once, since it needs nothing
// beyond the booking and the context.
void ReservationDetailsDialog::cancelReservation() {
  if (busy_) return;
  QWidget* over = parentWidget();
  // Built before dismiss(), while the booking and context it is given still belong to a living
  // dialog.
  auto* cancel = new CancelReservationDialog(reservation_, context_, over);
  auto followUp = onFollowUp_;
  dismiss();
  openReservationDialog(cancel, [followUp](bool changed) { if (followUp) followUp(changed); });
}

}  // namespace orvanta
