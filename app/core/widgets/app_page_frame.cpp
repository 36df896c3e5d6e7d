/*
 * Lays out a working screen as a top bar over a body and opens the side drawer on demand. The
 * constructor decides from the router's stack and edition which leading button the bar shows. When
 * the screen brings its own header, aroundScreen hides the bar and moves that button into the
 * header. The drawer and its overlay are created in openDrawer and held through guarded pointers,
 * which turn null once the objects are destroyed.
 */
#include "core/widgets/app_page_frame.h"

#include "core/edition/app_edition.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_drawer.h"
#include "core/widgets/app_screen.h"
#include "core/widgets/app_text.h"
#include "core/widgets/nav_drawer_parts.h"
#include "core/widgets/page_header.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The white top bar with a thin bottom border.
class PageFrameBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The border is the bar's own last pixel row, y = 51 at the fixed height of 52, so it takes no
  // extra layout space.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppColors::hairline);
  }
};

}  // namespace

// A null body becomes an empty widget, so the column and body() have one to work with.
AppPageFrame::AppPageFrame(AppRouter& router, const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent), router_(router), hasDrawer_(router.edition() != AppEdition::retail), body_(body ? body : new QWidget) {
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground);

  bar_ = new PageFrameBar(this);
  bar_->setObjectName(QStringLiteral("app-page-frame-bar"));
  bar_->setFixedHeight(kBarHeight);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(8, 0, 16, 0);
  row->setSpacing(8);
  menu_ = new AppIconButton(AppIcons::menu, QStringLiteral("القائمة"), bar_, 22);
  menu_->setObjectName(QStringLiteral("app-page-frame-menu"));
  connect(menu_, &QAbstractButton::clicked, this, &AppPageFrame::openDrawer);
  row->addWidget(menu_);
  // A pushed page shows the back arrow in place of the menu button. The menu button is only
  // hidden, so menuButton() stays valid, and openDrawer() still works where the edition has a
  // drawer.
  if (router_.canPop()) {
    back_ = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"), bar_, 22);
    back_->setObjectName(QStringLiteral("app-page-frame-back"));
    connect(back_, &QAbstractButton::clicked, this, [this] { router_.pop(); });
    row->insertWidget(0, back_);
    menu_->hide();
  } else if (!hasDrawer_) {
    menu_->hide();
    row->setContentsMargins(16, 0, 16, 0);
  }
  title_ = new AppText(title, AppTextStyles::pageTitle().withSize(18), bar_);
  title_->setObjectName(QStringLiteral("app-page-frame-title"));
  title_->setMaxLines(1);
  title_->setHeading(true);
  row->addWidget(title_, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  body_->setParent(this);
  column->addWidget(body_, 1);
}

// `screen` must not be null and must already contain its header, since the search runs once, here.
// Without a header the frame keeps its own bar, with an empty title until setTitle() is called.
AppPageFrame* AppPageFrame::aroundScreen(AppRouter& router, QWidget* screen) {
  auto* frame = new AppPageFrame(router, QString(), screen);
  auto* header = screen->findChild<PageHeader*>();
  if (header == nullptr) return frame;
  // Copied once: later changes to the header's text do not reach title().
  frame->setTitle(header->titleText()->text());
  frame->bar_->hide();
  auto* appScreen = qobject_cast<AppScreen*>(screen);
  // Null only for a page that was not pushed in an edition without a drawer.
  AppIconButton* leading = frame->back_ ? frame->back_ : (frame->hasDrawer_ ? frame->menu_ : nullptr);
  if (header->leading() != nullptr || (appScreen && appScreen->leading() != nullptr) || leading == nullptr) {
    frame->menu_->hide();
    if (frame->back_) frame->back_->hide();
  } else if (appScreen) {
    // Kept by the screen, so a header it draws anew starts with it too.
    appScreen->setLeading(leading);
  } else {
    header->setLeading(leading);
  }
  return frame;
}

void AppPageFrame::setTitle(const QString& title) { title_->setText(title); }

QString AppPageFrame::title() const { return title_->text(); }

// The title takes all the spare width, so actions collect after it at the far end, in the order
// they are added.
void AppPageFrame::addBarAction(QWidget* action) {
  action->setParent(bar_);
  static_cast<QHBoxLayout*>(bar_->layout())->addWidget(action);
}

void AppPageFrame::openDrawer() {
  // One overlay at a time: while the previous one still exists, even hidden, a second call does
  // nothing.
  if (overlay_ || !hasDrawer_) return;
  auto* drawer = new AppDrawer(router_);
  // The side drawer opens at the start edge: the right one in a right-to-left window.
  auto* overlay = new SideDrawerOverlay(this, drawer, /*atEnd=*/false, 300);
  overlay->setObjectName(QStringLiteral("app-page-frame-drawer"));
  drawer->setOnClose([overlay] { overlay->close(); });
  drawer_ = drawer;
  overlay_ = overlay;
  overlay->open();
}

void AppPageFrame::closeDrawer() {
  if (auto* overlay = qobject_cast<SideDrawerOverlay*>(overlay_.data())) overlay->close();
}

// An overlay can exist without being shown, so the pointer alone does not answer this.
bool AppPageFrame::isDrawerOpen() const { return overlay_ && overlay_->isVisible(); }

}  // namespace orvanta
