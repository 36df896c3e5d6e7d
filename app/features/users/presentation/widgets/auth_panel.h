#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace orvanta {

class AppButton;
class AppText;
class AppIconButton;

// The frame of the sign-in and first-administrator screens: a plain page with, centred and
// scrolling, a column at most 420 wide and 24 from the edges holding a white card (the brand
// row, the title, the subtitle and the form) and the footer under it.
class AuthPanel : public QWidget {
  Q_OBJECT

 public:
  AuthPanel(const QString& title, const QString& subtitle, const QString& footer, QWidget* form,
            QWidget* parent = nullptr);

  // Makes the font engines of the texts the panel and its two forms draw (Arabic and Latin), so
  // that the first panel only lays them out. Start-up calls it while the database opens.
  static void prepareFonts();

  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] AppText* subtitleText() const { return subtitle_; }
  void setSubtitle(const QString& subtitle);

 protected:
  bool event(QEvent* event) override;

 private:
  AppText* title_;
  AppText* subtitle_;
  QScrollArea* scroll_;
  // The scrolling page until the panel is first polished: handed to the scroll area then, in the
  // panel's final place, so that it is measured and styled once rather than again when the
  // screen is placed in the window.
  QWidget* pendingPage_;
};

// A light red box with an error icon, the message in red and a close button "إغلاق"; with a
// retry action it also offers "إعادة المحاولة". Hidden while it has no message.
class AuthErrorBanner : public QWidget {
  Q_OBJECT

 public:
  explicit AuthErrorBanner(std::function<void()> onClose, QWidget* parent = nullptr);

  // Empty hides the banner. A retry action adds the retry button.
  void showMessage(const QString& message, std::function<void()> onRetry = {});
  [[nodiscard]] QString message() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppText* message_;
  AppIconButton* retry_;
  std::function<void()> onRetry_;
};

// The main button of both screens: full width, 44 high, radius 6; while busy it is disabled and
// shows a small white progress ring in place of its text.
class AuthButton : public QWidget {
  Q_OBJECT

 public:
  AuthButton(const QString& key, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);

  void setBusy(bool busy);
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] AppButton* button() const { return button_; }

 private:
  AppButton* button_;
  QWidget* ring_ = nullptr;
  QString label_;
  std::function<void()> onPressed_;
  bool busy_ = false;
};

}  // namespace orvanta
