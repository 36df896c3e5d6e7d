/*
 * Drives the customer list, form, pickers, profile and merge dialog and checks what they show,
 * what they refuse and what ends up stored. Two fixture-free groups run cubits and a picker over a
 * repository whose searches are answered by hand, to control the order of answers and to destroy
 * the holder before one arrives. The CustomersScreens tests seed rows in a database, open a widget
 * through the service registry, and turn the event loop until a condition holds, because loads and
 * saves answer later than the call that starts them. Edition, sources and remembered grants are
 * shared state, so they must be set before the widget that reads them is built. Screenshots are
 * saved along the way and take no part in the checks.
 */
#include "core/database/customer_phone.h"
#include "core/edition/app_edition.h"
#include "core/di/service_registry.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/customer_picker.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "core/widgets/page_header.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "features/customers/presentation/widgets/customer_merge_dialog.h"
#include "features/customers/presentation/widgets/customer_packages_panel.h"
#include "features/customers/presentation/widgets/customer_profile_view.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"
#include "features/customers/presentation/widgets/customers_list_view.h"

#include "../customers_fixture.h"
#include "support/customer_screens_registry.h"
#include "support/await_future.h"
#include "support/dialog_screenshot.h"
#include "support/edition_texts.h"
#include "support/list_parts.h"
#include "support/screen_texts.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"

#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPlainTextEdit>
#include <QTest>

#include <optional>

namespace orvanta {
namespace {

using testing::await;
using testing::kCustomerDay;
using testing::newId;
using testing::saveDialogScreenshot;
using testing::saveScreenshot;
using testing::showAndSettle;

// A repository whose searches answer when the test says so, to put answers out of order.
class HeldSearchRepository : public CustomerRepository {
 public:
  // Searches in the order they were asked, each with its query and its open promise. Tests pick
  // one by index, so searches[1] is the second call whatever has been answered since. Holding the
  // promise here also matters: a QPromise destroyed before it finishes cancels its future.
  std::vector<std::pair<QString, std::shared_ptr<QPromise<Result<std::vector<Customer>>>>>> searches;

  // Leaves the future pending: the promise is recorded and nothing is added to it until answer()
  // is called with it.
  Future<std::vector<Customer>> search(const QString&, const QString& query) override {
    auto promise = std::make_shared<QPromise<Result<std::vector<Customer>>>>();
    // Marks the future as running, so whoever waits on it sees a search under way and not one that
    // has yet to begin.
    promise->start();
    searches.emplace_back(query, promise);
    return promise->future();
  }
  // Completes one held search, with matches or with a failure. The result goes in before finish(),
  // because a finished promise takes no more results; for the same reason each promise can be
  // answered once.
  static void answer(const std::shared_ptr<QPromise<Result<std::vector<Customer>>>>& p, Result<std::vector<Customer>> r) {
    p->addResult(std::move(r));
    p->finish();
  }
  // Apart from search and archive, the calls answer at once with a failure, so a test that came to
  // depend on one of them by accident would see an error and not an empty success.
  Future<Customer> create(const QString&, const QString&, const std::optional<QString>&,
                          const std::optional<QString>&) override {
    return QtFuture::makeReadyFuture(Result<Customer>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<Customer> edit(const QString&, const QString&, const QString&, const std::optional<QString>&,
                        const std::optional<QString>&) override {
    return QtFuture::makeReadyFuture(Result<Customer>(UnexpectedFailure(QStringLiteral("x"))));
  }
  // Succeeds at once. A list holder therefore goes straight on to refresh its list, and that
  // refresh is a search, which is held.
  Future<void> archive(const QString&, const QString&) override { return QtFuture::makeReadyFuture(Result<void>()); }
  Future<CustomerProfileSummary> getProfileSummary(const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(Result<CustomerProfileSummary>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<CustomerCreditFigures> getCreditFigures(const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(Result<CustomerCreditFigures>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<std::vector<DebtHistoryEntry>> getDebtHistory(const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(Result<std::vector<DebtHistoryEntry>>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<CustomerCreditFigures> setCreditTerms(const QString&, const QString&, bool, int64_t) override {
    return QtFuture::makeReadyFuture(Result<CustomerCreditFigures>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<DebtCollectionReceipt> collectDebt(const QString&, const QString&, int64_t, PaymentMethodKind,
                                            const QString&) override {
    return QtFuture::makeReadyFuture(Result<DebtCollectionReceipt>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<CustomerMergePreview> previewMerge(const QString&, const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(Result<CustomerMergePreview>(UnexpectedFailure(QStringLiteral("x"))));
  }
  Future<CustomerMergeReceipt> mergeCustomers(const QString&, const CustomerMergePreview&, const QString&,
                                              const QString&, const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(Result<CustomerMergeReceipt>(UnexpectedFailure(QStringLiteral("x"))));
  }
};

// A new id on each call, so two customers made with the same name are still different records. The
// rest keeps its defaults.
Customer named(const QString& name) {
  Customer c;
  c.id = newId();
  c.name = name;
  return c;
}

// Uses the picker cubit alone, with no widget, since the rule is about which answer may write the
// state.
TEST(CustomerPickerCubitOrder, AnOlderAnswerArrivingLastNeverReplacesTheNewest) {
  auto repo = std::make_shared<HeldSearchRepository>();
  CustomerPickerCubit cubit(std::make_shared<SearchCustomers>(repo), std::make_shared<CreateCustomer>(repo),
                            std::make_shared<GetCustomerProfileSummary>(repo));
  // Both searches are asked before either is answered: index 0 holds the one-letter query and
  // index 1 the two-letter one.
  auto first = cubit.search(QStringLiteral("u"), QStringLiteral("م"));
  auto second = cubit.search(QStringLiteral("u"), QStringLiteral("من"));
  ASSERT_EQ(repo->searches.size(), 2U);
  // The newer search is answered first, with one match, and becomes the state.
  HeldSearchRepository::answer(repo->searches[1].second, std::vector<Customer>{named(QStringLiteral("منى"))});
  ASSERT_TRUE(await(second).has_value());
  // The older answer arrives now with two matches. Had it been applied, the state would hold two
  // customers, so the size of 1 below shows it was dropped.
  HeldSearchRepository::answer(repo->searches[0].second,
                               std::vector<Customer>{named(QStringLiteral("مها")), named(QStringLiteral("منى"))});
  EXPECT_EQ(await(first)->size(), 2U);  // its caller still gets it
  ASSERT_EQ(cubit.state().customers.size(), 1U);
  EXPECT_EQ(cubit.state().query, QStringLiteral("من"));
  // Loading ends with the newest answer; the late one must not leave it switched on.
  EXPECT_FALSE(cubit.state().isLoading);

  // A failure keeps the matches and carries its message.
  auto third = cubit.search(QStringLiteral("u"), QStringLiteral("منى"));
  // This search is the newest, so its failure does count: it is stored in the state, while the
  // single match found before stays listed.
  HeldSearchRepository::answer(repo->searches[2].second, Result<std::vector<Customer>>(DatabaseFailure(QStringLiteral("تعذر"))));
  EXPECT_FALSE(await(third).has_value());
  EXPECT_EQ(cubit.state().customers.size(), 1U);
  EXPECT_EQ(cubit.state().failure, DatabaseFailure(QStringLiteral("تعذر")));
}

// A holder or a picker may go with its screen while an answer is still out. The answer then
// changes nothing, and what the caller waits on still finishes (a debug build once aborted here,
// a release build left the caller's future cancelled).
TEST(CustomerAnswersAfterTheirHolderIsGone, ArchiveStillAnswersOnceTheListHolderIsGone) {
  auto repo = std::make_shared<HeldSearchRepository>();
  // Held by unique_ptr so that it can be destroyed in the middle of the archive below.
  auto cubit = std::make_unique<CustomersListCubit>(std::make_shared<SearchCustomers>(repo),
                                                    std::make_shared<CreateCustomer>(repo),
                                                    std::make_shared<EditCustomer>(repo),
                                                    std::make_shared<ArchiveCustomer>(repo));
  auto archived = cubit->archive({QStringLiteral("u"), QStringLiteral("c1")});
  QCoreApplication::processEvents();  // the archive is answered; the list's refresh is held
  ASSERT_EQ(repo->searches.size(), 1U);
  // The holder goes while the refresh it asked for is still pending. The repository survives,
  // because the test holds it too.
  cubit.reset();
  HeldSearchRepository::answer(repo->searches[0].second, std::vector<Customer>{});
  // The archive itself had succeeded, so its caller must get true, even though the refresh that
  // followed has no list left to fill.
  EXPECT_TRUE(await(archived));
  EXPECT_FALSE(archived.isCanceled());
}

TEST(CustomerAnswersAfterTheirHolderIsGone, APickerClosedDuringItsSearchIgnoresTheAnswer) {
  auto repo = std::make_shared<HeldSearchRepository>();
  // Pickers obtain their cubit from this shared factory. The lambda keeps its own reference to the
  // repository, so the cubit's use cases and the test work on the same held searches.
  customerWidgetSources().newPickerCubit = [repo] {
    return std::make_shared<CustomerPickerCubit>(std::make_shared<SearchCustomers>(repo),
                                                 std::make_shared<CreateCustomer>(repo),
                                                 std::make_shared<GetCustomerProfileSummary>(repo));
  };
  ConnectedCustomerPicker::Options options;
  options.actorId = QStringLiteral("u");
  auto picker = std::make_unique<ConnectedCustomerPicker>(options);
  // The picker took its cubit while being built, so the factory can be cleared now. Left in place,
  // it would hand the held repository to pickers opened by later tests, whose searches would then
  // wait without end.
  customerWidgetSources() = {};
  ASSERT_NE(picker->cubit(), nullptr);
  QCoreApplication::processEvents();
  ASSERT_EQ(repo->searches.size(), 1U);  // the picker searches as it opens
  // Destroys the picker between its opening search and the answer to it.
  picker.reset();
  HeldSearchRepository::answer(repo->searches[0].second, std::vector<Customer>{named(QStringLiteral("منى"))});
  // A few turns of the loop let any continuation queued by the answer run. There is no value to
  // compare: the test passes if none of them touches the destroyed picker.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The registry over a real database file, the customer registrations and a signed-in user.
class CustomersScreens : public testing::CustomersTest {
 protected:
  // The base set-up comes first, because the registry is started over the db and clock it leaves
  // ready.
  void SetUp() override {
    CustomersTest::SetUp();
    testing::startCustomerScreens(registry_, db, clock);
  }
  // Ends the registry scope while the fixture still exists, once the test body's own dialogs and
  // screens have gone.
  void TearDown() override {
    registry_.reset();
  }

  CustomersScreen::Inputs pageOf(const User& u) { return customersScreenInputs(registry_->registry(), u); }
  CustomerProfileDialog::Inputs profileInputs() { return customerProfileInputs(registry_->registry()); }

  // Built in memory and not stored. The id should be one the fixture knows, such as admin or
  // employee, since rights and saved rows are looked up by it.
  User user(const QString& id, UserRole role) {
    User u;
    u.id = id;
    u.username = QStringLiteral("u");
    u.role = role;
    return u;
  }
  // Turns the event loop until the condition holds, for at most 10 seconds. A timeout is recorded
  // as a failure but the test runs on, so lines after it must not assume more than the condition
  // they waited for. The condition is called again and again and should be cheap.
  static void settleUntil(const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done, 10000)); }
  // Optional because it can be filled only in SetUp, after the base fixture has its database.
  std::optional<testing::RegistryScope> registry_;
};

// Three customers, one of them without a phone, go through the full list, a search with a match
// and a search with none.
TEST_F(CustomersScreens, TheListShowsEveryActiveCustomerAndSearchesAsYouType) {
  seedCustomer(QStringLiteral("منى علي"), QStringLiteral("01012345678"), kCustomerDay);
  seedCustomer(QStringLiteral("سارة محمود"), QStringLiteral("01233344455"), kCustomerDay.addDays(-2));
  seedCustomer(QStringLiteral("أحمد حسن"), std::nullopt);
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {900, 600});
  // The count is part of the condition: a state from before the first answer could also read as
  // not loading, and it would hold no rows.
  settleUntil([&] { return !screen.cubit()->state().isLoading && screen.cubit()->state().customers.size() == 3; });
  EXPECT_EQ(screen.listView()->rows().size(), 3U);
  EXPECT_TRUE(screen.listView()->isWide());
  EXPECT_TRUE(screen.listView()->findChild<QWidget*>(QStringLiteral("customers-create")) != nullptr);
  saveScreenshot(&screen, QStringLiteral("customers_list_wide"), {900, 600});

  // Arabic-Indic digits for 3334, typed key by key. They must match the phone stored in ASCII as
  // 01233344455, which contains 3334, and leave out the other two customers.
  testing::typeText(screen.listView()->searchField()->lineEdit(), QStringLiteral("٣٣٣٤"));
  // Typing may start a search for each prefix, so the wait also compares the query. Without that
  // an answer for a shorter text could end it too early.
  settleUntil([&] { return !screen.cubit()->state().isLoading && screen.cubit()->state().query == QStringLiteral("٣٣٣٤"); });
  ASSERT_EQ(screen.cubit()->state().customers.size(), 1U);
  EXPECT_EQ(screen.cubit()->state().customers[0].name, QStringLiteral("سارة محمود"));

  // Typing adds to what is in the field, so the earlier digits are removed first.
  screen.listView()->searchField()->lineEdit()->clear();
  testing::typeText(screen.listView()->searchField()->lineEdit(), QStringLiteral("xyz"));
  settleUntil([&] { return !screen.cubit()->state().isLoading && screen.cubit()->state().query == QStringLiteral("xyz"); });
  EXPECT_TRUE(screen.listView()->isShowingEmptyState());
  saveScreenshot(&screen, QStringLiteral("customers_list_empty"), {900, 600});
}

// Checks the width at which rows change arrangement from both sides of the limit, then what the
// rows open, then the same rows for a user who may not edit.
TEST_F(CustomersScreens, RowsSwitchLayoutAt560AndHideEditingWithoutTheRight) {
  const QString mona = seedCustomer(QStringLiteral("منى علي"), QStringLiteral("01012345678"));
  const QString noPhone = seedCustomer(QStringLiteral("عميل بلا هاتف"));
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {600, 500});
  settleUntil([&] { return screen.cubit()->state().customers.size() == 2 && !screen.cubit()->state().isLoading; });
  auto* rows = screen.listView()->rowsView();
  // Parts of a row are looked up by key through listPart, not with findChild; an empty answer
  // means the part is not in the row at present.
  const auto has = [&](const QString& key) { return testing::listPart(&screen, key).has_value(); };
  for (int width : {559, 560}) {
    // The limit applies to the viewport, not the whole widget, so the width taken by frame and
    // scroll bar is added. With 2 pixels of these, a viewport of 559 needs a widget of 561.
    rows->setFixedWidth(width + rows->width() - rows->viewport()->width());
    settleUntil([&] { return rows->viewport()->width() == width; });
    // 560 already counts as wide. At 559 the row has one menu button; at 560 the menu is gone and
    // edit and archive stand in the row.
    EXPECT_EQ(screen.listView()->isWide(), width >= 560) << width;
    EXPECT_EQ(has("customer-menu-" + mona), width < 560) << width;
    EXPECT_EQ(has("customer-edit-" + mona), width >= 560) << width;
    EXPECT_EQ(has("customer-archive-" + noPhone), width >= 560) << width;
    // A row is as tall with a phone as without, in both arrangements.
    EXPECT_EQ(rows->rowRect(0).height(), 51) << width;
    EXPECT_EQ(rows->rowRect(1).height(), 51) << width;
  }
  EXPECT_EQ(testing::listPart(&screen, "customer-phone-" + mona)->hit.text, QStringLiteral("01012345678"));
  // Undoes setFixedWidth, which pins both limits. The list could not follow the window down to 420
  // for the screenshot otherwise.
  rows->setMinimumWidth(0);
  rows->setMaximumWidth(QWIDGETSIZE_MAX);
  saveScreenshot(&screen, QStringLiteral("customers_list_narrow"), {420, 500});
  // A customer without a phone shows a dash in that place, not an empty part.
  EXPECT_EQ(testing::listPart(&screen, "customer-phone-" + noPhone)->hit.text, QStringLiteral("—"));

  // The row opens the profile; the menu offers the edit and the archive, by pointer or keyboard.
  ASSERT_TRUE(testing::clickListPart(&screen, "customer-row-" + mona));
  // The profile may open after the click has returned, so it is waited for and then closed before
  // the menu is tried.
  settleUntil([&] { return screen.openProfile() != nullptr; });
  screen.openProfile()->reject();
  ASSERT_TRUE(testing::clickListPart(&screen, "customer-menu-" + noPhone));
  QMenu* menu = nullptr;
  // The menu is found by its object name once it exists. The assignment inside the condition keeps
  // the pointer for the lines after the wait.
  settleUntil([&] { return (menu = screen.findChild<QMenu*>(QStringLiteral("customer-row-menu"))) != nullptr; });
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("تعديل"));
  // Triggers the action directly, with no pointer involved, and must open the form as a click
  // would.
  menu->actions()[0]->trigger();
  settleUntil([&] { return screen.openForm() != nullptr; });
  screen.openForm()->dismiss();
  menu->close();

  // Takes the editing right from the employee in the checker's remembered grants. This has to come
  // before the screen is built, which decides from it what to show.
  PermissionChecker::rememberGrants(employee, {{Permission::editCustomers, false}});
  // At 420 the rows are narrow, where a user with the right would get the menu button. Its absence
  // below therefore comes from the right and not from the width.
  CustomersScreen limited(pageOf(user(employee, UserRole::employee)));
  showAndSettle(&limited, {420, 500});
  settleUntil([&] { return limited.cubit()->state().customers.size() == 2 && !limited.cubit()->state().isLoading; });
  EXPECT_TRUE(testing::listPart(&limited, "customer-row-" + mona));
  EXPECT_FALSE(testing::listPart(&limited, "customer-menu-" + mona));
  EXPECT_FALSE(testing::listPart(&limited, "customer-edit-" + mona));
  EXPECT_EQ(limited.listView()->findChild<QWidget*>(QStringLiteral("customers-create")), nullptr);
  // Grants are remembered by the class and not by the screen, so without this line they would
  // still apply to the employee in later tests.
  PermissionChecker::forgetGrants(employee);
}

// Follows one form from a blank name, through a phone that is taken, to the profile of the
// customer who has it.
TEST_F(CustomersScreens, TheFormKeepsADuplicatePhoneOpenAndOffersTheExistingCustomer) {
  const QString mona = seedCustomer(QStringLiteral("منى"), QStringLiteral("0100"));
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {900, 600});
  settleUntil([&] { return !screen.cubit()->state().isLoading; });
  // No customer is passed, so the form opens to create one.
  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* form = screen.openForm();
  ASSERT_NE(form, nullptr);

  form->nameField()->setText(QStringLiteral("   "));
  // Spaces alone count as no name. The form answers by itself and at once, so no wait is needed
  // here.
  form->submit();
  EXPECT_EQ(form->nameField()->errorText(), QStringLiteral("اكتب اسم العميل"));

  form->nameField()->setText(QStringLiteral("منى أخرى"));
  // The same number as the stored 0100 in Arabic-Indic digits. The duplicate is found only if both
  // are brought to one form before they are compared.
  form->phoneField()->setText(QStringLiteral("٠١٠٠"));
  form->submit();
  settleUntil([&] { return screen.cubit()->state().failure.has_value(); });
  // The failure carries the id of the customer who holds the phone; the button that opens the
  // existing profile depends on it.
  EXPECT_EQ(duplicatePhoneHolderId(*screen.cubit()->state().failure), mona);
  // The same pointer, so the form stayed open and was not closed and built anew.
  EXPECT_EQ(screen.openForm(), form);
  EXPECT_TRUE(form->openExistingButton()->isVisible());
  EXPECT_EQ(form->phoneField()->errorText(), QStringLiteral("رقم الهاتف مسجّل للعميل منى. يمكنك فتح ملفه"));
  saveDialogScreenshot(form, QStringLiteral("customer_form_duplicate"));

  form->openExistingButton()->click();
  // Both halves are waited for: the form goes away and the profile takes its place.
  settleUntil([&] { return screen.openForm() == nullptr && screen.openProfile() != nullptr; });
  CustomerProfileDialog* profile = screen.openProfile();
  // The dialog opens before its data has loaded, so its customer can be read only once the summary
  // is there.
  settleUntil([&] { return profile->cubit()->state().summary.has_value(); });
  EXPECT_EQ(profile->cubit()->state().summary->customer.id, mona);
}

TEST_F(CustomersScreens, ARefusalShowsUnderTheFieldItIsAbout) {
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {1366, 768});
  settleUntil([&] { return !screen.cubit()->state().isLoading; });
  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* form = screen.openForm();
  ASSERT_NE(form, nullptr);
  testing::typeText(form->nameField()->lineEdit(), QStringLiteral("هدى"));
  // A control character in the middle of the notes, where trimming the ends cannot remove it. The
  // name is valid and the phone empty, which leaves the notes as the one reason to refuse.
  form->notesField()->setText(QStringLiteral("عميلة") + QChar(0x0007) + QStringLiteral("دائمة"));
  form->submit();
  // Waits on the notes field itself, because the refusal arrives after submit() has returned.
  settleUntil([&] { return !form->notesField()->errorText().isEmpty(); });
  EXPECT_EQ(form->notesField()->errorText(), QStringLiteral("لا يُسمح برموز غير مرئية في الملاحظات"));
  EXPECT_TRUE(form->phoneField()->errorText().isEmpty());
  EXPECT_TRUE(form->nameField()->errorText().isEmpty());
}

// The right is read at the save: taken away while the form is open, the save is refused, the
// form stays open with what was typed and says so, and no customer is stored.
TEST_F(CustomersScreens, ARightWithdrawnWhileTheFormIsOpenRefusesTheSave) {
  CustomersScreen screen(pageOf(user(employee, UserRole::employee)));
  showAndSettle(&screen, {1366, 768});
  settleUntil([&] { return !screen.cubit()->state().isLoading; });
  // The form is opened while the employee still has the right, so what refuses the save later is
  // not the opening of the form.
  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* form = screen.openForm();
  ASSERT_NE(form, nullptr);
  // Written straight to the database. The open screen and form are told nothing, so the refusal
  // must come from a fresh reading of the right during the save.
  sync([&](AppDatabase& d) {
    d.execute("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'editCustomers', 0)",
              {employee});
  });
  testing::typeText(form->nameField()->lineEdit(), QStringLiteral("هدى"));
  testing::typeText(form->phoneField()->lineEdit(), QStringLiteral("0102"));
  form->submit();
  settleUntil([&] { return screen.cubit()->state().failure.has_value(); });
  EXPECT_EQ(screen.cubit()->state().failure->code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(screen.openForm(), form);
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("هدى"));
  // The refusal is about no field: it is told over the form, and the phone is not marked wrong.
  settleUntil([&] {
    // Looked up over the form and not over the screen behind it, where the form would cover it.
    MessageBar* bar = MessageBar::current(form);
    return bar && bar->text() == QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء");
  });
  EXPECT_TRUE(form->phoneField()->errorText().isEmpty());
  EXPECT_TRUE(form->nameField()->errorText().isEmpty());
  // No customer was seeded in this test, so a count of zero shows the refused save left nothing
  // behind.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers().size(); }), 0U);
  saveDialogScreenshot(form, QStringLiteral("customer_form_right_withdrawn"));
}

// The cubit outlives the forms it serves, so a failure from one form is still in its state when
// the next one opens.
TEST_F(CustomersScreens, AFreshFormStartsCleanAfterAnEarlierFormWasRefused) {
  seedCustomer(QStringLiteral("منى"), QStringLiteral("0100"));
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {1366, 768});
  settleUntil([&] { return !screen.cubit()->state().isLoading; });
  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* refused = screen.openForm();
  ASSERT_NE(refused, nullptr);
  testing::typeText(refused->nameField()->lineEdit(), QStringLiteral("منى أخرى"));
  testing::typeText(refused->phoneField()->lineEdit(), QStringLiteral("0100"));
  refused->submit();
  settleUntil([&] { return !refused->phoneField()->errorText().isEmpty(); });
  // The refused form stays open with what was typed.
  EXPECT_EQ(screen.openForm(), refused);
  EXPECT_EQ(refused->nameField()->text(), QStringLiteral("منى أخرى"));
  EXPECT_EQ(refused->phoneField()->text(), QStringLiteral("0100"));
  // Closes the form without a save. It does not clear the failure in the cubit, which is the
  // situation the second half needs.
  refused->dismiss();
  settleUntil([&] { return screen.openForm() == nullptr; });
  ASSERT_TRUE(screen.cubit()->state().failure.has_value());  // the list still holds the refusal

  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* fresh = screen.openForm();
  ASSERT_NE(fresh, nullptr);
  settleUntil([&] { return fresh->isVisible(); });
  EXPECT_TRUE(fresh->phoneField()->errorText().isEmpty());
  // isVisibleTo asks whether the button would show within the form, so the answer does not depend
  // on whether the form's own window is on screen.
  EXPECT_FALSE(fresh->openExistingButton()->isVisibleTo(fresh));
  saveDialogScreenshot(fresh, QStringLiteral("customer_form_fresh_after_refusal"));

  // A save that succeeds after a refusal closes the form with the new customer.
  testing::typeText(fresh->nameField()->lineEdit(), QStringLiteral("منى أخرى"));
  // 0101 is free, unlike the 0100 refused before; the name is the same, so a name by itself does
  // not block the save.
  testing::typeText(fresh->phoneField()->lineEdit(), QStringLiteral("0101"));
  fresh->submit();
  settleUntil([&] { return screen.openForm() == nullptr; });
  // The seeded customer and the one just saved. A third would mean the refused attempt had been
  // stored as well.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers().size(); }), 2U);
}

// The form hands over what was typed as the register reads it: a blank name stops it, the phone's
// Arabic-Indic digits arrive as ASCII, and the notes keep the line the cashier broke with Enter.
TEST_F(CustomersScreens, TheFormSubmitsTrimmedFieldsWithASCIIDigitsAndMultiLineNotes) {
  // The form stands alone here: the callback collects what it hands over, and no cubit or database
  // takes part.
  std::vector<CustomerFormData> submitted;
  CustomerFormDialog::Options options;
  options.onSubmit = [&](const CustomerFormData& data) { submitted.push_back(data); };
  CustomerFormDialog form(options);
  showAndSettle(&form);
  testing::typeText(form.nameField()->lineEdit(), QStringLiteral("   "));
  form.submit();
  // The blank name is stopped before the callback, so later exactly one submission is expected and
  // not two.
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(form.nameField()->errorText(), QStringLiteral("اكتب اسم العميل"));

  // Replaces the three spaces left from the first attempt with a name that has a space at each
  // end.
  form.nameField()->lineEdit()->setText(QStringLiteral(" هدى "));
  testing::typeText(form.phoneField()->lineEdit(), QStringLiteral("٠١٠٠١٢٣٤٥٦٧"));
  QPlainTextEdit* notes = form.notesField()->textEdit();
  testing::typeText(notes, QStringLiteral("تفضل الشاي"));
  // Return must break the line in the notes and not submit the form; a submission here would make
  // the count below 2.
  QTest::keyClick(notes, Qt::Key_Return);
  testing::typeText(notes, QStringLiteral("بدون سكر "));
  form.submit();
  ASSERT_EQ(submitted.size(), 1u);
  // The ends are trimmed, including the space typed after the last word of the notes, while the
  // line break inside them is kept. The eleven phone digits come out in ASCII.
  EXPECT_EQ(submitted[0], (CustomerFormData{QStringLiteral("هدى"), QStringLiteral("01001234567"),
                                            QStringLiteral("تفضل الشاي\nبدون سكر")}));
}

// Typing stops at the register's limits, in the form and in the quick-add of a picker, so what
// reaches the register is always something it accepts.
TEST_F(CustomersScreens, CustomerFieldsStopAtTheStoredLimits) {
  // 250 letters, 50 more than a name may hold.
  const QString longName = QString(250, QChar(0x0645));
  // Thirty groups of two Arabic-Indic digits and a dash: 90 characters with 60 digits, which is 10
  // digits too many.
  QString longPhone;
  for (int i = 0; i < 30; ++i) longPhone += QStringLiteral("٠١-");  // 60 digits with dashes between
  CustomerFormDialog form({});
  ConnectedCustomerPicker::Options options;
  options.actorId = admin;
  ConnectedCustomerPicker picker(options);
  showAndSettle(&form);
  showAndSettle(&picker, {600, 700});
  // Pairs the two inputs of one place with a label, so a failed check says whether the form or the
  // quick-add is at fault.
  struct Fields {
    const char* where;
    QLineEdit* name;
    QLineEdit* phone;
  };
  for (const Fields& f : {Fields{"form", form.nameField()->lineEdit(), form.phoneField()->lineEdit()},
                          Fields{"quick-add", picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-name")),
                                 picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-phone"))}}) {
    // The quick-add inputs are found by object name, and findChild gives null when there is none.
    // Stopping here keeps the lines below from using a null pointer.
    ASSERT_TRUE(f.name && f.phone) << f.where;
    testing::typeText(f.name, longName);
    EXPECT_EQ(f.name->text().size(), 200) << f.where;
    testing::typeText(f.phone, longPhone);
    // The limit counts digits after normalising, not characters typed. The first 25 groups use up
    // the 50 digits; the dashes between them take no room.
    EXPECT_EQ(normalizeCustomerPhone(f.phone->text())->size(), 50) << f.where;
    EXPECT_TRUE(f.phone->text().endsWith(QStringLiteral("-"))) << f.where;  // a separator past the limit is still free
  }

  // What the form holds at its limits is saved as it was typed.
  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {1366, 768});
  screen.showCustomerForm(std::nullopt);
  CustomerFormDialog* open = screen.openForm();
  ASSERT_NE(open, nullptr);
  testing::typeText(open->nameField()->lineEdit(), longName);
  testing::typeText(open->phoneField()->lineEdit(), longPhone);
  open->submit();
  settleUntil([&] { return screen.openForm() == nullptr; });
  const auto saved = sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers(); });
  ASSERT_EQ(saved.size(), 1U);
  // Cut at the end: the first 200 of the 250 letters are what is kept.
  EXPECT_EQ(saved[0].name, longName.left(200));
  // Stored at 50 characters although the field held dashes as well, so the saved phone is the
  // normalised one.
  EXPECT_EQ(saved[0].phone->size(), 50);
}

// Shows one customer to an admin and to an employee, and reads the admin's rows for labels that
// should have replaced stored tokens.
TEST_F(CustomersScreens, TheProfileOffersActionsByRightAndShowsMoneyOnlyWithIt) {
  const QString c = seedCustomer(QStringLiteral("منى علي"), QStringLiteral("01012345678"));
  sql("UPDATE customers SET loyalty_points = 12, notes = 'زبونة دائمة', credit_enabled = 1, credit_limit = 50000 "
      "WHERE id = ?",
      {c});
  // One sale on account and one completed session give the lists a row for each token checked
  // below.
  addTransaction(c, "sale", 12500, "on_account");
  addSession(c, "completed");
  CustomerProfileDialog adminView(c, admin, UserRole::admin, {}, profileInputs());
  adminView.resize(1000, 800);
  adminView.show();
  // view() is null until the profile has loaded, so nothing inside the dialog can be examined
  // before this.
  settleUntil([&] { return adminView.view() != nullptr; });
  auto actions = adminView.currentActions();
  EXPECT_TRUE(actions.count(CustomerProfileAction::merge));
  EXPECT_TRUE(adminView.view()->findChild<QWidget*>(QStringLiteral("customer-profile-financials")) != nullptr);
  // The credit parts load and the view is rebuilt and laid out again.
  settleUntil([&] { return adminView.view()->actionsInHeader(); });
  saveScreenshot(&adminView, QStringLiteral("customer_profile_admin"), {1000, 800});
  // Stored tokens read as their Arabic labels; the resource id stays one left-to-right run.
  QStringList titles;
  QStringList subtitles;
  // Texts come from two places. Single rows are widgets and are found as children; rows of a
  // DenseListView live in its model, where findChildren cannot reach them.
  for (auto* row : adminView.view()->findChildren<DenseRow*>()) {
    titles << row->titleText()->text();
    // A row may have no subtitle, in which case the pointer is null.
    if (row->subtitleText()) subtitles << row->subtitleText()->text();
  }
  for (auto* list : adminView.view()->findChildren<DenseListView*>()) {
    for (int i = 0; i < list->model()->rowCount(); ++i) {
      const DenseListRow row = list->model()->row(i);
      titles << row.title;
      if (!row.subtitle.isEmpty()) subtitles << row.subtitle;
    }
  }
  EXPECT_TRUE(titles.contains(QStringLiteral("آجل"))) << titles.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(titles.contains(QStringLiteral("بيع نقطة البيع"))) << titles.join(QLatin1Char('|')).toStdString();
  // The payment method's label comes first, then the date, with a middle dot between them.
  EXPECT_TRUE(subtitles.contains(QStringLiteral("آجل · ") + formatDate(kCustomerDay)))
      << subtitles.join(QLatin1Char('|')).toStdString();
  // Found by its beginning, the label for completed, since the rest of the subtitle is checked
  // separately.
  const auto session = std::find_if(subtitles.begin(), subtitles.end(),
                                    [](const QString& t) { return t.startsWith(QStringLiteral("مكتملة · ")); });
  ASSERT_NE(session, subtitles.end()) << subtitles.join(QLatin1Char('|')).toStdString();
  // The id is wrapped in a left-to-right isolate. Without it the Arabic text around it could
  // reorder its parts on screen.
  EXPECT_TRUE(session->contains(leftToRightIsolate(resource)));
  // The tokens are searched for in the joined text, so one buried inside a longer title or
  // subtitle is caught too.
  for (const QString& token : {QStringLiteral("on_account"), QStringLiteral("completed"), QStringLiteral("sale")}) {
    EXPECT_FALSE((titles + subtitles).join(QLatin1Char('|')).contains(token)) << token.toStdString();
  }
  // A second view over the same data, with nothing passed for its other two arguments, drawn tall
  // enough for the lists to be seen in the screenshot.
  CustomerProfileView lists(adminView.view()->data(), {}, {});
  saveScreenshot(&lists, QStringLiteral("customer_profile_recent_lists"), {1000, 1500});

  CustomerProfileDialog employeeView(c, employee, UserRole::employee, {}, profileInputs());
  employeeView.resize(700, 800);
  employeeView.show();
  settleUntil([&] { return employeeView.view() != nullptr; });
  EXPECT_FALSE(employeeView.currentActions().count(CustomerProfileAction::merge));
  EXPECT_EQ(employeeView.view()->findChild<QWidget*>(QStringLiteral("customer-profile-financials")), nullptr);
  // The amount is missing from the data handed to the view, so it is withheld before drawing and
  // not merely left unpainted. The purchase itself is still listed.
  EXPECT_FALSE(employeeView.view()->data().recentPurchases.front().amount.has_value());
  saveScreenshot(&employeeView, QStringLiteral("customer_profile_employee"), {700, 800});
}

// A long name keeps the header's line to itself at 1024: the actions move under it rather than
// cutting the name to its first word.
TEST_F(CustomersScreens, ALongNameIsShownWholeInTheProfileHeader) {
  const QString name = QStringLiteral("عبدالرحمن محمد عبدالعزيز السيد الشرقاوي");
  const QString c = seedCustomer(name, QStringLiteral("01012345678"));
  // Credit is switched on for this customer before the profile opens, since the header's actions
  // are what compete with the name for room.
  sql("UPDATE customers SET credit_enabled = 1, credit_limit = 50000 WHERE id = ?", {c});
  CustomerProfileDialog view(c, admin, UserRole::admin, {}, profileInputs());
  view.resize(1024, 768);
  view.show();
  // The actions must be there before the title is measured; a header without them would leave the
  // name room it does not normally have.
  settleUntil([&] { return view.view() != nullptr && !view.currentActions().empty(); });
  auto* title = view.view()->findChild<PageHeader*>()->titleText();
  // Compares the width the text needs in its own font with the width the label has. The name is
  // whole when the first is no larger than the second, and this may take another layout pass.
  settleUntil([&] { return title->fontMetrics().horizontalAdvance(name) <= title->width(); });
  // The full string must be in the label as well, since a shortened text would also fit.
  EXPECT_EQ(title->text(), name);
  EXPECT_LE(title->fontMetrics().horizontalAdvance(name), title->width());
  saveScreenshot(&view, QStringLiteral("customer_profile_long_name_1024"), {1024, 768});
}

// Only the lounge sells play packages: a shop's profile offers no "بيع باقة" and no packages panel.
TEST_F(CustomersScreens, OnlyTheLoungeProfileSellsPackages) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  // The package parts are registered here by the test itself, ahead of the first profile that
  // looks for them.
  registerPackagePresentationDependencies(registry);
  const QString c = seedCustomer(QStringLiteral("منى علي"), QStringLiteral("01012345678"));
  // Opens a new profile on each call, so the edition in force at that moment decides its contents.
  // It gives true when both the sell action and the packages panel are present.
  const auto offered = [&](const char* shot) {
    CustomerProfileDialog view(c, admin, UserRole::admin, {}, profileInputs());
    view.resize(1000, 800);
    view.show();
    settleUntil([&] { return view.view() != nullptr && view.view()->actionsInHeader(); });
    saveScreenshot(&view, QString::fromLatin1(shot), {1000, 800});
    return view.currentActions().count(CustomerProfileAction::sellPackage) == 1 &&
           view.findChild<CustomerPackagesPanel*>() != nullptr;
  };
  EXPECT_TRUE(offered("customer_profile_lounge_packages"));
  // Replaces the registered edition with retail. The profile built before this has been destroyed
  // when offered() returned, and the next one starts under the new edition.
  registry.registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::retail));
  EXPECT_FALSE(offered("customer_profile_retail"));
}

// A shop counts a customer's purchases and payments as visits and spending, and its profile and
// merge preview speak of no sessions or packages; the lounge's figures of the same rows stay.
TEST_F(CustomersScreens, AShopsProfileAndMergePreviewCountPurchasesAndPaymentsAsVisits) {
  const QString source = seedCustomer(QStringLiteral("منى علي"), QStringLiteral("01012345678"));
  const QString survivor = seedCustomer(QStringLiteral("منى علي حسن"), QStringLiteral("01112345678"));
  // As a shop counts, these give the source 3 visits: two sales and one payment, without the
  // return. Spending is 12500 + 5000 - 1000 = 16500; the payment of 2500 is left out, as it
  // settles a purchase already counted.
  addTransaction(source, "sale", 12500, "on_account");
  addTransaction(source, "sale", 5000, "cash");
  addTransaction(source, "return", -1000, "cash");
  addTransaction(source, "debt_collection", 2500, "cash");
  addTransaction(survivor, "sale", 3000, "card");
  addSession(source, "completed");
  // Stored totals that differ from what a shop gets from the rows, 1 against 3 visits and 4000
  // against 16500, so the checks tell which figures are being used.
  sql("UPDATE customers SET total_visits = 1, total_spent = 4000 WHERE id = ?", {source});

  // Opens the source's profile, waits until its actions are laid out and hands the dialog to the
  // caller, who keeps it alive while reading its data. A null name skips the screenshot.
  const auto profile = [&](const char* shot) {
    auto view = std::make_unique<CustomerProfileDialog>(source, admin, UserRole::admin,
                                                        CustomerProfileDialog::Host{}, profileInputs());
    view->resize(1000, 800);
    view->show();
    settleUntil([&] { return view->view() != nullptr && view->view()->actionsInHeader(); });
    if (shot) saveScreenshot(view.get(), QString::fromLatin1(shot), {1000, 800});
    return view;
  };
  {
    // Read in a block of its own, so this dialog is gone before the edition changes.
    const auto lounge = profile(nullptr);
    EXPECT_EQ(lounge->view()->data().completedVisits, 1);
    EXPECT_NE(lounge->view()->findChild<QWidget*>(QStringLiteral("customer-profile-sessions")), nullptr);
  }
  // From here on everything is built as retail: the profile, and also the merge cubit fetched
  // further down.
  ServiceRegistry::instance().registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::retail));
  const auto shop = profile("customer_profile_retail_purchases");
  // Refers into the open dialog, so shop has to live as long as data is used.
  const CustomerProfileViewData& data = shop->view()->data();
  EXPECT_EQ(data.completedVisits, 3);  // two purchases and a payment
  EXPECT_EQ(data.lastVisitAt, std::optional<DateTime>(kCustomerDay));
  EXPECT_EQ(shop->view()->findChild<QWidget*>(QStringLiteral("customer-profile-sessions")), nullptr);
  // The two sales. The return and the payment are not listed as purchases, though the payment does
  // count as a visit.
  ASSERT_EQ(data.recentPurchases.size(), 2u);
  EXPECT_EQ(data.recentPurchases.front().source, QStringLiteral("نقطة البيع"));
  EXPECT_EQ(testing::loungeWordsIn(testing::screenTexts(shop.get())), QStringList());
  CustomerProfileView lists(data, {}, {});
  saveScreenshot(&lists, QStringLiteral("customer_profile_retail_lists"), {1000, 1500});

  // Fetched after the switch to retail, and shared with the dialog so that the test can read the
  // preview from its state.
  auto cubit = ServiceRegistry::instance().get<CustomerMergeCubit>();
  CustomerMergeDialog dialog(admin, source, cubit);
  showAndSettle(&dialog, {760, 700});
  dialog.chooseSurvivor(CustomerPickItem{survivor, QStringLiteral("منى علي حسن"), QStringLiteral("01112345678")});
  settleUntil([&] { return dialog.findChild<CustomerMergePreviewPanel*>() != nullptr; });
  const CustomerMergePreview& preview = *cubit->state().preview;
  EXPECT_EQ(preview.source.shopVisits, 3);
  EXPECT_EQ(preview.source.shopSpendPiastres, 16500);
  // The survivor adds one sale of 3000, so the merged customer has 3 + 1 = 4 visits and 16500 +
  // 3000 = 19500 spent.
  EXPECT_EQ(preview.result.shopVisits, 4);
  EXPECT_EQ(preview.result.shopSpendPiastres, 19500);
  // The preview must come back equal after being written as JSON and read again; a field forgotten
  // on either side would show here.
  EXPECT_EQ(CustomerMergePreview::fromJsonText(preview.toJsonText()), preview);
  const QStringList shown = testing::screenTexts(dialog.findChild<CustomerMergePreviewPanel*>());
  // The same figures as the person merging sees them: formatted money and a count followed by the
  // word for visits.
  EXPECT_TRUE(shown.contains(formatMoneyWithCurrency(Money::fromPiastres(16500)))) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.contains(formatNumber(3) + QStringLiteral(" زيارة"))) << shown.join(u'|').toStdString();
  EXPECT_EQ(testing::loungeWordsIn(shown), QStringList());
  saveScreenshot(&dialog, QStringLiteral("customer_merge_preview_retail"), {760, 700});
}

// Takes one merge through its states: preview, refusal as stale, refreshed preview, success. The
// button is checked along the way.
TEST_F(CustomersScreens, TheMergeDialogConfirmsOnlyWithAPreviewAndAReason) {
  const QString source = seedCustomer(QStringLiteral("أحمد"), QStringLiteral("0100"));
  const QString survivor = seedCustomer(QStringLiteral("أحمد محمد"), QStringLiteral("0122"));
  addTransaction(source, "sale", 3000, "on_account");
  auto cubit = ServiceRegistry::instance().get<CustomerMergeCubit>();
  CustomerMergeDialog dialog(admin, source, cubit);
  showAndSettle(&dialog, {760, 700});

  // An empty query offers the customers to merge into. Two are stored and the source is left out,
  // since it cannot be merged into itself.
  const auto offered = await(cubit->searchSurvivors(admin, QString(), source));
  ASSERT_EQ(offered.size(), 1U);
  EXPECT_EQ(offered[0].id, survivor);
  // The picker lists the survivor alone: a walk-in has no record to merge into.
  settleUntil([&] { return testing::listPart(&dialog, QStringLiteral("customer-picker-row-") + survivor).has_value(); });
  EXPECT_FALSE(testing::listPart(&dialog, QStringLiteral("customer-picker-anonymous")));

  dialog.chooseSurvivor(CustomerPickItem{survivor, QStringLiteral("أحمد محمد"), QStringLiteral("0122")});
  settleUntil([&] { return cubit->state().status == CustomerMergeStatus::preview; });
  // The preview is ready but no reason has been given yet, and the preview alone does not enable
  // the button.
  EXPECT_FALSE(dialog.confirmButton()->isEnabled());
  dialog.reasonField()->setText(QStringLiteral("   "));
  // Emitted by hand so that the dialog hears of the text as it would from typing. The blank reason
  // must leave the button off even after that.
  emit dialog.reasonField()->textEdited(QStringLiteral("   "));
  EXPECT_FALSE(dialog.confirmButton()->isEnabled());
  dialog.reasonField()->setText(QStringLiteral("تسجيل مكرر"));
  emit dialog.reasonField()->textEdited(QStringLiteral("تسجيل مكرر"));
  EXPECT_TRUE(dialog.confirmButton()->isEnabled());
  saveScreenshot(&dialog, QStringLiteral("customer_merge_preview"), {760, 700});

  // A change since the preview: stale, and the refreshed preview confirms under the same id.
  addPoints(survivor, 5);
  dialog.confirmButton()->click();
  settleUntil([&] { return cubit->state().status == CustomerMergeStatus::failure; });
  EXPECT_EQ(cubit->state().failure->code(), QStringLiteral("CUSTOMER_MERGE_STALE_PREVIEW"));
  // A stale preview cannot be confirmed again, though the reason is still filled in; it has to be
  // refreshed first.
  EXPECT_FALSE(dialog.confirmButton()->isEnabled());
  // Taken after the failure and before the refresh, to compare with the receipt. Keeping one id
  // makes the second confirmation a repeat of the same request and not a new one.
  const QString requestId = cubit->requestId();
  dialog.findChild<AppButton*>(QStringLiteral("customer-merge-refresh-preview"))->click();
  settleUntil([&] { return cubit->state().status == CustomerMergeStatus::preview; });
  // The reason typed earlier is still there, so the refreshed preview can be confirmed straight
  // away.
  dialog.confirmButton()->click();
  settleUntil([&] { return cubit->state().status == CustomerMergeStatus::success; });
  EXPECT_EQ(cubit->state().receipt->requestId, requestId);
  // The source row remains in the database and is marked as deleted, so it can still be read by
  // its id.
  EXPECT_TRUE(row(source).isDeleted);
}

TEST_F(CustomersScreens, TheMergePreviewStacksItsCardsBelow620AndKeepsThemInside) {
  const QString source = seedCustomer(QStringLiteral("أحمد"), QStringLiteral("0100"));
  const QString survivor = seedCustomer(QStringLiteral("أحمد محمد عبد الرحمن"), QStringLiteral("0122"));
  addTransaction(source, "sale", 3000, "on_account");
  // A window width and the arrangement expected in it.
  struct Case {
    int width;
    bool sideBySide;
  };
  // The window's width; the dialog keeps 24 inside it.
  for (const Case& c : {Case{540, false}, Case{1366, true}}) {
    QWidget window;
    showAndSettle(&window, {c.width, 768});
    auto cubit = ServiceRegistry::instance().get<CustomerMergeCubit>();
    CustomerMergeDialog dialog(admin, source, cubit);
    // Placed before it is shown, so that its size comes from the window and its first layout
    // already has the right width.
    dialog.placeOver(&window);
    dialog.show();
    dialog.chooseSurvivor(CustomerPickItem{survivor, QStringLiteral("أحمد محمد عبد الرحمن"), QStringLiteral("0122")});
    settleUntil([&] { return dialog.findChild<CustomerMergePreviewPanel*>() != nullptr; });
    auto* panel = dialog.findChild<CustomerMergePreviewPanel*>();
    // The panel exists before it has its final width, so the arrangement is waited for and not
    // read at once.
    settleUntil([&] { return panel->isSideBySide() == c.sideBySide; });
    EXPECT_EQ(panel->isSideBySide(), c.sideBySide) << c.width;
    // Lets the layout that follows the change of arrangement finish before positions are measured.
    QCoreApplication::processEvents();
    // Across, every card stands inside the dialog (down, the content scrolls).
    for (auto* card : panel->findChildren<DenseListPanel*>()) {
      // A card's own x is relative to its parent; mapTo turns it into the dialog's coordinates,
      // where 0 and the dialog's width are the edges.
      const int left = card->mapTo(&dialog, QPoint(0, 0)).x();
      EXPECT_GE(left, 0) << c.width;
      EXPECT_LE(left + card->width(), dialog.width()) << c.width;
    }
    // 48 is the 24 kept on the left plus the 24 on the right.
    EXPECT_LE(dialog.width(), c.width - 48) << c.width;
    saveScreenshot(&dialog, QStringLiteral("customer_merge_preview_%1").arg(c.width), dialog.size());
  }
}

TEST_F(CustomersScreens, QuickAddWithATakenPhoneCanSelectTheExistingCustomer) {
  const QString mona = seedCustomer(QStringLiteral("منى"), QStringLiteral("0100"));
  // Runs the same quick-add twice, once with the offer of the existing customer accepted and once
  // with it declined.
  for (const bool take : {true, false}) {
    std::optional<CustomerPickItem> chosen;
    ConnectedCustomerPicker::Options options;
    options.actorId = admin;
    options.onSelected = [&](const CustomerPickItem& item) { chosen = item; };
    // Answers in place of a question to the user: true takes the existing customer and false goes
    // back to the form. The message must name who has the phone.
    options.confirmExisting = [take](QWidget*, const QString& message) {
      EXPECT_EQ(message, QStringLiteral("رقم الهاتف مسجّل للعميل منى. يمكنك فتح ملفه"));
      return take;
    };
    ConnectedCustomerPicker picker(options);
    ASSERT_NE(picker.cubit(), nullptr);
    picker.quickAdd({QStringLiteral("منى 2"), QStringLiteral("0100"), std::nullopt});
    // Busy as soon as quickAdd() returns, before the loop has turned, which is what blocks a
    // second request.
    EXPECT_TRUE(picker.isBusy());
    // Its phone is free, so if this call were let through it would store a customer and the count
    // at the end would be too high.
    picker.quickAdd({QStringLiteral("ثانية"), QStringLiteral("0199"), std::nullopt});  // ignored while busy
    settleUntil([&] { return !picker.isBusy(); });
    if (take) {
      // The item handed over is the stored customer with her id, not the name typed into the
      // quick-add.
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(chosen->id, mona);
      EXPECT_EQ(chosen->phone, QStringLiteral("0100"));
    } else {
      // Declining selects nobody.
      EXPECT_FALSE(chosen.has_value());
      // The refused customer comes back into the quick-add form to be corrected.
      EXPECT_TRUE(picker.picker()->controller()->isAddFormOpen());
      EXPECT_EQ(picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-name"))->text(), QStringLiteral("منى 2"));
      EXPECT_EQ(picker.findChild<QLineEdit*>(QStringLiteral("customer-picker-new-phone"))->text(), QStringLiteral("0100"));
    }
  }
  // Still just the seeded customer after both rounds: neither the taken phone nor the ignored
  // second call stored anything.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers().size(); }), 1U);
}

}  // namespace
}  // namespace orvanta
