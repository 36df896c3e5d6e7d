#pragma once

#include "core/error/exceptions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <stdexcept>

class QTimer;

namespace orvanta {

class AppText;

enum class MessageKind { info, success, failure };

// The floating message every screen shows after an action: white text on the kind's colour
// (ink for information, green for a success, red for a failure), centred at the bottom of the
// window for four seconds, above a dialog's action row or a shell's bottom navigation. It takes
// no click: what is under it stays usable, unless it carries an action of its own. A new message
// replaces the one shown. Its key is "message-bar".
class MessageBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 4000;
  // How long a bar with an action stays, so the cashier has time to reach for it.
  static constexpr int kActionDurationMs = 12000;

  // Shows `text` over the window of `anchor`. The bar belongs to that window.
  static MessageBar* show(QWidget* anchor, const QString& text, MessageKind kind = MessageKind::info);
  // The bar shown over the window of `anchor`, if any.
  [[nodiscard]] static MessageBar* current(QWidget* anchor);

  [[nodiscard]] QString text() const;
  [[nodiscard]] MessageKind kind() const { return kind_; }
  // Shows the bar for `ms` from now instead of the default four seconds (a short notice).
  void setDuration(int ms);
  // A button at the end of the bar, keyed `key`: the bar then takes clicks and stays for
  // kActionDurationMs; a press closes the bar and runs `action`.
  void setAction(const QString& label, const QString& key, std::function<void()> action);
  // Keeps `pixels` free under the bar (above a bar of controls at the window's bottom).
  void setBottomInset(int pixels);
  [[nodiscard]] QColor backgroundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MessageBar(QWidget* window, const QString& text, MessageKind kind);
  void place();

  AppText* text_;
  MessageKind kind_;
  QTimer* timer_;
  int bottomInset_ = -1;
};

// Shorthands for the two kinds the screens use after a command.
inline MessageBar* showSuccessMessage(QWidget* anchor, const QString& text) {
  return MessageBar::show(anchor, text, MessageKind::success);
}
inline MessageBar* showFailureMessage(QWidget* anchor, const QString& text) {
  return MessageBar::show(anchor, text, MessageKind::failure);
}

// The handler for the `.onFailed` of a command a dialog sent: a logic error (a fault of the
// program) goes on; any other exception shows "حدث خطأ: " and its text over `anchor`, then runs
// `after` (the dialog leaves its busy state). Nothing once `anchor` is gone.
template <class Widget, class After>
auto unexpectedFailureNotice(QPointer<Widget> anchor, After after) {
  return [anchor, after = std::move(after)]() mutable {
    try {
      throw;
    } catch (const std::logic_error&) {
      throw;
    } catch (...) {
      if (!anchor) return;
      showFailureMessage(anchor, QStringLiteral("حدث خطأ: ") + errorText(std::current_exception()));
      after();
    }
  };
}

}  // namespace orvanta
