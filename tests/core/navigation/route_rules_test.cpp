/*
 * Checks the navigation rules directly, with no router or widget built. redirectFor turns a
 * location, a sign-in state, an edition and the pending-wizard flag into a decision; AppRoute
 * answers for one route, and AppNavigation builds the menu lists. They depend on permission
 * overrides that PermissionChecker remembers by user id outside the fixture, so these are planted
 * before each test and forgotten after it. Ids with no remembered overrides, such as "e" and "a",
 * have just the rights of their role.
 */
#include "core/navigation/app_navigation.h"
#include "core/navigation/app_route.h"
#include "core/navigation/route_redirect.h"
#include "core/utils/permission_checker.h"

#include "support/fake_sign_in.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::userWith;
// Stands for a decision without a target. The routes here start with a slash, so it cannot be
// mistaken for one.
const QString kNone = QStringLiteral("<stay>");

// Users whose remembered overrides shape what they may open.
class RouteRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loses sessions and sales but keeps the cash register and inventory, which is why its landing
    // route differs between the editions.
    PermissionChecker::rememberGrants(QStringLiteral("no-play"), {{Permission::viewSessions, false},
                                                                  {Permission::viewPos, false},
                                                                  {Permission::createSale, false}});
    // Loses each right that could give an employee a landing route, so only the no-access page
    // remains.
    PermissionChecker::rememberGrants(QStringLiteral("nothing"), {{Permission::viewSessions, false},
                                                                  {Permission::viewPos, false},
                                                                  {Permission::createSale, false},
                                                                  {Permission::viewCashRegister, false},
                                                                  {Permission::viewInventory, false},
                                                                  {Permission::viewCustomers, false},
                                                                  {Permission::viewPurchasing, false}});
    PermissionChecker::rememberGrants(QStringLiteral("no-sessions"), {{Permission::viewSessions, false}});
    PermissionChecker::rememberGrants(QStringLiteral("admin-no-pos"), {{Permission::viewPos, false}});
    // Keeps the sale rights, so despite its id it can open "/pos" as well as "/returns" in the
    // retail edition.
    PermissionChecker::rememberGrants(QStringLiteral("returns-only"), {{Permission::viewInventory, false},
                                                                       {Permission::viewPurchasing, false},
                                                                       {Permission::viewCustomers, false},
                                                                       {Permission::viewCashRegister, false}});
  }
  void TearDown() override {
    // Must name the same ids as SetUp. One left out would keep its overrides for whatever runs
    // later in this process.
    for (const char* id : {"no-play", "nothing", "no-sessions", "admin-no-pos", "returns-only"}) {
      PermissionChecker::forgetGrants(QString::fromLatin1(id));
    }
  }
};

// hasUsers has three states: empty while it is unknown whether accounts exist, then false or true.
// The user stays unset in all of them.
SignInState signedOut(std::optional<bool> hasUsers, bool checking = false) {
  SignInState state;
  state.hasUsers = hasUsers;
  state.isCheckingUsers = checking;
  return state;
}

SignInState signedIn(const char* id, UserRole role) {
  SignInState state;
  state.hasUsers = true;
  state.user = userWith(QString::fromLatin1(id), role);
  return state;
}

// Each row is one situation with the full decision expected for it: the target, whether an account
// check is to be started, and whether the refusal is to be audited.
TEST_F(RouteRules, TheRedirectRule) {
  struct Case {
    const char* name;
    SignInState signIn;
    const char* location;
    // The expected target, or kNone where the user stays at the location.
    QString target;
    bool check = false;
    bool audit = false;
    AppEdition edition = AppEdition::lounge;
    bool wizardPending = false;
  };
  const auto admin = UserRole::admin;
  const auto employee = UserRole::employee;
  // The rows follow the stages of signing in: accounts unknown, no account, signed out, signed in,
  // and then the retail differences. For example, "no-play" at "/login" has neither sessions nor
  // sales, so the lounge edition lands it on "/cash-register", while retail passes over "/pos" and
  // lands it on "/inventory". A pending wizard sends a lounge administrator to "/setup-wizard" but
  // leaves a retail one at "/pos". Data import is audited even for an administrator where the
  // edition hides it.
  const Case cases[] = {
      {"unknown accounts send to the start", signedOut(std::nullopt), "/pos", "/", true},
      {"unknown accounts stay on the start", signedOut(std::nullopt), "/", kNone, true},
      {"a running check is not started again", signedOut(std::nullopt, true), "/", kNone, false},
      {"no account: first administrator", signedOut(false), "/login", "/first-admin-setup"},
      {"no account: stays on first administrator", signedOut(false), "/first-admin-setup", kNone},
      {"accounts: first administrator to login", signedOut(true), "/first-admin-setup", "/login"},
      {"accounts: start to login", signedOut(true), "/", "/login"},
      {"accounts: a working screen to login", signedOut(true), "/pos", "/login"},
      {"accounts: an unknown place to login", signedOut(true), "/nowhere", "/login"},
      {"accounts: login stays", signedOut(true), "/login", kNone},
      {"employee from login to landing", signedIn("e", employee), "/login", "/sessions"},
      {"employee from the start to landing", signedIn("e", employee), "/", "/sessions"},
      {"employee refused settings, silently", signedIn("e", employee), "/settings", "/sessions"},
      {"employee refused data import, audited", signedIn("e", employee), "/data-import", "/sessions", false, true},
      {"employee refused setup wizard, audited", signedIn("e", employee), "/setup-wizard", "/sessions", false, true},
      {"employee refused a right it lacks", signedIn("e", employee), "/purchasing/invoice-new", "/sessions"},
      {"employee stays on the point of sale", signedIn("e", employee), "/pos", kNone},
      {"no-access is always open", signedIn("nothing", employee), "/no-access", kNone},
      {"unknown place passes to the error page", signedIn("e", employee), "/nowhere", kNone},
      {"employee without play rights lands on the till", signedIn("no-play", employee), "/login", "/cash-register"},
      {"employee with nothing lands on no-access", signedIn("nothing", employee), "/login", "/no-access"},
      {"lounge admin with the wizard pending", signedIn("a", admin), "/login", "/setup-wizard", false, false,
       AppEdition::lounge, true},
      {"lounge admin lands on the dashboard", signedIn("a", admin), "/first-admin-setup", "/dashboard"},
      {"lounge admin without pos right", signedIn("admin-no-pos", admin), "/pos", "/dashboard"},
      {"retail admin: dashboard is hidden", signedIn("a", admin), "/dashboard", "/pos", false, false,
       AppEdition::retail},
      {"retail admin: data import hidden and audited", signedIn("a", admin), "/data-import", "/pos", false, true,
       AppEdition::retail},
      {"retail admin ignores the pending wizard", signedIn("a", admin), "/login", "/pos", false, false,
       AppEdition::retail, true},
      {"retail employee lands on the first candidate it may open", signedIn("returns-only", employee), "/login",
       "/pos", false, false, AppEdition::retail},
      {"retail employee without the till lands on inventory", signedIn("no-play", employee), "/login",
       "/inventory", false, false, AppEdition::retail},
  };
  for (const Case& c : cases) {
    RedirectInput input{QString::fromLatin1(c.location), c.signIn, c.edition, c.wizardPending};
    const RedirectDecision decision = redirectFor(input);
    // An empty target becomes kNone, so a row that should stay also fails on an unexpected
    // redirect.
    EXPECT_EQ(decision.target.value_or(kNone), c.target) << c.name;
    EXPECT_EQ(decision.startUserCheck, c.check) << c.name;
    EXPECT_EQ(decision.logRestrictedAccess, c.audit) << c.name;
  }
}

// canAccess says yes only to a working screen the user may open. isAccessible also lets through
// places that carry no access rule, such as "/login" and unknown paths, so that the redirect can
// leave an unknown path to the error page.
TEST_F(RouteRules, AccessIsStrictAndTheRedirectCheckLenient) {
  const QString e = QStringLiteral("e");
  const AppEdition lounge = AppEdition::lounge;
  EXPECT_FALSE(AppRoute::canAccess(QStringLiteral("/login"), UserRole::admin, e, lounge));
  EXPECT_TRUE(AppRoute::isAccessible(QStringLiteral("/login"), UserRole::admin, e, lounge));
  EXPECT_FALSE(AppRoute::canAccess(QStringLiteral("/nowhere"), UserRole::admin, e, lounge));
  EXPECT_TRUE(AppRoute::isAccessible(QStringLiteral("/nowhere"), UserRole::admin, e, lounge));
  // The dashboard is open to an employee even though the landing route is "/sessions": landing and
  // access are separate questions.
  EXPECT_TRUE(AppRoute::canAccess(QStringLiteral("/dashboard"), UserRole::employee, e, lounge));
  EXPECT_FALSE(AppRoute::canAccess(QStringLiteral("/reports"), UserRole::employee, e, lounge));
  EXPECT_FALSE(AppRoute::canAccess(QStringLiteral("/sales-history"), UserRole::employee, e, lounge));
  // Lenient does not mean open: a known route that the edition lacks is refused here too.
  EXPECT_FALSE(AppRoute::isAccessible(QStringLiteral("/sessions"), UserRole::admin, e, AppEdition::retail));

  // The edition decides what exists.
  EXPECT_TRUE(AppRoute::canAccess(QStringLiteral("/sessions"), UserRole::admin, e, lounge));
  EXPECT_FALSE(AppRoute::canAccess(QStringLiteral("/sessions"), UserRole::admin, e, AppEdition::retail));
  EXPECT_EQ(landingRouteFor(userWith(e, UserRole::admin), AppEdition::retail, false), "/pos");
}

// Keeps the order of the entries, so the comparisons below check the menu order as well as its
// content.
std::vector<QString> routesOf(const std::vector<AppNavigationDestination>& destinations) {
  std::vector<QString> routes;
  for (const auto& d : destinations) routes.push_back(d.route);
  return routes;
}

TEST_F(RouteRules, NavigationListsShowOnlyWhatMayBeOpened) {
  const QString a = QStringLiteral("a");
  EXPECT_EQ(AppNavigation::visibleFor(UserRole::admin, a).size(), 15u);
  EXPECT_EQ(routesOf(AppNavigation::mobilePrimaryFor(UserRole::admin, a)),
            (std::vector<QString>{"/dashboard", "/sessions", "/pos", "/reservations"}));
  // The four entries of the primary bar and these eleven add up to the fifteen visible ones. A new
  // destination changes the total and one of the two parts.
  EXPECT_EQ(AppNavigation::mobileMoreFor(UserRole::admin, a).size(), 11u);

  const QString noSessions = QStringLiteral("no-sessions");
  const auto employeeRoutes = routesOf(AppNavigation::visibleFor(UserRole::employee, noSessions));
  // One right, viewSessions, governs all three of these entries.
  for (const char* gone : {"/sessions", "/reservations", "/tournaments"}) {
    EXPECT_EQ(std::count(employeeRoutes.begin(), employeeRoutes.end(), QString::fromLatin1(gone)), 0) << gone;
  }
  // The bar shrinks from four entries to two: the removed ones are not replaced by entries from
  // the longer list.
  EXPECT_EQ(routesOf(AppNavigation::mobilePrimaryFor(UserRole::employee, noSessions)),
            (std::vector<QString>{"/dashboard", "/pos"}));
  // The dashboard needs none of the seven rights taken away, so it stays in the menu, although the
  // same user lands on "/no-access" after login.
  EXPECT_EQ(routesOf(AppNavigation::visibleFor(UserRole::employee, QStringLiteral("nothing"))),
            (std::vector<QString>{"/dashboard"}));

  EXPECT_EQ(routesOf(AppNavigation::retailPrimaryFor(UserRole::admin, a)),
            (std::vector<QString>{"/pos", "/inventory", "/purchasing", "/customers", "/reports"}));
  EXPECT_EQ(routesOf(AppNavigation::retailMoreFor(UserRole::admin, a)),
            (std::vector<QString>{"/returns", "/sales-history", "/cash-register", "/users", "/settings"}));

  EXPECT_EQ(routesOf(AppNavigation::retailFor(UserRole::employee, QStringLiteral("returns-only"))),
            (std::vector<QString>{"/pos", "/returns"}));
  // The retail lists hold no dashboard, so here the same user is left with an empty menu, which
  // callers must be able to show.
  EXPECT_TRUE(AppNavigation::retailPrimaryFor(UserRole::employee, QStringLiteral("nothing")).empty());
}

// A route missing from the tables still gives a usable entry: its path serves as the label, with a
// neutral icon, priority -1 and no place in the primary bar. The known "/pos" shows the contrast.
TEST_F(RouteRules, ADestinationOutsideTheTablesUsesItsPath) {
  const AppNavigationDestination d = AppNavigation::fromRoute(QStringLiteral("/pricing-plans"));
  EXPECT_EQ(d.label, "/pricing-plans");
  EXPECT_EQ(d.icon, "circle_outlined");
  EXPECT_EQ(d.priority, -1);
  EXPECT_FALSE(d.primary);
  const AppNavigationDestination pos = AppNavigation::fromRoute(QStringLiteral("/pos"));
  EXPECT_EQ(pos.label, QStringLiteral("نقطة البيع"));
  EXPECT_EQ(pos.icon, "point_of_sale");
  EXPECT_EQ(pos.priority, 2);
  EXPECT_TRUE(pos.primary);
}

}  // namespace
}  // namespace orvanta
