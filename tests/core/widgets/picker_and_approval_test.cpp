/*
 * Exercises the customer picker and the administrator approval dialog as a cashier would, with
 * clicks and typed text, and checks what reaches their callbacks. The picker gets its customers
 * from a search function that returns a future, so the tests either answer at once or hold the
 * answer back to see the loading and failure states. Its list is painted rather than built from
 * widgets, so entries are found and clicked by key through the list part helpers. The dialog gets
 * an authenticator in the same manner and reports its outcome once through the callback given to
 * openModal. Events must be processed between an action and its check.
 */
#include "core/error/failures.h"
#include "core/widgets/admin_approval.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/customer_picker.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/status_badge.h"
#include "support/list_parts.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

// Stands in for the customer search and answers with an already finished future. An empty query is
// contained in both names, so the first search returns both customers, while a query such as زززز
// matches neither and gives an empty success, not a failure. The second customer has no phone,
// which covers the optional field.
Future<QList<CustomerPickItem>> twoCustomers(const QString& query) {
  QList<CustomerPickItem> all{{"c1", "أمل إبراهيم", "01012345678"}, {"c2", "باسم علي", std::nullopt}};
  QList<CustomerPickItem> matching;
  for (const auto& item : all) {
    if (item.name.contains(query)) matching.append(item);
  }
  return QtFuture::makeReadyFuture(Result<QList<CustomerPickItem>>(matching));
}

// Handling one event can post another, such as a layout request followed by a repaint, so a single
// pass may leave work queued. Three passes let a short chain run out; work that depends on a timer
// needs QTest::qWaitFor instead.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(CustomerPicker, ListsWalkInThenResultsAndSelectsByTap) {
  std::vector<std::optional<CustomerPickItem>> chosen;
  std::vector<CustomerFormData> created;
  // Both callbacks append to vectors in the test, so the checks see how often they ran as well as
  // with what. The vectors are declared before the picker and therefore outlive it.
  CustomerPicker picker(twoCustomers, [&](auto item) { chosen.push_back(item); },
                        [&](CustomerFormData d) { created.push_back(d); });
  showAndSettle(&picker, QSize(420, 520));
  settle();
  using testing::clickListPart;
  using testing::listPart;
  ASSERT_TRUE(listPart(&picker, QStringLiteral("customer-picker-anonymous")));
  // Rows count from 0 and the walk-in entry holds row 0, so the first customer found is on row 1.
  EXPECT_EQ(listPart(&picker, QStringLiteral("customer-picker-row-c1"))->hit.row, 1);
  ASSERT_TRUE(clickListPart(&picker, QStringLiteral("customer-picker-row-c1")));
  settle();
  EXPECT_TRUE(listPart(&picker, QStringLiteral("customer-picker-chosen-c1")));
  EXPECT_EQ(chosen.back()->id, QStringLiteral("c1"));
  EXPECT_TRUE(picker.selectedBadge()->isVisible());
  EXPECT_EQ(picker.selectedBadge()->label(), QStringLiteral("محدد: أمل إبراهيم"));
  saveScreenshot(&picker, QStringLiteral("customer_picker"), QSize(420, 520));

  // The query matches no name, which brings up the no-results entry. The add entry must still be
  // there at that point, since that is when a cashier needs to create the customer.
  testing::typeText(picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-search")), QStringLiteral("زززز"));
  settle();
  EXPECT_TRUE(listPart(&picker, QStringLiteral("customer-picker-no-results")));
  ASSERT_TRUE(clickListPart(&picker, QStringLiteral("customer-picker-add")));
  settle();
  auto* name = picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-name"));
  ASSERT_TRUE(name->isVisible());
  // Saving with an empty name must show the error and create nothing. The size check after the
  // second save proves the latter: had this click reached the callback, created would hold two
  // entries instead of one.
  QTest::mouseClick(picker.findChild<AppButton*>(QStringLiteral("customer-picker-new-save")), Qt::LeftButton);
  EXPECT_EQ(picker.findChild<AppTextField*>(QStringLiteral("customer-picker-new-name-field"))->errorText(),
            QStringLiteral("اكتب اسم العميل"));
  testing::typeText(name, QStringLiteral("سارة"));
  // The phone is typed in Arabic-Indic digits and must arrive in Latin ones, with its inner space
  // kept: ٠١٠ ١٢٣ becomes 010 123.
  testing::typeText(picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-phone")), QStringLiteral("٠١٠ ١٢٣"));
  QTest::mouseClick(picker.findChild<AppButton*>(QStringLiteral("customer-picker-new-save")), Qt::LeftButton);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].phone, std::optional<QString>(QStringLiteral("010 123")));
  // A completed save clears the form, so the next new customer does not start with the previous
  // name.
  EXPECT_TRUE(name->text().isEmpty());
}

TEST(CustomerPicker, ASearchInFlightTurnsItsSpinnerAndAFailedOneOffersARetry) {
  using Answer = Result<QList<CustomerPickItem>>;
  // Each search is kept open by its promise until the test answers it. QPromise cannot be copied,
  // so a shared pointer lets the vector keep it after the lambda returns. Dropping an unfinished
  // promise would cancel its future, and the loading state could not be observed.
  std::vector<std::shared_ptr<QPromise<Answer>>> searches;
  CustomerPicker picker([&](const QString&) {
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    searches.push_back(promise);
    return promise->future();
  }, {});
  showAndSettle(&picker, QSize(420, 480));
  // Showing the picker starts one search without any typing. The later access to searches[0]
  // relies on this check stopping the test when there is none.
  ASSERT_EQ(searches.size(), 1u);
  QWidget* spinner = nullptr;
  // The spinner is looked up again on each turn because it may not exist yet when the wait begins.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    spinner = picker.findChild<QWidget*>(QStringLiteral("customer-picker-spinner"));
    return spinner && spinner->isVisible();
  }));
  const auto place = testing::listPart(&picker, QStringLiteral("customer-picker-loading-spinner"));
  ASSERT_TRUE(place);
  // The spinner is a real widget, while the list only reserves a painted place for it. The two
  // corners must coincide, or the spinner would turn beside its row.
  EXPECT_EQ(spinner->geometry().topLeft(), place->hit.rect.topLeft());

  // A failure travels as an ordinary result inside the future, not as an exception. The result has
  // to be added before finish(), since a finished promise accepts no more results.
  searches[0]->addResult(Answer(DatabaseFailure(QStringLiteral("تعذر"))));
  searches[0]->finish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return testing::listPart(&picker, QStringLiteral("customer-picker-retry")).has_value(); }));
  EXPECT_FALSE(spinner->isVisible());
  saveScreenshot(&picker, QStringLiteral("customer_picker_failed"), QSize(420, 480));
  ASSERT_TRUE(testing::clickListPart(&picker, QStringLiteral("customer-picker-retry")));
  // Retrying must run the search function a second time. That second promise is then answered with
  // an empty list, so the picker has to move from the failure to the no-results entry.
  EXPECT_EQ(searches.size(), 2u);
  searches[1]->addResult(Answer(QList<CustomerPickItem>{}));
  searches[1]->finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::listPart(&picker, QStringLiteral("customer-picker-no-results")).has_value(); }));
}

TEST(CustomerPicker, AWholeRegisterIsPaintedNotBuiltAsARowEach) {
  QList<CustomerPickItem> everyone;
  for (int i = 0; i < 20000; ++i) everyone.append({QStringLiteral("c%1").arg(i), QStringLiteral("عميل %1").arg(i), std::nullopt});
  // The list is captured by value, so the search function does not depend on the local variable.
  // QList shares its data between copies, which keeps handing out 20000 entries per search cheap.
  CustomerPicker picker([everyone](const QString&) { return QtFuture::makeReadyFuture(Result<QList<CustomerPickItem>>(everyone)); },
                        {}, [](CustomerFormData) {});
  showAndSettle(&picker, QSize(420, 520));
  settle();
  // With a widget per customer this lookup would find thousands of rows. An empty result shows
  // that the size of the register does not decide how many widgets exist.
  EXPECT_TRUE(picker.findChildren<DenseRow*>().isEmpty());
  ASSERT_NE(picker.resultsPanel()->view(), nullptr);
  EXPECT_EQ(picker.resultsPanel()->rowCount(), 20002);  // walk-in, the register, the add row
  // The last customer lies far outside a panel 520 high, so selecting it shows that entries are
  // reachable even when they are not on screen at first.
  ASSERT_TRUE(testing::clickListPart(&picker, QStringLiteral("customer-picker-row-c19999")));
  settle();
  EXPECT_EQ(picker.selectedBadge()->label(), QStringLiteral("محدد: عميل 19999"));
}

TEST(CustomerPicker, WithoutCreateNoAddEntryIsReachable) {
  // The empty third argument is the create callback. Without it the add row, its toggle and the
  // name field must all be absent, so no path leads to a form whose result nobody receives.
  CustomerPicker picker(twoCustomers, {}, {}, std::nullopt, QStringLiteral("اختر العميل الباقي"));
  showAndSettle(&picker, QSize(420, 480));
  settle();
  EXPECT_TRUE(testing::listPart(&picker, QStringLiteral("customer-picker-row-c1")));
  EXPECT_FALSE(testing::listPart(&picker, QStringLiteral("customer-picker-add")));
  EXPECT_EQ(picker.findChild<QWidget*>(QStringLiteral("customer-picker-add-toggle")), nullptr);
  EXPECT_EQ(picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-name")), nullptr);
}

TEST(AdminApprovalDialog, RefusalEmptiesOnlyThePasswordAndApprovalCloses) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  int attempts = 0;
  // Counts its calls and answers immediately: an administrator id for the password secret,
  // otherwise a message and no id. The count separates a refusal by the authenticator from one the
  // dialog makes before asking.
  AdminAuthenticator authenticate = [&](const QString&, const QString& password) {
    ++attempts;
    return QtFuture::makeReadyFuture(password == QLatin1String("secret")
                                         ? AdminCredentialCheck{QStringLiteral("admin-1"), std::nullopt}
                                         : AdminCredentialCheck{std::nullopt, QStringLiteral("كلمة المرور غير صحيحة")});
  };
  AppDialog* dialog = AdminApprovalDialog::build(&window, authenticate,
                                                 {{QStringLiteral("الحد الائتماني"), QStringLiteral("٥٠٠٫٠٠ ج.م")},
                                                  {QStringLiteral("المطلوب"), QStringLiteral("٧٥٠٫٠٠ ج.م")}},
                                                 QStringLiteral("البيع بالآجل يتجاوز حد العميل."),
                                                 QStringLiteral("اعتماد المدير"), QStringLiteral("manager"));
  std::optional<QVariant> result;
  bool closed = false;
  // The value is empty when the dialog closes without approval, so a separate flag is needed to
  // tell a cancelled dialog from one that is still open.
  dialog->openModal(false, [&](auto v) {
    result = v;
    closed = true;
  });
  settle();
  auto field = [&](const char* key) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(key)); };
  EXPECT_EQ(field("admin-approval-username")->text(), QStringLiteral("manager"));
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("admin-approval-confirm")), Qt::LeftButton);
  // With the password still empty the dialog must not ask the authenticator at all, which the
  // count of 0 shows.
  EXPECT_EQ(attempts, 0);
  testing::typeText(field("admin-approval-password"), QStringLiteral("wrong"));
  auto* reason = dialog->findChild<AppTextArea*>(QStringLiteral("admin-approval-reason-field"));
  ASSERT_NE(reason, nullptr);
  // The reason takes two lines: a long one wraps inside its box instead of scrolling sideways.
  const int lineHeight = reason->textEdit()->fontMetrics().lineSpacing();
  EXPECT_GE(reason->textEdit()->viewport()->height(), 2 * lineHeight);
  testing::typeText(reason->textEdit(), QStringLiteral("عميل دائم"));
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("admin-approval-confirm")), Qt::LeftButton);
  settle();
  EXPECT_EQ(attempts, 1);
  // After a refusal only the password has to be typed again. The reason stays, and the error
  // appears at the password field with the authenticator's own message.
  EXPECT_TRUE(field("admin-approval-password")->text().isEmpty());
  EXPECT_EQ(reason->text(), QStringLiteral("عميل دائم"));
  EXPECT_EQ(dialog->findChild<AppTextField*>(QStringLiteral("admin-approval-password-field"))->errorText(),
            QStringLiteral("كلمة المرور غير صحيحة"));
  saveScreenshot(dialog, QStringLiteral("admin_approval_dialog"), dialog->size());
  QTest::mouseClick(&window, Qt::LeftButton);  // outside: not dismissible
  settle();
  EXPECT_FALSE(closed);
  testing::typeText(field("admin-approval-password"), QStringLiteral("secret"));
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("admin-approval-confirm")), Qt::LeftButton);
  settle();
  ASSERT_TRUE(closed);
  ASSERT_TRUE(result.has_value());
  // The approval carries the id returned by the authenticator, not the typed user name manager,
  // together with the reason entered before the refused attempt.
  EXPECT_EQ(result->value<AdminApproval>(), (AdminApproval{"admin-1", "عميل دائم"}));
  delete dialog;
}

TEST(AdminApprovalDialog, CancelGivesNothingAndNoFiguresMeansNoBox) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  AppDialog* dialog = AdminApprovalDialog::build(
      &window, [](const QString&, const QString&) { return QtFuture::makeReadyFuture(AdminCredentialCheck{}); }, {},
      QStringLiteral("استرداد بطريقة دفع مختلفة"), QStringLiteral("اعتماد"));
  // The outer optional tells whether the callback ran and the inner one whether it brought a
  // value. Cancelling must give a filled outer and an empty inner optional.
  std::optional<std::optional<QVariant>> closed;
  dialog->openModal(false, [&](auto v) { closed = v; });
  // An empty list of figures must leave out the box altogether instead of showing an empty frame.
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("admin-approval-figures")), nullptr);
  EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("admin-approval-username"))->text().isEmpty());
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("admin-approval-cancel")), Qt::LeftButton);
  ASSERT_TRUE(closed.has_value());
  EXPECT_FALSE(closed->has_value());
  delete dialog;
}

}  // namespace
}  // namespace orvanta
