#pragma once

#include "core/edition/app_edition.h"
#include "core/navigation/sign_in_state.h"

#include <QString>

#include <optional>

namespace orvanta {

struct RedirectInput {
  QString location;  // the path, without its query
  SignInState signIn;
  AppEdition edition = AppEdition::lounge;
  bool setupWizardPending = false;
};

// What one run of the redirect rule decided. It performs nothing itself: the router starts the
// account check and writes the audit row the decision asks for.
struct RedirectDecision {
  std::optional<QString> target;     // none: stay
  bool startUserCheck = false;        // ask whether any account exists
  bool logRestrictedAccess = false;   // audit "permission_denied" for the location

  friend bool operator==(const RedirectDecision&, const RedirectDecision&) = default;
};

// The one redirect rule, run before any location is shown:
//   signed out: to "/" while it is unknown whether accounts exist (starting the check unless it
//   runs), to "/first-admin-setup" when none exists, else to "/login";
//   signed in: from "/", "/login" and "/first-admin-setup" to the landing route, and from a
//   route the role, rights or edition refuse to the landing route, auditing the administrator
//   tools "/setup-wizard" and "/data-import".
[[nodiscard]] RedirectDecision redirectFor(const RedirectInput& input);

}  // namespace orvanta
