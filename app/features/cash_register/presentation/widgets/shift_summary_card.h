#pragma once

#include "features/cash_register/domain/entities/shift_summary.h"

#include <QWidget>

#include <optional>

namespace orvanta {

// The expected cash of a shift in large figures ("نقدي فقط"), then the float, the drawer
// balance when given, and for a closed shift the counted cash, the difference and the closing
// moment. Key "shift-summary-card"; each row's value carries "shift-summary-<row>".
class ShiftSummaryCard : public QWidget {
  Q_OBJECT

 public:
  ShiftSummaryCard(const ShiftSummary& summary, std::optional<int64_t> currentBalance, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The shift's movements: a header "حركة الوردية" with the number of operations, and one row per
// kind of row that moved the drawer (cash sales, returns, expenses, debt collections, package
// sales and refunds, supplier payments) when it has any, so the rows explain the expected cash.
// Key "shift-activity-list"; a row's key is "shift-activity-<kind>".
[[nodiscard]] QWidget* buildShiftActivityList(const std::optional<ShiftSummary>& summary, QWidget* parent);

}  // namespace orvanta
