/*
 * Runs the returns screen as a cashier would, with clicks, ticks and typed keys, and compares what
 * it shows with the cubit's state and the rows written to the database. A test stores a sale,
 * opens the screen with open(), chooses the sale, ticks lines, gives a reason and completes the
 * return. State changes redraw the screen through queued events and replace its rows, so the
 * helpers wait for the redraw, and widgets are mostly looked up again by key after each step.
 * Further tests cover a failed receipt print, a refused quote and a role without the right to
 * return.
 */
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_numbers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/returns_cubit.h"
#include "features/pos/presentation/screens/returns_screen.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "features/pos/pos_fixture.h"
#include "features/receipts/support/printer_fixture.h"
#include "support/await_future.h"
#include "support/dialog_screenshot.h"
#include "support/screenshot.h"
#include "support/settled.h"
#include "support/visual_order.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvanta {
namespace {

constexpr QSize kWindow(1366, 768);

class ReturnsScreenTest : public testing::PosFixture {
 protected:
  void SetUp() override {
    PosFixture::SetUp();
    // A fixed start of 09:07 makes the times on the screen known. One test moves the clock on by
    // 30 minutes and expects 09:37.
    clock->set(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    cola = seedProduct(QStringLiteral("كولا"), 1000);
    chips = seedProduct(QStringLiteral("شيبسي"), 500);
    openShift();
  }

  // A cash sale stored before costs were kept with its lines: its goods cannot go back into stock.
  Sale seedSaleWithoutCosts() {
    const QString id = testing::newId();
    // Writes the rows directly instead of through processSale, which lets the line go in with no
    // cost given. The sale row goes first because the item row carries its id.
    sync([&](AppDatabase& d) {
      d.transactions().insert(TransactionsCompanion::insert(id, QStringLiteral("sale"), 3000, QStringLiteral("cash"), employee,
                                                            now(), now()));
      d.transactionItems().insert(
          TransactionItemsCompanion::insert(testing::newId(), id, cola, QStringLiteral("كولا"), 3, 1000, 3000, now()));
    });
    // Reading it back gives the sale in the form the repository hands to the screen, with the item
    // ids that saleLineKey() and the return need.
    return ok(repository->getSaleById(id));
  }

  Sale mixedSale() {
    // Cola 2 x 1000 and chips 4 x 500 make 4000, paid 3000 by card and 1000 in cash. Refunds are
    // therefore proposed 3:1 over the parts.
    ProcessSaleParams p = cart({line(cola, 2, 1000, QStringLiteral("كولا")), line(chips, 4, 500, QStringLiteral("شيبسي"))}, 0,
                               PaymentMethodKind::mixed);
    p.tenderParts = std::vector<TenderPart>{{QStringLiteral("card"), 3000, std::nullopt}, {QStringLiteral("cash"), 1000, std::nullopt}};
    return ok(repository->processSale(p));
  }

  std::unique_ptr<ReturnsScreen> open(const QString& role = QStringLiteral("admin"),
                                      std::shared_ptr<ReceiptPrintDispatcher> receipts = nullptr) {
    ReturnsCubit::Dependencies deps;
    deps.getSaleById = std::make_shared<GetSaleById>(repository);
    // Employees are not allowed to process returns here, so a test that opens the screen as an
    // employee sees the refusal.
    deps.processReturn = std::make_shared<ProcessReturn>(repository, [] { return false; }, clock);
    deps.repository = repository;
    deps.clock = clock;
    deps.userId = role == QLatin1String("admin") ? admin : employee;
    deps.role = role;
    auto cubit = std::make_shared<ReturnsCubit>(std::move(deps));
    // The recent sales are asked for after the screen is set up.
    auto asked = std::make_shared<bool>(false);
    // Connected before the screen exists, so the start of the loading cannot be missed. The lambda
    // keeps a plain pointer, since a shared one held by the cubit's own connection would keep the
    // cubit alive.
    QObject::connect(cubit.get(), &CubitSignals::stateChanged, cubit.get(), [asked, c = cubit.get()] {
      if (c->state().isLoadingRecent) *asked = true;
    });
    auto screen = std::make_unique<ReturnsScreen>(cubit, std::function<void()>(), std::move(receipts));
    testing::showAndSettle(screen.get(), kWindow);
    // Keyboard focus needs an active window, and the typing tests check hasFocus().
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // Not loading is also true before the recent sales are asked for. Waiting for the request as
    // well makes sure the list has been through its load.
    EXPECT_TRUE(drawn(*screen, [&] { return *asked && !screen->cubit().state().isLoadingRecent; }));
    return screen;
  }

  // Searches the whole tree below root by object name and gives null when there is no such widget,
  // which some tests use to check that a part is gone.
  template <class T = QWidget>
  static T* find(QWidget* root, const QString& key) {
    return root->findChild<T*>(key);
  }

  // Waits until `done()` holds and the screen's redraws are on screen: a redraw replaces its rows
  // (the old ones go later) and gives the focus back once they are shown.
  template <class Done>
  [[nodiscard]] static bool drawn(ReturnsScreen& screen, Done done) {
    return testing::waitUntilDrawn(&screen, done);
  }
  [[nodiscard]] static bool drawn(ReturnsScreen& screen) { return testing::waitUntilDrawn(&screen); }

  static void waitIdle(ReturnsScreen& screen) {
    // Covers the loading flag alone. Tests that need the finished return to have cleared the sale
    // wait for originalSale as well.
    ASSERT_TRUE(drawn(screen, [&] { return !screen.cubit().state().isLoading; }));
  }

  static void tick(ReturnsScreen& screen, const QString& key) {
    auto* box = find<QCheckBox>(&screen, QStringLiteral("return-item-check:") + key);
    ASSERT_NE(box, nullptr);
    // A click toggles the box, so ticking the same key a second time unticks it. The selection
    // redraws the rows, so a row's widgets found earlier should be looked up again afterwards.
    box->click();
    ASSERT_TRUE(drawn(screen));
  }

  static void setReason(ReturnsScreen& screen, const QString& reason) {
    find<QPlainTextEdit>(&screen, QStringLiteral("returns-reason"))->setPlainText(reason);
  }

  static QString notice(ReturnsScreen& screen) {
    MessageBar* bar = MessageBar::current(&screen);
    // With no message showing, the text is empty, so a test can compare or poll it without
    // checking for a bar first.
    return bar ? bar->text() : QString();
  }

  // The refund the summary shows, empty while it is being worked out.
  static QString refundShown(ReturnsScreen& screen) {
    auto* refund = find<AppText>(&screen, QStringLiteral("returns-refund"));
    return refund ? refund->text() : QString();
  }

  QString cola, chips;
};

// The summary shows what the return will write: the lines with their share of the sale's tax (and
// discount), for a cash sale as for a mixed one.
TEST_F(ReturnsScreenTest, theRefundShownIsTheAmountTheReturnWritesTaxIncluded) {
  // Lines of 1000 and 500 carry 210 of tax between them. By value, cola's share is 140 and chips'
  // is 70.
  const Sale sale = ok(repository->processSale(
      cart({line(cola, 1, 1000, QStringLiteral("كولا")), line(chips, 1, 500, QStringLiteral("شيبسي"))}, 210, PaymentMethodKind::cash)));
  auto screen = open();
  screen->cubit().selectSale(sale);
  ASSERT_TRUE(drawn(*screen));
  tick(*screen, saleLineKey(sale.items[0]));
  // Cola alone refunds 1000 + 140 = 1140, shown as 11.40 pounds.
  EXPECT_TRUE(drawn(*screen, [&] { return refundShown(*screen) == QStringLiteral("١١٫٤٠ ج.م"); })) << refundShown(*screen).toStdString();
  tick(*screen, saleLineKey(sale.items[1]));
  // Chips add 500 + 70 = 570, which brings the refund to 1710.
  EXPECT_TRUE(drawn(*screen, [&] { return refundShown(*screen) == QStringLiteral("١٧٫١٠ ج.م"); })) << refundShown(*screen).toStdString();

  setReason(*screen, QStringLiteral("تالف"));
  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  waitIdle(*screen);
  // A completed return clears the chosen sale, so this marks the point where the row can be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().originalSale; }, 5000));
  const auto rows = rowsWhere("WHERE type = 'return'");
  ASSERT_EQ(rows.size(), 1u);
  // The row holds the same 1710 the summary showed, negative because the money goes out.
  EXPECT_EQ(rows[0].amount, -1710);
}

TEST_F(ReturnsScreenTest, aRecentSaleIsTakenBackAndTheNoticeNamesWhatDidNotGoBackIntoStock) {
  for (int i = 0; i < 3; ++i) {
    (void)ok(repository->processSale(cart({line(chips, i + 1, 500, QStringLiteral("شيبسي"))}, 0, PaymentMethodKind::card)));
    // Ten minutes between sales, so the sale seeded after the loop is the newest, at 09:37.
    clock->advanceSeconds(600);
  }
  const Sale sale = seedSaleWithoutCosts();
  auto screen = open();
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_selection"), kWindow);
  // Three card sales and the seeded one.
  EXPECT_EQ(find<DenseListPanel>(screen.get(), QStringLiteral("returns-recent"))->rowCount(), 4);

  auto* recent = find<DenseRow>(screen.get(), QStringLiteral("returns-recent:") + sale.id);
  ASSERT_NE(recent, nullptr);
  QTest::mouseClick(recent, Qt::LeftButton);
  ASSERT_TRUE(drawn(*screen, [&] { return screen->cubit().state().originalSale.has_value(); }));
  const std::optional<QString> requestId = screen->cubit().state().requestId;
  ASSERT_TRUE(requestId.has_value());
  // The sale's date in the details reads in the screen's Arabic-Indic digits.
  const QList<AppText*> texts = screen->findChildren<AppText*>();
  // The date label is found by the text it should show, so a different format or other digits fail
  // here.
  const auto moment = std::find_if(texts.begin(), texts.end(), [&](AppText* t) { return t->text() == formatIsoMinute(sale.createdAt); });
  ASSERT_NE(moment, texts.end());
  // As the details draw it: 2026-03-05 09:37 reads year, month, day, hour, minute from the left.
  const testing::LaidOutLine laid(drawnText((*moment)->text(), (*moment)->isRightToLeftText()), (*moment)->style().font(),
                                  (*moment)->isRightToLeftText() ? Qt::RightToLeft : Qt::LeftToRight);
  const QDateTime local = sale.createdAt.toLocal().toQDateTime();
  // Mixed digits and separators can be reordered inside right-to-left text. The check is therefore
  // on where the parts land when laid out, not on the order of characters in the string.
  EXPECT_TRUE(laid.readsLeftToRight({toArabicDigits(local.toString(QStringLiteral("yyyy"))),
                                     toArabicDigits(local.toString(QStringLiteral("MM"))),
                                     toArabicDigits(local.toString(QStringLiteral("dd"))),
                                     toArabicDigits(local.toString(QStringLiteral("HH"))),
                                     toArabicDigits(local.toString(QStringLiteral("mm")))}))
      << (*moment)->text().toStdString();
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_sale_details"), kWindow);

  const QString key = saleLineKey(sale.items[0]);
  tick(*screen, key);
  // A ticked line starts at one unit, the least that can be returned, so the less button is off.
  EXPECT_FALSE(find<AppButton>(screen.get(), QStringLiteral("return-item-less:") + key)->isEnabled());
  find<AppButton>(screen.get(), QStringLiteral("return-item-more:") + key)->click();
  ASSERT_TRUE(drawn(*screen));
  // The button is looked up again because the press before it redrew the row.
  find<AppButton>(screen.get(), QStringLiteral("return-item-more:") + key)->click();
  ASSERT_TRUE(drawn(*screen));
  EXPECT_EQ(screen->cubit().state().selectedItems.at(key).quantity, 3);
  // Three units were sold and three are chosen, so no more can be added.
  EXPECT_FALSE(find<AppButton>(screen.get(), QStringLiteral("return-item-more:") + key)->isEnabled());
  find<AppButton>(screen.get(), QStringLiteral("return-item-less:") + key)->click();
  // Back to two units at 1000 each, shown as 20.00 pounds.
  EXPECT_TRUE(drawn(*screen, [&] { return refundShown(*screen) == QStringLiteral("٢٠٫٠٠ ج.م"); })) << refundShown(*screen).toStdString();

  // No reason: a notice, and nothing is written.
  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  // The check for a reason happens within the click, so the notice is there without waiting.
  EXPECT_EQ(notice(*screen), QStringLiteral("الرجاء إدخال سبب الإرجاع"));
  EXPECT_EQ(count("transactions", "type = 'return'"), 0);

  setReason(*screen, QStringLiteral("  تالف  "));
  // Ticking, changing quantities and the refused press all leave the request id alone, so they
  // belong to one return.
  EXPECT_EQ(screen->cubit().state().requestId, requestId);
  // A double press sends one request id: one return.
  auto* complete = find<AppButton>(screen.get(), QStringLiteral("returns-complete"));
  complete->click();
  complete->click();
  waitIdle(*screen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().originalSale; }, 5000));
  EXPECT_EQ(count("transactions", "type = 'return'"), 1);
  // Cola was sold without a recorded cost, so the return succeeds but its units stay out of stock.
  // The notice names it and asks for a stock count.
  EXPECT_EQ(notice(*screen), QStringLiteral("تم إتمام عملية الإرجاع بنجاح. لم تُرجع هذه المنتجات إلى المخزون لأن تكلفتها غير "
                                            "معروفة، سجّل جرداً لها: كولا"));
  EXPECT_EQ(MessageBar::current(screen.get())->kind(), MessageKind::success);
  // The reason belongs to the finished return and must not carry over to the next one.
  EXPECT_TRUE(find<QPlainTextEdit>(screen.get(), QStringLiteral("returns-reason"))->toPlainText().isEmpty());
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_done"), kWindow);

  // Choosing the same sale again starts a new request id.
  screen->cubit().selectSale(sale);
  EXPECT_NE(screen->cubit().state().requestId, requestId);
}

// The return answers before its slip is printed; when the printer then fails the screen says so
// and prints the same slip again on request.
TEST_F(ReturnsScreenTest, aReturnWhoseSlipDidNotPrintSaysSoAndPrintsItAgainOnRequest) {
  testing::PrinterPreferences printer;
  const quint16 closed = testing::closedPort();
  // Points the printer at a port on this machine where connecting fails, so printing fails while
  // the return itself goes through.
  printer.use(PrinterConnection::escPosNetwork, QStringLiteral("127.0.0.1:%1").arg(closed));
  auto jobs = std::make_shared<PrintJobRepository>(db, printer.settings);
  auto dispatcher = std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<EscPosPrinterAdapter>(printer.settings));
  // The fixture and the screen are given the same dispatcher, so the slip made by the return is
  // the one the screen reports on. This comes before the sale and the return are made.
  rebuild(jobs, dispatcher);
  const Sale sale = ok(repository->processSale(cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0, PaymentMethodKind::cash)));
  auto screen = open(QStringLiteral("admin"), dispatcher);
  screen->cubit().selectSale(sale);
  ASSERT_TRUE(drawn(*screen));
  tick(*screen, saleLineKey(sale.items[0]));
  setReason(*screen, QStringLiteral("تالف"));
  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  waitIdle(*screen);

  const QString failed = QStringLiteral("تم إتمام عملية الإرجاع، لكن تعذرت طباعة الإيصال");
  // The return is already finished at this point, but its slip is printed afterwards, so the
  // failure has to be waited for on its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice(*screen).startsWith(failed); }, 10000)) << notice(*screen).toStdString();
  // The two escapes are a left-to-right isolate and its end. They keep the address and port in
  // reading order inside the Arabic sentence.
  EXPECT_TRUE(notice(*screen).contains(QStringLiteral("الطابعة غير متصلة (\u2066127.0.0.1:%1\u2069)").arg(closed)))
      << notice(*screen).toStdString();
  MessageBar* bar = MessageBar::current(screen.get());
  EXPECT_EQ(bar->kind(), MessageKind::failure);
  auto* reprint = find<AppButton>(bar, QStringLiteral("receipt-reprint"));
  ASSERT_NE(reprint, nullptr);
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get()));
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_receipt_failed"), kWindow);
  // Reads the job from the database on each call, so the same helper shows its status before and
  // after the reprint.
  const auto slip = [&] {
    return *sync([&](AppDatabase& d) { return d.printJobs().lookup("WHERE source_type = 'return'", {}); });
  };
  EXPECT_EQ(slip().status, "failed");

  testing::FakeNetworkPrinter working;
  // The settings change after the adapter was built with them. The reprint reaches the new
  // address, so they are read when printing.
  printer.use(PrinterConnection::escPosNetwork, working.address());
  // The reprint button sits in the message bar itself, and success replaces the failure notice.
  reprint->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice(*screen) == QStringLiteral("تمت طباعة الإيصال"); }, 10000))
      << notice(*screen).toStdString();
  // One slip reached the printer for one press.
  EXPECT_EQ(working.received(1).size(), 1u);
  EXPECT_EQ(slip().status, "printed");
  // The count stands at 1 after a failed print and a successful reprint.
  EXPECT_EQ(slip().attempts, 1);
}

TEST_F(ReturnsScreenTest, aMixedSaleSharesItsRefundOverThePaymentParts) {
  const Sale sale = mixedSale();
  auto screen = open();
  auto* number = find<QLineEdit>(screen.get(), QStringLiteral("returns-sale-number"));
  // Searching with an empty number just shows a notice and leaves no sale chosen.
  find<AppButton>(screen.get(), QStringLiteral("returns-search"))->click();
  EXPECT_EQ(notice(*screen), QStringLiteral("الرجاء إدخال رقم الفاتورة"));
  // The spaces around the number must not stop the search from finding the sale.
  number->setText(QStringLiteral("  ") + sale.id + QStringLiteral(" "));
  // The Return key starts the search just as the button does.
  QTest::keyClick(number, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().originalSale.has_value(); }, 5000));
  waitIdle(*screen);

  // In this test these names hold sale line keys and hide the fixture's product ids of the same
  // names.
  const QString cola = saleLineKey(sale.items[0]);
  const QString chips = saleLineKey(sale.items[1]);
  tick(*screen, cola);
  tick(*screen, chips);
  // The quote of the first line alone may already show its allocation: wait for the quote of both.
  ASSERT_TRUE(drawn(*screen, [&] {
    const std::optional<ReturnQuote>& quote = screen->cubit().state().quote;
    // One cola at 1000 and one chips at 500 make 1500, so this amount marks the quote of both
    // lines.
    return quote && quote->refundAmount == 1500 && find<QWidget>(screen.get(), QStringLiteral("returns-allocation")) != nullptr;
  }));
  // 1500 of card and cash 3:1.
  EXPECT_EQ(screen->cubit().state().allocation, (std::map<int64_t, int64_t>{{0, 1125}, {1, 375}}));
  auto* complete = find<AppButton>(screen.get(), QStringLiteral("returns-complete"));
  // The proposed shares already add up to the refund, so the return could be completed without
  // touching them.
  EXPECT_TRUE(complete->isEnabled());
  setReason(*screen, QStringLiteral("منتهي الصلاحية"));
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_flow_mixed"), kWindow);

  // The cashier puts it all on the card: typing keeps the field's focus through the redraws.
  auto* card = find<QLineEdit>(screen.get(), QStringLiteral("refund-part-0"));
  ASSERT_NE(card, nullptr);
  card->setFocus();
  card->selectAll();
  // Typed amounts are in pounds, so 15 becomes 1500 in the state.
  testing::typeText(card, QStringLiteral("15"));
  ASSERT_TRUE(drawn(*screen));
  // The pointer found before typing is used again on purpose: the redraw must keep this very
  // field, not put a new one in its place.
  EXPECT_TRUE(card->hasFocus());
  EXPECT_EQ(screen->cubit().state().allocation.at(0), 1500);
  // Card at 1500 and cash still at 375 make 1875, more than the refund of 1500, so the button goes
  // off.
  EXPECT_FALSE(find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->isEnabled());
  auto* cash = find<QLineEdit>(screen.get(), QStringLiteral("refund-part-1"));
  cash->setFocus();
  cash->selectAll();
  // An emptied field counts as zero. Card 1500 and cash 0 match the refund and the button comes
  // back on.
  QTest::keyClick(cash, Qt::Key_Backspace);
  ASSERT_TRUE(drawn(*screen));
  ASSERT_TRUE(find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->isEnabled());
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_flow_mixed_narrow"), QSize(800, 1100));

  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  waitIdle(*screen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().originalSale; }, 5000));
  const auto rows = rowsWhere("WHERE type = 'return'");
  ASSERT_EQ(rows.size(), 1u);
  // With nothing left on cash, the refund is a single card row.
  EXPECT_EQ(rows[0].paymentMethod, "card");
  EXPECT_EQ(rows[0].amount, -1500);
  // Both products have known costs, so the notice has no list of goods left out of stock.
  EXPECT_EQ(notice(*screen), QStringLiteral("تم إتمام عملية الإرجاع بنجاح"));
}

// A cashier types the card's share quickly, far down the page: every key lands in the field and
// the page stays where it was.
TEST_F(ReturnsScreenTest, fastTypingInTheAllocationKeepsEveryKeyAndThePagesPlace) {
  const Sale sale = mixedSale();
  auto screen = open();
  // A low window pushes the allocation fields below the visible part of the page, so the page has
  // to be scrolled to reach them.
  screen->resize(800, 560);
  auto* number = find<QLineEdit>(screen.get(), QStringLiteral("returns-sale-number"));
  number->setText(sale.id);
  QTest::keyClick(number, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().originalSale.has_value(); }, 5000));
  waitIdle(*screen);
  tick(*screen, saleLineKey(sale.items[0]));
  tick(*screen, saleLineKey(sale.items[1]));
  ASSERT_TRUE(drawn(*screen, [&] {
    const std::optional<ReturnQuote>& quote = screen->cubit().state().quote;
    // Waits for the quote of both lines and for the field itself, since a quote for the first line
    // alone could still be redrawn while the test types.
    return quote && quote->refundAmount == 1500 && find<QWidget>(screen.get(), QStringLiteral("refund-part-0")) != nullptr;
  }));

  auto* scroll = screen->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  auto* card = find<QLineEdit>(screen.get(), QStringLiteral("refund-part-0"));
  ASSERT_NE(card, nullptr);
  // The page is laid out by queued events: scroll once it can reach the field.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Asked again on each pass, because the scroll range stays too short until the queued layout
    // has run.
    scroll->ensureWidgetVisible(card);
    return scroll->verticalScrollBar()->value() > 0;
  })) << "the field should be below the first screenful for this check";
  // Taken once the field is in view, as the place the page must still have after the redraws.
  const int place = scroll->verticalScrollBar()->value();
  card->setFocus();
  card->selectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->hasFocus(); }));
  // Each key goes where the keyboard's would: to the widget that has the focus at that moment.
  for (const char key : std::string("8.25")) {
    // If a redraw dropped the focus for a moment, this key would go to another widget or to none,
    // and the text below would come out short.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The 12 ms delay lets queued redraws run between keys, which is when the focus or the scroll
    // position could be lost.
    QTest::keyClick(focused, key, Qt::NoModifier, 12);
  }
  ASSERT_TRUE(drawn(*screen));
  EXPECT_EQ(card->text(), QStringLiteral("8.25"));
  EXPECT_TRUE(card->hasFocus());
  // The typed 8.25 pounds is 825 in the state, read from the field's final text after the last
  // key.
  EXPECT_EQ(screen->cubit().state().allocation.at(0), 825);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), place);
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_allocation_typed"), QSize(800, 560));
}

// A sale whose lines all came back: the quote is refused, and the summary says why in place of
// the refund instead of waiting for one, with the final button off. Cash and mixed sales alike.
TEST_F(ReturnsScreenTest, aRefusedQuoteEndsTheWaitAndTheReturnCannotBeConfirmed) {
  // Both sales are returned in full through the repository before the screen opens, so there is
  // nothing left to quote.
  const Sale cash = ok(repository->processSale(cart({line(cola, 2, 1000, QStringLiteral("كولا"))}, 0, PaymentMethodKind::cash)));
  const Sale mixed = mixedSale();
  for (const Sale& sale : {cash, mixed}) {
    ProcessReturnParams all;
    all.originalSaleId = sale.id;
    for (const SaleItem& item : sale.items) {
      SaleItem back = item;
      // Ties the returned line to the sold line it came from.
      back.originalItemId = item.id;
      all.items.push_back(back);
    }
    all.reason = QStringLiteral("تالف");
    all.employeeId = admin;
    // Each return needs an id of its own, since a repeated id would count as the same return.
    all.requestId = testing::newId();
    if (sale.paymentMethod == PaymentMethodKind::mixed) {
      // Each entry is an amount and then a part index: 3000 back to the card and 1000 to cash, the
      // whole of both parts.
      all.allocation = std::vector<RefundAllocationEntry>{{3000, 0}, {1000, 1}};
    }
    (void)ok(repository->processReturn(all, false));
  }
  // The baseline after the setup returns. The count must still be the same after the attempts
  // below.
  const int64_t returns = count("transactions", "type = 'return'");

  auto screen = open();
  for (const Sale& sale : {cash, mixed}) {
    // Names the payment method in a failure message, since both rounds run the same checks.
    SCOPED_TRACE(paymentMethodToken(sale.paymentMethod).toStdString());
    screen->cubit().selectSale(sale);
    ASSERT_TRUE(drawn(*screen));
    // The chosen sale still lists its sold quantities, so the line can be ticked, and the refusal
    // comes from the quote.
    tick(*screen, saleLineKey(sale.items[0]));
    ASSERT_TRUE(drawn(*screen, [&] { return find<AppText>(screen.get(), QStringLiteral("returns-quote-refused")) != nullptr; }));
    const QString refusal = find<AppText>(screen.get(), QStringLiteral("returns-quote-refused"))->text();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("تعذر حساب مبلغ الاسترداد: "))) << refusal.toStdString();
    // The refusal takes the place of the waiting text, so the two must not show together.
    EXPECT_EQ(find<QWidget>(screen.get(), QStringLiteral("returns-quote-pending")), nullptr);
    EXPECT_FALSE(find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->isEnabled());
    if (sale.paymentMethod == PaymentMethodKind::cash) {
      testing::saveScreenshot(screen.get(), QStringLiteral("returns_quote_refused"), kWindow);
    }

    // Even asked directly, the holder sends nothing while the lines stand refused.
    EXPECT_FALSE(testing::await(screen->cubit().processReturn(QStringLiteral("تالف"))));
    EXPECT_EQ(count("transactions", "type = 'return'"), returns);

    // Unticking the line takes the refusal away with it.
    screen->cubit().clearError();
    // The second tick unticks the line. With nothing selected there is no quote to refuse, and the
    // text has to leave the screen too.
    tick(*screen, saleLineKey(sale.items[0]));
    EXPECT_EQ(screen->cubit().state().quoteRefusal, std::nullopt);
    ASSERT_TRUE(drawn(*screen, [&] { return find<QWidget>(screen.get(), QStringLiteral("returns-quote-refused")) == nullptr; }));
  }
}

TEST_F(ReturnsScreenTest, anEmployeeWithoutTheRightIsRefusedOnTheScreen) {
  const Sale sale = ok(repository->processSale(cart({line(cola, 1, 1000, QStringLiteral("كولا"))}, 0)));
  auto screen = open(QStringLiteral("employee"));
  screen->cubit().selectSale(sale);
  ASSERT_TRUE(drawn(*screen));
  tick(*screen, saleLineKey(sale.items[0]));
  setReason(*screen, QStringLiteral("تالف"));
  // The button can be pressed by an employee. The refusal comes from the request and shows as an
  // error message on the screen.
  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  waitIdle(*screen);
  auto* error = find<CompactErrorMessage>(screen.get(), QStringLiteral("returns-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->messageText()->text(), QStringLiteral("ليس لديك صلاحية معالجة المرتجعات"));
  EXPECT_EQ(count("transactions", "type = 'return'"), 0);
  // A refusal keeps the chosen sale, unlike a completed return, so the work on the screen is not
  // lost.
  EXPECT_TRUE(screen->cubit().state().originalSale.has_value());
  error->retryButton()->click();
  // Pressing the error's button must take the message away, and the wait covers the redraw that
  // removes it.
  EXPECT_TRUE(drawn(*screen, [&] { return find<CompactErrorMessage>(screen.get(), QStringLiteral("returns-error")) == nullptr; }));
}

}  // namespace
}  // namespace orvanta
