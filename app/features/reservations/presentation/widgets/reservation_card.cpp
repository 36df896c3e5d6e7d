/*
 * Draws the month calendar and the booking cards, and turns stored statuses and tokens into Arabic
 * labels. The calendar redraws from four inputs, the month on view, the selected day, the bookings
 * and the clock, so a change to one of them must be followed by rebuildGrid(). A pressed day goes
 * out through the callback and leaves the selection alone until setBookings() brings it back. A
 * card is built once from a booking and does not follow later changes to it; its presses and its
 * cancel item also leave through callbacks.
 */
#include "features/reservations/presentation/widgets/reservation_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/numeric_text.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// Ink fills the selected day's tile; blue draws today's outline and number, and the dots.
const QColor kCalendarInk(0x14, 0x14, 0x16);
const QColor kCalendarBlue(0x24, 0x56, 0xC2);
// Shared by the card's "خلال ساعة" line and its waitlist rank; the calendar does not use it.
const QColor kUpcomingAmber(0x8F, 0x55, 0x00);

// Compares calendar dates in local time, not elapsed time: 23:50 and 00:10 are twenty minutes
// apart but give false. Both values are converted first, because the same moment can fall on
// different dates in UTC and local time.
bool sameDay(const DateTime& a, const DateTime& b) {
  const DateTime::Fields fa = a.toLocal().fields();
  const DateTime::Fields fb = b.toLocal().fields();
  return fa.year == fb.year && fa.month == fb.month && fa.day == fb.day;
}

// Converts to local time before dropping the day, so a moment near midnight lands in the month the
// user sees: 17 March 15:20 becomes 1 March 00:00.
DateTime firstOfMonth(const DateTime& value) {
  const DateTime::Fields f = value.toLocal().fields();
  return DateTime::local(f.year, f.month, 1);
}

// One day of the month grid: its number and, when it has bookings, a dot under it.
class CalendarDayCell : public QWidget {
 public:
  // The flags are fixed when the cell is made. A new selection, month or set of bookings therefore
  // needs new cells, which rebuildGrid() creates.
  CalendarDayCell(int day, bool selected, bool today, bool marked, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), day_(day), selected_(selected), today_(today), marked_(marked), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(28, ReservationCalendar::kRowHeight);
    setAccessibleName(formatNumber(day));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The grid has no spacing of its own, so this inset of 2 on each side is what leaves a gap of
    // 4 between neighbouring tiles.
    const QRectF tile = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Selection is tested before today, so a day that is both gets the filled tile and no outline.
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(kCalendarInk);
      p.drawRoundedRect(tile, 8, 8);
    } else if (today_) {
      p.setPen(QPen(kCalendarBlue, 1));
      p.setBrush(Qt::NoBrush);
      // A pen of width 1 is centred on its path; moving the path in by half a pixel puts the line
      // on whole pixels instead of blurring it over two.
      p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    QFont font = AppTextStyles::body().withTabularFigures().font();
    font.setBold(selected_ || today_);
    p.setFont(font);
    p.setPen(selected_ ? AppColors::white : today_ ? kCalendarBlue : AppColors::textPrimary);
    QRectF numberRect = tile;
    // The bottom 6 are kept free on days without a dot too, so the numbers of a row stay on one
    // line.
    numberRect.setBottom(tile.bottom() - 6);
    p.drawText(numberRect, Qt::AlignCenter, formatNumber(day_));
    if (marked_) {
      p.setPen(Qt::NoPen);
      // The dot turns white on the selected tile, where blue would be hard to see against the ink.
      p.setBrush(selected_ ? AppColors::white : kCalendarBlue);
      p.drawEllipse(QPointF(tile.center().x(), tile.bottom() - 5), 2, 2);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release inside the cell, so a press dragged off it chooses nothing. The callback
    // comes last because it may lead to a redraw that retires this cell.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  int day_;
  bool selected_, today_, marked_;
  std::function<void()> onTap_;
};

}  // namespace

// The switch has no default, so a compiler can warn when a new status lacks a label. The return
// after it serves a value outside the listed ones and reads as pending.
ReservationStatusPresentation reservationStatusPresentation(ReservationStatus status) {
  switch (status) {
    case ReservationStatus::Pending: return {QStringLiteral("قيد الانتظار"), StatusTone::warning};
    case ReservationStatus::Confirmed: return {QStringLiteral("مؤكد"), StatusTone::success};
    case ReservationStatus::NoShow: return {QStringLiteral("لم يحضر"), StatusTone::error};
    case ReservationStatus::Cancelled: return {QStringLiteral("ملغي"), StatusTone::error};
    case ReservationStatus::Completed: return {QStringLiteral("مكتمل"), StatusTone::neutral};
  }
  return {QStringLiteral("قيد الانتظار"), StatusTone::warning};
}

// The token "staff" has no line of its own: it reaches the last return, as an empty or unknown
// token does. Matching is exact and case-sensitive.
QString reservationSourceLabel(const QString& source) {
  if (source == QLatin1String("whatsapp")) return QStringLiteral("واتساب");
  if (source == QLatin1String("phone")) return QStringLiteral("هاتف");
  if (source == QLatin1String("web")) return QStringLiteral("ويب");
  return QStringLiteral("الموظف");
}

// The card passes no fallback and tests the result for emptiness, so an added token needs its line
// here before the card can show it.
QString reservationDepositLabel(const QString& status, const QString& otherDeposit) {
  if (status == QLatin1String("paid")) return QStringLiteral("مدفوع");
  if (status == QLatin1String("pending")) return QStringLiteral("مطلوب");
  if (status == QLatin1String("refunded")) return QStringLiteral("مسترد");
  if (status == QLatin1String("forfeited")) return QStringLiteral("مصادر");
  return otherDeposit;
}

// ---- Calendar ----

ReservationCalendar::ReservationCalendar(std::function<void(const DateTime&)> onDay, std::function<DateTime()> now,
                                         QWidget* parent)
    : QWidget(parent), onDay_(std::move(onDay)), now_(std::move(now)) {
  setObjectName(QStringLiteral("reservation-calendar"));
  // The clock is called without a check here and in rebuildGrid(), so it must be set; the day
  // callback is tested before use and may be empty.
  month_ = firstOfMonth(now_());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  // Back in time points right and forward points left, following right-to-left reading.
  auto* previous = new AppIconButton(AppIcons::chevronRight, QStringLiteral("الشهر السابق"), this);
  previous->setObjectName(QStringLiteral("reservation-calendar-previous"));
  connect(previous, &QAbstractButton::clicked, this, [this] { previousMonth(); });
  title_ = new AppText({}, AppTextStyles::bodyStrong(), this);
  title_->setObjectName(QStringLiteral("reservation-calendar-title"));
  title_->setAlignment(Qt::AlignCenter);
  auto* next = new AppIconButton(AppIcons::chevronLeft, QStringLiteral("الشهر التالي"), this);
  next->setObjectName(QStringLiteral("reservation-calendar-next"));
  connect(next, &QAbstractButton::clicked, this, [this] { nextMonth(); });
  auto* today = new AppButton(QStringLiteral("اليوم"), ButtonKind::text, this);
  today->setObjectName(QStringLiteral("reservation-calendar-today"));
  today->setOnPressed([this] { goToToday(); });
  header->addWidget(previous);
  header->addWidget(title_, 1);
  header->addWidget(next);
  header->addWidget(today);
  column->addLayout(header);

  auto* weekdays = new QHBoxLayout;
  weekdays->setSpacing(0);
  // Sunday comes first, matching column 0 in rebuildGrid(); changing the order here means changing
  // the offset there. Equal stretch keeps each initial above its column.
  for (const char* initial : {"ح", "ن", "ث", "ر", "خ", "ج", "س"}) {
    auto* text = new AppText(QString::fromUtf8(initial), AppTextStyles::captionMuted(), this);
    text->setAlignment(Qt::AlignCenter);
    weekdays->addWidget(text, 1);
  }
  column->addLayout(weekdays);

  // The days have a widget and layout of their own, so a redraw can empty them without touching
  // the header or the weekday row.
  grid_ = new QWidget(this);
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setSpacing(0);
  column->addWidget(grid_);
  column->addStretch(1);
  rebuildGrid();
}

// Compares the new selection with the old one, not with the month on view, so refreshed bookings
// do not pull the user back. With 10 March selected and May on view, a call with 12 March stays on
// May, while one with 2 April moves to April.
void ReservationCalendar::setBookings(const std::vector<Reservation>& reservations, const DateTime& selected) {
  const DateTime::Fields now = selected.toLocal().fields();
  if (selected_) {
    const DateTime::Fields before = selected_->toLocal().fields();
    if (before.year != now.year || before.month != now.month) month_ = firstOfMonth(selected);
  } else {
    month_ = firstOfMonth(selected);
  }
  // Replaced only after the comparison above has read the old value, and before the redraw that
  // paints it.
  selected_ = selected;
  reservations_ = reservations;
  rebuildGrid();
}

void ReservationCalendar::previousMonth() {
  // The month on view is built as a local date, so its fields need no conversion. January 2025
  // steps back to December 2024.
  const DateTime::Fields f = month_.fields();
  month_ = f.month == 1 ? DateTime::local(f.year - 1, 12, 1) : DateTime::local(f.year, f.month - 1, 1);
  rebuildGrid();
}

// December 2024 steps on to January 2025. The day is 1 in both branches, so a shorter month cannot
// overflow.
void ReservationCalendar::nextMonth() {
  const DateTime::Fields f = month_.fields();
  month_ = f.month == 12 ? DateTime::local(f.year + 1, 1, 1) : DateTime::local(f.year, f.month + 1, 1);
  rebuildGrid();
}

void ReservationCalendar::goToToday() {
  const DateTime now = now_();
  // Set here because setBookings() would leave the month alone when today is already selected and
  // the user has only browsed away. The same reading of the clock goes to the callback, so the two
  // cannot differ around midnight.
  month_ = firstOfMonth(now);
  rebuildGrid();
  if (onDay_) onDay_(now);
}

// Collects each day once, in rising order: bookings on the 5th, 3rd and 5th give 3 and 5. The list
// holds at most 31 days, so the linear search stays cheap.
std::vector<int> ReservationCalendar::markedDays() const {
  const DateTime::Fields m = month_.fields();
  std::vector<int> days;
  for (const Reservation& r : reservations_) {
    const DateTime::Fields f = r.reservationTime.toLocal().fields();
    if (f.year == m.year && f.month == m.month &&
        std::find(days.begin(), days.end(), f.day) == days.end()) {
      days.push_back(f.day);
    }
  }
  std::sort(days.begin(), days.end());
  return days;
}

// Throws away the old cells and builds new ones from the current state. Callers set the month,
// selection and bookings first.
void ReservationCalendar::rebuildGrid() {
  // A day's own press may have started this redraw: its cell goes once the press is handled.
  while (QLayoutItem* item = gridLayout_->takeAt(0)) {
    if (QWidget* cell = item->widget()) {
      // deleteLater() waits for the event loop, so without hiding it the old cell would stay
      // visible among the new ones.
      cell->hide();
      cell->deleteLater();
    }
    // takeAt() hands the layout item to the caller, and deleting that item does not delete its
    // widget; the two are released separately.
    delete item;
  }
  title_->setText(formatMonthYear(month_));
  const DateTime::Fields m = month_.fields();
  const QDate first(m.year, m.month, 1);
  // The remainder turns Qt's Sunday 7 into 0 and leaves Monday 1 to Saturday 6. March 2024 starts
  // on a Friday, so the offset is 5, and its 31 days need (5 + 31 + 6) / 7 = 6 rows.
  const int offset = first.dayOfWeek() % 7;  // Qt: Monday 1 … Sunday 7
  const int length = first.daysInMonth();
  rows_ = rowsFor(offset, length);
  const std::vector<int> marked = markedDays();
  const DateTime now = now_();
  for (int r = 0; r < rows_; ++r) {
    gridLayout_->setRowMinimumHeight(r, kRowHeight);
    for (int c = 0; c < 7; ++c) {
      gridLayout_->setColumnStretch(c, 1);
      // With offset 5, row 0 column 5 gives 0 + 5 - 5 + 1 = 1, and row 5 column 0 gives 35 + 0 - 5
      // + 1 = 31.
      const int day = r * 7 + c - offset + 1;
      // Places before the 1st and after the last day stay empty; days of the neighbouring months
      // are not drawn.
      if (day < 1 || day > length) continue;
      const DateTime date = DateTime::local(m.year, m.month, day);
      const bool selected = selected_ && sameDay(*selected_, date);
      // The press handler holds its own copy of the date, so it reports the day the cell was drawn
      // for.
      auto* cell = new CalendarDayCell(day, selected, sameDay(now, date),
                                       std::find(marked.begin(), marked.end(), day) != marked.end(),
                                       [this, date] { if (onDay_) onDay_(date); }, grid_);
      cell->setObjectName(QStringLiteral("reservation-calendar-day-%1").arg(day));
      gridLayout_->addWidget(cell, r, c);
    }
  }
}

// ---- Card ----

ReservationCard::ReservationCard(const Reservation& reservation, const std::optional<QString>& resourceName,
                                 std::function<void()> onTap, std::function<void()> onCancel, bool upcoming,
                                 QWidget* parent)
    : TappableRow(std::move(onTap), parent), onCancel_(std::move(onCancel)) {
  // Right to left puts the times at the right edge and the badge and menu at the left.
  setLayoutDirection(Qt::RightToLeft);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);

  auto* times = new QWidget(this);
  // A fixed width lines up the customer names of cards stacked in a list.
  times->setFixedWidth(kTimeColumnWidth);
  auto* timeColumn = new QVBoxLayout(times);
  timeColumn->setContentsMargins(0, 0, 0, 0);
  timeColumn->setSpacing(2);
  timeColumn->addWidget(new AppDateText(reservation.reservationTime, AppDateKind::time, false,
                                        AppTextStyles::bodyStrong(), times));
  auto* until = new QHBoxLayout;
  until->setSpacing(4);
  until->addWidget(new AppText(QStringLiteral("حتى"), AppTextStyles::captionMuted(), times));
  until->addWidget(new AppDateText(reservation.endTime(), AppDateKind::time, false, AppTextStyles::captionMuted(), times));
  until->addStretch(1);
  timeColumn->addLayout(until);
  // The caller decides what counts as upcoming; the card does not read the clock, so a change
  // needs a new card.
  if (upcoming) {
    auto* soon = new AppText(QStringLiteral("خلال ساعة"),
                             AppTextStyles::label().withWeight(700).withColor(kUpcomingAmber), times);
    soon->setObjectName(QStringLiteral("reservation-upcoming"));
    timeColumn->addWidget(soon);
  }
  timeColumn->addStretch(1);
  row->addWidget(times);

  auto* middle = new QWidget(this);
  auto* middleColumn = new QVBoxLayout(middle);
  middleColumn->setContentsMargins(0, 0, 0, 0);
  middleColumn->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  auto* name = new AppText(reservation.customerName, AppTextStyles::bodyStrong(), middle);
  first->addWidget(name, 1);
  auto* phone = new AppTechnicalText(reservation.customerPhone, AppTextStyles::captionMuted(), middle);
  first->addWidget(phone, 0);
  middleColumn->addLayout(first);

  auto* factsBox = new QWidget(middle);
  auto* flow = new FlowLayout(factsBox, 10);
  flow->setContentsMargins(0, 0, 0, 0);
  // Adds a text to the flow and to facts_ together, which keeps facts() in the order shown. A fact
  // laid out by hand must append to facts_ itself, as the deposit does.
  auto fact = [&](const QString& text, const TextStyle& style, const char* key = nullptr) {
    auto* t = new AppText(text, style, factsBox);
    if (key) t->setObjectName(QString::fromLatin1(key));
    flow->addWidget(t);
    facts_ << text;
    return t;
  };
  if (resourceName) fact(*resourceName, AppTextStyles::captionMuted(), "reservation-resource");
  fact(formatNumber(static_cast<double>(wholeMinutes(reservation.estimatedDuration))) + QStringLiteral(" دقيقة"),
       AppTextStyles::captionMuted());
  // The rank is dereferenced at once, so isWaitlisted() must be true only when a rank is set.
  if (reservation.isWaitlisted()) {
    fact(QStringLiteral("انتظار #") + formatNumber(static_cast<double>(*reservation.waitlistRank)),
         AppTextStyles::captionMuted().withColor(kUpcomingAmber).withWeight(700), "reservation-waitlist");
  }
  // The deposit needs several widgets, so it bypasses fact() and adds one joined string to facts_.
  // A zero amount shows nothing.
  if (reservation.depositAmount > 0) {
    auto* deposit = new QWidget(factsBox);
    deposit->setObjectName(QStringLiteral("reservation-deposit"));
    auto* line = new QHBoxLayout(deposit);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new AppText(QStringLiteral("عربون"), AppTextStyles::captionMuted(), deposit));
    line->addWidget(new AppMoneyText(Money::fromPiastres(reservation.depositAmount),
                                     AppTextStyles::captionMuted().withTabularFigures(), QStringLiteral("ج.م"), deposit));
    QString text = QStringLiteral("عربون ") + formatMoney(Money::fromPiastres(reservation.depositAmount));
    const QString label = reservationDepositLabel(reservation.depositStatus);
    // An unknown deposit status leaves the amount alone, with no trailing space in the fact.
    if (!label.isEmpty()) {
      line->addWidget(new AppText(label, AppTextStyles::captionMuted(), deposit));
      text += QLatin1Char(' ') + label;
    }
    flow->addWidget(deposit);
    facts_ << text;
  }
  // Only the exact token "staff" is left out; an unknown source still shows the staff label.
  if (reservation.source != QLatin1String("staff")) fact(reservationSourceLabel(reservation.source), AppTextStyles::captionMuted());
  // Reminders already sent or failed do not appear on the card; the details dialog shows those
  // states.
  if (reservation.reminderStatus == QLatin1String("queued")) fact(QStringLiteral("تذكير"), AppTextStyles::captionMuted());
  if (reservation.notes && !reservation.notes->isEmpty()) fact(*reservation.notes, AppTextStyles::captionMuted());
  middleColumn->addWidget(factsBox);
  row->addWidget(middle, 1);

  const ReservationStatusPresentation status = reservationStatusPresentation(reservation.status);
  auto* badge = new StatusBadge(status.label, status.tone, true, this);
  badge->setObjectName(QStringLiteral("reservation-status"));
  row->addWidget(badge, 0, Qt::AlignTop);

  // Without this branch menuButton_ stays null, and hasMenu() and openMenu() both rely on that.
  if (reservation.isActive() || reservation.isWaitlisted()) {
    auto* menu = new AppIconButton(AppIcons::moreVert, QStringLiteral("خيارات أخرى"), this, 18);
    menu->setObjectName(QStringLiteral("reservation-menu-") + reservation.id);
    menu->setFixedWidth(kMenuWidth);
    connect(menu, &QAbstractButton::clicked, this, [this] { openMenu(); });
    menuButton_ = menu;
    row->addWidget(menu, 0, Qt::AlignTop);
  } else {
    // Keeps the menu's width free so the badge does not slide to the card's edge.
    row->addSpacing(kMenuWidth);
  }
}

QMenu* ReservationCard::openMenu() {
  if (!menuButton_) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("reservation-card-menu"));
  // Each opening builds a new menu that deletes itself on closing, so the returned pointer must
  // not be kept past that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setLayoutDirection(Qt::RightToLeft);
  menu->setStyleSheet(QStringLiteral("QMenu::item { color: #C4352B; padding: 6px 18px; }"));
  QAction* cancel = menu->addAction(QStringLiteral("إلغاء الحجز"));
  cancel->setObjectName(QStringLiteral("reservation-card-cancel"));
  // Only reports the choice; the card keeps its look until the screen replaces it.
  connect(cancel, &QAction::triggered, this, [this] { if (onCancel_) onCancel_(); });
  // popup() returns at once, unlike exec(), so the caller receives the menu while it is open.
  menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
  return menu;
}

}  // namespace orvanta
