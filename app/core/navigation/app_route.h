#pragma once

#include "core/edition/app_edition.h"
#include "core/security/user.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// The paths of every screen.
namespace AppRoutes {
inline const QString splash = QStringLiteral("/");
inline const QString firstAdminSetup = QStringLiteral("/first-admin-setup");
inline const QString login = QStringLiteral("/login");
inline const QString noAccess = QStringLiteral("/no-access");
inline const QString setupWizard = QStringLiteral("/setup-wizard");
inline const QString dataImport = QStringLiteral("/data-import");
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString sessions = QStringLiteral("/sessions");
inline const QString pos = QStringLiteral("/pos");
inline const QString returns = QStringLiteral("/returns");
inline const QString inventory = QStringLiteral("/inventory");
inline const QString cafeteria = QStringLiteral("/cafeteria");
inline const QString cashRegister = QStringLiteral("/cash-register");
inline const QString reports = QStringLiteral("/reports");
inline const QString customers = QStringLiteral("/customers");
inline const QString salesHistory = QStringLiteral("/sales-history");
inline const QString users = QStringLiteral("/users");
inline const QString reservations = QStringLiteral("/reservations");
inline const QString tournaments = QStringLiteral("/tournaments");
inline const QString monitoring = QStringLiteral("/monitoring");
inline const QString settings = QStringLiteral("/settings");
inline const QString resourceManagement = QStringLiteral("/resource-management");
inline const QString pricingPlans = QStringLiteral("/pricing-plans");
inline const QString purchasing = QStringLiteral("/purchasing");
inline const QString purchasingInvoiceNew = QStringLiteral("/purchasing/invoice-new");
inline const QString purchasingInvoice = QStringLiteral("/purchasing/invoice");
inline const QString purchasingSupplier = QStringLiteral("/purchasing/supplier");
}  // namespace AppRoutes

// Who may open which screen: the one place that decides it. The shells, the drawer, the
// dashboard, the settings screen and the sign-in screen ask here instead of repeating the rules.
// Routes are paths without their query. Rights are the role table with the overrides
// PermissionChecker remembered for the user's id.
class AppRoute {
 public:
  // Strict: a route without a role rule (unknown routes included) is refused.
  [[nodiscard]] static bool canAccess(const QString& route, UserRole role, const QString& userId,
                                      AppEdition edition);
  // The redirect's check, lenient: a route without a role rule ("/", "/login", an unknown path)
  // is allowed.
  [[nodiscard]] static bool isAccessible(const QString& route, UserRole role, const QString& userId,
                                         AppEdition edition);
  // The lounge navigation routes, in order, that the user may open in the lounge edition.
  [[nodiscard]] static QStringList visibleRoutes(UserRole role, const QString& userId);

  [[nodiscard]] static const QStringList& hiddenInRetail();
  [[nodiscard]] static const QStringList& loungeNavigationRoutes();
  [[nodiscard]] static const QStringList& retailNavigationRoutes();
};

// Where a signed-in user starts. Never fails: "/no-access" when nothing may be opened.
// Lounge administrators land on the setup wizard while it is pending, else on the dashboard
// (without an access check); everybody else lands on the first landing candidate they may open.
[[nodiscard]] QString landingRouteFor(const User& user, AppEdition edition, bool setupWizardPending);

}  // namespace orvanta
