#include "main/startup_failure_screen.h"

#include "core/theme/app_text_styles.h"
#include "core/widgets/app_text.h"
#include "main/status_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

StartupFailureScreen::StartupFailureScreen(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("startup-failure"));
  setLayoutDirection(Qt::RightToLeft);

  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("startup-failure-icon"));
  icon->setPixmap(errorOutlineIcon(64, QColor(0xD3, 0x2F, 0x2F)));
  icon->setAlignment(Qt::AlignCenter);

  // The kit's text takes the window's right-to-left direction, so a title that begins with a
  // Latin word ("Orvanta يعمل بالفعل") still reads from the right.
  auto* heading = new AppText(title, TextStyle{20, 700, 1.4, AppTextStyles::body().color, false});
  heading->setObjectName(QStringLiteral("startup-failure-title"));
  heading->setAlignment(Qt::AlignHCenter);
  heading->setMaxLines(0);
  heading->setHeading(true);

  auto* body = new AppText(message, AppTextStyles::body().withSize(14));
  body->setObjectName(QStringLiteral("startup-failure-message"));
  body->setAlignment(Qt::AlignHCenter);
  body->setMaxLines(0);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(16);
  layout->addStretch();
  layout->addWidget(icon);
  layout->addWidget(heading);
  layout->addWidget(body);
  layout->addStretch();
}

}  // namespace orvanta
