/*
 * Tells a signed-in user that no screen is open to the account and offers sign-out, which runs the
 * callback given by the creator.
 */
#include "core/navigation/no_access_screen.h"

#include "core/navigation/error_screen.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/page_header.h"

#include <QVBoxLayout>

namespace orvanta {

NoAccessScreen::NoAccessScreen(std::function<void()> onLogout, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("no-access"));
  QVBoxLayout* body = centredMessagePage(this, QStringLiteral("صلاحيات الوصول"));
  // Must follow centredMessagePage, which adds the header as a child of this screen; before that
  // findChild would return null, and the result is used unchecked.
  findChild<PageHeader*>()->titleText()->setObjectName(QStringLiteral("no-access-title"));

  auto* message = new AppText(QStringLiteral("لا توجد شاشات متاحة لحسابك. تواصل مع المسؤول."),
                              AppTextStyles::body().withColor(AppColors::textSecondary), this);
  message->setObjectName(QStringLiteral("no-access-message"));
  message->setAlignment(Qt::AlignHCenter);
  message->setMaxLines(0);

  auto* logout = new AppButton(QStringLiteral("تسجيل الخروج"), ButtonKind::text, this);
  logout->setObjectName(QStringLiteral("no-access-logout"));
  logout->setAppIcon(AppIcons::logout);
  // The callback moves into the button's handler, and an empty one makes the press do nothing.
  logout->setOnPressed([onLogout = std::move(onLogout)] {
    if (onLogout) onLogout();
  });

  body->addWidget(message);
  body->addWidget(logout, 0, Qt::AlignHCenter);
}

}  // namespace orvanta
