#pragma once

#include "core/widgets/app_dialog.h"
#include "features/pos/presentation/cubit/pos_state.h"
#include "features/pos/presentation/widgets/pos_widgets.h"

#include <QSizeF>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace orvanta {

class AppText;
class PosCubit;

// Design sizes (against 390 × 844, heights below 700 counted as 700) scaled to a window and
// clamped, so the compact layout neither shrinks nor swells far from its design.
class PosScreenUtilClamp {
 public:
  explicit PosScreenUtilClamp(QSizeF window) : window_(window) {}
  // The size of the window `widget` is in.
  [[nodiscard]] static PosScreenUtilClamp of(const QWidget* widget);

  // v × width scale within [0.85 v, 1.25 v].
  [[nodiscard]] qreal cw(qreal v) const;
  // v × height scale within [0.85 v, 1.25 v].
  [[nodiscard]] qreal ch(qreal v) const;
  // v × text scale (the smaller of the two) within [0.85 v, 1.25 v].
  [[nodiscard]] qreal cr(qreal v) const;
  // v × width scale within [0.9 v, v × text scale kept within 0.9..1.15].
  [[nodiscard]] qreal csp(qreal v) const;

 private:
  [[nodiscard]] qreal sw() const;
  [[nodiscard]] qreal sh() const;
  [[nodiscard]] qreal st() const { return std::min(sw(), sh()); }
  QSizeF window_;
};

// The cart bar of the compact layout (key "pos-compact-cart-bar"): the area that opens the
// sheet ("pos-compact-open-cart-button") with the count and the total ("pos-compact-bar-total"),
// and "إتمام البيع" ("pos-compact-checkout-button"), enabled only with lines in the cart.
class PosCompactCartBar : public QWidget {
  Q_OBJECT

 public:
  PosCompactCartBar(std::function<void()> onOpen, std::function<void()> onCheckout, QWidget* parent = nullptr);
  void setState(const PosState& state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  std::function<void()> onOpen_;
  std::function<void()> onCheckout_;
  std::optional<PosState> state_;
  QWidget* content_ = nullptr;
  QSize builtFor_;
};

// The compact cart as a bottom sheet (key "pos-compact-cart-sheet") that follows the state
// holder live: the lines with 48-pixel steppers, the summary and "إتمام البيع"
// ("pos-compact-sheet-checkout-button", which closes the sheet with "checkout").
class PosCompactCartSheet : public AppDialog {
  Q_OBJECT

 public:
  PosCompactCartSheet(PosCubit& cubit, std::function<void()> onClear, QWidget* parent = nullptr);

 private:
  void rebuild();
  QPointer<PosCubit> cubit_;  // the screen's holder; not owned
  std::function<void()> onClear_;
  QWidget* body_;
  QWidget* lines_ = nullptr;
  std::optional<std::vector<SaleItem>> shownCart_;
};

// Opens the sheet over the window of `context` at most 82 % of its height. `done` runs when it
// closes, with true when it closed to open the checkout.
PosCompactCartSheet* showPosCompactCartSheet(QWidget* context, PosCubit& cubit, std::function<void()> onClear,
                                             std::function<void(bool checkout)> done);

}  // namespace orvanta
