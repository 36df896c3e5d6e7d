/*
 * Tests the reservations screen, its calendar, cards and dialogs against stored bookings, with the
 * fixture's clock at 10:00 on 14 March 2026 unless a test moves it. The usual path is to seed
 * rows, show the screen, press a widget found by its key, wait for the state and the drawing to
 * settle, and then check widgets and tables. The order matters: the month is read when the screen
 * opens, so rows seeded later need a reload to appear. The calendar and card tests need no
 * database and build their widget directly.
 */
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "features/reservations/presentation/widgets/create_reservation_dialog.h"
#include "features/reservations/presentation/widgets/reservation_card.h"

#include "features/reservations/presentation/reservations_screen_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/screenshot.h"
#include "support/time_zone.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::typeText;

// Adds shortcuts for what these tests read most. The lookups by key search open dialogs too, and
// give null when nothing matches.
class ReservationsScreenTest : public testing::ReservationsScreenFixture {
 protected:
  QString subtitle() const { return screen->header()->findChild<AppText*>(QStringLiteral("page-header-subtitle"))->text(); }

  // Null when the booking is not listed on the selected day, which is how tests check that one is
  // absent.
  ReservationCard* card(const QString& id) { return find<ReservationCard>(QStringLiteral("reservation-") + id); }

  // Reads the booking through the repository and not from the screen. The range runs from the 14th
  // at 00:00 to the 16th at 00:00, so it covers just today and tomorrow of the fixture's clock.
  Reservation loaded(const QString& id) {
    for (const Reservation& r : ok(reservations->getReservations(at(0), at(0, 0, 16)))) {
      if (r.id == id) return r;
    }
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and an
    // empty booking handed back.
    ADD_FAILURE() << "no booking " << id.toStdString();
    return {};
  }

  AppTextField* field(const QString& key) { return testing::textFieldOf(find<QLineEdit>(key)); }

  DateTime::Fields selected() const { return screen->selectedDay().toLocal().fields(); }

  void type(const QString& key, const QString& text) {
    auto* edit = find<QLineEdit>(key);
    ASSERT_NE(edit, nullptr) << key.toStdString();
    edit->clear();
    edit->setFocus();
    typeText(edit, text);
  }
};

TEST_F(ReservationsScreenTest, TheDayListsItsBookingsInEveryStatusAndCountsOnlyActiveOnesWithinTheHour) {
  // Six bookings around one day. Five are on the 14th and make the first count; the one at
  // midnight belongs to the 15th. Three of them start before 11:00, yet just the pending one at
  // 10:30 makes the second count, as the other two are cancelled or on the waitlist.
  const QString soon = book(at(10, 30), 60).id;        // pending, starts in 30 minutes
  // Runs from 23:30 to midnight and still belongs to the 14th; the next one starts exactly at that
  // midnight and does not.
  const QString late = seedReservation(at(23, 30), 30, QStringLiteral("confirmed"));
  const QString nextDay = seedReservation(at(0, 0, 15), 60, QStringLiteral("confirmed"));
  const QString cancelled = seedReservation(at(10, 20), 60, QStringLiteral("cancelled"));
  const QString waiting = seedReservation(at(10, 40), 60, QStringLiteral("pending"), 1);
  const QString gone = seedReservation(at(12, 0), 60, QStringLiteral("completed"), std::nullopt, otherResource);
  // Removes the resource after its booking was stored. The booking must stay listed, without a
  // resource name on its card.
  sql("UPDATE resources SET is_deleted = 1 WHERE id = ?", {otherResource});

  showScreen();
  // Resource labels arrive apart from the bookings, so the end of the first load does not mean
  // that the cards have their names.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return !screen->resourceLabels().empty(); }));
  EXPECT_EQ(subtitle(), QStringLiteral("٥ حجز لهذا اليوم · ١ خلال ساعة"));
  EXPECT_EQ(card(nextDay), nullptr);
  // Stops the test if a card is missing, since the checks below use the pointers directly.
  for (const QString& id : {soon, late, cancelled, waiting, gone}) ASSERT_NE(card(id), nullptr);
  EXPECT_NE(card(soon)->findChild<AppText*>(QStringLiteral("reservation-upcoming")), nullptr);
  for (const QString& id : {late, cancelled, waiting, gone}) {
    EXPECT_EQ(card(id)->findChild<AppText*>(QStringLiteral("reservation-upcoming")), nullptr);
  }
  // The menu is for bookings that can still change, including one on the waitlist. Cancelled and
  // completed ones have none.
  EXPECT_TRUE(card(soon)->hasMenu());
  EXPECT_TRUE(card(waiting)->hasMenu());
  EXPECT_FALSE(card(cancelled)->hasMenu());
  EXPECT_FALSE(card(gone)->hasMenu());
  EXPECT_TRUE(card(waiting)->facts().contains(QStringLiteral("انتظار #١")));
  EXPECT_NE(card(soon)->findChild<AppText*>(QStringLiteral("reservation-resource")), nullptr);
  EXPECT_EQ(card(gone)->findChild<AppText*>(QStringLiteral("reservation-resource")), nullptr);
  // The calendar marks both days of the month that hold bookings.
  EXPECT_EQ(screen->calendar()->markedDays(), (std::vector<int>{14, 15}));
  saveScreenshot(&window, "reservations_day_1366");
  // Below 1200 the calendar and the list are stacked. Both widgets are resized, as the screen does
  // not follow the window by itself.
  screen->resize(800, 768);
  window.resize(800, 768);
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return !screen->isSideBySide(); }));
  saveScreenshot(&window, "reservations_day_800");
}

TEST_F(ReservationsScreenTest, AnEmptyDayShowsZeroCountsAndTheCalendarSitsBesideTheListFrom1200) {
  // One pixel under the width at which the two panels move side by side.
  showScreen(1199);
  EXPECT_EQ(subtitle(), QStringLiteral("٠ حجز لهذا اليوم · ٠ خلال ساعة"));
  EXPECT_NE(find(QStringLiteral("reservations-empty")), nullptr);
  auto* calendarPanel = find(QStringLiteral("reservations-calendar-panel"));
  auto* dayPanel = find(QStringLiteral("reservations-day-panel"));
  ASSERT_NE(calendarPanel, nullptr);
  EXPECT_FALSE(screen->isSideBySide());
  // Stacked means that the calendar's bottom edge is at or above the top of the day panel; the +1
  // lets the edges touch. Both points are mapped to the window because the panels may have
  // different parents.
  EXPECT_LT(calendarPanel->mapTo(&window, QPoint()).y() + calendarPanel->height(), dayPanel->mapTo(&window, QPoint()).y() + 1);
  EXPECT_LE(calendarPanel->width(), ReservationsScreen::kNarrowCalendarMaxWidth);

  window.resize(1200, 768);
  screen->resize(1200, 768);
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return screen->isSideBySide(); }));
  // Looked up again, so the checks do not depend on the panels surviving the change of layout.
  calendarPanel = find(QStringLiteral("reservations-calendar-panel"));
  dayPanel = find(QStringLiteral("reservations-day-panel"));
  EXPECT_EQ(calendarPanel->width(), ReservationsScreen::kCalendarWidth);
  EXPECT_EQ(calendarPanel->mapTo(&window, QPoint()).y(), dayPanel->mapTo(&window, QPoint()).y());
  // Right to left: the calendar is on the leading (right) side.
  EXPECT_GT(calendarPanel->mapTo(&window, QPoint()).x(), dayPanel->mapTo(&window, QPoint()).x());
  saveScreenshot(&window, "reservations_empty_day_1200");
}

TEST_F(ReservationsScreenTest, TomorrowIsTheNextCalendarDayAtTheSameWallTimeAndLoadsItsMonth) {
  // Must be in force before the cases are built, because their QDateTime values are in local time.
  const testing::ScopedTimeZone cairo("Africa/Cairo");  // summer time begins at 00:00 on Friday 24 April 2026
  struct Case {
    QDateTime now;
    int month, day, hour, minute;
  };
  // In the first case 24 hours after 23:30 would be 00:30 on 25 April, since 24 April has no hour
  // from 00:00 to 01:00. The day must grow by one on the calendar instead. The second case also
  // moves the calendar to another month.
  const Case cases[] = {
      {QDateTime(QDate(2026, 4, 23), QTime(23, 30)), 4, 24, 23, 30},  // a 23-hour day follows
      {QDateTime(QDate(2026, 3, 31), QTime(23, 59)), 4, 1, 23, 59},   // the last day of a month
  };
  for (const Case& c : cases) {
    // Set before the screen is built, because the first load takes its day from the clock.
    clock->set(c.now);
    // Seeded at noon of the target day. In the second case the screen first loads March, so the
    // card on 1 April appears only if the button also loads the new month.
    const QString booked = seedReservation(DateTime::local(2026, c.month, c.day, 12), 60, QStringLiteral("pending"));
    showScreen();
    press(find<AppButton>(QStringLiteral("reservations-tomorrow")));
    settle();
    const DateTime::Fields f = selected();
    EXPECT_EQ(f.month, c.month);
    EXPECT_EQ(f.day, c.day);
    EXPECT_EQ(f.hour, c.hour);
    EXPECT_EQ(f.minute, c.minute);
    EXPECT_EQ(screen->calendar()->displayedMonth().fields().month, c.month);
    EXPECT_NE(card(booked), nullptr);
    // Going back must use the clock's date and not the day that was selected before.
    press(find<AppButton>(QStringLiteral("reservations-today")));
    settle();
    EXPECT_EQ(selected().day, c.now.date().day());
    // The next round makes a new screen in the same window, and widgets with the same keys in the
    // old one would be found first.
    delete screen;
  }
}

TEST_F(ReservationsScreenTest, AFailedLoadShowsTheErrorWithRetryAndKeepsTheHeaderUsable) {
  showScreen();
  // Renaming the table makes the next read fail while the rows are kept, so the same data can be
  // brought back below.
  sql("ALTER TABLE reservations RENAME TO reservations_gone");
  press(find<QAbstractButton>(QStringLiteral("reservations-refresh")));
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return find(QStringLiteral("reservations-error")) != nullptr; }));
  // A failed load leaves the counts blank, so the header does not claim zero bookings.
  EXPECT_EQ(subtitle(), QString());
  EXPECT_NE(find<CompactErrorMessage>(QStringLiteral("reservations-error"))->retryButton(), nullptr);
  saveScreenshot(&window, "reservations_error");
  sql("ALTER TABLE reservations_gone RENAME TO reservations");
  // Leaves the error through the header and not through the retry button. The load for the new day
  // succeeds and takes the error away.
  press(find<AppButton>(QStringLiteral("reservations-tomorrow")));
  settle();
  EXPECT_EQ(find(QStringLiteral("reservations-error")), nullptr);
  EXPECT_EQ(selected().day, 15);
}

TEST_F(ReservationsScreenTest, ThePickedDateBecomesTheSelectedDay) {
  showScreen();
  AppDialog* picker = screen->openDatePicker();
  auto* calendar = picker->findChild<QCalendarWidget*>(QStringLiteral("reservation-date-picker-calendar"));
  ASSERT_NE(calendar, nullptr);
  // The picker reaches one year back and one year ahead of the clock's date, 14 March 2026.
  EXPECT_EQ(calendar->minimumDate(), QDate(2025, 3, 14));
  EXPECT_EQ(calendar->maximumDate(), QDate(2027, 3, 14));
  calendar->setSelectedDate(QDate(2026, 5, 2));
  // The date counts only once it is confirmed; choosing it in the calendar comes first.
  press(picker->findChild<AppButton*>(QStringLiteral("reservation-date-picker-ok")));
  settle();
  EXPECT_EQ(selected().month, 5);
  EXPECT_EQ(selected().day, 2);
  EXPECT_EQ(find<AppDateText>(QStringLiteral("reservations-selected-date"))->text(), QStringLiteral("٢٠٢٦/٠٥/٠٢"));
}

TEST(ReservationCalendarTest, TheGridHasARowPerStartedWeekAndTheArrowsCrossYearEnds) {
  struct Case {
    int offset, length, rows;
  };
  // Rows are the empty cells before the first day plus the days, divided by seven and rounded up:
  // 5 + 31 = 36 needs 6 rows, while 0 + 28 = 28 fits exactly in 4.
  for (const Case& c : {Case{0, 28, 4}, Case{5, 31, 6}, Case{6, 30, 6}, Case{0, 31, 5}}) {
    EXPECT_EQ(ReservationCalendar::rowsFor(c.offset, c.length), c.rows) << c.offset << " " << c.length;
  }
  std::vector<DateTime> chosen;
  const DateTime now = DateTime::local(2026, 12, 20, 15, 45);
  // The calendar reports a chosen day through the first function and asks the second for the
  // current time, so a fixed `now` makes the test independent of the real date.
  ReservationCalendar calendar([&](const DateTime& d) { chosen.push_back(d); }, [now] { return now; });
  calendar.show();
  calendar.setBookings({}, DateTime::local(2026, 12, 5));
  // December to January has to raise the year as well; the two steps back then cross the same
  // border the other way.
  calendar.nextMonth();
  EXPECT_EQ(calendar.displayedMonth(), DateTime::local(2027, 1, 1));
  calendar.previousMonth();
  calendar.previousMonth();
  EXPECT_EQ(calendar.displayedMonth(), DateTime::local(2026, 11, 1));
  // A redraw with the same selection keeps the browsed month; a selection in another month moves it.
  calendar.setBookings({}, DateTime::local(2026, 12, 5));
  EXPECT_EQ(calendar.displayedMonth(), DateTime::local(2026, 11, 1));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the cells of earlier months
  // Cells are named by day number alone, so a cell of another month still waiting for deletion
  // could be found for "day-9". That is why the deferred deletes run first.
  QTest::mouseClick(calendar.findChild<QWidget*>(QStringLiteral("reservation-calendar-day-9")), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1u);
  // A click gives the start of the day in the displayed month, not in the month of the current
  // selection.
  EXPECT_EQ(chosen.back(), DateTime::local(2026, 11, 9));
  // The selection has now moved to November, the month on view, so nothing is scrolled.
  calendar.setBookings({}, chosen.back());
  EXPECT_EQ(calendar.displayedMonth(), DateTime::local(2026, 11, 1));
  // "اليوم" reports now even when the current month is already on view.
  calendar.setBookings({}, now);
  // The report carries the full current time, 15:45, unlike a click on a cell.
  calendar.goToToday();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen.back(), now);
  // February 2026 starts on a Sunday and has 28 days.
  calendar.setBookings({}, DateTime::local(2026, 2, 10));
  // With weeks starting on Sunday no cell is empty before the first day, so 28 days fill four rows
  // and no fifth is added.
  EXPECT_EQ(calendar.gridRows(), 4);
}

TEST(ReservationCardTest, TheSecondLineNamesOnlyWhatTheBookingHas) {
  Reservation r;
  r.id = QStringLiteral("r1");
  r.customerName = QStringLiteral("ليلى");
  r.customerPhone = QStringLiteral("01112223334");
  r.reservationTime = DateTime::local(2026, 3, 14, 18);
  // Longer than an hour, yet the card must write it as 90 minutes and not as hours.
  r.estimatedDuration = std::chrono::minutes(90);
  struct Case {
    int64_t deposit;
    QString depositStatus, source, reminder;
    QStringList facts;
  };
  // The amount decides whether a deposit is named, and the status only adds the word for paid:
  // 5000 with "none" shows the plain deposit, while 0 with "paid" shows nothing. A reminder is
  // named when queued, and the source "staff" adds no fact.
  const Case cases[] = {
      {5000, QStringLiteral("none"), QStringLiteral("staff"), QStringLiteral("none"),
       {QStringLiteral("٩٠ دقيقة"), QStringLiteral("عربون ") + formatMoney(Money::fromPiastres(5000))}},
      {5000, QStringLiteral("paid"), QStringLiteral("telegram"), QStringLiteral("queued"),
       {QStringLiteral("٩٠ دقيقة"), QStringLiteral("عربون ") + formatMoney(Money::fromPiastres(5000)) + QStringLiteral(" مدفوع"),
        QStringLiteral("الموظف"), QStringLiteral("تذكير")}},
      {0, QStringLiteral("paid"), QStringLiteral("whatsapp"), QStringLiteral("none"),
       {QStringLiteral("٩٠ دقيقة"), QStringLiteral("واتساب")}},
  };
  // One booking is reused; the four fields set here are the only ones that differ between cases.
  for (const Case& c : cases) {
    r.depositAmount = c.deposit;
    r.depositStatus = c.depositStatus;
    r.source = c.source;
    r.reminderStatus = c.reminder;
    // No resource name, no actions and not upcoming, so just the booking's own values can add
    // facts.
    ReservationCard card(r, std::nullopt, {}, {}, false);
    EXPECT_EQ(card.facts(), c.facts) << c.source.toStdString();
    // Arabic facts read right to left, the number before its unit.
    for (AppText* text : card.findChildren<AppText*>()) {
      if (text->text() == QStringLiteral("٩٠ دقيقة")) {
        EXPECT_TRUE(text->isRightToLeftText());
      }
    }
  }
  EXPECT_EQ(reservationStatusPresentation(ReservationStatus::NoShow).label, QStringLiteral("لم يحضر"));
  EXPECT_EQ(reservationStatusPresentation(ReservationStatus::Confirmed).tone, StatusTone::success);
}

TEST_F(ReservationsScreenTest, TheCardMenuCancelsWithTheDefaultReasonAndTheMonthReloads) {
  const QString id = book(at(18), 60).id;
  showScreen();
  QMenu* menu = card(id)->openMenu();
  ASSERT_NE(menu, nullptr);
  // The first entry of the menu is the one that opens the cancel dialog, so reordering the menu
  // breaks this test.
  menu->actions().front()->trigger();
  auto* dialog = find<CancelReservationDialog>(QStringLiteral("cancel-reservation-dialog"));
  ASSERT_NE(dialog, nullptr);
  // A reason of blanks counts as none. The default text must then reach the audit log, which is
  // searched below.
  find<QPlainTextEdit>(QStringLiteral("cancel-reservation-reason"))->setPlainText(QStringLiteral("   "));
  testing::saveDialogScreenshot(dialog, QStringLiteral("reservation_cancel_dialog"));
  press(find<AppButton>(QStringLiteral("cancel-reservation-confirm")));
  // Waits for the table first and for the screen after that, since the month is read again once
  // the cancellation is stored.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return stored(id).status == "cancelled"; }));
  settle();
  // LIKE with % on both sides finds the default reason inside the longer logged value. A count of
  // one also rules out a second log entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ? AND new_value LIKE ?",
                  {id, QStringLiteral("%تم الإلغاء بواسطة الموظف%")}),
            1);
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] {
    // The card may be missing for a moment while the list is rebuilt, so null means keep waiting.
    auto* c = card(id);
    return c && c->findChild<StatusBadge*>(QStringLiteral("reservation-status"))->label() == QStringLiteral("ملغي");
  }));
  EXPECT_FALSE(card(id)->hasMenu());
}

TEST_F(ReservationsScreenTest, TheDetailsOfferTheActionsTheBookingsStateAllows) {
  struct Case {
    const char* name;
    QString id;
    QStringList actions;
  };
  // The bookings differ in start, status and waitlist place, the three things the offered actions
  // depend on. The cancelled and the waitlisted booking can share 19:00.
  const QString later = book(at(18), 60).id;
  const QString started = book(at(9, 30), 60).id;  // pending, began half an hour ago
  const QString tomorrow = seedReservation(at(18, 0, 15), 60, QStringLiteral("confirmed"));
  const QString waiting = seedReservation(at(19), 60, QStringLiteral("pending"), 1);
  const QString cancelled = seedReservation(at(19), 60, QStringLiteral("cancelled"));
  // Start is offered for today's two bookings but not for tomorrow's or the waitlisted one.
  // No-show replaces edit once the time has passed, as for 9:30 at a clock of 10:00. Confirm is
  // left out for the one already confirmed. A cancelled booking can only be closed. The order of
  // the keys is checked too.
  const Case cases[] = {
      {"later today", later,
       {"reservation-details-confirm", "reservation-details-start", "reservation-details-edit",
        "reservation-details-close", "reservation-details-cancel"}},
      {"already begun", started,
       {"reservation-details-start", "reservation-details-no-show", "reservation-details-close",
        "reservation-details-cancel"}},
      {"confirmed tomorrow", tomorrow,
       {"reservation-details-edit", "reservation-details-close", "reservation-details-cancel"}},
      {"waitlisted", waiting, {"reservation-details-edit", "reservation-details-close", "reservation-details-cancel"}},
      {"cancelled", cancelled, {"reservation-details-close"}},
  };
  showScreen();
  for (const Case& c : cases) {
    const Reservation r = loaded(c.id);
    ReservationDetailsDialog* dialog = screen->openDetails(r);
    // The dialog looks up related data after it opens, and the buttons are final only when that
    // has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isLookingUp(); }));
    // The actions are drawn after the lookup answers; on a loaded machine that takes more than one
    // pass of the event loop.
    (void)QTest::qWaitFor([&] { return actionKeys(dialog) == c.actions; });
    // The wait above ignores its own result; on a timeout this check fails instead and prints the
    // actual keys with the name of the case.
    EXPECT_EQ(actionKeys(dialog), c.actions) << c.name;
    if (c.id == waiting) testing::saveDialogScreenshot(dialog, QStringLiteral("reservation_details_waitlisted"));
    if (c.id == started) testing::saveDialogScreenshot(dialog, QStringLiteral("reservation_details_begun"));
    dialog->dismiss();
    // Runs the deferred deletes now, so the dialog of this case is gone before the next one opens
    // under the same keys.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ReservationsScreenTest, StartingTheSessionLinksItAndLeavesOnlyClose) {
  const QString id = book(at(10, 15), 60).id;
  showScreen();
  // The only booking of the day, taken as the screen holds it. Starting at 10:15, it can be
  // started straight away.
  const Reservation r = screen->dayBookings().front();
  ReservationDetailsDialog* dialog = screen->openDetails(r);
  // All three lookups answered: the resource's label stands in place of "جاري التحميل...".
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // A redraw leaves the old labels waiting for deletion under the same key. Without this line
    // find() could go on returning the loading text until the wait times out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* resourceText = find<AppText>(QStringLiteral("reservation-details-resource"));
    return !dialog->isLookingUp() && resourceText && resourceText->text().contains(QStringLiteral(" - "));
  }));
  press(find<AppButton>(QStringLiteral("reservation-details-start")));
  // The start has three visible effects that may come at different times: the dialog's own flag,
  // the end of the new lookup and the button for the started session.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] {
    return dialog->sessionStarted() && !dialog->isLookingUp() &&
           find<AppButton>(QStringLiteral("reservation-started-session")) != nullptr;
  }));
  EXPECT_EQ(find<AppButton>(QStringLiteral("reservation-started-session"))->text(), QStringLiteral("بدأت الجلسة · ليلى"));
  // The booking is now completed, so starting, editing and cancelling are all gone.
  EXPECT_EQ(actionKeys(dialog), QStringList{QStringLiteral("reservation-details-close")});
  EXPECT_EQ(find<StatusBadge>(QStringLiteral("reservation-details-status"))->label(), QStringLiteral("مكتمل"));
  EXPECT_EQ(stored(id).status, "completed");
  testing::saveDialogScreenshot(dialog, QStringLiteral("reservation_details_started"));
  press(find<AppButton>(QStringLiteral("reservation-started-session")));
  // The button only asks the context to open the sessions page, so the counter is what can be
  // checked here.
  EXPECT_EQ(sessionsOpened, 1);
}

TEST_F(ReservationsScreenTest, TheBookingFormChecksItsFieldsAndSendsWhatTheOperatorChose) {
  showScreen();
  press(find<ActionPill>(QStringLiteral("reservations-new")));
  // The dialog may open after the press has returned, so it is waited for and then fetched.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<CreateReservationDialog>(QStringLiteral("create-reservation-dialog")); }));
  auto* dialog = find<CreateReservationDialog>(QStringLiteral("create-reservation-dialog"));
  EXPECT_FALSE(dialog->submitButton()->isEnabled());  // no option before a resource is chosen
  dialog->chooseResource(resource);
  // Choosing a resource starts loading its prices. The form can be sent only when one of them is
  // selected, which happens here without a choice by the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->pricing().state().isLoading && dialog->pricing().state().selected(); }));
  // Lets the dialog redraw from the loaded prices before its widgets are checked.
  QCoreApplication::processEvents();
  EXPECT_NE(find<AppText>(QStringLiteral("reservation-pricing-rate")), nullptr);
  EXPECT_TRUE(dialog->submitButton()->isEnabled());

  struct Case {
    QString name, phone, deposit;
    QString nameError, phoneError, depositError;
  };
  // Each row has at least one error, so none may send. The second has one letter, nine digits and
  // a deposit that is no number. The third shows that Arabic-Indic digits count for the phone, and
  // that a negative deposit has its own message. The fourth refuses a thousands separator. An
  // empty deposit is allowed, as in the first row.
  const Case cases[] = {
      {"", "", "", "الرجاء إدخال اسم العميل", "الرجاء إدخال رقم الهاتف", ""},
      {"ل", "012345678", "abc", "اسم العميل يجب أن يكون حرفين على الأقل", "رقم الهاتف يجب أن يكون 10 أرقام على الأقل",
       "قيمة غير صالحة"},
      {"ليلى", "٠١١١٢٢٢٣٣٣٤", "-5", "", "", "العربون لا يمكن أن يكون سالباً"},
      {"ليلى", "01112223334", "1,000", "", "", "قيمة غير صالحة"},
  };
  for (const Case& c : cases) {
    field(QStringLiteral("reservation-name"))->setText(c.name);
    field(QStringLiteral("reservation-phone"))->setText(c.phone);
    field(QStringLiteral("reservation-deposit"))->setText(c.deposit);
    dialog->submit();
    EXPECT_EQ(field(QStringLiteral("reservation-name"))->errorText(), c.nameError) << c.name.toStdString();
    EXPECT_EQ(field(QStringLiteral("reservation-phone"))->errorText(), c.phoneError);
    EXPECT_EQ(field(QStringLiteral("reservation-deposit"))->errorText(), c.depositError);
    // The checks run inside submit(), so a refused form is known to be idle as soon as the call
    // returns.
    EXPECT_FALSE(dialog->isSubmitting());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations"), 0);

  // A deposit of 0.00 goes as no deposit whatever status was chosen; Arabic-Indic digits go as ASCII.
  field(QStringLiteral("reservation-phone"))->setText(QStringLiteral("٠١١١٢٢٢٣٣٣٤"));
  field(QStringLiteral("reservation-deposit"))->setText(QStringLiteral("0.00"));
  auto* depositStatus = find<QComboBox>(QStringLiteral("reservation-deposit-status"));
  // Chosen by the stored value, not by the label, so the test does not depend on the wording or
  // order of the list.
  depositStatus->setCurrentIndex(depositStatus->findData(QStringLiteral("paid")));
  // The seconds are set on purpose: the stored booking must start at 19:45:00.
  dialog->setStartTime(QTime(19, 45, 30));
  dialog->setDuration(90);
  dialog->setWeekly(true);
  // Three weeks from 14 March are the 14th, 21st and 28th; the first and last are checked below.
  dialog->setWeeks(3);
  auto* notes = find<QPlainTextEdit>(QStringLiteral("reservation-notes"));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->placeholderText(), QStringLiteral("أدخل أي ملاحظات إضافية"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("reservation_create_dialog"));
  dialog->submit();
  // While the request runs the main button keeps its size and label and shows a spinner instead.
  EXPECT_TRUE(dialog->isSubmitting());
  // Checked right after submit() and before events run, while the request is still open.
  EXPECT_TRUE(dialog->submitButton()->isBusy());
  EXPECT_FALSE(dialog->submitButton()->isEnabled());
  EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("إنشاء الحجز"));
  // Waiting for three rows covers the whole series; settle() then covers the reload that follows.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return count("SELECT COUNT(*) FROM reservations") == 3; }));
  settle();
  const auto rows = sync([&](AppDatabase& d) { return d.reservations().list("ORDER BY julianday(reservation_time)"); });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].customerPhone, QStringLiteral("01112223334"));
  EXPECT_EQ(rows[0].depositAmount, 0);
  EXPECT_EQ(rows[0].depositStatus, QStringLiteral("none"));
  // The test never picked a plan, so this is the option that was selected when the prices loaded.
  EXPECT_EQ(rows[0].pricingPlanId, plan);
  EXPECT_EQ(rows[0].estimatedDurationMinutes, 90);
  EXPECT_EQ(rows[0].recurrenceRule, QStringLiteral("weekly"));
  const DateTime::Fields f = rows[0].reservationTime.toLocal().fields();
  // Compared in local time, as that is what the operator typed.
  EXPECT_EQ(std::tuple(f.day, f.hour, f.minute, f.second), std::tuple(14, 19, 45, 0));
  EXPECT_EQ(rows[2].reservationTime.toLocal().fields().day, 28);
  EXPECT_EQ(MessageBar::current(&window)->text(), QStringLiteral("تم إنشاء الحجز بنجاح"));
  EXPECT_NE(card(rows[0].id), nullptr);
}

TEST_F(ReservationsScreenTest, TheBookingFormWithoutResourcesCannotBeSentAndAnEditKeepsTheBookingsValues) {
  // An empty resource list: the form says so and can never be sent. This dialog lives on the stack
  // and is gone before the window it belongs to.
  CreateReservationDialog empty({}, context(), std::nullopt, std::nullopt, &window);
  EXPECT_NE(empty.findChild<AppText*>(QStringLiteral("reservation-no-resources")), nullptr);
  EXPECT_FALSE(empty.submitButton()->isEnabled());

  // The 75 minutes match none of the offered durations, so the form must keep a value that no chip
  // can show.
  CreateReservationParams p = booking(at(18, 20), 75);
  p.pricingPlanId = plan;
  // Counted in hundredths: 2550 has to appear in the field as 25.50.
  p.depositAmount = 2550;
  p.depositStatus = QStringLiteral("paid");
  p.reminderStatus = QStringLiteral("queued");
  const Reservation r = book(p);
  auto c = context();
  auto resources = ok(c.getAllResources->call());
  auto* edit = new CreateReservationDialog(resources, c, std::nullopt, r, &window);
  // An edit loads the prices too, and submitting before one is selected would not go through.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->pricing().state().isLoading && edit->pricing().state().selected(); }));
  EXPECT_EQ(edit->titleText()->text(), QStringLiteral("تعديل الحجز"));
  EXPECT_EQ(edit->durationMinutes(), 75);
  EXPECT_EQ(edit->startTime(), QTime(18, 20));
  EXPECT_EQ(testing::textFieldOf(edit, QStringLiteral("reservation-deposit"))->text(), QStringLiteral("25.50"));
  EXPECT_TRUE(edit->findChild<AppSwitch*>(QStringLiteral("reservation-reminder"))->isChecked());
  // An edit changes one booking, so it does not offer to repeat it weekly.
  EXPECT_EQ(edit->findChild<AppSwitch*>(QStringLiteral("reservation-weekly")), nullptr);
  // No chip may be marked for 75 minutes, since rounding to the nearest one would change the
  // booking on saving.
  for (int minutes : CreateReservationDialog::kDurations) {
    EXPECT_FALSE(edit->findChild<AppChoiceChip*>(QStringLiteral("reservation-duration-%1").arg(minutes))->isSelected());
  }
  // The duration is the only change, so the deposit and status checked below must come through the
  // form untouched.
  edit->setDuration(120);
  edit->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored(r.id).estimatedDurationMinutes == 120; }));
  EXPECT_EQ(stored(r.id).depositAmount, 2550);
  EXPECT_EQ(stored(r.id).status, "pending");
  // Deleted here by hand, before the fixture is torn down.
  delete edit;
}

}  // namespace
}  // namespace orvanta
