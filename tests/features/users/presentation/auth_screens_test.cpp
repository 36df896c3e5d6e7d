/*
 * Drives LoginScreen and FirstAdminSetupScreen the way a person would, with simulated typing and
 * clicks on widgets found by object name, then reads the banner, the field errors and the
 * AuthCubit state. Both fixtures work on a real database in a temporary folder, so a refusal comes
 * from the same repositories and use cases that the screens are given. Work started by a button
 * finishes later through the event loop, so tests wait on a visible result before checking
 * anything else. Layout is checked at a desktop and a narrow size, and screenshots are saved along
 * the way.
 */
#include "features/users/presentation/screens/first_admin_setup_screen.h"
#include "features/users/presentation/screens/login_screen.h"

#include "core/security/actor_authorizer.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/widgets/auth_panel.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace orvanta {
namespace {

// Seeds no account: the login tests add their own, and the first administrator tests need an empty
// users table.
class AuthScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    users_ = std::make_shared<UserRepositoryImpl>(db_);
    // The last argument is 0 ms, so the many sign-ins here need not each last the half second
    // measured in the cubit's own tests.
    auth_ = std::make_unique<AuthCubit>(std::make_shared<AuthenticateUser>(users_), std::make_shared<CheckHasUsers>(users_),
                                        std::make_shared<UserPermissionGrantsRepositoryImpl>(db_),
                                        std::chrono::milliseconds(0));
  }

  // The key is the Qt object name, searched through all descendants. A miss is reported with its
  // key, so renaming a widget shows up here by name.
  template <class W>
  static W* find(QWidget& screen, const QString& key) {
    auto* found = screen.findChild<W*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
  }
  static void type(QWidget& screen, const QString& key, const QString& text) {
    auto* edit = find<QLineEdit>(screen, key);
    // Cleared first so that a repeated call replaces the old text instead of adding to it.
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void press(QWidget& screen, const QString& key) { QTest::mouseClick(find<AppButton>(screen, key), Qt::LeftButton); }
  // The banner widget exists even when there is nothing to show, and an empty message means no
  // error. That is why the tests can wait for it to become non-empty.
  static QString banner(QWidget& screen) { return find<AuthErrorBanner>(screen, QStringLiteral("auth-error-banner"))->message(); }

  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<UserRepositoryImpl> users_;
  std::unique_ptr<AuthCubit> auth_;
};

// The key sits on the inner QLineEdit while the label and the error text belong to the surrounding
// AppTextField, so the search goes through the wrappers and compares their inner names.
AppTextField* fieldOf(QWidget& screen, const QString& key) {
  for (auto* field : screen.findChildren<AppTextField*>()) {
    if (field->lineEdit()->objectName() == key) return field;
  }
  ADD_FAILURE() << "no field " << key.toStdString();
  return nullptr;
}

TEST_F(AuthScreensTest, TheLoginScreenRequiresBothFieldsAndSignsInWithTheTrimmedName) {
  testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  // Stays empty until the success callback runs, so it serves both as the signal to wait for and
  // as the name to check.
  std::optional<QString> landedAs;
  LoginScreen screen(*auth_, false, [&](const User& user) { landedAs = user.username; });
  screen.show();
  press(screen, QStringLiteral("login-submit"));
  EXPECT_EQ(fieldOf(screen, QStringLiteral("login-username"))->errorText(), QStringLiteral("مطلوب"));
  EXPECT_EQ(fieldOf(screen, QStringLiteral("login-password"))->errorText(), QStringLiteral("مطلوب"));
  // The empty fields were stopped by the form, so no sign-in was started.
  EXPECT_FALSE(auth_->state().isLoading);

  // The account is stored as "owner"; the sign-in below can succeed only if the surrounding spaces
  // are removed first.
  type(screen, QStringLiteral("login-username"), QStringLiteral("  owner "));
  type(screen, QStringLiteral("login-password"), QStringLiteral("wrong-password"));
  press(screen, QStringLiteral("login-submit"));
  // The 30 seconds are a ceiling, not a delay: qWaitFor returns as soon as the condition holds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !banner(screen).isEmpty(); }, 30000));
  EXPECT_TRUE(banner(screen).startsWith(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة")));
  QTest::mouseClick(find<QWidget>(screen, QStringLiteral("auth-error-close")), Qt::LeftButton);
  // Closing the banner has to clear the cubit's message too, and at once, since nothing is waited
  // for here.
  EXPECT_FALSE(auth_->state().errorMessage);
  EXPECT_TRUE(banner(screen).isEmpty());

  // Only the password is typed again, so the name must have survived the refusal.
  type(screen, QStringLiteral("login-password"), testing::kSeedPassword);
  press(screen, QStringLiteral("login-submit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return landedAs.has_value(); }, 30000));
  EXPECT_EQ(*landedAs, QStringLiteral("owner"));
}

// The banner's box holds its whole wrapped message, and the column keeps its fixed width.
void expectBannerFits(QWidget& screen, const char* state) {
  // A failed ASSERT returns from this helper only; the calling test goes on.
  auto* message = screen.findChild<AppText*>(QStringLiteral("auth-error-message"));
  ASSERT_NE(message, nullptr) << state;
  // heightForWidth() gives the height that the wrapped text needs at its present width. A smaller
  // actual height would cut off lines.
  EXPECT_GE(message->height(), message->heightForWidth(message->width())) << state;
  EXPECT_FALSE(message->isElided()) << state;
  auto* banner = screen.findChild<QWidget*>(QStringLiteral("auth-error-banner"));
  // The label's rectangle is in its own coordinates, so its corner is mapped into the banner
  // before the two are compared. mapTo() requires the banner to be an ancestor of the label.
  const QRect inBanner(message->mapTo(banner, QPoint()), message->size());
  EXPECT_TRUE(banner->rect().contains(inBanner)) << state;
}

// Relies on the title lying exactly two parents below the column; another layer of nesting would
// make this measure a different widget.
int cardWidth(QWidget& screen) {
  auto* title = screen.findChild<AppText*>(QStringLiteral("auth-title"));
  return title->parentWidget()->parentWidget()->width();  // the column around the card
}

TEST_F(AuthScreensTest, EveryLoginStateReadsInFullAtDesktopAndNarrowWidths) {
  testing::seedUser(*db_, {.username = QStringLiteral("cashier"), .role = QStringLiteral("employee")});
  LoginScreen screen(*auth_, false, [](const User&) {});
  orvanta::testing::showAndSettle(&screen, QSize(1366, 768));
  // The column stays at 420 in a window 1366 wide, so it does not stretch with the window.
  EXPECT_EQ(cardWidth(screen), 420);
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_empty_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_empty_narrow"), QSize(390, 760));

  auto attempt = [&] {
    type(screen, QStringLiteral("login-username"), QStringLiteral("cashier"));
    type(screen, QStringLiteral("login-password"), QStringLiteral("not-the-password"));
    // Without this the previous attempt's message would satisfy the wait below at once, and the
    // next attempt would be counted before it had finished.
    auth_->clearError();
    press(screen, QStringLiteral("login-submit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !banner(screen).isEmpty(); }, 30000));
  };
  attempt();
  EXPECT_TRUE(banner(screen).contains(QStringLiteral("المحاولات المتبقية: 4"))) << banner(screen).toStdString();
  // The same message wraps into more lines in the narrow window, so the fit is checked again after
  // each resize.
  for (const QSize size : {QSize(1366, 768), QSize(390, 760)}) {
    orvanta::testing::showAndSettle(&screen, size);
    expectBannerFits(screen, "wrong password");
  }
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_wrong_password_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_wrong_password_narrow"), QSize(390, 760));

  // The fifth refusal locks the account; the next attempt tells the minutes left.
  for (int i = 0; i < 5; ++i) attempt();
  // Six attempts have been made by now, 1 + 5. Numbers two to five bring the refusals to five and
  // lock the account, and the sixth is answered with the waiting time.
  EXPECT_TRUE(banner(screen).contains(QStringLiteral("دقيقة"))) << banner(screen).toStdString();
  for (const QSize size : {QSize(1366, 768), QSize(390, 760)}) {
    orvanta::testing::showAndSettle(&screen, size);
    expectBannerFits(screen, "locked");
  }
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_locked_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_locked_narrow"), QSize(390, 760));
}

TEST_F(AuthScreensTest, AnAccountDeactivatedWhileSignedInReturnsToSignInWithTheReason) {
  const QString owner = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  auto signIn = auth_->login(QStringLiteral("owner"), testing::kSeedPassword);
  // Waits on the session state rather than the future, because the steps below need a user who is
  // signed in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return auth_->state().user.has_value(); }, 30000));
  testing::executeOnFile(folder_.databasePath(), "UPDATE users SET is_active = 0 WHERE username = 'owner'");
  // The refused permission check is what tells the cubit that the account is no longer active; the
  // SQL update alone does not touch it.
  EXPECT_THROW(requireActorPermission(*db_, owner, Permission::createSale).waitForFinished(), PermissionException);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !auth_->state().user.has_value(); }));

  // Built after the session has ended, so the banner must show a message already in the state, not
  // only ones that arrive later.
  LoginScreen screen(*auth_, false, [](const User&) {});
  orvanta::testing::showAndSettle(&screen, QSize(1366, 768));
  EXPECT_EQ(banner(screen), QStringLiteral("الحساب غير نشط"));
  expectBannerFits(screen, "deactivated");
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_account_deactivated_1366"), QSize(1366, 768));
}

TEST_F(AuthScreensTest, TheLoginScreenOffersARetryWhenTheAccountCheckFailed) {
  class Unreadable : public UserRepositoryImpl {
   public:
    using UserRepositoryImpl::UserRepositoryImpl;
    // Counts the calls, so the test can tell the retry from the first check.
    int checks = 0;
    Future<bool> hasUsers() override {
      ++checks;
      return QtFuture::makeReadyFuture(Result<bool>(DatabaseFailure(QStringLiteral("disk I/O error"))));
    }
  };
  auto unreadable = std::make_shared<Unreadable>(db_);
  // A separate cubit, since the fixture's one reads the working repository. It is declared before
  // the screen, so the screen that uses it is destroyed first.
  AuthCubit auth(std::make_shared<AuthenticateUser>(unreadable), std::make_shared<CheckHasUsers>(unreadable),
                 std::make_shared<UserPermissionGrantsRepositoryImpl>(db_), std::chrono::milliseconds(0));
  LoginScreen screen(auth, true, [](const User&) {});
  screen.show();
  auth.checkHasUsers();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !banner(screen).isEmpty(); }, 10000));
  EXPECT_EQ(banner(screen), QStringLiteral("تعذّر التحقق من حسابات المستخدمين. أعد المحاولة"));
  for (const QSize size : {QSize(1366, 768), QSize(390, 760)}) {
    orvanta::testing::showAndSettle(&screen, size);
    expectBannerFits(screen, "database error");
  }
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_database_error_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("login_database_error_narrow"), QSize(390, 760));
  EXPECT_EQ(find<AuthPanel>(screen, QStringLiteral("auth-panel"))->subtitleText()->text(),
            QStringLiteral("Orvanta لإدارة المتاجر ونقاط البيع"));
  QTest::mouseClick(find<QWidget>(screen, QStringLiteral("auth-error-retry")), Qt::LeftButton);
  // The first check and the retry make 2. Waiting for isCheckingUsers to fall as well lets the
  // retry finish before the local cubit goes away.
  ASSERT_TRUE(QTest::qWaitFor([&] { return unreadable->checks == 2 && !auth.state().isCheckingUsers; }, 10000));
}

// Reuses the login fixture's database, cubit and helpers, and adds a counter for each step that
// the setup screen hands back to its owner.
class FirstAdminScreenTest : public AuthScreensTest {
 protected:
  // The callbacks capture the fixture and only count, so no navigation takes place. Screens made
  // in one test share the counters and the database, which lets a second screen meet the account
  // created by the first.
  std::unique_ptr<FirstAdminSetupScreen> screen() {
    FirstAdminSetupScreen::Actions actions;
    actions.createFirstAdmin = std::make_shared<CreateFirstAdmin>(users_);
    actions.markSetupWizardPending = [this] { ++marked_; };
    actions.goToLogin = [this] { ++wentToLogin_; };
    auto made = std::make_unique<FirstAdminSetupScreen>(*auth_, std::move(actions));
    made->show();
    return made;
  }
  void fill(QWidget& s, const QString& name, const QString& password, const QString& confirm) {
    type(s, QStringLiteral("first-admin-username"), name);
    type(s, QStringLiteral("first-admin-password"), password);
    type(s, QStringLiteral("first-admin-confirm"), confirm);
  }

  int marked_ = 0;
  int wentToLogin_ = 0;
};

TEST_F(FirstAdminScreenTest, TheFormAsksForTheEightCharactersThatAccountsNeed) {
  auto s = screen();
  EXPECT_EQ(fieldOf(*s, QStringLiteral("first-admin-password"))->labelText(), QStringLiteral("كلمة المرور"));
  orvanta::testing::saveScreenshot(s.get(), QStringLiteral("first_admin_empty_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(s.get(), QStringLiteral("first_admin_empty_narrow"), QSize(390, 760));
  // Seven characters, one short of eight, and a confirmation that differs in its last digit: one
  // press has to report both errors.
  fill(*s, QStringLiteral("admin"), QStringLiteral("1234567"), QStringLiteral("1234568"));
  press(*s, QStringLiteral("first-admin-submit"));
  EXPECT_EQ(fieldOf(*s, QStringLiteral("first-admin-password"))->errorText(), QStringLiteral("8 أحرف على الأقل"));
  EXPECT_EQ(fieldOf(*s, QStringLiteral("first-admin-confirm"))->errorText(), QStringLiteral("كلمة المرور غير متطابقة"));
  // The form itself stopped the submission, and the users table is still empty.
  EXPECT_FALSE(s->isSubmitting());
  EXPECT_FALSE(users_->hasUsers().result().value());
}

TEST_F(FirstAdminScreenTest, ANameOfSpacesPassesTheFormAndTheRefusalShowsInTheBanner) {
  auto s = screen();
  // Three spaces count as three characters in the form but as none once trimmed, so the refusal of
  // names under 3 characters comes from the step behind the form.
  fill(*s, QStringLiteral("   "), QStringLiteral("12345678"), QStringLiteral("12345678"));
  press(*s, QStringLiteral("first-admin-submit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !banner(*s).isEmpty(); }, 10000));
  EXPECT_EQ(banner(*s), QStringLiteral("اسم المستخدم يجب أن يكون 3 أحرف على الأقل"));
  for (const QSize size : {QSize(1366, 768), QSize(390, 760)}) {
    orvanta::testing::showAndSettle(s.get(), size);
    expectBannerFits(*s, "first administrator refused");
  }
  orvanta::testing::saveScreenshot(s.get(), QStringLiteral("first_admin_refused_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(s.get(), QStringLiteral("first_admin_refused_narrow"), QSize(390, 760));
  // The form must be usable again after a refusal, with the typed password kept so that only the
  // name needs correcting.
  EXPECT_FALSE(s->isSubmitting());
  EXPECT_EQ(find<QLineEdit>(*s, QStringLiteral("first-admin-password"))->text(), QStringLiteral("12345678"));
}

TEST_F(FirstAdminScreenTest, CreatingTheAdministratorSendsThemToSignIn) {
  auto s = screen();
  auto* password = find<QLineEdit>(*s, QStringLiteral("first-admin-password"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  QTest::mouseClick(find<QWidget>(*s, QStringLiteral("first-admin-password-show")), Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  // Showing one password must leave the other field hidden.
  EXPECT_EQ(find<QLineEdit>(*s, QStringLiteral("first-admin-confirm"))->echoMode(), QLineEdit::Password);

  fill(*s, QStringLiteral(" admin "), QStringLiteral("12345678"), QStringLiteral("12345678"));
  QTest::keyClick(find<QLineEdit>(*s, QStringLiteral("first-admin-confirm")), Qt::Key_Return);  // done submits
  // Checked without waiting: the key press must mark the form as busy before control returns.
  EXPECT_TRUE(s->isSubmitting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return wentToLogin_ == 1; }, 30000));
  // The setup wizard must have been marked pending, once, by the time the user is sent to sign in.
  EXPECT_EQ(marked_, 1);
  // The test never runs an account check itself, so this answer comes from the creation.
  EXPECT_EQ(auth_->state().hasUsers, std::optional<bool>(true));
  const auto all = users_->getAllUsers().result().value();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].username, QStringLiteral("admin"));
  EXPECT_EQ(all[0].role, UserRole::admin);

  // A second first-run screen over the same file is refused.
  auto again = screen();
  // The form accepts these values, so the refusal can come only from the administrator that
  // already exists.
  fill(*again, QStringLiteral("intruder"), QStringLiteral("12345678"), QStringLiteral("12345678"));
  press(*again, QStringLiteral("first-admin-submit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !banner(*again).isEmpty(); }, 30000));
  EXPECT_EQ(banner(*again), QStringLiteral("تم إعداد حساب المسؤول بالفعل. سجّل الدخول بحساب موجود"));
  // Still 1 from the first screen: the refused attempt did not navigate.
  EXPECT_EQ(wentToLogin_, 1);
}

}  // namespace
}  // namespace orvanta
