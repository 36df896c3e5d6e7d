#include "core/navigation/error_screen.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace orvanta {

ErrorScreen::ErrorScreen(const QString& error, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("router-error"));
  setLayoutDirection(Qt::RightToLeft);

  auto* title = new QLabel(QStringLiteral("خطأ"));
  QFont titleFont = title->font();
  titleFont.setPixelSize(20);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);

  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);

  auto* heading = new QLabel(QStringLiteral("حدث خطأ"));
  QFont headingFont = heading->font();
  headingFont.setPixelSize(18);
  headingFont.setWeight(QFont::Bold);
  heading->setFont(headingFont);
  heading->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(title);
  layout->addStretch();
  layout->addWidget(icon);
  layout->addWidget(heading);
  if (!error.isEmpty()) {
    auto* text = new QLabel(error);
    text->setObjectName(QStringLiteral("router-error-text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  layout->addStretch();
}

}  // namespace orvanta
