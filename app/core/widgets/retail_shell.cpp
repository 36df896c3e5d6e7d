/*
 * Frames the content with navigation suited to the width: a bottom bar when narrow, a rail from
 * kWideFrom, a wider rail with labels beside the icons from kExtendedFrom, and none while signed
 * out. Sign-in changes, location changes and some resizes call rebuild(), which discards the old
 * frame and builds a new one around the same content widget. The last navigation button opens a
 * sheet with the other destinations and the sign-out entry. Buttons, sheet and back requests do
 * not touch the frame themselves; they act on the router and its sign-in state, whose
 * notifications lead back to rebuild().
 */
#include "core/widgets/retail_shell.h"

#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/nav_drawer_parts.h"
#include "core/widgets/painted_label.h"
#include "core/widgets/screen_scale.h"
#include "core/widgets/restore_outcome_gate.h"
#include "core/widgets/sheet_grab_handle.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// mark() writes this property and isRetailOf() looks for it, so both have to use the same name.
constexpr const char* kRetailScope = "orvanta.retailShell";

// Drops the query, since routes are compared without it: "/sales?tab=2" gives "/sales".
QString retailPathOf(const QString& location) { return location.section(QLatin1Char('?'), 0, 0); }

QString barLabel(const AppNavigationDestination& d) {
  // Only the bottom bar shortens this label; the rails and the tooltip use the destination's own.
  return d.route == QLatin1String("/purchasing") ? QStringLiteral("المشتريات") : d.label;
}

constexpr qreal kRailLabelSize = 11.5;
constexpr int kMoreTileHeight = 48;  // a "more" sheet tile, full width
constexpr int kRailWidth = 80;

// Measuring in sizeHint() and drawing in paintEvent() share this font, so the lines counted are
// the lines drawn.
QFont railLabelFont(bool selected) {
  return TextStyle{kRailLabelSize, selected ? 700 : 500, 1.2, AppColors::textSecondary, false}.font();
}

// A rail label under its icon: one line when it fits, else broken at the last space that lets the
// first line fit, the second line elided ("الموردون والمشتريات" reads whole on two lines).
QStringList railLabelLines(const QString& label, const QFontMetricsF& fm, qreal width) {
  if (fm.horizontalAdvance(label) <= width) return {label};
  // Goes from the last space backwards, so the first line takes as many words as fit: for "A B C"
  // it tries "A B", then "A". The loop ends at 0 because a further search from −1 would start
  // again at the end of the string.
  for (qsizetype space = label.lastIndexOf(QLatin1Char(' ')); space > 0;
       space = label.lastIndexOf(QLatin1Char(' '), space - 1)) {
    const QString first = label.left(space);
    if (fm.horizontalAdvance(first) <= width) {
      return {first, fm.elidedText(label.mid(space + 1), Qt::ElideRight, width)};
    }
  }
  // No break makes the first line fit, as with one long word, so the label stays on a single
  // elided line.
  return {fm.elidedText(label, Qt::ElideRight, width)};
}

class RailFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::surface); }
};

}  // namespace

void RetailShellScope::mark(QWidget* root) { root->setProperty(kRetailScope, true); }

// A marked ancestor settles the answer. Otherwise the registered edition decides, also for a null
// context, and with no edition registered the answer is false.
bool RetailShellScope::isRetailOf(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (w->property(kRetailScope).toBool()) return true;
  }
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<AppEdition>()) return false;
  return *registry.get<AppEdition>() == AppEdition::retail;
}

RetailNavButton::RetailNavButton(const QString& key, AppIcon icon, const QString& label, const QString& tooltip,
                                 Style style, bool selected, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), label_(label), style_(style), selected_(selected) {
  setObjectName(key);
  setToolTip(tooltip);
  setAccessibleName(label);
  setCheckable(true);
  // Painting follows selected_, not the checked state that a click toggles. A button's look
  // therefore changes only when rebuild() makes a new one.
  setChecked(selected);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // Repaints the button when the pointer enters or leaves, which the underMouse() tests in
  // paintEvent() rely on.
  setAttribute(Qt::WA_Hover);
}

void RetailNavButton::setBarMetrics(qreal labelSize, int padding) {
  labelSize_ = labelSize;
  padding_ = padding;
  updateGeometry();
}

QSize RetailNavButton::sizeHint() const {
  switch (style_) {
    case Style::railExtended: return {200, 48};
    case Style::rail: {
      // Both weights are measured, so an entry keeps its height when it is selected.
      qsizetype lines = 1;
      for (const bool bold : {false, true}) {
        const QFontMetricsF fm(railLabelFont(bold));
        lines = std::max(lines, railLabelLines(label_, fm, kRailWidth - padding_).size());
      }
      // One line gives a height of 60; a second adds the height of one bold line, rounded up.
      return {kRailWidth, 60 + static_cast<int>(std::ceil((lines - 1) * QFontMetricsF(railLabelFont(true)).height()))};
    }
    case Style::bar: return {64, 56};
  }
  return {64, 56};
}

// Besides drawing, each paint records the icon's rectangle, the label's rectangle and the label's
// lines, so these fields describe the last paint and are not current before it.
void RetailNavButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QColor iconColor = selected_ ? AppColors::white : AppColors::textSecondary;
  const QColor textColor = selected_ ? AppColors::textPrimary : AppColors::textSecondary;
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
  if (style_ == Style::railExtended) {
    const QRectF pill(8, 4, width() - 16, height() - 8);
    if (selected_ || underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(selected_ ? AppColors::ink : AppColors::surfaceHover);
      painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    const IconLabelGeometry g =
        iconLabelGeometry(QRectF(pill.left() + 12, 0, pill.width() - 28, height()), rtl, 20, 10);
    iconRect_ = g.icon;
    AppIcons::paint(painter, g.icon, icon_, iconColor, 20);
    painter.setFont(AppTextStyles::body().withWeight(selected_ ? 700 : 500).font());
    painter.setPen(selected_ ? AppColors::white : AppColors::textSecondary);
    labelRect_ = drawLeadingText(painter, g.label, label_);
    labelLines_ = {label_};
    return;
  }
  // Icon over its label; the selection indicator sits behind the icon.
  const QFont font = style_ == Style::bar ? TextStyle{labelSize_, selected_ ? 700 : 500, 1.2, textColor, false}.font()
                                          : railLabelFont(selected_);
  const QFontMetricsF fm(font);
  const qreal textWidth = width() - padding_;
  const QStringList lines = style_ == Style::rail ? railLabelLines(label_, fm, textWidth)
                                                  : QStringList{fm.elidedText(label_, Qt::ElideRight, textWidth)};
  // The indicator (28), a gap (4) and the label lines are centred as one block. The text below
  // therefore starts at top + 32.
  const qreal block = 28 + 4 + fm.height() * lines.size();
  const qreal top = (height() - block) / 2;
  // Centred across the button: at a width of 80 it runs from 16 to 64.
  const QRectF indicator(width() / 2.0 - 24, top, 48, 28);
  if (selected_ || underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected_ ? AppColors::ink : AppColors::surfaceHover);
    painter.drawRoundedRect(indicator, 14, 14);
  }
  AppIcons::paint(painter, indicator, icon_, iconColor, 20);
  iconRect_ = indicator;
  painter.setFont(font);
  painter.setPen(textColor);
  // Emptied first, because the loop unites the lines drawn now and would otherwise keep the area
  // of the previous paint.
  labelRect_ = {};
  labelLines_ = lines;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QRectF text(padding_ / 2.0, top + 32 + i * fm.height(), textWidth, fm.height());
    QRectF drawn;
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, lines[i], &drawn);
    labelRect_ = labelRect_.isNull() ? drawn : labelRect_.united(drawn);
  }
}

RetailShell::RetailShell(QWidget* content, AppRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("shell"));  // the frame carries the identity
  setLayoutDirection(Qt::RightToLeft);
  setFocusPolicy(Qt::NoFocus);
  RetailShellScope::mark(this);
  // Made once and moved from frame to frame, so rebuilding the navigation does not create a new
  // gate that would look for a restore outcome again.
  body_ = new RestoreOutcomeGate(content);
  holder_ = new QWidget();
  auto* holderLayout = new QVBoxLayout(holder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  shortcuts_ = new KeyboardShortcuts(holder_, [this](const QString& route) { router_.go(route); }, {}, this);
  shortcuts_->setObjectName(QStringLiteral("retail-shell-pop-scope"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shortcuts_);
  router_.signIn().subscribe(this, [this] { rebuild(); });
  connect(&router_, &AppRouter::locationChanged, this, [this] {
    rebuild();
    // Waits for the event loop, so focus is settled after the old frame has been replaced and the
    // current event is done.
    QTimer::singleShot(0, shortcuts_, &KeyboardShortcuts::keepFocusInside);
  });
  rebuild();
}

// The result indexes the navigation buttons, where the "more" button comes after the primary ones:
// with 4 primary destinations, a path listed in `more` gives 4. Pages below "/purchasing/" select
// their parent entry; other routes must match exactly. A path found nowhere gives 0.
int RetailShell::resolveSelectedIndex(const QString& path, const std::vector<AppNavigationDestination>& more,
                                      const std::vector<AppNavigationDestination>& primary) {
  for (size_t i = 0; i < primary.size(); ++i) {
    if (primary[i].route == path) return static_cast<int>(i);
    if (primary[i].route == QLatin1String("/purchasing") && path.startsWith(QLatin1String("/purchasing/"))) {
      return static_cast<int>(i);
    }
  }
  for (const auto& d : more) {
    if (d.route == path) return static_cast<int>(primary.size());
  }
  return 0;
}

// A factor of 1 gives height 64, label size 11 and padding 8. At 1.5 the raw values 96, 16.5 and
// 12 are held to 72, 12.5 and 12; at 0.8 the values 51, 8.8 and 6 become 56, 10 and 6.
RetailShell::BarMetrics RetailShell::barMetricsFor(int windowWidth) {
  const qreal scale = ScreenScale::widthFactorFor(windowWidth);
  return {qBound(56, static_cast<int>(std::lround(64 * scale)), 72), qBound(10.0, 11 * scale, 12.5),
          qBound(6, static_cast<int>(std::lround(8 * scale)), 12)};
}

QString RetailShell::frameIdentity() const {
  const SignInState state = router_.signIn().signInState();
  if (!state.user) return QStringLiteral("retail-shell-signed-out");
  return QStringLiteral("retail-shell-%1-%2").arg(userRoleName(state.user->role), width() >= kWideFrom ? "wide" : "compact");
}

void RetailShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const auto band = [](int w) { return w < kWideFrom ? 0 : (w < kExtendedFrom ? 1 : 2); };
  // The first resize has an old width of −1 and always builds. Wide frames are rebuilt only when a
  // threshold is crossed, since their rail has a fixed width; below kWideFrom each resize
  // rebuilds, because the bar's measures follow the width.
  if (event->oldSize().width() < 0 || band(event->oldSize().width()) != band(event->size().width()) ||
      (event->size().width() < kWideFrom)) {
    rebuild();
  }
}

std::vector<RetailNavButton*> RetailShell::navButtons() const {
  std::vector<RetailNavButton*> buttons;
  // Without navigation, as when signed out, there is no layout to walk and the list is empty.
  if (!navLayout_) return buttons;
  for (int i = 0; i < navLayout_->count(); ++i) {
    // The rail's layout ends with a stretch, which has no widget; the cast then gives null and the
    // item is skipped.
    if (auto* b = qobject_cast<RetailNavButton*>(navLayout_->itemAt(i)->widget())) buttons.push_back(b);
  }
  return buttons;
}

void RetailShell::rebuild() {
  const SignInState state = router_.signIn().signInState();
  primary_.clear();
  more_.clear();
  QSet<QString> allowed;
  if (state.user) {
    primary_ = AppNavigation::retailPrimaryFor(state.user->role, state.user->id);
    more_ = AppNavigation::retailMoreFor(state.user->role, state.user->id);
    // Navigation is drawn only when there is a primary entry. A role with nothing but "more"
    // entries gets its first one promoted, since the sheet, and the sign-out in it, would
    // otherwise be out of reach.
    if (primary_.empty() && !more_.empty()) {
      primary_.push_back(more_.front());
      more_.erase(more_.begin());
    }
    for (const auto& d : primary_) allowed.insert(d.route);
    for (const auto& d : more_) allowed.insert(d.route);
    landing_ = landingRouteFor(*state.user, AppEdition::retail, false);
  }
  // Shortcuts are limited to the routes this user has in the navigation; signed out, the set is
  // empty.
  shortcuts_->setEnabledRoutes(allowed);

  // Taken out of the old frame before that frame is discarded, because a widget is destroyed
  // together with its parent.
  body_->setParent(this);
  body_->hide();
  // This layout belongs to the frame about to go; clearing the pointer keeps navButtons() from
  // walking it.
  navLayout_ = nullptr;
  if (frame_) {
    frame_->hide();
    frame_->setParent(nullptr);
    // Deleted later, because a click on one of this frame's own buttons can lead here through the
    // router.
    frame_->deleteLater();
  }
  frame_ = new QWidget(holder_);
  frame_->setObjectName(frameIdentity());
  const bool wide = width() >= kWideFrom;
  const QString path = retailPathOf(router_.location());
  const int selected = resolveSelectedIndex(path, more_, primary_);

  if (!state.user) {
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    body_->setParent(frame_);
    column->addWidget(body_);
  } else {
    const bool extended = width() >= kExtendedFrom;
    auto addButtons = [&](QBoxLayout* layout, RetailNavButton::Style style, const BarMetrics* metrics) {
      const int count = static_cast<int>(primary_.size());
      // Runs one past the primary entries: the extra round makes the "more" button, whose index
      // equals primary_.size(), as select() and resolveSelectedIndex() expect.
      for (int i = 0; i <= count; ++i) {
        const bool isMore = i == count;
        const AppNavigationDestination& d = isMore ? AppNavigationDestination{} : primary_[static_cast<size_t>(i)];
        const QString key = isMore ? QStringLiteral("retail-nav-more") : QStringLiteral("retail-nav-") + d.route;
        const QString label = isMore ? QStringLiteral("المزيد") : (style == RetailNavButton::Style::bar ? barLabel(d) : d.label);
        const QString tooltip = isMore ? QStringLiteral("المزيد") : KeyboardShortcuts::navigationTooltip(d.route, d.label);
        auto* button = new RetailNavButton(key, isMore ? AppIcons::moreHoriz : AppIcons::byName(d.icon), label, tooltip,
                                           style, i == selected);
        if (metrics) button->setBarMetrics(metrics->labelSize, metrics->padding);
        // The index stays right for the button's life, since primary_ changes only in rebuild(),
        // which also replaces the buttons.
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        // In the bar the buttons share the width equally; in a rail each keeps its own height.
        layout->addWidget(button, style == RetailNavButton::Style::bar ? 1 : 0);
      }
    };
    if (wide) {
      auto* row = new QHBoxLayout(frame_);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      if (!primary_.empty()) {
        auto* rail = new RailFrame(frame_);
        rail->setObjectName(QStringLiteral("retail-navigation-rail"));
        rail->setProperty("extended", extended);
        // Less the two margins of 4, the rail leaves 80 for its buttons, the width kRailWidth that
        // sizeHint() measures with; the extended rail leaves 208.
        rail->setFixedWidth(extended ? 216 : 88);
        auto* column = new QVBoxLayout(rail);
        column->setContentsMargins(4, 12, 4, 12);
        column->setSpacing(4);
        navLayout_ = column;
        addButtons(column, extended ? RetailNavButton::Style::railExtended : RetailNavButton::Style::rail, nullptr);
        column->addStretch(1);
        row->addWidget(rail);
        row->addWidget(makeDivider(frame_, Qt::Vertical));
      }
      body_->setParent(frame_);
      row->addWidget(body_, 1);
    } else {
      auto* column = new QVBoxLayout(frame_);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      body_->setParent(frame_);
      column->addWidget(body_, 1);
      if (!primary_.empty()) {
        const ScreenScale* scale = ScreenScale::of(this);
        // Sized by the width of the whole scaled screen if there is a ScreenScale, otherwise by
        // the window, not by the shell's own width.
        const BarMetrics metrics =
            barMetricsFor(scale ? static_cast<int>(scale->size().width()) : (window() ? window()->width() : width()));
        auto* bar = new BottomBarFrame(frame_);
        bar->setObjectName(QStringLiteral("retail-bottom-navigation-bar"));
        bar->setFixedHeight(metrics.height);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(metrics.padding, 0, metrics.padding, 0);
        row->setSpacing(0);
        navLayout_ = row;
        addButtons(row, RetailNavButton::Style::bar, &metrics);
        column->addWidget(bar);
      }
    }
  }
  // Needed after the moves above: the body was hidden, and giving a widget a new parent hides it
  // as well.
  body_->show();
  holder_->layout()->addWidget(frame_);
  frame_->show();
}

// An index outside the buttons is ignored.
void RetailShell::select(int index) {
  const int count = static_cast<int>(primary_.size());
  if (index == count) {
    openMoreSheet();
  } else if (index >= 0 && index < count) {
    router_.go(primary_[static_cast<size_t>(index)].route);
  }
}

void RetailShell::openMoreSheet() {
  // One sheet at a time; a second request while it is open does nothing.
  if (sheet_) return;
  // The sheet's callbacks check this pointer, so a choice made or a close reported after the shell
  // is gone does nothing to it.
  QPointer<RetailShell> self(this);
  sheet_ = buildRetailMoreSheet(
      this, retailPathOf(router_.location()), more_, [self](const QString& route) {
        if (self) self->router_.go(route);
      },
      [self] {
        // The router's redirect takes the signed-out user on to the sign-in screen.
        if (self) self->router_.signIn().logout();
      });
  sheet_->openModal(true, [self, sheet = sheet_](auto) {
    // Cleared on closing, so that the "more" button can open a new sheet.
    if (self) self->sheet_ = nullptr;
    if (sheet) sheet->deleteLater();
  });
}

// True means the request was not used here: the user is on the landing route with nothing to pop.
// Otherwise a pushed page is popped first, and only without one does the shell go to the landing
// route.
bool RetailShell::handleBackRequest() {
  const QString path = retailPathOf(router_.location());
  if (!router_.canPop() && path == landing_) return true;
  if (router_.canPop()) router_.pop();
  else if (path != landing_) router_.go(landing_);
  return false;
}

void RetailShell::keyPressEvent(QKeyEvent* event) {
  if (KeyboardShortcuts::isBackKey(*event)) {
    // An unused back key is left unaccepted, so Qt passes it on to the parent widget.
    event->setAccepted(!handleBackRequest());
    return;
  }
  // Escape only closes a pushed page; on a page of its own it leaves the user where he is.
  if (KeyboardShortcuts::isCloseKey(*event, window()->focusWidget()) && router_.canPop()) {
    router_.pop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void RetailShell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    // The answer is dropped, so unlike the key, the press ends here even on the landing route.
    handleBackRequest();
    return;
  }
  QWidget::mousePressEvent(event);
}

// The sheet is returned unopened; the caller opens it and deletes it after it closes.
// `currentPath` must come without its query, because it is compared with whole routes to mark the
// current entry.
AppDialog* buildRetailMoreSheet(QWidget* parent, const QString& currentPath,
                                const std::vector<AppNavigationDestination>& more,
                                std::function<void(const QString&)> onRoute, std::function<void()> onLogout) {
  auto* panel = new DrawerPanel();
  auto* sheet = new AppDialog(QStringLiteral("المزيد"), panel, AppDialogSize::sm, parent);
  sheet->setObjectName(QStringLiteral("retail-more-sheet"));
  sheet->setBottomSheet(true);
  // The grab handle on top of the sheet, above its title.
  auto* handle = new SheetGrabHandle();
  handle->setObjectName(QStringLiteral("retail-more-handle"));
  sheet->setTopAccessory(handle);
  for (const auto& d : more) {
    panel->addEntry({.icon = AppIcons::byName(d.icon),
                     .label = d.label,
                     .route = d.route,
                     .key = "retail-more-" + d.route,
                     .chevron = true,
                     .height = kMoreTileHeight},
                    d.route == currentPath, [sheet, onRoute](const QString& route) {
                      // Dismissed before the callback runs, so the sheet is already closing when
                      // the navigation rebuilds the shell.
                      sheet->dismiss();
                      if (onRoute) onRoute(route);
                    });
  }
  // With no destinations above it, the sign-out entry stands alone and needs no divider.
  if (!more.empty()) panel->addDivider();
  // Sign-out carries its own action and has no route, so the route callback at the end is left
  // empty.
  panel->addEntry({.icon = AppIcons::logout,
                   .label = QStringLiteral("تسجيل الخروج"),
                   .action =
                       [sheet, onLogout] {
                         sheet->dismiss();
                         if (onLogout) onLogout();
                       },
                   .key = QStringLiteral("retail-more-logout"),
                   .height = kMoreTileHeight},
                  false, {});
  return sheet;
}

}  // namespace orvanta
