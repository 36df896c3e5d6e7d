/*
 * Draws a month calendar together with the bookings of one selected day, and opens the dialogs
 * that create, show and cancel bookings. Selecting a day asks the cubit for its whole month, and
 * render() rebuilds the body from the resulting state, filtering the day's bookings out of the
 * list. Dialogs report whether something changed, and a change loads the month again. Resource
 * names come from a separate request and are kept in labels_. The calendar widget alone is carried
 * from one body to the next.
 */
#include "features/reservations/presentation/screens/reservations_screen.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/reservations/presentation/widgets/create_reservation_dialog.h"
#include "features/reservations/presentation/widgets/reservation_card.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/sessions/domain/repositories/session_repository.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Compares local calendar days, not instants: at UTC+3, 22:30 UTC on 4 March is 01:30 on 5 March
// and counts as the 5th.
bool onDay(const DateTime& value, const DateTime& day) {
  const DateTime::Fields a = value.toLocal().fields();
  const DateTime::Fields b = day.toLocal().fields();
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The scroll area takes ownership of `content`; a widget that must survive it has to be taken out
// with takeWidget() first.
QScrollArea* reservationsScroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget(), which switches the content's background filling on; before it, this
  // line would have no effect.
  content->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// context_ must carry a cubit from the start, because the header already reads selectedDay() while
// it is being built.
ReservationsScreen::ReservationsScreen(ReservationDialogContext context, QWidget* leading, QWidget* parent)
    : AppScreen(QStringLiteral("reservations-screen"), parent), context_(std::move(context)), leading_(leading) {
  fillWithCanvas();
  if (leading_) leading_->setParent(this);

  auto* dateRow = new QWidget;
  auto* dateLine = new QHBoxLayout(dateRow);
  dateLine->setContentsMargins(16, 6, 16, 6);
  dateLine->setSpacing(8);
  auto* icon = new AppIconButton(AppIcons::event, QStringLiteral("اليوم المختار"), dateRow, 18);
  // Only a picture beside the date, so it takes no clicks; the button that opens the picker is
  // `pick`.
  icon->setEnabled(false);
  dateLine->addWidget(icon);
  dateText_ = new AppDateText(selectedDay(), AppDateKind::date, false, AppTextStyles::bodyStrong(), dateRow);
  dateText_->setObjectName(QStringLiteral("reservations-selected-date"));
  dateLine->addWidget(dateText_);
  dateLine->addStretch(1);
  auto* today = new AppButton(QStringLiteral("اليوم"), ButtonKind::text, dateRow);
  today->setObjectName(QStringLiteral("reservations-today"));
  today->setOnPressed([this] { selectToday(); });
  auto* tomorrow = new AppButton(QStringLiteral("غداً"), ButtonKind::text, dateRow);
  tomorrow->setObjectName(QStringLiteral("reservations-tomorrow"));
  tomorrow->setOnPressed([this] { selectTomorrow(); });
  auto* pick = new AppIconButton(AppIcons::event, QStringLiteral("اختر تاريخ"), dateRow);
  pick->setObjectName(QStringLiteral("reservations-pick-date"));
  connect(pick, &QAbstractButton::clicked, this, [this] { openDatePicker(); });
  dateLine->addWidget(today);
  dateLine->addWidget(tomorrow);
  dateLine->addWidget(pick);

  auto* bottom = new QWidget;
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(0, 0, 0, 0);
  bottomColumn->setSpacing(0);
  bottomColumn->addWidget(dateRow);
  auto* progress = new LinearProgress(bottom);
  progress->setObjectName(QStringLiteral("reservations-progress"));
  progress->setValue(35);
  progress->setFixedHeight(2);
  progress->hide();
  progress_ = progress;
  bottomColumn->addWidget(progress);

  auto* create = new ActionPill(QStringLiteral("حجز جديد"), [this] { openCreate(); }, AppIcons::add);
  create->setObjectName(QStringLiteral("reservations-new"));
  setHeader({.title = QStringLiteral("الحجوزات"),
             .subtitle = QStringLiteral(" "),  // set on every redraw
             .icon = AppIcons::event,
             .leading = leading_.data(),
             .actions = {refreshAction(QStringLiteral("reservations-refresh"), [this] { reloadMonth(); }), create},
             .bottom = bottom});

  // Created once and hidden until render() places it in a body. Its "now" comes from the cubit, so
  // calendar and screen follow the same clock.
  calendar_ = new ReservationCalendar([this](const DateTime& day) { selectDate(day); },
                                      [this] { return context_.cubit->now(); }, this);
  calendar_->hide();
  follow(context_.cubit);
  switchByWidth({kSideBySideFrom});
  // The first load uses the month of a date already selected in the cubit, or the current month
  // when there is none. The labels are requested beside it and may arrive in either order.
  start(
      [this] {
        (void)context_.cubit->loadReservationsForMonth(context_.cubit->state().selectedDate);
        loadResourceLabels();
      },
      FirstLoad::afterSetUp);
}

// Before the first successful load no date is selected, and today stands in for it.
DateTime ReservationsScreen::selectedDay() const {
  return context_.cubit->state().selectedDate.value_or(context_.cubit->now());
}

// The state's list may span a month or, after one of the cubit's own reloads, a single day;
// filtering works for both and keeps the list's earliest-first order.
std::vector<Reservation> ReservationsScreen::dayBookings() const {
  const DateTime day = selectedDay();
  std::vector<Reservation> list;
  for (const Reservation& r : context_.cubit->state().reservations) {
    if (onDay(r.reservationTime, day)) list.push_back(r);
  }
  return list;
}

// Counts within the selected day only, so with today on view a booking shortly after midnight is
// left out. `now` is read once so that one moment applies to the whole count.
int ReservationsScreen::upcomingCount() const {
  const DateTime now = context_.cubit->now();
  int count = 0;
  for (const Reservation& r : dayBookings()) {
    if (r.isActive() && r.isUpcoming(now)) ++count;
  }
  return count;
}

// Loads the month rather than the day because the calendar needs its bookings too. The selection
// moves only once that load succeeds.
void ReservationsScreen::selectDate(const DateTime& date) { (void)context_.cubit->loadReservationsForMonth(date); }
void ReservationsScreen::selectToday() { selectDate(context_.cubit->now()); }
// A calendar day later at the same wall time, also across a clock change.
void ReservationsScreen::selectTomorrow() { selectDate(context_.cubit->now().addDays(1)); }
// Keeps the selected day; used by the refresh action, the error's retry and the dialogs after a
// change.
void ReservationsScreen::reloadMonth() { (void)context_.cubit->loadReservationsForMonth(selectedDay()); }

AppDialog* ReservationsScreen::openDatePicker() {
  const QDate today = context_.cubit->now().toLocal().toQDateTime().date();
  const QDate initial = selectedDay().toLocal().toQDateTime().date();
  // A picked day has no time, so the time at which the picker opened is added: opened at 14:20,
  // picking 5 March selects 5 March 14:20.
  const QTime time = context_.cubit->now().toLocal().toQDateTime().time();
  return pickReservationDate(window(), initial, today.addDays(-365), today.addDays(365),
                             [self = QPointer<ReservationsScreen>(this), time](const QDate& day) {
                               // The picker is given the window, not this screen, so its answer
                               // may come after the screen is gone.
                               if (!self) return;
                               self->selectDate(DateTime::local(day.year(), day.month(), day.day(), time.hour(),
                                                                time.minute()));
                             });
}

void ReservationsScreen::loadResourceLabels() {
  whenAnswered(
      this, context_.getAllResources->call(),
      [this](const Result<std::vector<Resource>>& result) {
        // Labels are an extra: on failure the earlier ones stay and the bookings are shown without
        // any message.
        if (result.isFailure()) return;
        labels_.clear();
        for (const Resource& r : result.value()) labels_[r.id] = r.name + QStringLiteral(" - ") + resourceTypeLabel(r.type);
        // New labels are not part of the cubit's state, so the cards have to be redrawn from here.
        render();
      },
      [](const QString&) {});
}

void ReservationsScreen::openCreate() {
  // Read at the click, so a day selected while the resources are loading does not change the date
  // the dialog opens with.
  const std::optional<DateTime> initial = context_.cubit->state().selectedDate;
  whenAnswered(
      this, context_.getAllResources->call(),
      [this, initial](const Result<std::vector<Resource>>& result) {
        // Without the resource list there is nothing to book on, so the dialog is not opened and
        // the reason is shown.
        if (result.isFailure()) {
          showFailureMessage(this, QStringLiteral("فشل تحميل الأجهزة: ") + result.failure().message());
          return;
        }
        auto* dialog = new CreateReservationDialog(result.value(), context_, initial, std::nullopt, window());
        QPointer<ReservationsScreen> self(this);
        openReservationDialog(dialog, [self](bool changed) { if (self && changed) self->reloadMonth(); });
      },
      [this](const QString& error) { showFailureMessage(this, QStringLiteral("حدث خطأ: ") + error); });
}

ReservationDetailsDialog* ReservationsScreen::openDetails(const Reservation& reservation) {
  QPointer<ReservationsScreen> self(this);
  // Given both to the dialog and to openReservationDialog(), so a change reported on either way
  // reloads the month.
  auto reload = [self](bool changed) { if (self && changed) self->reloadMonth(); };
  auto* dialog = new ReservationDetailsDialog(reservation, context_, reload, window());
  openReservationDialog(dialog, reload);
  return dialog;
}

CancelReservationDialog* ReservationsScreen::openCancel(const Reservation& reservation) {
  QPointer<ReservationsScreen> self(this);
  auto* dialog = new CancelReservationDialog(reservation, context_, window());
  // The cubit has no cancel action; this reload is what brings the cancelled booking's new status
  // into its list.
  openReservationDialog(dialog, [self](bool changed) { if (self && changed) self->reloadMonth(); });
  return dialog;
}

QWidget* ReservationsScreen::framed(QWidget* content, const QString& key) {
  auto* frame = new QFrame;
  frame->setObjectName(key);
  // The selector names the frame by its key, so widgets inside do not pick up the border and
  // background. The key therefore has to be usable as a style sheet id.
  frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFFFF; border: 1px solid #E3E0D9; border-radius: 12px; }")
                           .arg(key));
  auto* layout = new QVBoxLayout(frame);
  // One pixel on each side keeps the content from covering the border.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(content);
  return frame;
}

// `scrolls` gives the list its own scroll area for the side-by-side layout. In the narrow layout
// the whole page scrolls already, so the list is added at its full height.
QWidget* ReservationsScreen::buildDayPanel(bool scrolls) {
  const DateTime now = context_.cubit->now();
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(16, 12, 16, 12);
  titleRow->addWidget(new AppText(QStringLiteral("حجوزات اليوم"), AppTextStyles::sectionTitle(), panel));
  column->addLayout(titleRow);
  const std::vector<Reservation> day = dayBookings();
  if (day.empty()) {
    auto* empty = new EmptyState(AppIcons::eventBusy, QStringLiteral("لا توجد حجوزات لهذا اليوم"), {}, nullptr, panel);
    empty->setObjectName(QStringLiteral("reservations-empty"));
    empty->setMinimumHeight(200);
    column->addWidget(empty, 1);
    return panel;
  }
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  QPointer<ReservationsScreen> self(this);
  for (size_t i = 0; i < day.size(); ++i) {
    // Copied into the card's callbacks, because the `day` list is gone once this method returns.
    const Reservation r = day[i];
    if (i > 0) {
      auto* divider = new QFrame(list);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: #E3E0D9;"));
      rows->addWidget(divider);
    }
    std::optional<QString> label;
    // No entry means the labels have not arrived or don't include this resource; the card then
    // gets no label.
    if (auto it = labels_.find(r.resourceId); it != labels_.end()) label = it->second;
    // The last flag uses the same test as upcomingCount(), so the cards marked by it match the
    // number in the subtitle.
    auto* card = new ReservationCard(
        r, label, [self, r] { if (self) self->openDetails(r); }, [self, r] { if (self) self->openCancel(r); },
        r.isActive() && r.isUpcoming(now), list);
    card->setObjectName(QStringLiteral("reservation-") + r.id);
    rows->addWidget(card);
  }
  rows->addStretch(1);
  if (scrolls) column->addWidget(reservationsScroll(list, panel), 1);
  else column->addWidget(list);
  return panel;
}

// Chooses between three bodies: a loading indicator when there is nothing to show yet, the error,
// or the calendar with the day's list. A load over an existing list takes the third, so the old
// bookings stay visible.
void ReservationsScreen::render() {
  const ReservationsState& s = context_.cubit->state();
  const std::vector<Reservation> day = dayBookings();
  // With five bookings of which two are upcoming, the line reads 5, then 2; during an error it is
  // empty, since the counts could belong to an old list.
  header()->setSubtitle(s.error ? QString()
                                : formatNumber(static_cast<double>(day.size())) + QStringLiteral(" حجز لهذا اليوم · ") +
                                      formatNumber(upcomingCount()) + QStringLiteral(" خلال ساعة"));
  dateText_->setValue(selectedDay());
  // The thin bar is for reloads over a visible list; a load with no bookings has the large
  // indicator instead.
  progress_->setVisible(s.isLoading && !s.reservations.empty());

  // The calendar keeps the month on view across redraws: take it out of the old body first.
  if (QWidget* viewport = calendar_->parentWidget()) {
    // In the side-by-side layout the calendar's parent is the viewport and the viewport's parent
    // the scroll area, which would delete the calendar with itself. In the narrow layout the
    // parent is a plain frame, and setParent() below is enough.
    if (auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget()); scroll && scroll->widget() == calendar_) {
      (void)scroll->takeWidget();
    }
  }
  calendar_->setParent(this);
  // Keeps the calendar out of sight in the loading and error bodies, where no layout places it.
  calendar_->hide();

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  if (s.isLoading && s.reservations.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل الحجوزات..."), 28, body);
    loading->setObjectName(QStringLiteral("reservations-loading"));
    layout->addWidget(loading, 1);
  } else if (s.error) {
    auto* error = new CompactErrorMessage(*s.error, [this] { reloadMonth(); }, body);
    error->setObjectName(QStringLiteral("reservations-error"));
    layout->addWidget(error);
    layout->addStretch(1);
  } else {
    calendar_->setBookings(s.reservations, selectedDay());
    if (isSideBySide()) {
      auto* row = new QHBoxLayout;
      row->setSpacing(16);
      auto* calendarPanel = framed(reservationsScroll(calendar_, nullptr), QStringLiteral("reservations-calendar-panel"));
      calendarPanel->setFixedWidth(kCalendarWidth);
      row->addWidget(calendarPanel);
      row->addWidget(framed(buildDayPanel(true), QStringLiteral("reservations-day-panel")), 1);
      layout->addLayout(row, 1);
    } else {
      auto* inner = new QWidget;
      auto* column = new QVBoxLayout(inner);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(16);
      auto* calendarPanel = framed(calendar_, QStringLiteral("reservations-calendar-panel"));
      calendarPanel->setMaximumWidth(kNarrowCalendarMaxWidth);
      column->addWidget(calendarPanel, 0, Qt::AlignLeading);
      column->addWidget(framed(buildDayPanel(false), QStringLiteral("reservations-day-panel")));
      column->addStretch(1);
      // The margins move from the body to the scrolled content, so the scroll area reaches the
      // body's edges and the space scrolls along.
      layout->setContentsMargins(0, 0, 0, 0);
      auto* scroll = reservationsScroll(inner, body);
      inner->setContentsMargins(16, 16, 16, 16);
      layout->addWidget(scroll, 1);
    }
    // Needed after the hide() above: a widget hidden explicitly does not reappear when its parent
    // is shown.
    calendar_->show();
  }
  setBody(body);
}

// ---- The page of the route ----

QWidget* buildReservationsPage(AppRouter& router, ReservationDialogContext context) {
  // Page callbacks keep a reference to the router, which must outlive the page.
  context.openSessions = [&router] { router.go(AppRoutes::sessions); };

  QWidget* leading = nullptr;
  // The back button appears only when there is a route to return to. It has no parent here; the
  // screen's constructor adopts it.
  if (router.canPop()) {
    auto* back = new AppButton(QStringLiteral("رجوع"), ButtonKind::text);
    back->setObjectName(QStringLiteral("reservations-back"));
    back->setAppIcon(AppIcons::chevronRight);
    back->setOnPressed([&router] { router.pop(); });
    leading = back;
  }
  auto* page = AppPageFrame::aroundScreen(router, new ReservationsScreen(std::move(context), leading));
  page->setObjectName(QStringLiteral("page-reservations"));
  return page;
}

}  // namespace orvanta
