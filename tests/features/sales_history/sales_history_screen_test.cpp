/*
 * Runs the sales history screen against a real test database: rows seeded through the tables are
 * read by the repository and its use cases, held in the cubit's state and drawn by the widget,
 * which the tests then inspect. The fixture seeds three events before each screen test, so counts
 * of rows and filter entries start from that known set. Loading is asynchronous, so a test waits
 * for the cubit's state or the drawn widget to meet a condition before it asserts. The fixture and
 * the screen share one cubit, which lets a test follow a choice made on the screen into the state.
 * The closing test needs no widget and checks the range and label functions directly.
 */
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/dense_list_view.h"
#include "features/sales_history/data/repositories/sales_history_repository_impl.h"
#include "features/sales_history/domain/usecases/sales_history_usecases.h"
#include "features/sales_history/presentation/cubit/sales_history_cubit.h"
#include "features/sales_history/presentation/pages/sales_history_labels.h"
#include "features/sales_history/presentation/pages/sales_history_screen.h"

#include "support/calendar_checks.h"
#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/list_parts.h"
#include "support/dialog_screenshot.h"
#include "support/edition_texts.h"
#include "support/screen_texts.h"
#include "support/screenshot.h"
#include "support/settled.h"
#include "support/seeded_users.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class SalesHistoryScreenTest : public testing::DaoTest {
 protected:
  // Seeds a cash sale of 10000, a return of -4000 against it one minute later and a card sale of
  // 1500 a minute after that. Counts in the tests build on these three: 603 rows on the long day
  // are 600 plus them.
  void SetUp() override {
    admin = testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
    // The first event lies an hour before the fake clock and the last 3480 seconds before it, so
    // none is in the future for the cubit, which gets the same clock.
    const DateTime at = DateTime::fromQDateTime(clock->now()).addSeconds(-3600);
    customer = testing::newId();
    sale = testing::newId();
    sync([&](AppDatabase& d) {
      d.customers().insert(CustomersCompanion::insert(customer, QStringLiteral("منى السيد"), at, at));
      const QString product = testing::newId();
      d.products().insert(ProductsCompanion::insert(product, QStringLiteral("كولا"),
                                                    QStringLiteral("00000000-0000-0000-0000-000000000000"), 2500, 0, at, at));
      // Amounts are in hundredths: four units at 2500 make 10000, which the detail dialog must
      // show as ١٠٠٫٠٠.
      TransactionsCompanion s = TransactionsCompanion::insert(sale, QStringLiteral("sale"), 10000, QStringLiteral("cash"), admin, at, at);
      s.customerId = customer;
      d.transactions().insert(s);
      d.transactionItems().insert(TransactionItemsCompanion::insert(testing::newId(), sale, product, QStringLiteral("كولا"), 4,
                                                                    2500, 10000, at));
      // A return is stored with a negative amount. Linked through originalSaleId, its 4000 out of
      // 10000 is what makes the sale read as partly returned.
      TransactionsCompanion r = TransactionsCompanion::insert(testing::newId(), QStringLiteral("return"), -4000,
                                                              QStringLiteral("cash"), admin, at.addSeconds(60), at.addSeconds(60));
      r.originalSaleId = sale;
      r.customerId = customer;
      r.notes = QStringLiteral("تالف");
      d.transactions().insert(r);
      // No customer is set here, so the seeded events name a single customer between them.
      d.transactions().insert(TransactionsCompanion::insert(testing::newId(), QStringLiteral("sale"), 1500, QStringLiteral("card"),
                                                            admin, at.addSeconds(120), at.addSeconds(120)));
    });
    auto repository = std::make_shared<SalesHistoryRepositoryImpl>(db);
    cubit = std::make_shared<SalesHistoryCubit>(std::make_shared<LoadSalesHistory>(repository),
                                                std::make_shared<GetSalesHistoryDetail>(repository), clock);
  }

  // Waits for two separate results: the page from the cubit, and the display data (names for the
  // rows) that the callback reads for that page. The wait is an EXPECT because the fatal ASSERT
  // macros cannot be used in a function that returns a value.
  std::unique_ptr<SalesHistoryScreen> open() {
    // The init-capture copies the database pointer instead of capturing the fixture, and the
    // events are copied into the inner lambda, so neither depends on the caller's variables when
    // the work runs.
    auto screen = std::make_unique<SalesHistoryScreen>(cubit, admin, [db = db](std::vector<MoneyEvent> events) {
      return db->run([events](AppDatabase& d) { return SalesHistoryDisplayData::read(d, events); });
    });
    testing::showAndSettle(screen.get(), QSize(1200, 760));
    EXPECT_TRUE(testing::waitUntilDrawn(screen.get(), [&] {
      return cubit->state().page && !screen->displayData().employees.isEmpty();
    }));
    return screen;
  }

  // Gives the filters sources of their own: all employee choices, and customers matching what is
  // typed. Just the customer search test calls it; in the others the filters have nothing beyond
  // what the screen offers without sources.
  void giveFilterSources(SalesHistoryScreen& screen) {
    screen.setFilterSources(SalesHistoryFilterSources{
        [db = db] { return db->run([](AppDatabase& d) { return SalesHistoryDisplayData::employeeChoices(d); }); },
        [db = db](QString typed) {
          return db->run([typed](AppDatabase& d) { return SalesHistoryDisplayData::customerChoices(d, typed); });
        }});
  }

  // Searches all descendants and needs both the object name and the type to match; otherwise the
  // result is null, which is why several callers assert on it first.
  template <class T = QWidget>
  static T* find(QWidget* root, const QString& key) {
    return root->findChild<T*>(key);
  }

  // Created together with the fixture object, so SetUp can already read it for the seeded times
  // before passing it to the cubit.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<SalesHistoryCubit> cubit;
  QString admin, customer, sale;
};

// The customer filter lists customers the page does not show, found by what is typed; a chosen
// one stays listed while its page is shown.
TEST_F(SalesHistoryScreenTest, theCustomerFilterSearchesAsTypedAndKeepsTheChosenOne) {
  // Neither this customer nor the cashier below has an event, so they can reach the filters only
  // through the filter sources, not through the page.
  const QString absent = testing::newId();
  const QString cashier = testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});
  sync([&](AppDatabase& d) {
    const DateTime at = DateTime::fromQDateTime(clock->now()).addSeconds(-7200);
    d.customers().insert(CustomersCompanion::insert(absent, QStringLiteral("سمير فهمي"), at, at));
  });
  auto screen = open();
  giveFilterSources(*screen);
  auto* customers = find<QComboBox>(screen.get(), QStringLiteral("history-filter-customer"));
  auto* employees = find<QComboBox>(screen.get(), QStringLiteral("history-filter-employee"));
  ASSERT_TRUE(customers->isEditable());
  // Every account for the employee filter, though only the manager is on the page.
  EXPECT_TRUE(QTest::qWaitFor([&] { return employees->findData(cashier) >= 0; }));
  // findData gives -1 for a missing id, so this waits until the unfiltered list holds both the
  // customer on the page and the one who is not.
  EXPECT_TRUE(QTest::qWaitFor([&] { return customers->findData(absent) >= 0 && customers->findData(customer) >= 0; }));

  customers->lineEdit()->setFocus();
  testing::typeText(customers->lineEdit(), QStringLiteral("سمير"));
  // The entry at index 0 stays and the match follows at index 1; a count of 2 shows that the other
  // customer has dropped out of the list.
  EXPECT_TRUE(QTest::qWaitFor([&] { return customers->count() == 2 && customers->findData(absent) == 1; }));
  EXPECT_TRUE(customers->currentText().startsWith(QStringLiteral("سمير")));  // the typed text stays, maybe completed
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_customer_search"), QSize(1200, 760));

  // The chosen customer has no events, so the reloaded page cannot supply his entry. Waiting for
  // isLoading to clear makes the checks below look at the combo after that reload.
  customers->setCurrentIndex(customers->findData(absent));
  EXPECT_TRUE(QTest::qWaitFor([&] { return cubit->state().filters.customerId == absent && !cubit->state().isLoading; }));
  // Taking the focus away ends the typing. The combo must then still hold the chosen id and show
  // the full name rather than the typed part.
  screen->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return customers->currentData().toString() == absent; }));
  EXPECT_EQ(customers->currentText(), QStringLiteral("سمير فهمي"));
}

// Follows one sale through the whole screen: its row in the list, its detail dialog, and then a
// filter that removes it.
TEST_F(SalesHistoryScreenTest, listsTheDaysEventsWithNamesTotalsAndReturnBadges) {
  auto screen = open();
  auto* panel = find<DenseListPanel>(screen.get(), QStringLiteral("history-events"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->rowCount(), 3);
  QString saleEvent;
  // The event id ends with the transaction id but is not assumed to equal it, so the id is taken
  // from the loaded page; the keys of the row's parts are built from it.
  for (const MoneyEvent& event : cubit->state().page->events()) {
    if (event.id.endsWith(sale)) saleEvent = event.id;
  }
  ASSERT_TRUE(testing::listPart(screen.get(), QStringLiteral("history-row:") + saleEvent).has_value());
  // The parts of a row are looked up by key through the list rather than as child widgets. A part
  // that is not found reads as an empty string, so the comparison fails with a message instead of
  // an empty optional being dereferenced.
  const auto textOf = [&](const QString& key) {
    const std::optional<testing::ListPartFound> found = testing::listPart(screen.get(), key + saleEvent);
    return found ? found->hit.text : QString();
  };
  EXPECT_EQ(textOf(QStringLiteral("history-kind:")), "بيع نقطة البيع");
  EXPECT_TRUE(textOf(QStringLiteral("history-subtitle:")).contains(QStringLiteral("منى السيد")));
  EXPECT_TRUE(textOf(QStringLiteral("history-subtitle:")).contains(QStringLiteral("manager")));
  EXPECT_EQ(textOf(QStringLiteral("history-return-badge:")), "مرتجع جزئي");
  auto* customers = find<QComboBox>(screen.get(), QStringLiteral("history-filter-customer"));
  // One fixed entry and one customer: the sale and its return share the customer, who is listed
  // once, and the card sale has none.
  EXPECT_EQ(customers->count(), 2);
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_today"), QSize(1200, 760));

  // The detail of the sale, with its item lines and its return.
  ASSERT_TRUE(testing::clickListPart(screen.get(), QStringLiteral("history-row:") + saleEvent));
  auto* dialog = find<AppDialog>(screen.get(), QStringLiteral("history-detail-dialog"));
  ASSERT_NE(dialog, nullptr);
  // Collects the texts afresh on each call, because the dialog is found before its detail has
  // necessarily arrived and the wait below polls until the item line appears.
  const auto dialogText = [&] {
    QStringList all;
    for (AppText* t : dialog->findChildren<AppText*>()) all << t->text();
    return all.join(QLatin1Char('\n'));
  };
  // Both conditions are needed: the state can hold the detail before the dialog has drawn it. If
  // five seconds are not enough, the failure prints what the dialog did show.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return cubit->state().detail.has_value() && dialogText().contains(QStringLiteral("كولا × ٤ — ١٠٠٫٠٠ ج.م"));
  }, 5000)) << dialogText().toStdString();
  const QString text = dialogText();
  EXPECT_TRUE(text.contains(QStringLiteral("كولا × ٤ — ١٠٠٫٠٠ ج.م"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("توجد مرتجعات أو تصحيحات مرتبطة")));
  testing::saveDialogScreenshot(dialog, QStringLiteral("sales_history_detail"));
  dialog->dismiss();

  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_compact"), QSize(520, 900));

  // A filter by method reloads with it.
  auto* methods = find<QComboBox>(screen.get(), QStringLiteral("history-filter-method"));
  // Chosen by the stored code, not by the visible label. Only the card sale of 1500 remains, as
  // the other sale and the return are both cash.
  methods->setCurrentIndex(methods->findData(QStringLiteral("card")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->state().page && cubit->state().page->events().size() == 1; }, 5000));
}

// Builds the screen twice on the same cubit, first with no shell around it and then inside a
// marked retail shell, and compares the entries its filters offer.
TEST_F(SalesHistoryScreenTest, aShopsFiltersOfferWhatAShopDoesAndALoungesKeepEveryKind) {
  const auto entries = [](QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  };
  {
    // The enclosing block destroys this screen before the second one is created on the shared
    // cubit.
    auto lounge = open();
    const QStringList kinds = entries(find<QComboBox>(lounge.get(), QStringLiteral("history-filter-kind")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("دفعة جلسة")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("رسوم بطولة")));
    EXPECT_TRUE(entries(find<QComboBox>(lounge.get(), QStringLiteral("history-filter-method")))
                    .contains(QStringLiteral("حساب جلسة")));
  }

  QWidget shop;
  shop.setLayoutDirection(Qt::RightToLeft);
  // The mark is set before the screen is created inside the shell, so it is already there whenever
  // the screen builds its filters.
  RetailShellScope::mark(&shop);
  auto* layout = new QVBoxLayout(&shop);
  layout->setContentsMargins(0, 0, 0, 0);
  // A plain pointer is enough because the shop widget is the parent and deletes the screen when it
  // goes out of scope.
  auto* screen = new SalesHistoryScreen(
      cubit, admin,
      [db = db](std::vector<MoneyEvent> events) {
        return db->run([events](AppDatabase& d) { return SalesHistoryDisplayData::read(d, events); });
      },
      &shop);
  layout->addWidget(screen);
  testing::showAndSettle(&shop, QSize(1200, 760));
  // The shared cubit may still hold the page loaded for the first screen, so the check on the
  // display data is the part that proves this screen has finished loading.
  ASSERT_TRUE(testing::waitUntilDrawn(&shop, [&] { return cubit->state().page && !screen->displayData().employees.isEmpty(); }));
  const QStringList kinds = entries(find<QComboBox>(screen, QStringLiteral("history-filter-kind")));
  for (const char* kept : {"بيع نقطة البيع", "مرتجع", "بيع آجل", "تحصيل دين", "مرتجع آجل", "مصروف", "خصم ولاء"}) {
    EXPECT_TRUE(kinds.contains(QString::fromUtf8(kept))) << kept;
  }
  const QStringList methods = entries(find<QComboBox>(screen, QStringLiteral("history-filter-method")));
  // The methods are compared as a complete list in order, whereas the kinds above are only checked
  // for the ones that must be present.
  EXPECT_EQ(methods, (QStringList{"الكل", "نقدي", "بطاقة", "محفظة إلكترونية", "غير مسجل", "آجل", "مقسّم"}));
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // offending words.
  EXPECT_EQ(testing::loungeWordsIn(kinds), QStringList());
  EXPECT_EQ(testing::loungeWordsIn(testing::screenTexts(&shop)), QStringList());
  EXPECT_FALSE(kinds.contains(QStringLiteral("تصحيح تسوية")));
  testing::saveScreenshot(&shop, QStringLiteral("sales_history_retail"), QSize(1200, 760));
}

TEST_F(SalesHistoryScreenTest, theCustomRangeShowsBothCalendarsWholeAtEitherWindowWidthAndAppliesTheirDays) {
  auto screen = open();
  find<QAbstractButton>(screen.get(), QStringLiteral("history-preset-custom"))->click();
  auto* picker = find<AppDialog>(screen.get(), QStringLiteral("history-range-picker"));
  ASSERT_NE(picker, nullptr);
  auto* first = find<QCalendarWidget>(picker, QStringLiteral("history-range-start"));
  auto* last = find<QCalendarWidget>(picker, QStringLiteral("history-range-end"));
  // August 2025 fills all six week rows of a week that starts on Sunday: its 31st starts the sixth.
  first->setSelectedDate(QDate(2025, 8, 31));
  // The pair is deliberately reversed, with the later day in the start calendar. It also puts both
  // calendars on August 2025, with the 2nd in the first week row and the 31st in the sixth, so the
  // outermost rows are the ones in use.
  last->setSelectedDate(QDate(2025, 8, 2));
  // QCalendarWidget keeps its selection within its minimum and maximum dates, so getting the same
  // day back shows that it lies within the range on offer.
  ASSERT_EQ(first->selectedDate(), QDate(2025, 8, 31)) << "a day the picker offers";
  for (int width : {1366, 1024}) {
    // Each width gets its own host, which is gone at the end of the pass, while the same picker is
    // placed again in the next pass and clicked after the loop.
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    testing::showAndSettle(&host, QSize(width, 768));
    picker->placeOver(&host);
    testing::saveScreenshot(picker, QStringLiteral("sales_history_custom_range_%1").arg(width), picker->size());
    EXPECT_EQ(testing::calendarFaults(first, picker), QStringList()) << "من at " << width;
    EXPECT_EQ(testing::calendarFaults(last, picker), QStringList()) << "إلى at " << width;
  }
  // The days go in the order they fall, whichever calendar holds the earlier one.
  find<QAbstractButton>(picker, QStringLiteral("history-range-apply"))->click();
  // The expected range runs from the start of 2 August to one microsecond before 1 September, so
  // the 31st counts in full although the end calendar held the 2nd.
  const DateRange picked = historyRangeOfDays(QDate(2025, 8, 2), QDate(2025, 8, 31));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->state().range == picked; }, 5000));
}

// Returns alone: every figure of the page is negative, and each reads with its minus in front
// of its digits, in the totals' Arabic lines as in the rows (looked at in the screenshots).
TEST_F(SalesHistoryScreenTest, aDayOfReturnsReadsItsNegativeAmountsAsWritten) {
  auto screen = open();
  auto* kinds = find<QComboBox>(screen.get(), QStringLiteral("history-filter-kind"));
  ASSERT_NE(kinds, nullptr);
  // Leaves the seeded return of -4000 as the sole event, so the totals can come from nothing but a
  // negative amount.
  kinds->setCurrentIndex(kinds->findData(QStringLiteral("return")));
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get(), [&] {
    return cubit->state().page && cubit->state().page->events().size() == 1 && !cubit->state().isLoading;
  }));
  QStringList signedLines;
  for (AppText* text : screen->findChildren<AppText*>()) {
    // Hidden texts are left out. The match is on the order of characters in the string, minus
    // first; how right-to-left layout places that minus on the screen is a matter for the
    // screenshots.
    if (text->isVisible() && text->text().contains(QStringLiteral("-٤٠٫٠٠"))) signedLines << text->text();
  }
  EXPECT_TRUE(signedLines.contains(QStringLiteral("المقبوض · نقدي: -٤٠٫٠٠ ج.م"))) << signedLines.join(" | ").toStdString();
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_returns"), QSize(1200, 760));
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_returns_compact"), QSize(520, 900));
}

// Narrow, the four filters stand in two rows of two across the width with the button under them;
// on a short window the block above the list stops at 65 % of the height and scrolls.
TEST_F(SalesHistoryScreenTest, theFiltersFormAGridWhenNarrowAndTheUpperBlockScrollsWhenShort) {
  auto screen = open();
  // Maps the corner of a combo into the screen's coordinates, so positions compare correctly even
  // if the combos have different parents. It measures at each call, which lets the waits below see
  // the layout change.
  const auto at = [&](const char* key) {
    QWidget* combo = find<QComboBox>(screen.get(), QString::fromLatin1(key));
    return combo->mapTo(screen.get(), QPoint(0, 0));
  };
  screen->resize(520, 900);
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get(), [&] {
    return at("history-filter-kind").y() == at("history-filter-method").y() &&
           at("history-filter-employee").y() > at("history-filter-kind").y();
  }));
  EXPECT_EQ(at("history-filter-employee").y(), at("history-filter-customer").y());
  EXPECT_EQ(at("history-filter-kind").x(), at("history-filter-employee").x());
  auto* kinds = find<QComboBox>(screen.get(), QStringLiteral("history-filter-kind"));
  auto* methods = find<QComboBox>(screen.get(), QStringLiteral("history-filter-method"));
  // At the wide layout's 185 each, the pair would measure 370, so a sum above 400 shows that the
  // combos have grown with the grid.
  EXPECT_GT(kinds->width() + methods->width(), 400);  // the pair fills the width
  EXPECT_GT(find<QWidget>(screen.get(), QStringLiteral("history-clear-filters"))->mapTo(screen.get(), QPoint(0, 0)).y(),
            at("history-filter-customer").y());
  auto* upper = find<QScrollArea>(screen.get(), QStringLiteral("history-upper"));
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->verticalScrollBar()->maximum(), 0);  // tall enough: nothing to scroll

  screen->resize(520, 420);
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get(), [&] { return upper->verticalScrollBar()->maximum() > 0; }));
  // 65 % of 420 is 273, which leaves at least 147 for what is below; the next check asks that the
  // list itself gets more than 100 of it.
  EXPECT_LE(upper->height(), int(420 * 0.65));
  EXPECT_GT(find<QWidget>(screen.get(), QStringLiteral("history-events"))->height(), 100);
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_short"), QSize(520, 420));

  screen->resize(1200, 760);
  // In the grid the customer filter stands in the second row, so equal heights with the kind
  // filter mean that the single row is back. The fixed width of 185 must return with it.
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get(), [&] {
    return at("history-filter-kind").y() == at("history-filter-customer").y();
  }));
  EXPECT_EQ(kinds->width(), 185);
}

// A busy day: the list draws only the events in view, and a redraw of the same page (a width
// step) gives the same list new rows rather than a new list.
TEST_F(SalesHistoryScreenTest, aLongDayDrawsOnlyTheEventsInViewAndARedrawKeepsTheList) {
  // Events 10 seconds apart span 5990 seconds, so the last falls 4810 seconds before the clock,
  // still earlier than the three seeded events.
  const DateTime start = DateTime::fromQDateTime(clock->now()).addSeconds(-3 * 3600);
  sync([&](AppDatabase& d) {
    // A single transaction commits the 600 rows once rather than one at a time.
    d.transaction([&] {
      for (int i = 0; i < 600; ++i) {
        // Amounts rise from 100 to 60000 and the methods alternate between card and cash; every
        // third row, 200 in all, also names the customer.
        TransactionsCompanion t = TransactionsCompanion::insert(testing::newId(), QStringLiteral("sale"), 100 * (i + 1),
                                                                i % 2 ? QStringLiteral("cash") : QStringLiteral("card"), admin,
                                                                start.addSeconds(i * 10), start.addSeconds(i * 10));
        if (i % 3 == 0) t.customerId = customer;
        d.transactions().insert(t);
      }
    });
  });
  auto screen = open();
  auto* rows = find<DenseListView>(screen.get(), QStringLiteral("history-event-rows"));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->model()->rowCount(), 603);
  // Waits for a first painted row before the range is measured; otherwise a list that had painted
  // nothing could also satisfy the limit of 40.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows->paintedRows().first >= 0; }));
  EXPECT_LT(rows->paintedRows().second - rows->paintedRows().first, 40);
  rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum() / 2);
  // Guards the step above: a list without a scroll range would stay at 0 and the test would never
  // leave the top rows.
  ASSERT_GT(rows->verticalScrollBar()->value(), 0);
  // The two screenshots are also the width step, from 1200 down to 520, that makes the screen
  // redraw the page it already has.
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_long_day"), QSize(1200, 760));
  testing::saveScreenshot(screen.get(), QStringLiteral("sales_history_long_day_compact"), QSize(520, 900));
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get(), [&] { return rows->paintedRows().first >= 0; }));
  // The list is looked up by name again; getting the same pointer shows that the widget was kept,
  // and the count shows that its rows are complete.
  EXPECT_EQ(find<DenseListView>(screen.get(), QStringLiteral("history-event-rows")), rows);
  EXPECT_EQ(rows->model()->rowCount(), 603);
}

TEST(SalesHistoryRange, pickedDaysCoverWholeLocalDays) {
  // Both picked days are included: the end is the last microsecond of the 5th, reached by stepping
  // back from the start of the 6th.
  const DateRange r = historyRangeOfDays(QDate(2026, 3, 3), QDate(2026, 3, 5));
  EXPECT_EQ(r.start, DateTime::local(2026, 3, 3));
  EXPECT_EQ(r.end, DateTime::local(2026, 3, 6).addMicroseconds(-1));
  // A kind that is not known still gets a general label, and a missing method gets one of its own,
  // so a row never depends on its code being recognised.
  EXPECT_EQ(historyKind(QStringLiteral("mystery")), "عملية أخرى");
  EXPECT_EQ(historyMethod(QStringLiteral("session_tab")), "حساب جلسة");
  EXPECT_EQ(historyMethod(std::nullopt), "غير مسجل");
}

}  // namespace
}  // namespace orvanta
