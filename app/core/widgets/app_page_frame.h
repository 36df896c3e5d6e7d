#pragma once

#include "core/widgets/app_drawer.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

class AppRouter;
class AppText;
class AppIconButton;

// The frame every working screen is shown in, inside the edition's shell: a top bar with the
// menu button that opens the side drawer (`AppDrawer`: the screens the user may open and
// "تسجيل الخروج") at the start edge, the page's title beside it, and the screen's own body below.
//
//   auto* frame = new AppPageFrame(router, QStringLiteral("الجلسات"), body);
//   frame->setObjectName(QStringLiteral("sessions-screen"));
//
// Takes ownership of `body`. The drawer is built when it is first opened and follows the sign-in
// state; it closes itself before it navigates. Keys: "app-page-frame-bar", "app-page-frame-menu",
// "app-page-frame-title", and the drawer's own ("app-drawer", "drawer-logout", ...).
class AppPageFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarHeight = 52;

  AppPageFrame(AppRouter& router, const QString& title, QWidget* body, QWidget* parent = nullptr);

  // The frame of a screen that has its own header (`PageHeader`): the frame shows no bar of its
  // own and the menu button sits at the start of the screen's header, unless the header already
  // starts with a control (the back button of a pushed page). Takes ownership of `screen`.
  //
  //   return AppPageFrame::aroundScreen(router, new CustomersScreen(user));
  static AppPageFrame* aroundScreen(AppRouter& router, QWidget* screen);

  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] QWidget* body() const { return body_; }
  [[nodiscard]] AppIconButton* menuButton() const { return menu_; }
  // Places a control at the end of the top bar (for example a screen's refresh button).
  void addBarAction(QWidget* action);

  void openDrawer();
  void closeDrawer();
  [[nodiscard]] bool isDrawerOpen() const;
  // The open drawer, or null.
  [[nodiscard]] AppDrawer* drawer() const { return drawer_; }

 private:
  AppRouter& router_;
  QWidget* bar_;
  AppIconButton* menu_;
  AppText* title_;
  QWidget* body_;
  QPointer<QWidget> overlay_;
  QPointer<AppDrawer> drawer_;
};

}  // namespace orvanta
