#pragma once

#include "core/navigation/app_navigation.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace orvanta {

class AppRouter;
class KeyboardShortcuts;

// The "more" pseudo-destination of the compact bar; never a real route.
[[nodiscard]] const AppNavigationDestination& moreDestination();

// One item of the bottom bar: the icon alone, or, when selected, a dark pill with the icon and
// the label. Its tooltip names the shortcut key of its route.
class NavItem : public QAbstractButton {
  Q_OBJECT

 public:
  NavItem(const AppNavigationDestination& destination, bool selected, QWidget* parent = nullptr);
  [[nodiscard]] const AppNavigationDestination& destination() const { return destination_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // Where the last paint put the icon and the label's text (empty while not selected).
  [[nodiscard]] QRectF paintedIconRect() const { return iconRect_; }
  [[nodiscard]] QRectF paintedLabelRect() const { return labelRect_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int targetWidth() const;
  QRectF iconRect_;
  QRectF labelRect_;
  AppNavigationDestination destination_;
  bool selected_;
  int width_;
  QVariantAnimation* animation_;
};

// The lounge shell around every working page: the bottom navigation bar with the destinations
// the user may open (all of them from 600 units wide; four primary ones and "المزيد" below), the
// "more" drawer of narrow windows, the local-data indicator, and the F2–F5 shortcuts. A page
// pushed over another closes again with Alt+Left, the mouse's back button or Escape (outside a
// text field), as with its back arrow. Signed out, the page is shown alone. It keeps no state: the selection follows the
// router.
class AppShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 600;

  AppShell(QWidget* content, AppRouter& router, QWidget* parent = nullptr);

  [[nodiscard]] bool isCompact() const;
  // "app-shell-<role>-<compact>", or empty when nobody is signed in.
  [[nodiscard]] QString frameIdentity() const;
  [[nodiscard]] QWidget* frame() const { return frame_; }
  [[nodiscard]] std::vector<NavItem*> navItems() const;
  [[nodiscard]] bool hasNavigation() const { return bar_ != nullptr; }
  [[nodiscard]] KeyboardShortcuts* shortcuts() const { return shortcuts_; }
  void openMoreDrawer();
  void closeMoreDrawer();
  [[nodiscard]] bool isMoreDrawerOpen() const;
  // The back request of Escape, Alt+Left or the back button: pops a pushed page; true when it did.
  bool handleBackRequest();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void rebuild();
  void rebuildBar();
  void navigate(const QString& route);

  AppRouter& router_;
  QWidget* body_;
  KeyboardShortcuts* shortcuts_;
  QWidget* holder_;
  QPointer<QWidget> frame_;
  QPointer<QWidget> bar_;
  QHBoxLayout* itemsRow_ = nullptr;
  QPointer<QScrollArea> scroller_;
  QPointer<QWidget> drawer_;
  QString identity_;
  std::vector<AppNavigationDestination> barDestinations_;
  std::vector<AppNavigationDestination> moreDestinations_;
  bool appendMore_ = false;
};

}  // namespace orvanta
