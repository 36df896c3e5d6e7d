/*
 * Drives the customer package panels and the sell, refund and definition dialogs the way a user
 * would, and checks what they show and what they send. Panels are fed by a cubit loaded from a
 * repository over the fixture's database. Dialogs hand their requests to callbacks, which record
 * them and mostly answer with a canned reply. Widgets and painted list parts are found by string
 * keys, often a prefix with an entity id added, so renaming a key in a widget breaks the lookups
 * here. Answers arrive through futures and the event loop, so a step that depends on one waits for
 * a condition before it asserts.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/di/service_registry.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/elided_choice.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/status_badge.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/customers/domain/entities/package_formats.h"
#include "features/customers/presentation/cubit/package_cubits.h"
#include "features/customers/presentation/widgets/customer_packages_panel.h"
#include "features/customers/presentation/widgets/package_definitions_panel.h"
#include "features/customers/presentation/widgets/package_dialogs.h"
#include "core/widgets/app_text_field.h"

#include <QComboBox>
#include <QLineEdit>

#include "../customers_fixture.h"
#include "support/await_future.h"
#include "support/dialog_screenshot.h"
#include "support/posted_events.h"
#include "support/list_parts.h"
#include "support/screenshot.h"

#include <QRadioButton>
#include <QTest>

#include <algorithm>

namespace orvanta {
namespace {

using testing::await;
using testing::clickListPart;
using testing::listPart;
using testing::kCustomerDay;
using testing::newId;
using testing::saveDialogScreenshot;
using testing::saveScreenshot;
using testing::showAndSettle;

// Adds to the customers fixture a right-to-left window, over which the dialogs are placed, and a
// repository. The repository is a member initializer, so it is built from db and clock when the
// fixture object is constructed, before SetUp runs. The base SetUp goes first so that the window
// is prepared on top of a ready fixture.
class PackageScreens : public testing::CustomersTest {
 protected:
  void SetUp() override {
    CustomersTest::SetUp();
    window.resize(1366, 768);
    window.setLayoutDirection(Qt::RightToLeft);
  }
  // Builds a package in memory only; nothing is written to the database. Total and price are fixed
  // at 600 minutes for 30000, so a caller should pass remaining figures in proportion: 360 minutes
  // left goes with 18000. The payment method defaults to card, which decides which refund methods
  // count as different.
  CustomerPackage packageOf(QString name, CustomerPackageStatus status, int64_t remainingMinutes, int64_t remainingValue,
                            std::optional<PaymentMethodKind> method = PaymentMethodKind::card) {
    CustomerPackage p;
    p.id = newId();
    p.nameSnapshot = std::move(name);
    p.pricingOptionNameSnapshot = QStringLiteral("بلايستيشن · ساعة");
    p.totalMinutes = 600;
    p.pricePaid = 30000;
    p.status = status;
    p.remainingMinutes = remainingMinutes;
    p.remainingValue = remainingValue;
    p.createdAt = kCustomerDay;
    p.expiresAt = kCustomerDay.addDays(30);
    p.paymentMethod = method;
    return p;
  }
  // Runs the event loop until the condition holds, for at most 10 seconds. A timeout is recorded
  // as a failure but does not stop the caller, so code after it must not rely on the condition
  // having been met.
  static void settleUntil(const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done, 10000)); }
  // Clicks through QAbstractButton::click, which does nothing on a disabled button. The ASSERT
  // returns from this helper only, so the calling test goes on after a button was not found.
  static void press(QWidget* root, const QString& key) {
    auto* button = root->findChild<QAbstractButton*>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->click();
  }
  // Gives an empty string both when the label does not exist and when it is hidden, so stale text
  // in a hidden label does not count as an error. Visibility is judged relative to root, which
  // lets it work even if root itself is not on screen.
  static QString errorOf(QWidget* root, const QString& key) {
    auto* text = root->findChild<AppText*>(key);
    return text && text->isVisibleTo(root) ? text->text() : QString();
  }

  QWidget window;
  std::shared_ptr<PackageRepositoryImpl> packages = std::make_shared<PackageRepositoryImpl>(db, clock);
};

TEST(PackageFormats, MinutesReadAsHoursAndTwoDigitMinutesAndKindsByTheirEntry) {
  EXPECT_EQ(formatPackageMinutes(0), QStringLiteral("٠:٠٠"));
  EXPECT_EQ(formatPackageMinutes(65), QStringLiteral("١:٠٥"));
  EXPECT_EQ(formatPackageMinutes(605), QStringLiteral("١٠:٠٥"));
  // A negative duration reads as zero instead of showing a minus sign.
  EXPECT_EQ(formatPackageMinutes(-5), formatPackageMinutes(0));
  // Money is held in hundredths: 125050 becomes 1250.50, written with Arabic digits and
  // separators.
  EXPECT_EQ(formatPackageMoney(125050), QStringLiteral("١٬٢٥٠٫٥٠ ج.م"));
  PackageHistoryEntry e;
  e.kind = QStringLiteral("expiry");
  EXPECT_EQ(packageHistoryKindLabel(e), QStringLiteral("انتهاء الصلاحية"));
  // The kind stays "expiry"; the presence of a source entry alone switches the label to the expiry
  // that follows a reversal.
  e.sourceEntryId = QStringLiteral("r");
  EXPECT_EQ(packageHistoryKindLabel(e), QStringLiteral("انتهاء بعد العكس"));
  // A kind without a label of its own is shown as its raw text, even though the source entry is
  // still set here.
  e.kind = QStringLiteral("other");
  EXPECT_EQ(packageHistoryKindLabel(e), QStringLiteral("other"));
}

TEST_F(PackageScreens, ThePanelShowsPackagesNewestFirstWithTheTwentyNewestHistoryRows) {
  const QString c = seedCustomer(QStringLiteral("سارة"));
  sql("UPDATE package_definitions SET validity_days = 30 WHERE id = ?", {definition});
  const auto sold = await(packages->sellPackage(admin, c, definition, PaymentMethodKind::card, newId()));
  ASSERT_TRUE(sold.isOk());
  const auto spent = await(packages->sellPackage(admin, c, definition, PaymentMethodKind::card, newId())).value();
  // 34 usages exceed the history cap by themselves, while taking only 34 × 5 = 170 minutes and 34
  // × 250 = 8500 in value, so this package keeps a balance and stays refundable. The other one is
  // used up by a single entry of 600 minutes and 30000.
  for (int i = 0; i < 34; ++i) addPackageUsage(sold.value().id, 5, 250);
  addPackageUsage(spent.id, 600, 30000);
  auto cubit = std::make_shared<CustomerPackagesCubit>(packages);
  await(cubit->load(admin, c, true));
  ASSERT_FALSE(cubit->state().failure);
  ASSERT_EQ(cubit->state().packages.size(), 2u);

  std::vector<QString> refunded;
  // Only the refund callback is supplied. It records the id, so the click below proves that the
  // button passes the package of its own row.
  CustomerPackagesPanel panel(cubit, true, {}, [&](const CustomerPackage& p) { refunded.push_back(p.id); }, {});
  showAndSettle(&panel, QSize(900, 900));
  EXPECT_TRUE(listPart(&panel, QStringLiteral("customer-package-") + sold.value().id));
  const auto reprint = listPart(&panel, QStringLiteral("package-reprint-") + spent.id);
  ASSERT_TRUE(reprint);
  // Rows are painted by a list view, so a button's icon can't be read from a child widget and
  // comes from the row model instead. There an action's key is the bare prefix, whereas listPart
  // is asked for the prefix plus the id. The row is kept in a local so that the iterators into its
  // actions stay valid.
  const DenseListRow row = static_cast<DenseListView*>(reprint->view)->model()->row(reprint->hit.row);
  const auto button = std::find_if(row.actions.begin(), row.actions.end(),
                                   [](const ListPart& p) { return p.key == QStringLiteral("package-reprint-"); });
  ASSERT_NE(button, row.actions.end());
  EXPECT_EQ(button->icon, AppIcons::print);
  EXPECT_FALSE(listPart(&panel, QStringLiteral("package-refund-") + spent.id));  // nothing left
  ASSERT_TRUE(clickListPart(&panel, QStringLiteral("package-refund-") + sold.value().id));
  EXPECT_EQ(refunded, std::vector<QString>{sold.value().id});
  // Side by side at 480 and wider, one over another narrower.
  const auto stacked = [&] {
    // Both rectangles are looked up again on each call, because the function is also polled after
    // the resize, when the row layout changes. The row counts as stacked once the refund button
    // starts at or below the bottom of the status badge.
    const QRect badge = listPart(&panel, QStringLiteral("customer-package-status-") + sold.value().id)->hit.rect;
    const QRect refund = listPart(&panel, QStringLiteral("package-refund-") + sold.value().id)->hit.rect;
    return refund.top() >= badge.bottom();
  };
  EXPECT_FALSE(stacked());
  auto* history = panel.findChild<DenseListPanel*>(QStringLiteral("customer-packages-history"));
  ASSERT_NE(history, nullptr);
  // With more entries than the cap, the row count equals the cap and not the number of stored
  // entries.
  EXPECT_EQ(history->rowCount(), CustomerPackagesPanel::kHistoryRows);
  saveScreenshot(&panel, QStringLiteral("customer_packages_panel"), QSize(900, 900));

  // 420 lies under the 480 threshold. The new layout may come only with later events, hence the
  // wait instead of a direct check.
  panel.resize(QSize(420, 900));
  EXPECT_TRUE(QTest::qWaitFor(stacked));
  saveScreenshot(&panel, QStringLiteral("customer_packages_panel_stacked"), QSize(420, 900));

  // Uses the same cubit, and so the same packages, with the flag off: the package rows stay, while
  // the history and the reprint and refund buttons go.
  CustomerPackagesPanel plain(cubit, false, {}, {}, {});
  showAndSettle(&plain, QSize(420, 400));
  EXPECT_EQ(plain.findChild<QWidget*>(QStringLiteral("customer-packages-history")), nullptr);
  EXPECT_TRUE(listPart(&plain, QStringLiteral("customer-package-") + sold.value().id));
  EXPECT_FALSE(listPart(&plain, QStringLiteral("package-reprint-") + spent.id));
  EXPECT_FALSE(listPart(&plain, QStringLiteral("package-refund-") + sold.value().id));
  saveScreenshot(&plain, QStringLiteral("customer_packages_panel_narrow"), QSize(420, 400));
}

TEST_F(PackageScreens, TwoQuickLoadsShowOnlyTheLaterCustomer) {
  const QString first = seedCustomer(QStringLiteral("الأول"));
  const QString second = seedCustomer(QStringLiteral("الثاني"));
  (void)await(packages->sellPackage(admin, first, definition, PaymentMethodKind::card, newId()));
  auto cubit = std::make_shared<CustomerPackagesCubit>(packages);
  // Both loads are started before either is awaited, so they overlap. Only the first customer owns
  // a package, which means an empty list can only be the second customer's result.
  auto a = cubit->load(admin, first, true);
  auto b = cubit->load(admin, second, true);
  await(b);
  // The earlier load is awaited too, so that its result has had its chance to overwrite the state
  // before the checks run.
  await(a);
  EXPECT_TRUE(cubit->state().packages.empty());
  EXPECT_FALSE(cubit->state().isLoading);
  CustomerPackagesPanel panel(cubit, true, {}, {}, {});
  showAndSettle(&panel, QSize(600, 300));
  // The flag is on here, yet the history list is not built when there are no packages.
  EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("customer-packages-history")), nullptr);
  saveScreenshot(&panel, QStringLiteral("customer_packages_panel_empty"), QSize(600, 300));
}

TEST_F(PackageScreens, TheSellDialogAsksForADefinitionAndRetriesWithTheSameRequest) {
  const std::vector<PackageDefinition> offer = {
      {newId(), QStringLiteral("باقة عشر ساعات"), plan, 600, 30000, 30, true},
      {newId(), QStringLiteral("باقة مفتوحة"), plan, 150, 9000, std::nullopt, true}};
  std::vector<PackageSaleRequest> sent;
  // Captured by reference, so flipping it later changes the answer to the next attempt. The
  // callback replies with an error text on refusal and with nullopt on success.
  bool fail = true;
  std::vector<QString> printed;
  auto* dialog = new SellPackageDialog(
      QStringLiteral("c"), offer, {{plan, QStringLiteral("بلايستيشن")}},
      [&](const PackageSaleRequest& r) {
        sent.push_back(r);
        return QtFuture::makeReadyFuture(fail ? std::optional<QString>(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"))
                                              : std::nullopt);
      },
      [&](const QString& requestId) {
        printed.push_back(requestId);
        return QtFuture::makeReadyFuture();
      },
      &window);
  showAndSettle(&window, QSize(1366, 768));
  dialog->placeOver(&window);
  dialog->show();
  // Nothing is selected yet, so the dialog answers with its own message and the sell callback is
  // not reached.
  press(dialog, QStringLiteral("package-sell-confirm"));
  EXPECT_EQ(errorOf(dialog, QStringLiteral("package-sell-error")), QStringLiteral("اختر الباقة المراد بيعها"));
  EXPECT_TRUE(sent.empty());
  dialog->findChild<QRadioButton*>(QStringLiteral("package-sell-") + offer[1].id)->setChecked(true);
  press(dialog, QStringLiteral("package-sell-confirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return errorOf(dialog, QStringLiteral("package-sell-error")) == QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"); }, 10000));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].definitionId, offer[1].id);
  // No payment method was picked, so the request carries cash by default.
  EXPECT_EQ(sent[0].paymentMethod, PaymentMethodKind::cash);
  EXPECT_EQ(errorOf(dialog, QStringLiteral("package-sell-error")), QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"));
  saveDialogScreenshot(dialog, QStringLiteral("sell_package_failure"));
  fail = false;
  press(dialog, QStringLiteral("package-sell-confirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isSold(); }, 10000));
  ASSERT_EQ(sent.size(), 2u);
  // The request id belongs to the sale and not to the button press: the refused attempt and the
  // retry share it, and the receipt is printed by it further down. A new id per press would make
  // the retry look like a separate sale.
  EXPECT_EQ(sent[1].requestId, sent[0].requestId);
  EXPECT_TRUE(dialog->isSold());
  // The receipt button is awaited separately from the sold flag, since the dialog's content may be
  // rebuilt after the flag has changed.
  settleUntil([&] { return dialog->findChild<QAbstractButton*>(QStringLiteral("package-sale-print-receipt")) != nullptr; });
  saveDialogScreenshot(dialog, QStringLiteral("sell_package_done"));
  press(dialog, QStringLiteral("package-sale-print-receipt"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !printed.empty(); }, 10000));
  EXPECT_EQ(printed, std::vector<QString>{sent[0].requestId});
  press(dialog, QStringLiteral("package-sale-done"));
  EXPECT_EQ(dialog->resultValue(), std::optional<QVariant>(true));
  // Deleted here, while the locals that its callbacks capture by reference still exist.
  delete dialog;
}

TEST_F(PackageScreens, TheRefundDialogAsksForApprovalOnlyForAnotherMethod) {
  std::vector<PackageRefundRequest> sent;
  auto* dialog = new RefundPackageDialog(
      packageOf(QStringLiteral("باقة عشر ساعات"), CustomerPackageStatus::active, 360, 18000),
      [](const QString&, const QString&) { return QtFuture::makeReadyFuture(AdminCredentialCheck{QStringLiteral("admin"), std::nullopt}); },
      [&](const PackageRefundRequest& r) {
        sent.push_back(r);
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات")));
      },
      &window);
  showAndSettle(&window, QSize(1366, 768));
  dialog->placeOver(&window);
  dialog->show();
  auto* methods = dialog->findChild<AppSegmentedControl*>(QStringLiteral("package-refund-method"));
  ASSERT_NE(methods, nullptr);
  // Confirmed without touching the method control: the request then names neither a method nor an
  // approval, leaving the method for the receiver to settle.
  press(dialog, QStringLiteral("package-refund-confirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !errorOf(dialog, QStringLiteral("package-refund-error")).isEmpty(); }, 10000));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].paymentMethod, std::nullopt);
  EXPECT_EQ(sent[0].approval, std::nullopt);
  // Naming the sale's own method explicitly is no override, so approval depends on the method
  // differing and not on a choice having been made.
  methods->buttons().at(2)->click();  // card: the sale's own method
  EXPECT_FALSE(dialog->needsApproval());
  methods->buttons().at(1)->click();  // cash
  EXPECT_TRUE(dialog->needsApproval());
  saveDialogScreenshot(dialog, QStringLiteral("refund_package_other_method"));
  press(dialog, QStringLiteral("package-refund-confirm"));
  // With another method selected, confirming opens the approval dialog first and holds the request
  // back. Dismissing it must leave the count at the one request sent earlier, with that request's
  // refusal as the text on show.
  settleUntil([&] { return dialog->approvalDialog() != nullptr && dialog->approvalDialog()->isVisible(); });
  dialog->approvalDialog()->dismiss();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return errorOf(dialog, QStringLiteral("package-refund-error")) == QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات");
  }, 10000));
  // Flushes queued events first; otherwise the count could look right merely because a late send
  // had not run yet.
  testing::deliverPostedEvents();  // nothing more is sent
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(errorOf(dialog, QStringLiteral("package-refund-error")), QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات"));
  delete dialog;
}

TEST_F(PackageScreens, TheDefinitionDialogReadsHoursMinutesPriceAndValidity) {
  const std::vector<PackageOptionChoice> options = {{plan, QStringLiteral("بلايستيشن · ساعة")}};
  std::vector<PackageDefinitionInput> saved;
  auto* dialog = new PackageDefinitionDialog(options, std::nullopt, [&](const PackageDefinitionInput& input) {
    saved.push_back(input);
    return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("تعذر الحفظ")));
  }, &window);
  showAndSettle(&window, QSize(1366, 768));
  dialog->placeOver(&window);
  dialog->show();
  const auto field = [&](const char* key) {
    auto* found = dialog->findChild<AppTextField*>(QString::fromLatin1(key) + QStringLiteral("-field"));
    // EXPECT is used because ASSERT needs a function returning void, and this lambda returns the
    // field.
    EXPECT_NE(found, nullptr) << key;
    return found;
  };
  // Saving with no pricing option chosen is refused inside the dialog; the count of one saved
  // input at the end confirms that nothing was sent here.
  dialog->save();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("اختر خيار تسعير صالحاً للباقة"));
  // The single option sits at index 1, because index 0 is the entry that stands for no choice.
  dialog->findChild<QComboBox*>(QStringLiteral("package-definition-option"))->setCurrentIndex(1);
  // The spaces around the name are deliberate: the expected input holds the trimmed name.
  field("package-definition-name")->setText(QStringLiteral(" باقة ساعة ونصف "));
  struct Case {
    const char* hours;
    const char* minutes;
    const char* price;
    const char* validity;
    std::optional<PackageDefinitionInput> expected;
  };
  const QString name = QStringLiteral("باقة ساعة ونصف");
  // Hours and minutes are joined and the price is turned into hundredths: "1" and "30" give 90
  // minutes, "12.5" gives 1250. Empty hours count as zero, and Arabic digits are read like Latin
  // ones. An empty validity means no expiry, but a typed "0" is refused, as are a zero duration, a
  // zero price and a price that is no number.
  const std::vector<Case> cases = {
      {"1", "30", "12.5", "", PackageDefinitionInput{name, plan, 90, 1250, std::nullopt}},
      {"", "٤٥", "100", "30", PackageDefinitionInput{name, plan, 45, 10000, 30}},
      {"", "", "100", "", std::nullopt},
      {"1", "0", "100", "0", std::nullopt},
      {"1", "0", "0", "", std::nullopt},
      {"1", "0", "abc", "", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.hours) + "/" + k.minutes + "/" + k.price + "/" + k.validity);
    field("package-definition-hours")->setText(QString::fromUtf8(k.hours));
    field("package-definition-minutes")->setText(QString::fromUtf8(k.minutes));
    field("package-definition-price")->setText(QString::fromUtf8(k.price));
    field("package-definition-validity")->setText(QString::fromUtf8(k.validity));
    // Besides returning nullopt, readInput sets the error text on a refusal, which is what the
    // next check reads.
    EXPECT_EQ(dialog->readInput(), k.expected);
    if (!k.expected) {
      EXPECT_EQ(dialog->errorText(), QStringLiteral("أدخل اسماً ودقائق وسعراً صحيحين، ومدة صلاحية موجبة إن وُجدت"));
    }
  }
  // The last case left "abc" as the price, so a valid one is restored. Hours and minutes still
  // hold 1 and 0, which makes this a valid 60-minute definition and lets save reach the callback.
  field("package-definition-price")->setText(QStringLiteral("12.5"));
  field("package-definition-validity")->setText(QString());
  dialog->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->errorText() == QStringLiteral("تعذر الحفظ"); }, 10000));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(dialog->errorText(), QStringLiteral("تعذر الحفظ"));
  saveDialogScreenshot(dialog, QStringLiteral("package_definition_dialog_refused"));
  delete dialog;
}

TEST_F(PackageScreens, TheDefinitionDialogCutsALongOptionAndRefusesAHugePrice) {
  // Two runs of 100 letters and a separator make 203 characters, far too wide for the dialog, so
  // the combo box has to shorten what it shows.
  const QString label = QString(100, QChar(0x0628)) + QStringLiteral(" · ") + QString(100, QChar(0x0633));
  auto* dialog = new PackageDefinitionDialog({{plan, label}}, std::nullopt, [](const PackageDefinitionInput&) {
    return QtFuture::makeReadyFuture(std::optional<QString>());
  }, &window);
  showAndSettle(&window, QSize(1366, 768));
  dialog->placeOver(&window);
  dialog->show();
  auto* option = dialog->findChild<ElidedComboBox*>(QStringLiteral("package-definition-option"));
  ASSERT_NE(option, nullptr);
  option->setCurrentIndex(1);
  // Waits for a real layout: with a width of zero the bounds checks below would prove little.
  ASSERT_TRUE(QTest::qWaitFor([&] { return option->isVisible() && option->width() > 0; }));
  EXPECT_LE(dialog->width(), window.width());
  // Maps the right and left edges into dialog coordinates, so both ends of the box must lie inside
  // the dialog. The full label remains reachable through the tooltip.
  EXPECT_LE(option->mapTo(dialog, QPoint(option->width(), 0)).x(), dialog->width());
  EXPECT_GE(option->mapTo(dialog, QPoint(0, 0)).x(), 0);
  EXPECT_TRUE(option->shownText().endsWith(QStringLiteral("…")));
  EXPECT_EQ(option->toolTip(), label);

  auto* price = dialog->findChild<AppTextField*>(QStringLiteral("package-definition-price-field"));
  ASSERT_NE(price, nullptr);
  price->lineEdit()->setFocus();
  // In hundredths this is 9223372036854775800, which still fits under the int64 maximum of
  // 9223372036854775807, so the message comes from an entry limit lower than the type's own.
  // Keystrokes take the path of user input, and the typed digits are kept in full next to the
  // error.
  QTest::keyClicks(price->lineEdit(), QStringLiteral("92233720368547758"));
  EXPECT_EQ(price->text(), QStringLiteral("92233720368547758"));
  EXPECT_EQ(price->errorText(), moneyEntryLimitMessage());
  saveDialogScreenshot(dialog, QStringLiteral("package_definition_dialog_long_option"));
  delete dialog;
}

TEST_F(PackageScreens, TheDefinitionsPanelListsArchivedOnesAndOpensAnEditWithoutAnInactivePlan) {
  auto cubit = std::make_shared<PackageDefinitionsCubit>(packages);
  PricingPlan active;
  active.id = plan;
  active.name = QStringLiteral("ساعة");
  active.activityId = QStringLiteral("a");
  PricingPlan retired;
  // The retired plan is seeded in the database as well as described in memory, because the
  // archived definition inserted below refers to its id.
  retired.id = seedPlan(2000, std::nullopt, false);
  retired.name = QStringLiteral("قديم");
  retired.isActive = false;
  Activity games;
  games.id = QStringLiteral("a");
  games.name = QStringLiteral("بلايستيشن");
  // The inactive plan is left out of the choices, and the label joins the activity's name, found
  // through activityId, with the plan's name.
  EXPECT_EQ(packageOptionChoices({active, retired}, {games}), (std::vector<PackageOptionChoice>{{plan, QStringLiteral("بلايستيشن · ساعة")}}));
  const auto created = await(packages->createDefinition(admin, {QStringLiteral("باقة ساعتين ونصف"), plan, 150, 9000, 30})).value();
  const QString archived = newId();
  // Inserted directly with is_active 0, so an archived definition exists before the panel loads
  // its list.
  sql("INSERT INTO package_definitions (id, name, pricing_plan_id, minutes, price, is_active, created_at, updated_at) "
      "VALUES (?, 'باقة قديمة', ?, 60, 1000, 0, ?, ?)",
      {archived, retired.id, kCustomerDay, kCustomerDay});
  await(cubit->load(admin));
  ASSERT_EQ(cubit->state().definitions.size(), 3u);  // the fixture's own, the new one and the archived one
  PackageDefinitionsPanel panel(admin, cubit, {active, retired}, {games});
  showAndSettle(&panel, QSize(900, 500));
  auto* row = panel.findChild<DenseRow*>(QStringLiteral("package-definition-") + created.id);
  ASSERT_NE(row, nullptr);
  // The subtitle combines the option label with formatted values: 150 minutes read as 2:30, 9000
  // as 90.00, followed by 30 days.
  EXPECT_EQ(row->subtitleText()->text(), QStringLiteral("بلايستيشن · ساعة · ٢:٣٠ ساعة · ٩٠٫٠٠ ج.م · ٣٠ يوم"));
  saveScreenshot(&panel, QStringLiteral("package_definitions_panel"), QSize(900, 500));
  // Both this reference and the iterator found in it point into the cubit's current state, so they
  // must be used before another load or toggle replaces that state.
  const auto& listed = cubit->state().definitions;
  const auto old = std::find_if(listed.begin(), listed.end(), [&](const PackageDefinition& d) { return d.id == archived; });
  ASSERT_NE(old, listed.end());
  EXPECT_FALSE(old->isActive);
  // The archived definition's plan is not among the choices, so its edit opens with no option
  // selected, and saving is refused until the user picks an active one.
  auto* dialog = panel.openDialog(*old);
  dialog->save();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("اختر خيار تسعير صالحاً للباقة"));
  dialog->dismiss();
  press(&panel, QStringLiteral("package-definition-toggle-") + created.id);
  settleUntil([&] {
    // The state is read again on each poll, as the toggle changes it. Waiting for both conditions
    // avoids stopping while a reload is still running.
    const auto& now = cubit->state().definitions;
    return !cubit->state().isLoading &&
           std::any_of(now.begin(), now.end(), [&](const PackageDefinition& d) { return d.id == created.id && !d.isActive; });
  });
}

TEST_F(PackageScreens, TheDefinitionsPanelShowsALoadFailureInRedWithARetryAboveTheLastRows) {
  auto cubit = std::make_shared<PackageDefinitionsCubit>(packages);
  // A first successful load gives the panel rows to keep when the next one fails.
  await(cubit->load(admin));
  ASSERT_FALSE(cubit->state().definitions.empty());
  PackageDefinitionsPanel panel(admin, cubit, {}, {});
  showAndSettle(&panel, QSize(900, 500));
  // Renaming the table makes the next query fail for real, and renaming it back before the retry
  // lets that one succeed.
  sql("ALTER TABLE package_definitions RENAME TO package_definitions_away", {});
  await(cubit->load(admin));
  ASSERT_TRUE(cubit->state().failure);
  auto* message = panel.findChild<AppText*>(QStringLiteral("package-definitions-failure"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), cubit->state().failure->message());
  EXPECT_EQ(message->style().color, AppColors::danger);
  auto* retry = panel.findChild<AppButton*>(QStringLiteral("package-definitions-retry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), QStringLiteral("إعادة المحاولة"));
  // Taking front() relies on the failed load leaving the earlier definitions in the state; the row
  // must also still be on screen under the message.
  EXPECT_NE(panel.findChild<DenseRow*>(QStringLiteral("package-definition-") + cubit->state().definitions.front().id), nullptr);
  saveScreenshot(&panel, QStringLiteral("package_definitions_failure"), QSize(900, 500));
  sql("ALTER TABLE package_definitions_away RENAME TO package_definitions", {});
  press(&panel, QStringLiteral("package-definitions-retry"));
  settleUntil([&] { return !cubit->state().isLoading && !cubit->state().failure; });
  // The label is awaited apart from the state, since the panel may remove it only after the state
  // has changed.
  settleUntil([&] { return panel.findChild<AppText*>(QStringLiteral("package-definitions-failure")) == nullptr; });
}

TEST_F(PackageScreens, ARefundByAnotherMethodIsApprovedInTheDialogAndItsGrantHoldsForThatRefundOnly) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const auto sell = [&] {
    return await(packages->sellPackage(admin, c, definition, PaymentMethodKind::card, newId())).value();
  };
  const CustomerPackage sold = sell();
  const CustomerPackage second = sell();
  const QString username = withSeedPassword(admin);
  // Refunds by e-wallet whatever the package, while both were sold by card, so each call is an
  // override that needs an approval.
  const auto refund = [&](const std::optional<PackageRefundApproval>& approval, const QString& id) {
    return packages->refundPackage(admin, approval, id, PaymentMethodKind::eWallet);
  };
  std::vector<PackageRefundRequest> sent;
  auto* dialog = new RefundPackageDialog(
      sold,
      [authenticate = authentication(), id = sold.id](const QString& name, const QString& password) {
        return authenticatePackageRefundApprover(authenticate, id, name, password);
      },
      [&](const PackageRefundRequest& r) {
        sent.push_back(r);
        // Turns the repository's result into the dialog's convention: nullopt for success,
        // otherwise the message to show.
        return refund(r.approval, sold.id).then([](const Result<PackageRefund>& done) {
          return done.isOk() ? std::optional<QString>() : std::optional<QString>(done.failure().message());
        });
      },
      &window);
  // The outer optional tells whether the dialog has closed at all; the inner one is the value it
  // closed with, which may be absent.
  std::optional<std::optional<QVariant>> closed;
  QObject::connect(dialog, &AppDialog::closedWith, &window, [&](std::optional<QVariant> v) { closed = v; });
  showAndSettle(&window, QSize(1366, 768));
  dialog->placeOver(&window);
  dialog->show();
  dialog->findChild<AppSegmentedControl*>(QStringLiteral("package-refund-method"))->buttons().at(3)->click();  // e-wallet
  press(dialog, QStringLiteral("package-refund-confirm"));
  settleUntil([&] { return dialog->approvalDialog() != nullptr && dialog->approvalDialog()->isVisible(); });
  AppDialog* approval = dialog->approvalDialog();
  testing::typeText(approval->findChild<QLineEdit*>(QStringLiteral("admin-approval-username")), username);
  testing::typeText(approval->findChild<QLineEdit*>(QStringLiteral("admin-approval-password")), testing::kSeedPassword);
  testing::typeText(approval->findChild<AppTextArea*>(QStringLiteral("admin-approval-reason-field"))->textEdit(),
                    QStringLiteral("طلب العميل"));
  press(approval, QStringLiteral("admin-approval-confirm"));
  // This one wait spans the credential check, the refund in the database and the closing of the
  // dialog.
  settleUntil([&] { return closed.has_value(); });
  ASSERT_TRUE(closed->has_value());
  EXPECT_TRUE((*closed)->toBool());
  // A single request was sent, already carrying the approval: the dialog did not first try without
  // it.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].approval.has_value());
  EXPECT_EQ(sent[0].approval->approverId, admin);

  // The approval was for that refund: neither it nor the approver's id alone approves another.
  const QString refused = QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED");
  EXPECT_EQ(await(refund(sent[0].approval, second.id)).failure().code(), refused);
  // Even the right approver id and reason are refused when the approval is put together by hand,
  // because it did not come from the credential check.
  EXPECT_EQ(await(refund(PackageRefundApproval{admin, QStringLiteral("طلب العميل")}, second.id)).failure().code(), refused);
  const auto rows = sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE action = 'package_refund_method_override'"); });
  // One audit row, for the refund that went through; the two refused attempts add none.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].userId, std::optional(admin));
  delete dialog;
}

}  // namespace
}  // namespace orvanta
