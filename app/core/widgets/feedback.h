#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

#include <array>
#include <functional>

class QVariantAnimation;

namespace orvanta {

class ActionPill;
class AppButton;
class AppIconButton;
class AppText;

// A centred empty state: the icon on a muted tile, an optional title, the message (two lines at
// most) and an optional action.
class EmptyState : public QWidget {
  Q_OBJECT
 public:
  EmptyState(AppIcon icon, const QString& message, const QString& title = {}, ActionPill* action = nullptr,
             QWidget* parent = nullptr);
  [[nodiscard]] AppText* messageText() const { return message_; }
  [[nodiscard]] AppText* titleText() const { return title_; }

 private:
  AppText* message_;
  AppText* title_ = nullptr;
};

// The full error block: "حدث خطأ", the message and "إعادة المحاولة", which is always shown and
// disabled without onRetry.
class ErrorMessage : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorMessage(const QString& message, std::function<void()> onRetry = {},
                        AppIcon icon = AppIcons::errorOutline, QWidget* parent = nullptr);
  [[nodiscard]] AppButton* retryButton() const { return retry_; }
  [[nodiscard]] AppText* messageText() const { return message_; }

 private:
  AppButton* retry_;
  AppText* message_;
};

// The one-line error box; the retry icon button only when there is onRetry.
class CompactErrorMessage : public QWidget {
  Q_OBJECT
 public:
  explicit CompactErrorMessage(const QString& message, std::function<void()> onRetry = {},
                               QWidget* parent = nullptr);
  [[nodiscard]] AppIconButton* retryButton() const { return retry_; }
  [[nodiscard]] AppText* messageText() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIconButton* retry_ = nullptr;
  AppText* message_;
};

// A circular spinner in `ink` with an optional message under it.
class LoadingIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingIndicator(const QString& message = {}, int size = 28, QWidget* parent = nullptr);
  [[nodiscard]] AppText* messageText() const { return message_; }

 private:
  AppText* message_ = nullptr;
};

// The spinning ring itself (also used inline in lists).
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(int size = 28, qreal stroke = 2.5, QWidget* parent = nullptr);
  ~Spinner() override;
  // The ring's colour; `ink` unless set (white on a filled button).
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  qreal stroke_;
  QColor color_;
  QVariantAnimation* animation_;
};

// Sweeps a light band across its child in the reading direction, every 1,500 ms, to show that
// the content is loading. Plain child when disabled or when animations are reduced
// (ORVANTA_REDUCED_MOTION=1 or setReducedMotion).
class ShimmerLoading : public QWidget {
  Q_OBJECT
 public:
  explicit ShimmerLoading(QWidget* child, bool enabled = true, QWidget* parent = nullptr);
  ~ShimmerLoading() override;

  [[nodiscard]] bool isAnimating() const;
  // The current sweep position in 0..1.
  [[nodiscard]] qreal phase() const;
  // The gradient stops for a phase: v − 0.3, v, v + 0.3, each clamped to 0..1.
  [[nodiscard]] static std::array<qreal, 3> stopsFor(qreal phase);
  static void setReducedMotion(bool reduced);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* child_;
  bool enabled_;
  QVariantAnimation* animation_ = nullptr;
  class Effect;
  Effect* effect_ = nullptr;
};

}  // namespace orvanta
