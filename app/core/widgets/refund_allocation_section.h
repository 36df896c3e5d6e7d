#pragma once

#include "core/widgets/refund_allocation_controller.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;

// Where the cashier spreads a refund over the parts of an earlier mixed payment. It holds no
// rules: the owning screen gives the parts, its allocation, the total and its validation error;
// every edit reports (ordinal, amount) with −1 for unreadable text, and the reset button asks
// for the default spread. `bind` wires it to a RefundAllocationController.
class RefundAllocationSection : public QWidget {
  Q_OBJECT

 public:
  struct Configuration {
    std::vector<RefundPartView> parts;
    RefundAllocation allocation;
    int64_t total = 0;
    std::optional<QString> error;
    bool enabled = true;
  };

  RefundAllocationSection(Configuration configuration, std::function<void(int64_t, int64_t)> onChanged,
                          std::function<void()> onReset, QWidget* parent = nullptr);

  // Follows `controller`: edits go to setAmount, reset to reset, and every change rebuilds.
  static RefundAllocationSection* bind(RefundAllocationController* controller, QWidget* parent = nullptr);

  void setConfiguration(Configuration configuration);
  [[nodiscard]] const Configuration& configuration() const { return configuration_; }

 private:
  void rebuild();
  Configuration configuration_;
  std::function<void(int64_t, int64_t)> onChanged_;
  std::function<void()> onReset_;
  RefundAllocationInputs inputs_;
  QVBoxLayout* partsLayout_;
  QList<QWidget*> cards_;
  std::map<int64_t, AppTextField*> fields_;
  AppButton* reset_;
  AppText* left_;
  AppText* error_;
};

}  // namespace orvanta
