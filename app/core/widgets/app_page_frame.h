#pragma once

#include "core/widgets/app_drawer.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

class AppRouter;
class AppText;
class AppIconButton;

// The frame every working screen is shown in, inside the edition's shell: a top bar with, at the
// start edge, the back arrow "رجوع" of a page pushed over another (it pops back to that page) or
// else the menu button that opens the side drawer (`AppDrawer`: the screens the user may open and
// "تسجيل الخروج"), the page's title beside it, and the screen's own body below. The retail edition
// has no side drawer: its shell carries the navigation, so the frame shows no menu button there.
//
//   auto* frame = new AppPageFrame(router, QStringLiteral("الجلسات"), body);
//   frame->setObjectName(QStringLiteral("sessions-screen"));
//
// Takes ownership of `body`. Whether the page was pushed is read once, when the frame is built
// (the router stacks a page before it builds it). The drawer is built when it is first opened and
// follows the sign-in state; it closes itself before it navigates. Keys: "app-page-frame-bar",
// "app-page-frame-menu", "app-page-frame-back", "app-page-frame-title", and the drawer's own
// ("app-drawer", "drawer-logout", ...).
class AppPageFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarHeight = 52;

  AppPageFrame(AppRouter& router, const QString& title, QWidget* body, QWidget* parent = nullptr);

  // The frame of a screen that has its own header (`PageHeader`): the frame shows no bar of its
  // own and its back arrow or menu button sits at the start of the screen's header, unless the
  // header already starts with a control (a screen's own back button). Takes ownership of `screen`.
  //
  //   return AppPageFrame::aroundScreen(router, new CustomersScreen(user));
  static AppPageFrame* aroundScreen(AppRouter& router, QWidget* screen);

  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] QWidget* body() const { return body_; }
  [[nodiscard]] AppIconButton* menuButton() const { return menu_; }
  // The back arrow of a pushed page, or null.
  [[nodiscard]] AppIconButton* backButton() const { return back_; }
  // Whether this page carries the side drawer: not in the retail edition.
  [[nodiscard]] bool hasDrawer() const { return hasDrawer_; }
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
  AppIconButton* back_ = nullptr;
  bool hasDrawer_;
  AppText* title_;
  QWidget* body_;
  QPointer<QWidget> overlay_;
  QPointer<AppDrawer> drawer_;
};

}  // namespace orvanta
