#pragma once

#include <QWidget>

namespace orvanta {

class AppRouter;
class DrawerPanel;

// The side drawer that working screens put in their own page frame: the brand, the signed-in
// user's name, the twelve screens the user may open, and "تسجيل الخروج". Rebuilt on every
// sign-in state; with nobody signed in the list is empty.
class AppDrawer : public QWidget {
  Q_OBJECT

 public:
  explicit AppDrawer(AppRouter& router, QWidget* parent = nullptr);
  [[nodiscard]] DrawerPanel* panel() const { return panel_; }
  // Asked to close before it navigates (the screen that hosts it closes its drawer).
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

 private:
  void rebuild();
  AppRouter& router_;
  DrawerPanel* panel_ = nullptr;
  std::function<void()> onClose_;
};

}  // namespace orvanta
