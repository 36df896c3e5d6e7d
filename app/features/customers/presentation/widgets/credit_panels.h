#pragma once

#include "core/widgets/status_badge.h"
#include "features/customers/presentation/cubit/credit_cubits.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

class DenseListModel;
struct DenseListRow;

class DebtAgingCubit;

// One overdue row as the customers page hands it to the overdue panel.
struct OverdueRowViewData {
  QString customerId;
  QString name;
  std::optional<QString> phone;
  int64_t overdueAmount = 0;  // piastres
  DateTime oldestOverdueDueAt;
  int64_t daysOverdue = 0;

  friend bool operator==(const OverdueRowViewData&, const OverdueRowViewData&) = default;
};

// The overdue list as the customers page hands it to its controls.
struct OverdueFilter {
  bool active = false;
  std::function<void(bool)> onToggle;
  std::vector<OverdueRowViewData> rows;
  bool loading = false;
  std::optional<QString> error;
  std::function<void()> onRetry;

  // The rows of an overdue state, their days counted to `now`.
  [[nodiscard]] static std::vector<OverdueRowViewData> rowsOf(const OverdueCustomersState& state, const DateTime& now);
};

// The customer's debt aging in the profile: terms, overdue total, the five buckets and the open
// charges (the oldest 50). Draws nothing without `canView`, before the first load, or with no
// debt; redraws on every state of its holder.
class DebtAgingPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxRows = 50;

  DebtAgingPanel(std::shared_ptr<DebtAgingCubit> cubit, bool canView, QWidget* parent = nullptr);

 private:
  void render();

  std::shared_ptr<DebtAgingCubit> cubit_;
  bool canView_;
  QWidget* body_ = nullptr;
};

// The overdue customers in place of the customers list while the overdue filter is on.
class OverdueCustomersPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kNarrowBreakpoint = 560;

  OverdueCustomersPanel(OverdueFilter filter, std::function<void(const OverdueRowViewData&)> onOpen,
                        QWidget* parent = nullptr);

  [[nodiscard]] bool isNarrow() const { return width() < kNarrowBreakpoint; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTrailing();
  [[nodiscard]] DenseListRow rowOf(const OverdueRowViewData& row) const;

  std::vector<OverdueRowViewData> rows_;
  std::function<void(const OverdueRowViewData&)> onOpen_;
  DenseListModel* model_ = nullptr;
  bool narrow_ = false;
};

// The badge of an open charge as of `now`: text and tone.
struct ChargeBadge {
  QString label;
  StatusTone tone = StatusTone::neutral;
};
[[nodiscard]] ChargeBadge chargeBadge(const OpenCharge& charge, const DateTime& now);

}  // namespace orvanta
