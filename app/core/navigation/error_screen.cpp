/*
 * Builds the message pages shown outside the shells. centredMessagePage sets up the header and
 * hands back an empty column, which ErrorScreen fills from top to bottom with an icon, a heading
 * and the error text; other screens can fill the column with their own content.
 */
#include "core/navigation/error_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_text.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/page_header.h"

#include <QVBoxLayout>

namespace orvanta {

// `page` must not have a layout yet, because a QWidget keeps the first one it is given. The
// returned column belongs to the centre widget, so the caller adds to it but must not delete it.
QVBoxLayout* centredMessagePage(QWidget* page, const QString& title) {
  page->setLayoutDirection(Qt::RightToLeft);
  page->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new PageHeader({.title = title}, page));
  auto* centre = new QWidget(page);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  // Equal stretches above and below share the spare height and keep the column in the middle.
  layout->addStretch(1);
  layout->addWidget(centre);
  layout->addStretch(1);
  return column;
}

ErrorScreen::ErrorScreen(const QString& error, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("router-error"));
  QVBoxLayout* body = centredMessagePage(this, QStringLiteral("خطأ"));

  auto* icon = new AppIconView(AppIcons::errorOutline, 64, AppColors::danger, this);
  icon->setObjectName(QStringLiteral("router-error-icon"));
  icon->setFixedSize(64, 64);

  auto* heading = new AppText(QStringLiteral("حدث خطأ"), AppTextStyles::sectionTitle(), this);
  heading->setObjectName(QStringLiteral("router-error-heading"));
  heading->setAlignment(Qt::AlignHCenter);
  heading->setHeading(true);

  body->addWidget(icon, 0, Qt::AlignHCenter);
  body->addWidget(heading);
  // An empty error leaves just the icon and the heading.
  if (!error.isEmpty()) {
    auto* text = new AppText(error, AppTextStyles::body().withColor(AppColors::textSecondary), this);
    text->setObjectName(QStringLiteral("router-error-text"));
    text->setAlignment(Qt::AlignHCenter);
    text->setMaxLines(0);
    body->addWidget(text);
  }
}

}  // namespace orvanta
