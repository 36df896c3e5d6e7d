/*
 * Builds the pieces of a navigation drawer: rows that paint themselves, a panel that stacks them
 * under a header, and an overlay that shows a given panel at one edge of a host widget.
 * DrawerPanel turns each entry into a DrawerEntryRow and wires its click to the entry's action or
 * to the caller's callback. The overlay adopts its panel, sizes it against the host and handles
 * closing. A row's selection is fixed when it is built; painting only reads it.
 */
#include "core/widgets/nav_drawer_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/painted_label.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

void BottomBarFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::surface);
  painter.fillRect(QRect(0, 0, width(), 1), AppColors::hairline);
}

DrawerEntryRow::DrawerEntryRow(const NavDrawerEntry& entry, bool selected, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), selected_(selected) {
  setObjectName(entry.key.isEmpty() ? QStringLiteral("drawer-") + entry.route : entry.key);
  setText(entry.label);
  setAccessibleName(entry.label);
  setCheckable(true);
  setChecked(selected);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the row when the mouse enters or leaves; the underMouse() tint in paintEvent
  // depends on that.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(entry.height);
}

QSize DrawerEntryRow::sizeHint() const { return {240, entry_.height}; }

// Selection wins over hover, and the outline goes on last without a brush so the tint stays
// visible. The painter keeps the changed pen and brush, so callers set their own afterwards.
void paintNavRowGround(QPainter& painter, const QRectF& rect, bool selected, bool hovered, bool focused) {
  if (selected || hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? AppColors::surfaceMuted : AppColors::surfaceHover);
    painter.drawRoundedRect(rect, 6, 6);
  }
  if (focused) {
    painter.setPen(QPen(AppColors::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, 6, 6);
  }
}

void DrawerEntryRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
  paintNavRowGround(painter, r, selected_, underMouse(), hasFocus());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The danger colour needs both an empty route and "logout" in the entry's key; it then applies
  // whether or not the row is selected.
  const QColor color = entry_.route.isEmpty() && entry_.key.contains(QLatin1String("logout"))
                           ? AppColors::danger
                           : (selected_ ? AppColors::textPrimary : AppColors::textSecondary);
  const qreal dotRoom = selected_ ? 16 : 0;
  const qreal chevronRoom = entry_.chevron ? 24 : 0;
  // A selected row 240 wide with a chevron, left to right: r spans 8 to 232, the icon 20 to 40 and
  // the label 52 to 184, since 16 + 24 is reserved. The dot then sits at 192 to 198 and the
  // chevron at 208 to 226.
  const IconLabelGeometry g =
      iconLabelGeometry(QRectF(r.left() + 12, 0, r.width() - 20, height()), rtl, 20, 12, dotRoom + chevronRoom);
  if (entry_.chevron) {
    // The icon font mirrors the chevron in a right-to-left painter, so it points onwards (left).
    const QRectF at(rtl ? r.left() + 6 : r.right() - 24, (height() - 18) / 2.0, 18, 18);
    AppIcons::paint(painter, at, AppIcons::chevronRight, AppColors::textMuted, 18);
  }
  iconRect_ = g.icon;
  AppIcons::paint(painter, g.icon, entry_.icon, color, 20);
  const TextStyle style = AppTextStyles::body().withWeight(selected_ ? 700 : 500).withColor(color);
  painter.setFont(style.font());
  painter.setPen(color);
  // The font must already be on the painter, because the helper measures and shortens the label
  // with it.
  labelRect_ = drawLeadingText(painter, g.label, entry_.label);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::ink);
    const qreal x = rtl ? r.left() + 10 + chevronRoom : r.right() - 16 - chevronRoom;
    painter.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
  }
}

DrawerPanel::DrawerPanel(QWidget* parent) : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 12, 0, 12);
  column_->setSpacing(4);
  list_ = new QVBoxLayout();
  list_->setSpacing(2);
  column_->addLayout(list_);
  // The stretch takes the spare height, which keeps the rows together at the top.
  column_->addStretch(1);
}

// Inserting at 0 and 1 puts the header and its divider above the list even when rows were added
// first.
void DrawerPanel::setHeader(QWidget* header, bool divider) {
  header->setParent(this);
  column_->insertWidget(0, header);
  if (divider) column_->insertWidget(1, makeDivider(this));
}

void DrawerPanel::addDivider() { list_->addWidget(makeDivider(this)); }

void DrawerPanel::addEntry(const NavDrawerEntry& entry, bool selected, std::function<void(const QString&)> onTap) {
  auto* row = new DrawerEntryRow(entry, selected, this);
  // The lambda holds copies of the entry and the callback, so the caller's vector may go away
  // after the call.
  connect(row, &QAbstractButton::clicked, this, [entry, onTap] {
    if (entry.action) entry.action();
    else if (onTap) onTap(entry.route);
  });
  list_->addWidget(row);
}

// Appends to the rows already there. An entry without a route is never selected, even when the
// current path is empty too.
void DrawerPanel::setEntries(const std::vector<NavDrawerEntry>& entries, const QString& currentPath,
                             std::function<void(const QString&)> onTap) {
  for (const NavDrawerEntry& entry : entries) {
    addEntry(entry, !entry.route.isEmpty() && entry.route == currentPath, onTap);
  }
}

std::vector<DrawerEntryRow*> DrawerPanel::rows() const {
  std::vector<DrawerEntryRow*> rows;
  for (int i = 0; i < list_->count(); ++i) {
    // Dividers share this layout; the cast yields null for them and they are skipped.
    if (auto* row = qobject_cast<DrawerEntryRow*>(list_->itemAt(i)->widget())) rows.push_back(row);
  }
  return rows;
}

void DrawerPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::surface);
}

SideDrawerOverlay::SideDrawerOverlay(QWidget* host, QWidget* panel, bool atEnd, int panelWidth)
    : QWidget(host), panel_(panel), atEnd_(atEnd), panelWidth_(panelWidth) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  panel_->setParent(this);
  // The host's resizes reach the overlay only through this filter, which lets place() keep
  // covering it.
  host->installEventFilter(this);
  hide();
}

void SideDrawerOverlay::place() {
  QWidget* host = parentWidget();
  setGeometry(host->rect());
  const int w = qMin(panelWidth_, width());
  // The end edge is the left one in a right-to-left window.
  const bool left = (layoutDirection() == Qt::RightToLeft) == atEnd_;
  panel_->setGeometry(left ? 0 : width() - w, 0, w, height());
}

void SideDrawerOverlay::open() {
  place();
  show();
  raise();
  // Focus brings key presses here, so Escape works without a click first.
  setFocus(Qt::OtherFocusReason);
}

bool SideDrawerOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void SideDrawerOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::withOpacity(AppColors::textPrimary, 0.35));
}

void SideDrawerOverlay::mousePressEvent(QMouseEvent* event) {
  // Presses that the panel's own widgets ignore also arrive here, so the position decides whether
  // to close.
  if (!panel_->geometry().contains(event->position().toPoint())) close();
}

void SideDrawerOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SideDrawerOverlay::closeEvent(QCloseEvent* event) {
  // Listeners hear this before the overlay, and the panel it owns, are deleted by
  // WA_DeleteOnClose.
  emit closed();
  QWidget::closeEvent(event);
}

}  // namespace orvanta
