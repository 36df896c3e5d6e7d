#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedLayout;
class QStackedWidget;

namespace orvanta {

class AppRouter;

// Shows the router's current location: a page outside the shell as it is, and the stack of
// working pages inside the edition's shell. Pages below the top of the stack are kept, so a
// page closed by pop returns to the one beneath it as it was left.
class RouterView : public QWidget {
  Q_OBJECT

 public:
  explicit RouterView(AppRouter& router, QWidget* parent = nullptr);

  // The page on top, for tests and the screen report.
  [[nodiscard]] QWidget* currentPage() const;

 private:
  void sync();
  void clearShell();

  AppRouter& router_;
  QStackedLayout* layout_;
  QPointer<QWidget> single_;   // a page shown outside the shell
  QPointer<QWidget> shell_;
  QStackedWidget* content_ = nullptr;  // owned by shell_
  std::vector<std::pair<QString, QPointer<QWidget>>> pages_;
};

}  // namespace orvanta
