#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QRectF;
class QVBoxLayout;

namespace orvanta {

// The white bar along the bottom edge with a thin top border.
class BottomBarFrame : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The ground of a navigation row inside `rect`: tinted when selected or under the mouse, outlined
// while it has the keyboard focus.
void paintNavRowGround(QPainter& painter, const QRectF& rect, bool selected, bool hovered, bool focused);

// One entry of a drawer list: an icon, a label, a route (may be empty) and an optional action
// that replaces going to the route.
struct NavDrawerEntry {
  AppIcon icon{};
  QString label{};
  QString route{};
  std::function<void()> action{};
  QString key{};  // object name; "drawer-<route>" when empty
  bool chevron = false;  // a chevron at the trailing end, pointing onwards
  int height = 44;       // the row's height
};

// A drawer row: selected when its route is the current path, then bolder, darker and tinted with
// a small dot at its end.
class DrawerEntryRow : public QAbstractButton {
  Q_OBJECT
 public:
  DrawerEntryRow(const NavDrawerEntry& entry, bool selected, QWidget* parent = nullptr);
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] const NavDrawerEntry& entry() const { return entry_; }
  [[nodiscard]] QSize sizeHint() const override;
  // Where the last paint put the icon and the label's text.
  [[nodiscard]] QRectF paintedIconRect() const { return iconRect_; }
  [[nodiscard]] QRectF paintedLabelRect() const { return labelRect_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NavDrawerEntry entry_;
  bool selected_;
  QRectF iconRect_;
  QRectF labelRect_;
};

// The panel of a drawer: a header, then rows.
class DrawerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DrawerPanel(QWidget* parent = nullptr);
  void setHeader(QWidget* header, bool divider = true);
  // `onTap` runs for entries without their own action.
  void setEntries(const std::vector<NavDrawerEntry>& entries, const QString& currentPath,
                  std::function<void(const QString&)> onTap);
  void addDivider();
  void addEntry(const NavDrawerEntry& entry, bool selected, std::function<void(const QString&)> onTap);
  [[nodiscard]] std::vector<DrawerEntryRow*> rows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
  QVBoxLayout* list_;
};

// Shows a panel at the start or end edge of `host` over a dim scrim; a click on the scrim or
// Escape closes it. The overlay deletes itself when closed.
class SideDrawerOverlay : public QWidget {
  Q_OBJECT
 public:
  SideDrawerOverlay(QWidget* host, QWidget* panel, bool atEnd, int panelWidth = 300);
  void open();

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void place();
  QWidget* panel_;
  bool atEnd_;
  int panelWidth_;
};

}  // namespace orvanta
