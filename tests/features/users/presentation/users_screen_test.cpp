/*
 * Drives the user administration screen over a real database, with real repositories, use cases
 * and cubits, and checks both what the widgets show and what gets stored. The fixture seeds a
 * locked cashier beside its administrator; a test opens a screen of a given width, acts by
 * simulated clicks or handleAction, waits until loading ends, and only then looks up widgets by
 * name. The screen and the test share the same repositories, so a test can change rows behind an
 * open screen and must reload to make them visible there. Dialog answers are caught from the
 * closing signal, connected before the submitting click. The retail test stands apart and builds
 * the permission editor alone.
 */
#include "features/users/presentation/screens/users_screen.h"

#include "core/database/app_database.h"
#include "core/security/actor_authorizer.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/status_badge.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/user_permission_grants_cubit.h"
#include "features/users/presentation/cubit/users_cubit.h"
#include "features/users/presentation/widgets/user_dialogs.h"
#include "features/users/presentation/widgets/user_permission_grants.h"
#include "support/admin_screen_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/menu_entries.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class UsersScreenTest : public testing::AdminScreenFixture {
 protected:
  // The base set-up runs first because the rows below go into db_, which comes from the fixture
  // along with adminId_.
  void SetUp() override {
    AdminScreenFixture::SetUp();
    cashierId_ = testing::seedUser(*db_, {.username = QStringLiteral("cashier_one")});
    // The lock ends 900 seconds from now, far beyond the run of a test, so it can't expire by
    // itself: only a reset can turn the cashier's badge back.
    testing::setLockState(*db_, cashierId_, 5, DateTime::now().addSeconds(900));
    users_ = std::make_shared<UserRepositoryImpl>(db_);
    grants_ = std::make_shared<UserPermissionGrantsRepositoryImpl>(db_);
    // A copy of the administrator's row as it stands now; later changes to the row don't reach it.
    signedIn_ = awaitUser(adminId_);
  }

  // Reads the list afresh on each call, blocking in result(), so the returned user carries the
  // flags stored at that moment. An unknown id gives a default User instead of a test failure.
  User awaitUser(const QString& id) {
    const auto all = users_->getAllUsers().result();
    for (const User& user : all.value()) {
      if (user.id == id) return user;
    }
    return {};
  }

  // Without a user the screen opens for the seeded administrator. A given user becomes both the
  // account the screen treats as its own and the actor in whose name the cubit works.
  std::unique_ptr<UsersScreen> open(int width, std::optional<User> signedIn = std::nullopt) {
    const std::optional<User> user = signedIn ? signedIn : std::optional<User>(signedIn_);
    // Copied out so that the actor callback owns its id: the cubit keeps the callback after this
    // function has returned.
    const QString actor = user->id;
    auto cubit = std::make_shared<UsersCubit>(std::make_shared<CreateUser>(users_), std::make_shared<DeleteUser>(users_),
                                              std::make_shared<ResetUserPassword>(users_),
                                              std::make_shared<UpdateUser>(users_), users_,
                                              [actor] { return std::optional<QString>(actor); });
    // Local copies let the factory below hold the pointers themselves. Naming the members in the
    // lambda would capture the fixture's this instead.
    auto db = db_;
    auto grants = grants_;
    // Each call of the factory builds a new grants cubit and a new authorizer over the same
    // database and repository.
    auto screen = std::make_unique<UsersScreen>(cubit, user, [db, grants] {
      return std::make_shared<UserPermissionGrantsCubit>(grants, std::make_shared<ActorAuthorizer>(*db));
    });
    // Taken before the move: screen is empty afterwards, while the loading condition still has to
    // reach the widget. The widget itself stays at the same address.
    UsersScreen* raw = screen.get();
    return shown(std::move(screen), width, [raw] { return raw->cubit().state().isLoading; });
  }

  // What a dialog closed with, once it has closed (an empty outer value until then).
  static std::shared_ptr<std::optional<std::optional<QVariant>>> closedWith(AppDialog* dialog) {
    // Three states can be told apart: outer empty means still open, outer set with inner empty
    // means closed without an answer, and both set means closed with a value. The connection holds
    // a share of the pointer, so the signal has a live place to write to.
    auto closed = std::make_shared<std::optional<std::optional<QVariant>>>();
    QObject::connect(dialog, &AppDialog::closedWith, [closed](const std::optional<QVariant>& value) { *closed = value; });
    return closed;
  }

  // This name hides the fixture's settle, so the base call has to be qualified. It waits on the
  // cubit of the screen passed in, which matters once a test has two screens open.
  static void settle(UsersScreen& screen) {
    AdminScreenFixture::settle([&] { return screen.cubit().state().isLoading; });
  }

  std::shared_ptr<UserRepositoryImpl> users_;
  std::shared_ptr<UserPermissionGrantsRepositoryImpl> grants_;
  QString cashierId_;
  User signedIn_;
};

// 900 takes the wide layout and 719 the narrow one, so the switch between them lies somewhere in
// that range.
TEST_F(UsersScreenTest, ListsAccountsWithBadgesAndFollowsTheWidthRule) {
  auto wide = open(900);
  EXPECT_TRUE(wide->isWide());
  testing::saveScreenshot(wide.get(), QStringLiteral("users_wide"), QSize(900, 420));
  QWidget* own = find(wide.get(), "user-row-" + adminId_);
  // Asserted, not expected: the next lines search inside this row and need a real widget.
  ASSERT_NE(own, nullptr);
  EXPECT_NE(find<StatusBadge>(own, "user-you-badge"), nullptr);
  EXPECT_EQ(find<StatusBadge>(own, "user-role-badge")->label(), "مدير");
  QWidget* cashier = find(wide.get(), "user-row-" + cashierId_);
  // The account is active as well as locked, and the lock decides the badge.
  EXPECT_EQ(find<StatusBadge>(cashier, "user-status-badge")->label(), "مقفل");
  EXPECT_EQ(find<StatusBadge>(cashier, "user-status-badge")->tone(), StatusTone::error);
  EXPECT_EQ(find<AppText>(cashier, "user-last-login")->text(), "—");
  EXPECT_EQ(find<AppText>(cashier, "user-you-badge"), nullptr);

  auto narrow = open(719);
  EXPECT_FALSE(narrow->isWide());
  testing::saveScreenshot(narrow.get(), QStringLiteral("users_narrow"), QSize(719, 420));
  // The narrow row leaves out the last login entirely, while the status badge has to survive the
  // loss of width.
  EXPECT_EQ(find(narrow.get(), "user-last-login"), nullptr);
  EXPECT_NE(find<StatusBadge>(find(narrow.get(), "user-row-" + cashierId_), "user-status-badge"), nullptr);
}

// The two filters work together. "CASH" matches cashier_one whatever the case and drops the
// administrator; adding the admin role then leaves nobody, as the one match is no administrator.
TEST_F(UsersScreenTest, TheSearchAndTheRoleChipsNarrowTheList) {
  auto screen = open(900);
  testing::typeText(find<AppTextField>(screen.get(), "users-search")->lineEdit(), QStringLiteral("CASH"));
  settle(*screen);
  EXPECT_EQ(find(screen.get(), "user-row-" + adminId_), nullptr);
  EXPECT_NE(find(screen.get(), "user-row-" + cashierId_), nullptr);
  QTest::mouseClick(find<ActionPill>(screen.get(), "users-role-admin"), Qt::LeftButton);
  settle(*screen);
  ASSERT_NE(find(screen.get(), "users-empty"), nullptr);
  EXPECT_EQ(find<ActionPill>(screen.get(), "users-role-admin")->variant(), ActionPillVariant::primary);
  // The subtitle still counts every loaded account.
  testing::saveScreenshot(screen.get(), QStringLiteral("users_empty_filter"), QSize(900, 420));
  // Both filters have to be undone before the full list returns: with the search cleared alone,
  // the admin role would still hide the cashier.
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "users-search-clear"), Qt::LeftButton);
  QTest::mouseClick(find<ActionPill>(screen.get(), "users-role-all"), Qt::LeftButton);
  settle(*screen);
  EXPECT_EQ(find<ActionPill>(screen.get(), "users-role-all")->variant(), ActionPillVariant::primary);
  EXPECT_NE(find(screen.get(), "user-row-" + adminId_), nullptr);
  EXPECT_NE(find(screen.get(), "user-row-" + cashierId_), nullptr);
}

// Refusals are answered in the message bar by handleAction itself. Two rules are covered: an
// administrator can't disable or delete the own account, and can't delete the last active
// administrator.
TEST_F(UsersScreenTest, OwnAccountAndLastActiveAdministratorAreRefusedOnTheScreen) {
  auto screen = open(900);
  screen->handleAction(signedIn_, QStringLiteral("toggle"));
  EXPECT_EQ(testing::messageBarText(screen.get()), "لا يمكنك تعطيل حسابك الحالي");
  screen->handleAction(signedIn_, QStringLiteral("delete"));
  EXPECT_EQ(testing::messageBarText(screen.get()), "لا يمكنك حذف حسابك الحالي");

  // Signed in as a second administrator, the first one is the only other active one: an inactive
  // administrator does not count.
  const QString spare = testing::seedUser(*db_, {.username = QStringLiteral("spare"), .role = QStringLiteral("admin")});
  // Seeded as an administrator first and switched off afterwards, so the system holds an
  // administrator who must not be counted.
  ASSERT_TRUE(users_->updateUser(adminId_, {.userId = spare, .isActive = false}).result().isOk());
  const QString helper = testing::seedUser(*db_, {.username = QStringLiteral("helper"), .role = QStringLiteral("admin")});
  auto asHelper = open(900, awaitUser(helper));
  // Done behind the open screen. The list it loaded still has two active administrators, adminId_
  // and helper; with helper off and spare already off, adminId_ is the only one left.
  ASSERT_TRUE(users_->updateUser(adminId_, {.userId = helper, .isActive = false}).result().isOk());
  (void)asHelper->cubit().loadUsers();
  // The reload has to finish before the action, so that the screen judges by the new flags and not
  // by the list it opened with.
  settle(*asHelper);
  asHelper->handleAction(awaitUser(adminId_), QStringLiteral("delete"));
  EXPECT_EQ(testing::messageBarText(asHelper.get()), "لا يمكن حذف آخر مدير (Admin) في النظام");
  // No question was asked: the refusal comes before the confirmation dialog is built.
  EXPECT_EQ(find(asHelper.get(), "user-delete-confirm"), nullptr);
  // The inactive spare administrator may go.
  asHelper->handleAction(awaitUser(spare), QStringLiteral("delete"));
  auto* confirm = find<AppDialog>(asHelper.get(), "user-delete-confirm");
  ASSERT_NE(confirm, nullptr);
  // The question and the warning stand on lines of their own, however wide the dialog.
  auto* question = qobject_cast<AppText*>(confirm->content());
  ASSERT_NE(question, nullptr);
  // At 2000 pixels neither sentence would need wrapping, so a height of exactly two lines can come
  // only from a line break in the text itself.
  EXPECT_EQ(question->heightForWidth(2000), 2 * question->style().lineHeightPixels());
  testing::saveDialogScreenshot(confirm, QStringLiteral("users_delete_confirm"));
  // Closed before its screen goes: a dialog destroyed while open leaves its input barrier behind.
  confirm->dismiss();
}

TEST_F(UsersScreenTest, TheRowMenuGreysTheOwnAccountsToggleAndDeleteAndDrawsDeleteAsDanger) {
  auto screen = open(900);
  // Opens the menu behind a row's "more" button and returns its entries sorted into lists; the
  // second argument names the screenshot.
  auto menuOf = [&](const QString& id, const QString& shot) {
    return testing::menuOpenedBy(find<QAbstractButton>(screen.get(), "user-more-" + id), shot);
  };
  const testing::MenuEntries own = menuOf(adminId_, QStringLiteral("users_menu_own_row"));
  EXPECT_EQ(own.enabled, QStringList{QStringLiteral("إعادة تعيين كلمة المرور")});
  // Delete is greyed on the own row yet still listed as danger, so its colouring doesn't depend on
  // whether it can be chosen.
  EXPECT_EQ(own.danger, QStringList{QStringLiteral("حذف")});
  const testing::MenuEntries other = menuOf(cashierId_, QStringLiteral("users_menu_other_row"));
  // The cashier is active despite the lock, hence the entry offers to disable the account and not
  // to enable it.
  EXPECT_EQ(other.enabled, (QStringList{QStringLiteral("تعطيل"), QStringLiteral("إعادة تعيين كلمة المرور"), QStringLiteral("حذف")}));
}

TEST_F(UsersScreenTest, TheEditDialogLocksTheOwnAccountAndSavesOnlyAnOverride) {
  auto screen = open(900);
  screen->openEditDialog(signedIn_);
  // The dialog need not exist yet when openEditDialog returns, so the event loop is turned until
  // it can be found.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find(screen.get(), "edit-user-dialog") != nullptr; }));
  auto* own = find<EditUserDialog>(screen.get(), "edit-user-dialog");
  EXPECT_FALSE(find<QComboBox>(own, "edit-user-role")->isEnabled());
  EXPECT_FALSE(find<AppSwitch>(own, "edit-user-active")->isEnabled());
  EXPECT_EQ(find<AppText>(own, "edit-user-active-note")->text(), "لا يمكنك تعطيل حسابك الحالي");
  EXPECT_NE(find(own, "edit-user-role-note"), nullptr);
  testing::saveScreenshot(own, QStringLiteral("users_edit_dialog_own"), QSize(420, 520));
  own->dismiss();
  // A dismissed dialog is destroyed by a deferred delete. Forcing it here matters because the next
  // dialog has the same name, and the wait below could otherwise find the old one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  screen->openEditDialog(awaitUser(cashierId_));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find(screen.get(), "edit-user-dialog") != nullptr; }));
  auto* dialog = find<EditUserDialog>(screen.get(), "edit-user-dialog");
  auto* editor = find<UserPermissionGrantsEditor>(dialog, "user-permission-grants");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  // These labels tell what the role gives by itself, which is what applies as long as the user has
  // no override for that right.
  EXPECT_EQ(find<AppText>(editor, "grant-default-viewCustomers")->text(), "افتراضي الدور: ممنوح");
  EXPECT_EQ(find<AppText>(editor, "grant-default-refundPackages")->text(), "افتراضي الدور: غير ممنوح");
  testing::saveScreenshot(dialog, QStringLiteral("users_edit_dialog"), QSize(420, 900));
  // "منح" on refundPackages: the second segment of its row.
  auto* refund = find<QWidget>(editor, "grant-refundPackages");
  QList<QAbstractButton*> segments = refund->findChildren<QAbstractButton*>();
  // The click below picks its segment by position, so the count is pinned first: an extra button
  // in the row would make index 1 mean something else.
  ASSERT_EQ(segments.size(), 3);
  QTest::mouseClick(segments[1], Qt::LeftButton);
  // The choice is visible in the dialog's own overrides before submit is pressed.
  EXPECT_EQ(dialog->overrides().at(Permission::refundPackages), std::optional<bool>(true));
  // The dialog is deleted once it closes: its answer is read from its signal.
  const auto closed = closedWith(dialog);
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed->has_value(); }));
  ASSERT_TRUE(closed->value().has_value());
  EXPECT_EQ(closed->value()->toBool(), true);
  const auto stored = grants_->getGrantsForUser(cashierId_).result().value();
  // A single row, though the editor shows many rights: those left at the role's default are not
  // written as grants.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].permission, Permission::refundPackages);
  EXPECT_TRUE(stored[0].granted);
  // Saving an override leaves the account's other data as it was.
  EXPECT_EQ(testing::storedUser(*db_, cashierId_).username, QStringLiteral("cashier_one"));
}

TEST_F(UsersScreenTest, TheActiveSwitchSavesTheFlagAndTheFormTakesNoPointerInputWhileSaving) {
  auto screen = open(900);
  screen->openEditDialog(awaitUser(cashierId_));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find(screen.get(), "edit-user-dialog") != nullptr; }));
  auto* dialog = find<EditUserDialog>(screen.get(), "edit-user-dialog");
  auto* active = find<AppSwitch>(dialog, "edit-user-active");
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->isEnabled());
  EXPECT_TRUE(active->isChecked());
  // The note explaining a locked switch belongs to the own account only.
  EXPECT_EQ(find(dialog, "edit-user-active-note"), nullptr);
  testing::saveScreenshot(dialog, QStringLiteral("users_edit_dialog_switch"), QSize(420, 520));
  QTest::mouseClick(active, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !active->isChecked(); }));
  // Connected before the click, so the closing signal can't be missed.
  const auto closed = closedWith(dialog);
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  // The update is on its way: the form lets no click through until it answers.
  // Its answer comes through the event loop, which has not turned yet.
  ASSERT_FALSE(closed->has_value());
  EXPECT_TRUE(dialog->isBusy());
  // The attribute sits on the content, and Qt applies it to the children too, so the whole form is
  // covered. It stops mouse events only; keyboard input is not its concern.
  EXPECT_TRUE(dialog->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed->has_value(); }));
  ASSERT_TRUE(closed->value().has_value());
  // Read from the database, so this proves the write independently of what the cubit reports.
  EXPECT_FALSE(testing::storedUser(*db_, cashierId_).isActive);
  settle(*screen);
  // The list was read again and holds the new flag.
  const auto& listed = screen->cubit().state().users;
  // The event loop isn't turned from here on, so no new load can replace the list while the
  // iterator is in use.
  const auto cashier = std::find_if(listed.begin(), listed.end(), [&](const User& u) { return u.id == cashierId_; });
  ASSERT_NE(cashier, listed.end());
  EXPECT_FALSE(cashier->isActive);
}

// A shop sells no play packages: the retail editor offers the other nine rights and no package one.
TEST(UserPermissionGrantsEditorTest, TheRetailEditionOffersNoPackageRights) {
  QWidget shop;
  // The mark goes on the parent before the editor is built beneath it: the rows checked below
  // already exist when the constructor returns.
  RetailShellScope::mark(&shop);
  // Declared after its parent on purpose of lifetime: locals die in reverse order, so the editor
  // leaves the parent before the parent would delete its children.
  UserPermissionGrantsEditor editor(UserRole::employee, {}, {}, true, &shop);
  for (const char* right : {"managePackages", "sellPackages", "refundPackages"}) {
    EXPECT_EQ(editor.findChild<QWidget*>(QStringLiteral("grant-") + right), nullptr) << right;
  }
  // One segmented control stands for one right, so counting controls also catches a package right
  // under an unexpected name.
  EXPECT_EQ(editor.findChildren<AppSegmentedControl*>().size(), 9);
  EXPECT_EQ(editor.findChild<AppText*>("grant-default-viewCustomers")->text(), "افتراضي الدور: ممنوح");
}

TEST_F(UsersScreenTest, TheCreateAndResetDialogsCheckTheirFieldsBeforeSending) {
  auto screen = open(900);
  // Unlike the edit dialog, this one can be found immediately after the call, without a wait.
  screen->openCreateDialog();
  auto* create = find<CreateUserDialog>(screen.get(), "create-user-dialog");
  ASSERT_NE(create, nullptr);
  // "ab" has two characters where three are the minimum; the other two are long enough and fail on
  // the space and the hyphen.
  const std::pair<const char*, const char*> names[] = {
      {"ab", "يجب أن يكون 3 أحرف على الأقل"},
      {"two words", "الأحرف، الأرقام، والشرطة السفلية فقط"},
      {"with-hyphen", "الأحرف، الأرقام، والشرطة السفلية فقط"},
  };
  auto* username = find<AppTextField>(create, "create-user-username");
  auto* password = find<AppTextField>(create, "create-user-password");
  for (const auto& [name, message] : names) {
    username->setText(QString::fromUtf8(name));
    // A password that passes, so the user name is the only reason for the refusal.
    password->setText(QStringLiteral("long-enough"));
    QTest::mouseClick(create->submitButton(), Qt::LeftButton);
    EXPECT_EQ(username->errorText(), QString::fromUtf8(message)) << name;
  }
  // Well formed but already taken. The field checks let it through, and the failure comes back
  // from the creation itself, hence the wait and the message bar instead of an error under the
  // field.
  username->setText(QStringLiteral("cashier_one"));
  QTest::mouseClick(create->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !create->isBusy() && !testing::messageBarText(create).isEmpty(); }, 20000));
  EXPECT_TRUE(testing::messageBarText(create).startsWith(QStringLiteral("فشل إنشاء المستخدم: "))) << testing::messageBarText(create).toStdString();
  // A failed creation leaves the dialog open and without an answer.
  EXPECT_FALSE(create->resultValue());
  testing::saveDialogScreenshot(create, QStringLiteral("users_create_dialog"));
  create->dismiss();

  screen->handleAction(awaitUser(cashierId_), QStringLiteral("reset"));
  auto* reset = find<ResetPasswordDialog>(screen.get(), "reset-password-dialog");
  ASSERT_NE(reset, nullptr);
  // The mismatch is reported at the confirmation field after submit, and the dialog stays open so
  // that only that field needs correcting.
  find<AppTextField>(reset, "reset-password-new")->setText(QStringLiteral("new-pass1"));
  find<AppTextField>(reset, "reset-password-confirm")->setText(QStringLiteral("new-pass2"));
  QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
  EXPECT_EQ(find<AppTextField>(reset, "reset-password-confirm")->errorText(), "كلمات المرور غير متطابقة");
  find<AppTextField>(reset, "reset-password-confirm")->setText(QStringLiteral("new-pass1"));
  const auto closed = closedWith(reset);
  QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed->has_value(); }));
  EXPECT_TRUE(closed->value().has_value());
  settle(*screen);
  // The reset cleared the lock and the list was read again.
  EXPECT_EQ(find<StatusBadge>(find(screen.get(), "user-row-" + cashierId_), "user-status-badge")->label(), "نشط");
}

}  // namespace
}  // namespace orvanta
