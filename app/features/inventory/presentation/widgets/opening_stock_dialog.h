/*
 * Declares a modal form that turns a chosen product, a quantity, a cost and a reason into one
 * opening stock declaration, made through the shared use case. The cost is typed either per unit
 * or as a total, and preview() exposes the resulting figures as an optional, so callers must
 * handle there being none. The dialog keeps its own product list, actor and saving flag, while its
 * widgets are plain pointers that start null.
 */
#pragma once

#include "core/widgets/app_dialog.h"
#include "features/inventory/domain/entities/product.h"
#include "features/inventory/domain/usecases/declare_opening_stock.h"

#include <memory>
#include <optional>

class QComboBox;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;

enum class OpeningCostInputMode { unitCost, totalCost };

// The figures the summary shows: the total and the average unit cost (truncated), in piastres.
struct OpeningPreview {
  int64_t quantity = 0;
  int64_t totalPiastres = 0;
  // Too coarse to rebuild the total: 1000 piastres over 3 units averages 333, and 333 * 3 is only
  // 999.
  int64_t averagePiastres = 0;
  friend bool operator==(const OpeningPreview&, const OpeningPreview&) = default;
};

// Declares the opening quantity and cost of a product whose stock was never valued.
class OpeningStockDialog : public AppDialog {
  Q_OBJECT

 public:
  OpeningStockDialog(const std::vector<Product>& products, std::optional<QString> actorId,
                     std::shared_ptr<DeclareOpeningStock> declareOpeningStock, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<OpeningPreview> preview() const;
  // Returns a reference into the dialog, so it must not outlive it.
  [[nodiscard]] const std::vector<Product>& eligibleProducts() const { return eligible_; }
  void submit();

 private:
  void onInputsChanged();
  void syncQuantityWithSelectedProduct();
  [[nodiscard]] const Product* chosen() const;
  [[nodiscard]] OpeningCostInputMode mode() const;
  [[nodiscard]] QString costError() const;
  void setSaving(bool saving);

  std::vector<Product> eligible_;
  std::optional<QString> actorId_;
  std::shared_ptr<DeclareOpeningStock> declare_;
  QComboBox* product_ = nullptr;
  QComboBox* costMode_ = nullptr;
  QComboBox* status_ = nullptr;
  AppTextField* quantity_ = nullptr;
  AppTextField* cost_ = nullptr;
  AppTextField* reason_ = nullptr;
  QWidget* summary_ = nullptr;
  AppText* summaryTitle_ = nullptr;
  AppText* summaryLine_ = nullptr;
  AppButton* submit_ = nullptr;
  AppButton* cancel_ = nullptr;
  bool saving_ = false;
};

}  // namespace orvanta
