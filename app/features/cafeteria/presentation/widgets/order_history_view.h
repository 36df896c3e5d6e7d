#pragma once

#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"

#include <QWidget>

#include <functional>

namespace orvanta {

// The history half of the cafeteria screen: the period choice and the orders of the period,
// newest first, with their reference, relation, items, payment, total and status. A header row
// and one wide row per order from 760 wide, narrow rows below. Shows only what the state holds.
//
// Keys: "cafeteria-history-periods", "cafeteria-history-loading", "cafeteria-history-error",
// "cafeteria-history-empty", "cafeteria-history-header", "history-order-<id>".
class OrderHistoryView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 760;

  OrderHistoryView(const CafeteriaState& state, int width, std::function<void(CafeteriaHistoryPeriod)> onPeriod,
                   std::function<void()> onRetry, QWidget* parent = nullptr);
};

}  // namespace orvanta
