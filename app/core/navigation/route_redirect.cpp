/*
 * Decides a single redirect step and leaves acting on it to the caller, which repeats the call
 * until no target comes back.
 */
#include "core/navigation/route_redirect.h"

#include "core/navigation/app_route.h"

namespace orvanta {

RedirectDecision redirectFor(const RedirectInput& input) {
  using namespace AppRoutes;
  const QString& location = input.location;
  const SignInState& signIn = input.signIn;
  RedirectDecision decision;
  // A target equal to the current location is left out, which ends the caller's loop. The decision
  // is returned as a copy, so flags must be set before this call.
  auto goTo = [&decision, &location](const QString& target) {
    if (target != location) decision.target = target;
    return decision;
  };

  if (!signIn.user) {
    // No value means the account check has not answered yet; false means there are no accounts.
    if (!signIn.hasUsers) {
      decision.startUserCheck = !signIn.isCheckingUsers;
      return goTo(splash);
    }
    if (!*signIn.hasUsers) return goTo(firstAdminSetup);
    return goTo(login);
  }

  const User& user = *signIn.user;
  if (location == login || location == splash || location == firstAdminSetup) {
    return goTo(landingRouteFor(user, input.edition, input.setupWizardPending));
  }
  if (!AppRoute::isAccessible(location, user.role, user.id, input.edition)) {
    decision.logRestrictedAccess = location == setupWizard || location == dataImport;
    return goTo(landingRouteFor(user, input.edition, input.setupWizardPending));
  }
  return decision;
}

}  // namespace orvanta
