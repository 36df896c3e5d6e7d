/*
 * Builds a panel of navigation rows, each of which pushes a route on the router when tapped. Two
 * rows are there in every case; the data import row depends on who is signed in when the panel is
 * built. The cubit is just handed to the base class, as nothing here reads the settings.
 */
#include "features/settings/presentation/widgets/resources_section.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/security/user.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/icon_view.h"
#include "features/settings/presentation/widgets/settings_rows.h"

#include <optional>

namespace orvanta {

// The router is kept by reference, so it must outlive the section.
ResourcesSection::ResourcesSection(AppRouter& router, std::shared_ptr<SettingsCubit> cubit, QWidget* parent)
    : SettingsRowsSection(std::move(cubit), parent), router_(router) {}

QWidget* ResourcesSection::buildPanel() {
  // Makes a new icon at each call, because a widget can sit in one row at a time.
  auto chevron = [] { return new AppIconView(AppIcons::chevronLeft, 20, AppColors::textMuted); };
  QList<QWidget*> rows{
      settingRow(QStringLiteral("settings-resource-management"), QStringLiteral("إدارة الموارد"),
                 QStringLiteral("إضافة وتعديل موارد الألعاب والغرف والطاولات"), chevron(),
                 [this] { push(AppRoutes::resourceManagement); }),
      settingRow(QStringLiteral("settings-pricing-plans"), QStringLiteral("خطط التعرفة"),
                 QStringLiteral("إدارة الأسعار والحد الأدنى وتقريب المدة"), chevron(),
                 [this] { push(AppRoutes::pricingPlans); })};
  const std::optional<User> user = router_.signIn().signInState().user;
  // `user` is tested first, so nobody signed in means no row and no dereference. The route's own
  // access rule then decides from the role, the id and the edition.
  if (user && AppRoute::isAccessible(AppRoutes::dataImport, user->role, user->id, router_.edition())) {
    rows.append(settingRow(QStringLiteral("settings-data-import"), QStringLiteral("استيراد البيانات"),
                           QStringLiteral("إضافة المنتجات والعملاء والأجهزة من ملف CSV"), chevron(),
                           [this] { push(AppRoutes::dataImport); }));
  }
  return settingsPanel(rows);
}

// The router's result is dropped on purpose, as these rows have no use for it.
void ResourcesSection::push(const QString& route) { (void)router_.push(route); }

}  // namespace orvanta
