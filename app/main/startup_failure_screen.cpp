#include "main/startup_failure_screen.h"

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

  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("startup-failure-title"));
  QFont headingFont = heading->font();
  headingFont.setPixelSize(20);
  headingFont.setWeight(QFont::Bold);
  heading->setFont(headingFont);
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);

  auto* body = new QLabel(message);
  body->setObjectName(QStringLiteral("startup-failure-message"));
  QFont bodyFont = body->font();
  bodyFont.setPixelSize(14);
  body->setFont(bodyFont);
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);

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
