#pragma once

#include "core/widgets/customer_picker_controller.h"

#include <QWidget>

class QVBoxLayout;

namespace orvanta {

class AppIconButton;
class AppText;
class AppTextField;
class AppButton;
class DenseListModel;
class DenseListPanel;
class StatusBadge;

// Search-and-choose for a sale, session, reservation or merge: the search input
// ("customer-picker-search"), the "محدد: " badge, the optional quick-add form and the results
// panel "اختيار العميل", which offers the walk-in row first unless told not to (a merge has no
// walk-in to pick). The logic is a
// CustomerPickerController; the view only mirrors it. With `Sizing::fill` the list takes the
// height left under the header, otherwise it is 280 high.
class CustomerPicker : public QWidget {
  Q_OBJECT

 public:
  enum class Sizing { fill, fixed };

  CustomerPicker(CustomerSearch search, std::function<void(std::optional<CustomerPickItem>)> onSelected,
                 std::function<void(CustomerFormData)> onCreate = {}, std::optional<CustomerPickItem> selected = std::nullopt,
                 const QString& label = QStringLiteral("العميل"), const QString& initialQuery = {},
                 Sizing sizing = Sizing::fixed, QWidget* parent = nullptr);

  [[nodiscard]] CustomerPickerController* controller() const { return controller_; }
  void setSelected(const std::optional<CustomerPickItem>& selected);
  // Whether the results start with the walk-in row "زائر" (on by default).
  void setOffersWalkIn(bool offers);
  [[nodiscard]] bool offersWalkIn() const { return offersWalkIn_; }
  [[nodiscard]] DenseListPanel* resultsPanel() const { return results_; }
  [[nodiscard]] StatusBadge* selectedBadge() const { return badge_; }

 private:
  void render();
  void submit();

  CustomerPickerController* controller_;
  AppTextField* query_;
  StatusBadge* badge_;
  QWidget* form_ = nullptr;
  AppTextField* name_ = nullptr;
  AppTextField* phone_ = nullptr;
  AppTextField* notes_ = nullptr;
  DenseListPanel* results_;
  DenseListModel* model_ = nullptr;
  bool offersWalkIn_ = true;
};

}  // namespace orvanta
