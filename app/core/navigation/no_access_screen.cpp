#include "core/navigation/no_access_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

NoAccessScreen::NoAccessScreen(std::function<void()> onLogout, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("no-access"));
  setLayoutDirection(Qt::RightToLeft);

  auto* title = new QLabel(QStringLiteral("صلاحيات الوصول"));
  title->setObjectName(QStringLiteral("no-access-title"));
  QFont titleFont = title->font();
  titleFont.setPixelSize(20);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);

  auto* message = new QLabel(QStringLiteral("لا توجد شاشات متاحة لحسابك. تواصل مع المسؤول."));
  message->setObjectName(QStringLiteral("no-access-message"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);

  auto* logout = new QPushButton(QStringLiteral("تسجيل الخروج"));
  logout->setObjectName(QStringLiteral("no-access-logout"));
  logout->setFlat(true);
  connect(logout, &QPushButton::clicked, this, [onLogout = std::move(onLogout)] {
    if (onLogout) onLogout();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(title);
  layout->addStretch();
  layout->addWidget(message);
  layout->addWidget(logout, 0, Qt::AlignHCenter);
  layout->addStretch();
}

}  // namespace orvanta
