#pragma once

#include "core/edition/app_edition.h"
#include "core/navigation/route_redirect.h"
#include "core/navigation/sign_in_state.h"

#include <nlohmann/json_fwd.hpp>

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvanta {

class AppRouter;
class PreferencesStore;
struct User;

// A location the router shows: the path it matched and the query the screen reads.
struct RouteMatch {
  QString location;  // as requested, query included
  QString path;
  QUrlQuery query;

  // The value of a query parameter, none when absent.
  [[nodiscard]] std::optional<QString> queryValue(const QString& name) const;
};

using PageBuilder = std::function<QWidget*(const RouteMatch& match, AppRouter& router)>;
// Builds the frame around every working page; `content` shows the pages of the shell's stack.
using ShellBuilder = std::function<QWidget*(QWidget* content, AppRouter& router)>;

struct RouteDefinition {
  QString path;
  QString name;          // empty for routes without a name
  bool inShell = false;  // shown inside the edition's shell
  PageBuilder build;
};

// The page of a route whose screen is not built yet: an empty right-to-left widget named
// "page-" followed by `name`.
[[nodiscard]] QWidget* placeholderPage(const QString& name);
// The same for a working route: the empty page inside the shared page frame with its title and
// the side drawer, so sign-out stays reachable from every page.
[[nodiscard]] QWidget* placeholderPage(const QString& name, const QString& title, AppRouter& router);

// What one navigation resolved to, after the redirect rule: a route, or the error page.
struct RouteResolution {
  RouteMatch match;
  const RouteDefinition* route = nullptr;
  QString error;  // set for the error page

  [[nodiscard]] bool isError() const { return route == nullptr; }
};

// The one router of the window, built by the root application for the edition in force. Every
// navigation runs the redirect rule first, and the rule runs again for the current location on
// every new sign-in state. Working pages stack inside the shell: a pushed page keeps the shell
// around it and completes its future when it is popped or replaced. A redirect chain that
// returns to a location it passed through, or grows beyond five redirects, ends on the error
// page. The redirect reads "setup_wizard_pending" from the preferences store it is given at every
// navigation. User-interface thread only.
class AppRouter : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRedirects = 5;

  AppRouter(AppEdition edition, SignInStateSource& signIn, std::shared_ptr<PreferencesStore> preferences,
            QObject* parent = nullptr);
  ~AppRouter() override;

  // The route table, in declaration order.
  [[nodiscard]] static const std::vector<RouteDefinition>& routes();
  [[nodiscard]] static const RouteDefinition* findRoute(const QString& path);
  // Each feature's registration hands over the page of each of its routes; a route without one
  // shows its placeholder page. User-interface thread, before the first navigation.
  static void setPageBuilder(const QString& path, PageBuilder build);

  [[nodiscard]] AppEdition edition() const { return edition_; }
  [[nodiscard]] SignInStateSource& signIn() { return signIn_; }
  // Where `user` starts in this router's edition, with the setup wizard as pending now.
  [[nodiscard]] QString landingRouteFor(const User& user) const;
  // The lounge shell, or the retail shell in the retail edition.
  [[nodiscard]] ShellBuilder shellBuilder() const;

  [[nodiscard]] const RouteResolution& current() const { return stack_.back().resolution; }
  [[nodiscard]] QString location() const { return current().match.location; }
  [[nodiscard]] std::vector<RouteResolution> stack() const;

  // Shows `location` in place of everything.
  void go(const QString& location);
  // Stacks `location` over the current working page; outside the shell it behaves like go.
  QFuture<void> push(const QString& location);
  // Closes the top page of the stack, if there is one below it.
  void pop();
  [[nodiscard]] bool canPop() const { return stack_.size() > 1; }

  // Where the audit of refused administrator tools goes; the audit subsystem installs it.
  using RestrictedAccessAuditor = std::function<void(const QString& userId, const nlohmann::ordered_json& newValue)>;
  static void setRestrictedAccessAuditor(RestrictedAccessAuditor auditor);

 signals:
  void locationChanged();

 private:
  struct Entry {
    RouteResolution resolution;
    std::shared_ptr<QPromise<void>> closed;
  };

  RouteResolution resolve(const QString& requested);
  void replaceStack(RouteResolution resolution);
  void refresh();
  void scheduleRefresh();
  void scheduleUserCheck();
  void logRestrictedAccess(const QString& route, const QString& userId, const QString& result);
  static void close(Entry& entry);
  [[nodiscard]] bool setupWizardPending() const;

  AppEdition edition_;
  SignInStateSource& signIn_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::vector<Entry> stack_;
  std::optional<QString> signedInId_;  // whose dialogs may be open
  bool refreshPending_ = false;
  bool userCheckPending_ = false;
};

}  // namespace orvanta
