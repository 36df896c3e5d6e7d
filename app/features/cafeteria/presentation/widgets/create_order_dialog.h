#pragma once

#include "core/widgets/app_dialog.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"
#include "features/inventory/domain/entities/product.h"
#include "core/security/user.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QVBoxLayout;

namespace orvanta {

class ActiveSessionPicker;
class AppButton;
class AppText;
class AppTextField;
class CafeteriaCubit;
class CreateCafeteriaOrder;
class GetProducts;
class Spinner;

// Takes a new kitchen order for a running session's tab (the switch on, a session chosen) or a
// named walk-in customer: the product lines and the summary of pieces and total (tax is added
// at collection). The sessions come from the state holder, which the screen loads first. The request id stays the same while the
// contents stay the same, so a retry after a failure never writes a second order. Closes with
// true once the order was created.
//
// Keys: "create-order-link-switch", "create-order-session-error", "create-order-name", "create-order-add", "create-order-lines", "create-order-line-<n>",
// "create-order-count", "create-order-total", "create-order-tax-note", "create-order-submit",
// "create-order-cancel"; the add step: "add-product-dialog", "add-product-choice",
// "add-product-quantity", "add-product-confirm".
class CreateOrderDialog : public AppDialog {
  Q_OBJECT

 public:
  static constexpr int kSideBySideFrom = 560;

  CreateOrderDialog(CafeteriaCubit& cubit, std::optional<User> user, std::shared_ptr<GetProducts> getProducts,
                    std::shared_ptr<CreateCafeteriaOrder> createOrder, int taxRateBps, QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<OrderItem>& lines() const { return lines_; }
  [[nodiscard]] const std::optional<QString>& requestId() const { return requestId_; }
  [[nodiscard]] bool isSubmitting() const { return submitting_; }
  [[nodiscard]] bool productsLoaded() const { return !productsLoading_; }
  [[nodiscard]] ActiveSessionPicker* sessionPicker() const { return picker_; }
  void setLinkedToSession(bool linked);

  // The add step: opened over this dialog; adds the chosen product at the typed quantity.
  AppDialog* showAddProductDialog();
  // False, with a message and nothing added, when the line's total, the order's total or its
  // pieces would leave 64 bits.
  bool addLine(const Product& product, int64_t quantity);
  void removeLine(int index);
  void submit();
  // The summary stands beside the form from kSideBySideFrom wide, under it below that.
  [[nodiscard]] bool summaryBesideForm() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrangePanes(bool sideBySide);
  void loadProducts();
  void renderLines();
  void renderSummary();
  void setSubmitting(bool submitting);

  QPointer<CafeteriaCubit> cubit_;
  std::optional<User> user_;
  std::shared_ptr<GetProducts> getProducts_;
  std::shared_ptr<CreateCafeteriaOrder> createOrder_;
  int taxRateBps_;
  std::vector<Product> products_;
  bool productsLoading_ = true;
  std::vector<OrderItem> lines_;
  bool submitting_ = false;
  std::optional<QString> requestId_;
  QString requestSignature_;

  QCheckBox* switch_;
  ActiveSessionPicker* picker_;
  AppText* sessionError_;
  std::optional<QString> sessionId_;
  AppTextField* name_;
  QVBoxLayout* linesBox_;
  AppText* count_;
  AppText* total_;
  AppButton* add_;
  AppButton* submit_;
  Spinner* submitSpinner_;
  QBoxLayout* panes_;
  QWidget* summary_;
  AppButton* cancel_;
};

}  // namespace orvanta
