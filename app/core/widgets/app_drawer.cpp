/*
 * Fills the side drawer with a panel holding the brand and user name, the entries the user may
 * open, a divider and the logout entry. The constructor builds the panel once and subscribes to
 * the sign-in holder, whose notifications run the same rebuild, so nothing is patched in place.
 * Entries come from a fixed table filtered by the router's access rule. A click on one runs the
 * host's close callback and then hands the route to the router.
 */
#include "core/widgets/app_drawer.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"
#include "core/widgets/nav_drawer_parts.h"
#include "core/widgets/orvanta_brand.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

struct DrawerDestination {
  AppIcon icon;
  const char16_t* label;
  const char* route;
};

// Built on the first call and shared by all drawers; the order here is the order of the entries on
// screen.
const std::vector<DrawerDestination>& drawerDestinations() {
  static const std::vector<DrawerDestination> entries{
      {AppIcons::gridView, u"لوحة التحكم", "/dashboard"},
      {AppIcons::playCircle, u"الجلسات", "/sessions"},
      {AppIcons::storefront, u"نقطة البيع", "/pos"},
      {AppIcons::category, u"المخزون", "/inventory"},
      {AppIcons::coffee, u"الكافتيريا", "/cafeteria"},
      {AppIcons::accountBalanceWallet, u"الصندوق", "/cash-register"},
      {AppIcons::barChart, u"التقارير", "/reports"},
      {AppIcons::peopleAlt, u"المستخدمون", "/users"},
      {AppIcons::eventAvailable, u"الحجوزات", "/reservations"},
      {AppIcons::emojiEvents, u"البطولات", "/tournaments"},
      {AppIcons::monitorHeart, u"سجل النشاط والمراجعة", "/monitoring"},
      {AppIcons::tune, u"الإعدادات", "/settings"},
  };
  return entries;
}

}  // namespace

AppDrawer::AppDrawer(AppRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("app-drawer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  router_.signIn().subscribe(this, [this] { rebuild(); });
  rebuild();
}

void AppDrawer::rebuild() {
  // Logging out from an entry of this panel can lead back here while that entry's click is still
  // being handled, so the old panel is deleted later. Hiding and unparenting it first takes it out
  // of the layout at once.
  if (panel_) {
    panel_->hide();
    panel_->setParent(nullptr);
    panel_->deleteLater();
  }
  panel_ = new DrawerPanel(this);
  const SignInState state = router_.signIn().signInState();

  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  row->addWidget(new OrvantaMark(28));
  auto* names = new QVBoxLayout();
  names->setSpacing(0);
  auto* brand = new AppText(QStringLiteral("Orvanta"), TextStyle{20, 800, 1.2, AppColors::textPrimary, false});
  brand->setTextDirection(AppText::Direction::leftToRight);
  brand->clearAlignment();
  names->addWidget(brand);
  if (state.user) {
    auto* user = new AppText(state.user->username, AppTextStyles::captionMuted());
    user->setObjectName(QStringLiteral("app-drawer-username"));
    names->addWidget(user);
  }
  row->addLayout(names, 1);
  panel_->setHeader(header);

  // The query is cut off before comparing: "/pos?x=1" marks "/pos" as current. The match is exact,
  // so a deeper path such as "/users/5" marks no entry.
  const QString path = router_.location().section(QLatin1Char('?'), 0, 0);
  auto go = [this](const QString& route) {
    if (onClose_) onClose_();
    router_.go(route);
  };
  if (state.user) {
    for (const DrawerDestination& d : drawerDestinations()) {
      const QString route = QString::fromLatin1(d.route);
      // Role, user id and edition all take part in the decision; a refused route is skipped and
      // leaves no gap.
      if (!AppRoute::canAccess(route, state.user->role, state.user->id, router_.edition())) continue;
      panel_->addEntry({.icon = d.icon, .label = QString::fromUtf16(d.label), .route = route}, route == path, go);
    }
  }
  panel_->addDivider();
  // Logout navigates without closing the drawer first; the router passes through "/".
  panel_->addEntry({.icon = AppIcons::logout,
                    .label = QStringLiteral("تسجيل الخروج"),
                    .action =
                        [this] {
                          router_.signIn().logout();
                          router_.go(QStringLiteral("/login"));
                        },
                    .key = QStringLiteral("drawer-logout")},
                   false, {});
  layout()->addWidget(panel_);
}

}  // namespace orvanta
