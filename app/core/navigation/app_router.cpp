/*
 * Turns a requested location into the stack of pages the window shows. go and push hand the
 * location to resolve, which applies redirectFor until no further target comes back and then looks
 * the path up in the static route table. The outcome replaces the stack or is laid on top of it,
 * and locationChanged is emitted once the stack is in its new state. Sign-in changes arrive
 * through a subscription and resolve the current location again on a later turn of the event loop.
 * Page builders and the audit hook are static, so all routers share them.
 */
#include "core/navigation/app_router.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_shell.h"
#include "core/widgets/retail_shell.h"

#include "core/config/preferences_store.h"
#include "core/navigation/app_navigation.h"
#include "core/navigation/app_route.h"
#include "core/navigation/no_access_screen.h"
#include "core/utils/bidi_text.h"
#include "core/utils/date_time.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <stdexcept>

namespace orvanta {

namespace {

AppRouter::RestrictedAccessAuditor& auditor() {
  static AppRouter::RestrictedAccessAuditor hook;
  return hook;
}

std::map<QString, PageBuilder>& pageBuilders() {
  static std::map<QString, PageBuilder> builders;
  return builders;
}

// The page of a feature's route: the builder its registration handed over, or the placeholder
// page while the feature has not landed.
// The title of a working page: its navigation label, or its own for routes off the bars.
QString pageTitle(const QString& path) {
  using namespace AppRoutes;
  // Built on the first call, from routes that need a title of their own; a path missing here takes
  // the label AppNavigation gives it.
  static const std::map<QString, QString> own = {
      {setupWizard, QStringLiteral("معالج الإعداد")},
      {dataImport, QStringLiteral("استيراد البيانات")},
      {resourceManagement, QStringLiteral("إدارة الموارد")},
      {pricingPlans, QStringLiteral("خطط التسعير")},
      {purchasingInvoiceNew, QStringLiteral("فاتورة شراء جديدة")},
      {purchasingInvoice, QStringLiteral("فاتورة شراء")},
      {purchasingSupplier, QStringLiteral("المورد")},
  };
  if (const auto found = own.find(path); found != own.end()) return found->second;
  return AppNavigation::fromRoute(path).label;
}

// The registered builder is looked up when the page is built, not when the route table is, so a
// registration made after the table exists still takes effect. A missing entry and an empty
// function both fall back to the placeholder, with the page frame only for routes inside the
// shell.
PageBuilder featurePage(const QString& path, const QString& name, bool inShell) {
  return [path, name, inShell](const RouteMatch& match, AppRouter& router) -> QWidget* {
    const auto found = pageBuilders().find(path);
    if (found != pageBuilders().end() && found->second) return found->second(match, router);
    return inShell ? placeholderPage(name, pageTitle(path), router) : placeholderPage(name);
  };
}

// The start route shows nothing: the redirect moves on as soon as the account check answers.
QWidget* splashPage(const RouteMatch&, AppRouter&) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("splash"));
  return page;
}

// The screen keeps a reference to the router, so the router must outlive it. Nothing navigates
// here: leaving the page is up to the sign-in subscription, once the state without a user arrives.
QWidget* noAccessPage(const RouteMatch&, AppRouter& router) {
  return new NoAccessScreen([&router] { router.signIn().logout(); });
}

// Splits a location without changing it: "/purchasing/invoice?id=7" gives the path
// "/purchasing/invoice" and a query with id 7. A location with no path, such as "?tab=x", counts
// as the splash route.
RouteMatch matchOf(const QString& location) {
  using namespace AppRoutes;
  const QUrl url(location);
  RouteMatch match;
  match.location = location;
  match.path = url.path().isEmpty() ? splash : url.path();
  match.query = QUrlQuery(url);
  return match;
}

QString routePathOf(const QString& location) { return matchOf(location).path; }

}  // namespace

QWidget* placeholderPage(const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("page-") + name);
  page->setLayoutDirection(Qt::RightToLeft);
  return page;
}

QWidget* placeholderPage(const QString& name, const QString& title, AppRouter& router) {
  auto* page = new AppPageFrame(router, title, new QWidget);
  page->setObjectName(QStringLiteral("page-") + name);
  return page;
}

// A parameter that is present without a value gives an empty string, not nullopt, so callers can
// tell the two apart. Percent encoding is resolved: "a%20b" comes back as "a b".
std::optional<QString> RouteMatch::queryValue(const QString& name) const {
  if (!query.hasQueryItem(name)) return std::nullopt;
  return query.queryItemValue(name, QUrl::FullyDecoded);
}

// The table is built once and never changes afterwards, so the RouteDefinition pointers kept in
// resolutions stay valid between navigations.
const std::vector<RouteDefinition>& AppRouter::routes() {
  using namespace AppRoutes;
  static const std::vector<RouteDefinition> table = {
      {splash, QStringLiteral("splash"), false, splashPage},
      {firstAdminSetup, QStringLiteral("firstAdminSetup"), false,
       featurePage(firstAdminSetup, QStringLiteral("firstAdminSetup"), false)},
      {login, QStringLiteral("login"), false, featurePage(login, QStringLiteral("login"), false)},
      {noAccess, QString(), false, noAccessPage},
      {setupWizard, QStringLiteral("setupWizard"), true, featurePage(setupWizard, QStringLiteral("setupWizard"), true)},
      {dataImport, QStringLiteral("dataImport"), true, featurePage(dataImport, QStringLiteral("dataImport"), true)},
      {dashboard, QStringLiteral("dashboard"), true, featurePage(dashboard, QStringLiteral("dashboard"), true)},
      {sessions, QStringLiteral("sessions"), true, featurePage(sessions, QStringLiteral("sessions"), true)},
      {pos, QStringLiteral("pos"), true, featurePage(pos, QStringLiteral("pos"), true)},
      {returns, QStringLiteral("returns"), true, featurePage(returns, QStringLiteral("returns"), true)},
      {inventory, QStringLiteral("inventory"), true, featurePage(inventory, QStringLiteral("inventory"), true)},
      {cafeteria, QStringLiteral("cafeteria"), true, featurePage(cafeteria, QStringLiteral("cafeteria"), true)},
      {cashRegister, QStringLiteral("cashRegister"), true, featurePage(cashRegister, QStringLiteral("cashRegister"), true)},
      {AppRoutes::reports, QStringLiteral("reports"), true, featurePage(AppRoutes::reports, QStringLiteral("reports"), true)},
      {customers, QStringLiteral("customers"), true, featurePage(customers, QStringLiteral("customers"), true)},
      {salesHistory, QStringLiteral("salesHistory"), true, featurePage(salesHistory, QStringLiteral("salesHistory"), true)},
      {AppRoutes::users, QStringLiteral("users"), true, featurePage(AppRoutes::users, QStringLiteral("users"), true)},
      {reservations, QStringLiteral("reservations"), true, featurePage(reservations, QStringLiteral("reservations"), true)},
      {tournaments, QStringLiteral("tournaments"), true, featurePage(tournaments, QStringLiteral("tournaments"), true)},
      {monitoring, QStringLiteral("monitoring"), true, featurePage(monitoring, QStringLiteral("monitoring"), true)},
      // query "section": the settings section to open
      {settings, QStringLiteral("settings"), true, featurePage(settings, QStringLiteral("settings"), true)},
      {resourceManagement, QStringLiteral("resourceManagement"), true, featurePage(resourceManagement, QStringLiteral("resourceManagement"), true)},
      {pricingPlans, QStringLiteral("pricingPlans"), true, featurePage(pricingPlans, QStringLiteral("pricingPlans"), true)},
      // query "tab": the purchasing tab to open
      {purchasing, QStringLiteral("purchasing"), true, featurePage(purchasing, QStringLiteral("purchasing"), true)},
      {purchasingInvoiceNew, QStringLiteral("purchasingInvoiceNew"), true,
       featurePage(purchasingInvoiceNew, QStringLiteral("purchasingInvoiceNew"), true)},
      // query "id": the invoice id, the empty text when absent
      {purchasingInvoice, QStringLiteral("purchasingInvoice"), true, featurePage(purchasingInvoice, QStringLiteral("purchasingInvoice"), true)},
      // query "id": the supplier id, the empty text when absent
      {purchasingSupplier, QStringLiteral("purchasingSupplier"), true, featurePage(purchasingSupplier, QStringLiteral("purchasingSupplier"), true)},
  };
  return table;
}

// Registering the same path again replaces the earlier builder; pages already built are not
// touched.
void AppRouter::setPageBuilder(const QString& path, PageBuilder build) {
  pageBuilders()[path] = std::move(build);
}

// Compares the whole path exactly, so "/sessions/" does not find "/sessions", and a location must
// lose its query first. Returns null for an unknown path.
const RouteDefinition* AppRouter::findRoute(const QString& path) {
  for (const RouteDefinition& route : routes()) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

namespace {

std::optional<QString> routerSignedInId(const SignInStateSource& signIn) {
  const SignInState state = signIn.signInState();
  if (!state.user) return std::nullopt;
  return state.user->id;
}

}  // namespace

AppRouter::AppRouter(AppEdition edition, SignInStateSource& signIn, std::shared_ptr<PreferencesStore> preferences,
                     QObject* parent)
    : QObject(parent), edition_(edition), signIn_(signIn), preferences_(std::move(preferences)) {
  // Checked before anything else in the body, because resolving the first location already reads
  // the preferences.
  if (!preferences_) throw std::logic_error("The router needs the preferences store");
  // Read before subscribing, so the callback compares with the identity present at construction
  // and does not take the first notification for a change of user.
  signedInId_ = routerSignedInId(signIn_);
  signIn_.subscribe(this, [this] {
    // Another identity (signed out by hand or by inactivity, or a different user): what the last
    // one had open must not act under the next one, so every dialog closes before anything else.
    const std::optional<QString> id = routerSignedInId(signIn_);
    // Only the id counts: signing out turns a value into nullopt and closes the dialogs, while a
    // new state for the same user, such as a changed role, leaves them open.
    if (id != signedInId_) {
      signedInId_ = id;
      AppDialog::closeAll();
    }
    scheduleRefresh();
  });
  // The stack gets its first entry here and is never left empty between calls, which current()
  // relies on since it reads the last entry unchecked.
  stack_.push_back(Entry{resolve(AppRoutes::splash), std::make_shared<QPromise<void>>()});
  stack_.back().closed->start();
}

// Finishes the outstanding futures normally; a promise destroyed unfinished would report its
// future as cancelled instead.
AppRouter::~AppRouter() {
  for (Entry& entry : stack_) close(entry);
}

bool AppRouter::setupWizardPending() const {
  return preferences_->getBool(QStringLiteral("setup_wizard_pending")).value_or(false);
}

// The qualified name is needed: inside the class, plain landingRouteFor would find this member and
// hide the free function.
QString AppRouter::landingRouteFor(const User& user) const {
  return orvanta::landingRouteFor(user, edition_, setupWizardPending());
}

ShellBuilder AppRouter::shellBuilder() const {
  if (edition_ == AppEdition::retail) {
    return [](QWidget* content, AppRouter& router) -> QWidget* { return new RetailShell(content, router); };
  }
  return [](QWidget* content, AppRouter& router) -> QWidget* { return new AppShell(content, router); };
}

std::vector<RouteResolution> AppRouter::stack() const {
  std::vector<RouteResolution> out;
  for (const Entry& entry : stack_) out.push_back(entry.resolution);
  return out;
}

void AppRouter::setRestrictedAccessAuditor(RestrictedAccessAuditor hook) { auditor() = std::move(hook); }

// Follows redirects from the requested location to the one to show. With accounts present and
// nobody signed in, "/sessions" leads to "/login"; the second pass gives no target, so the login
// route is returned. The sign-in state is read anew on each pass. An unknown path that the rule
// lets through ends with a null route and an error text.
RouteResolution AppRouter::resolve(const QString& requested) {
  QString location = requested;
  QStringList chain = {routePathOf(location)};
  for (;;) {
    RedirectInput input;
    // The rule sees the path alone. Without a redirect the query survives in `location`; a
    // redirect replaces the whole location, query included.
    input.location = routePathOf(location);
    input.signIn = signIn_.signInState();
    input.edition = edition_;
    input.setupWizardPending = setupWizardPending();
    const RedirectDecision decision = redirectFor(input);
    if (decision.startUserCheck) scheduleUserCheck();
    if (decision.logRestrictedAccess && input.signIn.user) {
      logRestrictedAccess(input.location, input.signIn.user->id, QStringLiteral("permission_denied"));
    }
    if (!decision.target) break;
    const QString next = *decision.target;
    // The chain holds the start plus one path per redirect taken. After five redirects it has six
    // entries, so a sixth redirect fails even when its path is new.
    if (chain.contains(routePathOf(next)) || chain.size() > kMaxRedirects) {
      RouteResolution failed;
      // The failed result keeps the requested location, so a later refresh tries that one again
      // and not the last step of the loop.
      failed.match = matchOf(requested);
      QStringList loop;
      for (const QString& path : chain + QStringList{routePathOf(next)}) loop << leftToRightIsolate(path);
      failed.error = QStringLiteral("تعذّر فتح الصفحة: تحويل متكرر بين ") + loop.join(QStringLiteral(" ← "));
      Logger::warning(QStringLiteral("Redirect loop: ") + chain.join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") + next);
      return failed;
    }
    chain << routePathOf(next);
    location = next;
  }
  RouteResolution resolution;
  resolution.match = matchOf(location);
  resolution.route = findRoute(resolution.match.path);
  if (!resolution.route) {
    resolution.error = QStringLiteral("لا توجد صفحة بالعنوان ") + leftToRightIsolate(resolution.match.path);
  }
  return resolution;
}

// The old entries are finished before they are dropped, and the signal comes last so that
// listeners find the new stack complete.
void AppRouter::replaceStack(RouteResolution resolution) {
  for (Entry& entry : stack_) close(entry);
  stack_.clear();
  stack_.push_back(Entry{std::move(resolution), std::make_shared<QPromise<void>>()});
  stack_.back().closed->start();
  emit locationChanged();
}

void AppRouter::go(const QString& location) { replaceStack(resolve(location)); }

QFuture<void> AppRouter::push(const QString& location) {
  RouteResolution resolution = resolve(location);
  // Both the new page and the current one must be shell routes without an error. Pushing
  // "/purchasing/supplier?id=3" over "/purchasing" gives a depth of two, while the same push from
  // "/login" replaces the stack. The isError tests come first because an error has no route to
  // read.
  const bool stacks = !resolution.isError() && resolution.route->inShell && !current().isError() &&
                      current().route->inShell;
  if (!stacks) {
    replaceStack(std::move(resolution));
    return stack_.back().closed->future();
  }
  stack_.push_back(Entry{std::move(resolution), std::make_shared<QPromise<void>>()});
  stack_.back().closed->start();
  // Taken before the signal, because a listener may navigate and put another entry on top.
  QFuture<void> closed = stack_.back().closed->future();
  emit locationChanged();
  return closed;
}

// With a single entry this does nothing, which keeps the stack from becoming empty. The page below
// returns with the resolution it got when it was opened.
void AppRouter::pop() {
  if (!canPop()) return;
  close(stack_.back());
  stack_.pop_back();
  emit locationChanged();
}

// Does nothing for an entry that is already finished, so it may be called again for the same one.
void AppRouter::close(Entry& entry) {
  if (entry.closed && !entry.closed->future().isFinished()) entry.closed->finish();
}

// Several state changes within one turn of the event loop lead to a single refresh, which reads
// the latest state. The flag is cleared before refresh runs, so a change during it can schedule
// another. The timer is bound to the router and dies with it.
void AppRouter::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshPending_ = false;
    refresh();
  });
}

// Unchanged location and error text leave the stack alone, so pushed pages survive a routine state
// update. Otherwise the whole stack goes: signing out on "/sessions" resolves to "/login" and
// closes everything below as well.
void AppRouter::refresh() {
  RouteResolution resolution = resolve(location());
  if (resolution.match.location == location() && resolution.error == current().error) return;
  replaceStack(std::move(resolution));
}

// Posted instead of called directly, since resolve may still be running, even inside the
// constructor. The state is read again when the timer fires because an answer may have come in
// meanwhile; `!state.hasUsers` asks whether the answer is absent, not whether it is false.
void AppRouter::scheduleUserCheck() {
  if (userCheckPending_) return;
  userCheckPending_ = true;
  QTimer::singleShot(0, this, [this] {
    userCheckPending_ = false;
    const SignInState state = signIn_.signInState();
    if (!state.user && !state.hasUsers && !state.isCheckingUsers) signIn_.checkHasUsers();
  });
}

// Without an installed hook nothing is recorded. A standard exception from the hook or from
// building the record is only logged at debug level, so a failed audit does not stop the
// navigation that triggered it.
void AppRouter::logRestrictedAccess(const QString& route, const QString& userId, const QString& result) {
  try {
    if (!auditor()) return;
    const nlohmann::ordered_json newValue = {{"attempted_route", route.toStdString()},
                                             {"result", result.toStdString()},
                                             {"timestamp", DateTime::now().toIso8601().toStdString()}};
    auditor()(userId, newValue);
  } catch (const std::exception& e) {
    Logger::debug(QStringLiteral("Failed to log restricted access: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace orvanta
