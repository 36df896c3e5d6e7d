#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class QPainterPath;
class QScrollArea;

namespace orvanta {

class AppButton;
class AppText;
class AppIconButton;
class FlowLayout;

enum class AppDialogSize { sm, md, lg };
[[nodiscard]] int dialogWidth(AppDialogSize size);  // 420, 560, 760

// The standard dialog: a header with the title (at most two lines, a heading), the optional
// subtitle and a close button ("إغلاق"); the content, scrolling inside 20 units of margin; and
// the actions in wrapping rows at the start edge. It is as wide as its size, kept 24 units inside
// the program's window. It closes with a value (closeWith) or with none (dismiss: close button,
// Escape, a click outside when the barrier is dismissible).
//
// Lifetime: `parent` is the opener, normally the screen or widget whose state the dialog acts
// on. The dialog stands on the opener's window, or on the top-most open dialog when one is open
// (a dialog opened from a dialog stands above it, modal to it, and closes with it), and it is
// dismissed and deleted when its opener is destroyed, so nothing typed into it can reach a
// screen that is gone. Signing out dismisses every open dialog (closeAll).
//
// Enter typed in a one-line field of the kit that does nothing with Enter itself presses the
// dialog's confirmation, exactly as a click on it would (a disabled or busy one does nothing):
// the filled action of a dialog with more than one action, unless that action is destructive,
// which keeps needing its click. A field with its own Enter (the next field, a search) and a
// multi-line field keep theirs.
class AppDialog : public QDialog {
  Q_OBJECT

 public:
  AppDialog(const QString& title, QWidget* content, AppDialogSize size, QWidget* parent = nullptr);
  // A dialog destroyed while open (its window went first) lifts its input barrier with it.
  ~AppDialog() override;

  // The top-most open dialog, or nullptr: what a dialog, a file dialog or a message opened now
  // must stand on.
  [[nodiscard]] static AppDialog* topMost();
  // Where a window opened from `context` goes: the top-most open dialog, else context's window.
  [[nodiscard]] static QWidget* hostFor(QWidget* context);
  // Dismisses every open dialog, the top-most first, and ends the program's other modal windows
  // (file dialogs) and open menus: nothing typed before a sign-out acts after it.
  static void closeAll();

  void setSubtitle(const QString& subtitle);
  void setActions(const QList<QWidget*>& actions);
  // Replaces what the close button does (the default is dismiss()).
  void setOnClose(std::function<void()> onClose);
  // Puts `widget` above the header (a bottom sheet's grab handle). Takes ownership.
  void setTopAccessory(QWidget* widget);
  // A bottom sheet sits on the window's bottom edge, centred, with rounded top corners, instead
  // of in the middle of the window.
  void setBottomSheet(bool bottomSheet);
  [[nodiscard]] bool isBottomSheet() const { return bottomSheet_; }

  void closeWith(const QVariant& value);
  void dismiss();
  [[nodiscard]] const std::optional<QVariant>& resultValue() const { return result_; }
  [[nodiscard]] AppDialogSize dialogSize() const { return size_; }
  [[nodiscard]] QWidget* content() const { return content_; }
  [[nodiscard]] AppIconButton* closeButton() const { return closeButton_; }
  [[nodiscard]] AppText* titleText() const { return title_; }
  // What Enter in a field presses: see above. Null when there is none.
  [[nodiscard]] AppButton* enterAction() const;

  // Sizes and centres the dialog over `window` (24 units inside its edges).
  void placeOver(const QWidget* window);

  // Shows the dialog over its parent's window without blocking and calls `done` when it
  // closes. While open, input to other windows is held back; a press outside dismisses the
  // dialog when `barrierDismissible`.
  void openModal(bool barrierDismissible, std::function<void(std::optional<QVariant>)> done = {});

 signals:
  void closedWith(std::optional<QVariant> value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(std::optional<QVariant> value);
  void returnFocus();
  bool pressEnterAction(QKeyEvent* event);
  static QPainterPath sheetOutline(const QRectF& rect);
  QPointer<QWidget> opener_;
  QPointer<QWidget> focusBefore_;
  AppDialogSize size_;
  QWidget* content_;
  QScrollArea* scroll_ = nullptr;
  QPointer<const QWidget> placedOver_;
  bool placing_ = false;
  AppText* title_;
  AppText* subtitle_;
  AppIconButton* closeButton_;
  QWidget* actionsBox_;
  QWidget* actionsDivider_;
  FlowLayout* actionsLayout_;
  QList<QPointer<QWidget>> actions_;
  // The widget a key press in this dialog went to first, before it travelled up to the dialog.
  QPointer<QWidget> keyOrigin_;
  std::function<void()> onClose_;
  std::optional<QVariant> result_;
  bool finished_ = false;
  // The answer for whoever opened it (openModal's callback), cut when the opener goes.
  QMetaObject::Connection answer_;
  bool bottomSheet_ = false;
  class Barrier;
  Barrier* barrier_ = nullptr;
};

// Shows the dialog that `builder` makes (given the parent window), waits until it closes and
// returns its value, or none when it was dismissed.
std::optional<QVariant> showAppDialog(QWidget* context, const std::function<AppDialog*(QWidget*)>& builder,
                                      bool barrierDismissible = true);

// The yes/no question: a small dialog with the message, a filled confirm button (danger when
// destructive) that closes with true, and an outlined cancel button that closes with false. The
// close button, Escape and a click outside also give false.
class AppConfirmDialog : public AppDialog {
  Q_OBJECT

 public:
  AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                   const QString& cancelLabel = QStringLiteral("إلغاء"), bool destructive = false,
                   QWidget* parent = nullptr);

  // True only after an explicit confirmation.
  [[nodiscard]] bool confirmed() const;
};

bool showAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                          const QString& confirmLabel, bool destructive = false);

}  // namespace orvanta
