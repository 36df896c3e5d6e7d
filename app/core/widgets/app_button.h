#pragma once

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QAbstractButton>

#include <functional>

namespace orvanta {

// A push button painted in the theme: filled (ink on white text), outlined, or text only; a
// destructive filled button is `danger`. Keyboard focus draws the 1.5-wide accent ring.
class AppButton : public QAbstractButton {
  Q_OBJECT

 public:
  AppButton(const QString& text, ButtonKind kind, QWidget* parent = nullptr);

  void setKind(ButtonKind kind);
  [[nodiscard]] ButtonKind kind() const { return kind_; }
  void setDestructive(bool destructive);
  [[nodiscard]] bool isDestructive() const { return destructive_; }
  void setAppIcon(AppIcon icon);
  [[nodiscard]] AppIcon appIcon() const { return icon_; }
  // Runs `action` on every click; an empty action disables the button.
  void setOnPressed(std::function<void()> action);
  // While busy a small white spinner takes the label's place; the button keeps its size.
  void setBusy(bool busy);
  [[nodiscard]] bool isBusy() const { return busy_ != nullptr; }

  // The colours of the current state (what paintEvent draws).
  [[nodiscard]] ControlColors appearance() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  struct Metrics {
    int height = 36;
    int sidePadding = 16;
    qreal radius = 6;
    int iconSize = 18;
    int iconGap = 6;
    qreal fontSize = 14;
    int fontWeight = 700;
  };
  // The button's face wherever it is drawn (this widget or a painted list row): its size for a
  // label and icon, and the frame, icon and label drawn in `box` in `colors`.
  [[nodiscard]] static QSize faceSize(const QString& text, AppIcon icon, const Metrics& metrics, bool rtl);
  static void paintFace(QPainter& painter, const QRectF& box, const QString& text, AppIcon icon, const Metrics& metrics,
                        const ControlColors& colors, bool rtl);

 protected:
  void setMetrics(const Metrics& metrics);
  [[nodiscard]] const Metrics& metrics() const { return metrics_; }
  [[nodiscard]] QFont labelFont() const;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The state passed to the theme; subclasses with their own colours use it.
  [[nodiscard]] ControlState controlState() const;
  void paintContent(QPainter& painter, const ControlColors& colors);

 private:
  ButtonKind kind_;
  bool destructive_ = false;
  AppIcon icon_;
  Metrics metrics_;
  std::function<void()> action_;
  bool hovered_ = false;
  QWidget* busy_ = nullptr;
};

enum class ActionPillVariant { primary, secondary };

// The small action button: 28 high, "Cairo" 12 bold. `primary` is filled, `secondary` outlined.
// Without an action it is disabled. A row of pills also serves as a filter: the active one
// primary, the others secondary.
class ActionPill : public AppButton {
  Q_OBJECT

 public:
  ActionPill(const QString& label, std::function<void()> onPressed = {}, AppIcon icon = {},
             ActionPillVariant variant = ActionPillVariant::primary, QWidget* parent = nullptr);

  void setVariant(ActionPillVariant variant);
  [[nodiscard]] ActionPillVariant variant() const { return variant_; }

 private:
  ActionPillVariant variant_;
};

// A round icon-only button with a tooltip (close, remove, retry).
class AppIconButton : public QAbstractButton {
  Q_OBJECT

 public:
  AppIconButton(AppIcon icon, const QString& tooltip, QWidget* parent = nullptr, int iconSize = 20);
  void setIconColor(const QColor& color);
  [[nodiscard]] AppIcon appIcon() const { return icon_; }
  [[nodiscard]] QSize sizeHint() const override;

  // The button's look wherever it is drawn (a widget or a painted list row).
  struct Look {
    bool enabled = true;
    bool hovered = false;
    bool down = false;
    bool focused = false;
  };
  static void paint(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color, int iconSize, Look look);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AppIcon icon_;
  int iconSize_;
  QColor color_;
  bool hovered_ = false;
};

// A selectable chip (one choice of several): `ink` with white text when selected, white with an
// outline border otherwise.
class AppChoiceChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit AppChoiceChip(const QString& label, QWidget* parent = nullptr);
  void setSelected(bool selected);
  // An icon drawn before the label in reading order; none by default.
  void setAppIcon(AppIcon icon);
  [[nodiscard]] AppIcon appIcon() const { return icon_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] ControlColors appearance() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool selected_ = false;
  bool hovered_ = false;
  AppIcon icon_;
};

}  // namespace orvanta
