/*
 * Frames a page with a bottom navigation bar and a drawer for further destinations, and keeps them
 * in step with the router. Sign-in changes and crossings of the compact width go through rebuild,
 * which makes a new frame only when there is none or when the role or compactness has changed. A
 * location change refills only the bar's items. The page sits in a gate widget that moves from the
 * old frame to the new one and so outlives both. Bar items, drawer entries and shortcuts all reach
 * the router through navigate.
 */
#include "core/widgets/app_shell.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/local_mode_indicator.h"
#include "core/widgets/nav_drawer_parts.h"
#include "core/widgets/painted_label.h"
#include "core/widgets/restore_outcome_gate.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace orvanta {

// Built on the first call and shared from then on, so the reference stays valid. Its route serves
// to recognise and name the item; a click on it opens the drawer instead of navigating.
const AppNavigationDestination& moreDestination() {
  static const AppNavigationDestination more{QStringLiteral("__more__"), QStringLiteral("المزيد"),
                                             QStringLiteral("keyboard_control"), 999, false};
  return more;
}

namespace {

// Drops the query, so that "/a?x=1" matches the route "/a". A location without a question mark
// comes back whole.
QString pathOf(const QString& location) { return location.section(QLatin1Char('?'), 0, 0); }

TextStyle navLabelStyle() { return TextStyle{13, 700, 1.3, AppColors::white, false}; }

}  // namespace

NavItem::NavItem(const AppNavigationDestination& destination, bool selected, QWidget* parent)
    : QAbstractButton(parent), destination_(destination), selected_(selected) {
  setObjectName(destination.route == moreDestination().route ? QStringLiteral("nav-more")
                                                              : QStringLiteral("nav-") + destination.route);
  setToolTip(KeyboardShortcuts::navigationTooltip(destination.route, destination.label));
  setAccessibleName(destination.label);
  setCheckable(true);
  setChecked(selected);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Starts at the final width, so an item made by a bar refill appears at full size. Only a later
  // setSelected animates it.
  width_ = targetWidth();
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(180);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    width_ = v.toInt();
    // The layout learns the width through sizeHint, so it has to be told at each step; a repaint
    // alone would leave the item in its old room.
    updateGeometry();
    update();
  });
}

int NavItem::targetWidth() const {
  if (!selected_) return 40;
  const QFontMetricsF fm(navLabelStyle().font());
  // Padding 12, icon 20, gap 6, the label, then 14 after it: a label 50.2 wide gives 102.2,
  // rounded up to 103.
  return qMax(40, static_cast<int>(std::ceil(12 + 20 + 6 + fm.horizontalAdvance(destination_.label) + 14)));
}

void NavItem::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setChecked(selected);
  animation_->stop();
  // Begins at the width shown now, not at the previous target, so a change in the middle of a
  // slide does not jump.
  animation_->setStartValue(width_);
  animation_->setEndValue(targetWidth());
  animation_->start();
}

QSize NavItem::sizeHint() const { return {width_, 40}; }
QSize NavItem::minimumSizeHint() const { return {40, 40}; }

void NavItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const AppIcon icon = AppIcons::byName(destination_.icon);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::ink);
    painter.drawRoundedRect(r, 20, 20);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const IconLabelGeometry g = iconLabelGeometry(QRectF(r.left() + 12, 0, r.width() - 20, height()), rtl, 20, 6);
    iconRect_ = g.icon;
    AppIcons::paint(painter, g.icon, icon, AppColors::white, 20);
    painter.setFont(navLabelStyle().font());
    painter.setPen(AppColors::white);
    labelRect_ = drawLeadingText(painter, g.label, destination_.label);
  } else {
    if (underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(AppColors::surfaceHover);
      painter.drawRoundedRect(r, 20, 20);
    }
    AppIcons::paint(painter, QRectF(rect()), icon, AppColors::textSecondary, 20);
    iconRect_ = QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
    labelRect_ = {};
  }
  // The focus outline follows the keyboard only: the item takes focus by Tab, never by a click.
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::accent, 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
  }
}

AppShell::AppShell(QWidget* content, AppRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("shell"));  // the frame carries the identity
  setLayoutDirection(Qt::RightToLeft);
  body_ = new RestoreOutcomeGate(content);
  holder_ = new QWidget();
  auto* holderLayout = new QVBoxLayout(holder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->setSpacing(0);
  shortcuts_ = new KeyboardShortcuts(holder_, [this](const QString& route) { navigate(route); }, {}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shortcuts_);
  router_.signIn().subscribe(this, [this] { rebuild(); });
  connect(&router_, &AppRouter::locationChanged, this, [this] {
    if (bar_) rebuildBar();
    // Put off to the next turn of the event loop, so that handlers called directly for this
    // location change have finished first. With shortcuts_ as the context, the call is dropped if
    // that widget is gone by then.
    QTimer::singleShot(0, shortcuts_, &KeyboardShortcuts::keepFocusInside);
  });
  rebuild();
}

// While the shell is hidden or has no width, its own size says little, so the width of the window
// that holds it decides.
bool AppShell::isCompact() const {
  const int w = width() > 0 && isVisible() ? width() : (window() ? window()->width() : width());
  return w < kCompactBelow;
}

QString AppShell::frameIdentity() const { return identity_; }

void AppShell::navigate(const QString& route) { router_.go(route); }

bool AppShell::handleBackRequest() {
  // Returning false lets the key and mouse handlers pass the event on to QWidget.
  if (!router_.canPop()) return false;
  router_.pop();
  return true;
}

void AppShell::keyPressEvent(QKeyEvent* event) {
  const bool back = KeyboardShortcuts::isBackKey(*event) || KeyboardShortcuts::isCloseKey(*event, window()->focusWidget());
  if (back && handleBackRequest()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppShell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton && handleBackRequest()) return;
  QWidget::mousePressEvent(event);
}

void AppShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wasCompact = event->oldSize().width() >= 0 && event->oldSize().width() < kCompactBelow;
  const bool nowCompact = event->size().width() < kCompactBelow;
  // A negative old width means there was no earlier size, so the first resize rebuilds in any
  // case. After that only crossing the limit counts: 640 to 590 rebuilds, 640 to 610 does not.
  if (event->oldSize().width() < 0 || wasCompact != nowCompact) rebuild();
}

void AppShell::rebuild() {
  const SignInState state = router_.signIn().signInState();
  const bool compact = width() < kCompactBelow;
  // Holds the role but not the user's id: two users with the same role share an identity and keep
  // the frame, and the bar is then refilled with the new user's destinations.
  const QString identity =
      state.user ? QStringLiteral("app-shell-%1-%2").arg(userRoleName(state.user->role), compact ? "true" : "false")
                 : QString();
  const auto& user = state.user;
  std::vector<AppNavigationDestination> bar;
  std::vector<AppNavigationDestination> more;
  QSet<QString> allowed;
  if (user) {
    bar = compact ? AppNavigation::mobilePrimaryFor(user->role, user->id) : AppNavigation::visibleFor(user->role, user->id);
    more = AppNavigation::mobileMoreFor(user->role, user->id);
    // Taken from the full list and not from the bar's, so the shortcut routes do not depend on the
    // window's width. Signed out, the set stays empty.
    for (const auto& d : AppNavigation::visibleFor(user->role, user->id)) allowed.insert(d.route);
  }
  shortcuts_->setEnabledRoutes(allowed);
  const bool sameFrame = frame_ && identity == identity_;
  // Stored before the early return below, because rebuildBar reads the destinations from these
  // members.
  barDestinations_ = bar;
  moreDestinations_ = more;
  appendMore_ = compact && !more.empty();
  if (sameFrame) {
    if (bar_) rebuildBar();
    return;
  }
  identity_ = identity;
  // A fresh frame: an open drawer closes with the old one.
  body_->setParent(this);
  body_->hide();
  // Destroys the frame's children with it, which is why the body was moved out first. The QPointer
  // members clear themselves when their widgets go; itemsRow_ is a plain pointer and must be set
  // again in both branches below.
  if (frame_) delete frame_;
  frame_ = new QWidget(holder_);
  frame_->setObjectName(identity.isEmpty() ? QStringLiteral("app-shell-signed-out") : identity);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  body_->setParent(frame_);
  column->addWidget(body_, 1);
  // A change of parent hides a widget, so it has to be shown again.
  body_->show();
  if (user) {
    bar_ = new BottomBarFrame(frame_);
    bar_->setObjectName(QStringLiteral("app-bottom-navigation-bar"));
    bar_->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    if (!compact) {
      auto* word = new AppText(QStringLiteral("Orvanta"), TextStyle{15, 800, 1.2, AppColors::textPrimary, false}, bar_);
      word->setObjectName(QStringLiteral("app-wordmark"));
      word->setTextDirection(AppText::Direction::leftToRight);
      row->addWidget(word);
    }
    auto* scroller = new QScrollArea(bar_);
    scroller->setObjectName(QStringLiteral("app-nav-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    // The whole bar's height: when the items overflow, the scroll bar takes the room below them
    // instead of covering their lower edge.
    scroller->setFixedHeight(56);
    scroller_ = scroller;
    auto* items = new QWidget();
    itemsRow_ = new QHBoxLayout(items);
    itemsRow_->setContentsMargins(0, 4, 0, 4);
    itemsRow_->setSpacing(4);
    scroller->setWidget(items);
    row->addWidget(scroller, 1);
    // In a compact window the drawer's header carries this indicator instead.
    if (!compact) row->addWidget(new LocalModeIndicator(bar_));
    column->addWidget(bar_);
    rebuildBar();
  } else {
    bar_ = nullptr;
    // Must be null here: rebuildBar and navItems test this pointer before they use the row.
    itemsRow_ = nullptr;
  }
  holder_->layout()->addWidget(frame_);
  frame_->show();
}

void AppShell::rebuildBar() {
  if (!itemsRow_) return;
  while (QLayoutItem* item = itemsRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Detached at once, so that the search for the selected item further down cannot find one
      // that only waits for its deletion.
      w->setParent(nullptr);
      // Deferred because this can run inside the item's own clicked signal: the click navigates,
      // the router reports a new location and the bar is refilled. An immediate delete would
      // destroy the button while it is still sending.
      w->deleteLater();
    }
    delete item;
  }
  // Items are matched by equality with this path, so "/a/b" does not light up the item for "/a",
  // and a page without an item leaves the bar with no selection.
  const QString path = pathOf(router_.location());
  // With its twin after the items, this stretch centres them when the bar has room to spare.
  itemsRow_->addStretch(1);
  auto add = [this](const AppNavigationDestination& d, bool selected, std::function<void()> onTap) {
    auto* item = new NavItem(d, selected);
    connect(item, &QAbstractButton::clicked, this, std::move(onTap));
    itemsRow_->addWidget(item);
  };
  // The handler keeps its own copy of the route, since d refers into a list that rebuild replaces.
  for (const auto& d : barDestinations_) add(d, d.route == path, [this, route = d.route] { navigate(route); });
  if (appendMore_) {
    // "More" lights up when the current page is one of those listed in the drawer.
    const bool selected = std::any_of(moreDestinations_.begin(), moreDestinations_.end(),
                                      [&](const AppNavigationDestination& d) { return d.route == path; });
    add(moreDestination(), selected, [this] { openMoreDrawer(); });
  }
  itemsRow_->addStretch(1);
  // A row wider than the bar scrolls; the current page's item is scrolled into view once laid out.
  QTimer::singleShot(0, this, [this] {
    // Signing out before this runs deletes the scroller along with its frame, and the QPointer
    // then reads null.
    if (!scroller_) return;
    for (NavItem* item : scroller_->widget()->findChildren<NavItem*>(Qt::FindDirectChildrenOnly)) {
      if (item->isSelected()) scrollIntoView(*scroller_, *item);
    }
  });
}

std::vector<NavItem*> AppShell::navItems() const {
  std::vector<NavItem*> items;
  if (!itemsRow_) return items;
  for (int i = 0; i < itemsRow_->count(); ++i) {
    // The stretches at both ends have no widget; the cast turns that null into null, so they are
    // skipped.
    if (auto* item = qobject_cast<NavItem*>(itemsRow_->itemAt(i)->widget())) items.push_back(item);
  }
  return items;
}

void AppShell::openMoreDrawer() {
  // Allows one drawer at a time: no new one is built until the previous object is gone.
  if (!frame_ || moreDestinations_.empty() || drawer_) return;
  const QString path = pathOf(router_.location());
  std::vector<NavDrawerEntry> entries;
  for (const auto& d : moreDestinations_) {
    entries.push_back({.icon = AppIcons::byName(d.icon), .label = d.label, .route = d.route, .key = "more-" + d.route});
  }
  auto* panel = new DrawerPanel();
  panel->setObjectName(QStringLiteral("more-navigation-drawer"));
  auto* header = new QWidget();
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 4, 16, 8);
  headerRow->addWidget(new AppText(QStringLiteral("المزيد"), AppTextStyles::sectionTitle()), 1);
  headerRow->addWidget(new LocalModeIndicator());
  panel->setHeader(header);
  auto* drawer = new SideDrawerOverlay(frame_, panel, /*atEnd=*/true);
  panel->setEntries(entries, path, [this, drawer](const QString& route) {
    drawer->close();  // closes before it navigates
    navigate(route);
  });
  drawer_ = drawer;
  drawer->open();
}

void AppShell::closeMoreDrawer() {
  // The member is typed as a plain QWidget, so the cast is needed to reach the overlay's own
  // close. Without a drawer it yields null and nothing happens.
  if (auto* drawer = qobject_cast<SideDrawerOverlay*>(drawer_.data())) drawer->close();
}

bool AppShell::isMoreDrawerOpen() const { return drawer_ && drawer_->isVisible(); }

}  // namespace orvanta
