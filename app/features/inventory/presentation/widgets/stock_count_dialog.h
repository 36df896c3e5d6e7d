#pragma once

#include "core/widgets/app_dialog.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include <memory>
#include <optional>

class QCheckBox;

namespace orvanta {

class AppButton;
class AppIconView;
class AppText;
class AppTextField;

// Records one product's count as a valued gain or loss. The request id is made at the first
// send and kept across plain retries; any edit of an input drops it, so a corrected attempt is a
// new request. Closes with true after a count was written.
class StockCountDialog : public AppDialog {
  Q_OBJECT

 public:
  StockCountDialog(Product product, std::optional<QString> actorId, std::shared_ptr<PerformStockCount> performStockCount,
                   QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& requestId() const { return requestId_; }
  [[nodiscard]] double difference() const { return difference_; }
  void confirm();

 private:
  void refresh();
  bool validate();
  void setSubmitting(bool submitting);

  Product product_;
  std::optional<QString> actorId_;
  std::shared_ptr<PerformStockCount> performStockCount_;
  AppTextField* quantity_;
  AppTextField* reason_;
  AppTextField* cost_;
  QCheckBox* zeroConfirm_;
  QWidget* effectRow_;
  AppIconView* trend_;
  AppText* effect_;
  AppText* lossNote_;
  AppButton* confirmButton_;
  AppButton* cancelButton_;
  double difference_ = 0;
  std::optional<QString> requestId_;
  bool submitting_ = false;
};

}  // namespace orvanta
