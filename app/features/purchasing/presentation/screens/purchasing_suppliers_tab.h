#pragma once

#include "features/purchasing/presentation/screens/purchasing_tab_body.h"

namespace orvanta {

class SuppliersCubit;

// The suppliers tab of the purchasing hub, redrawn on each state of the hub's SuppliersCubit: the
// count and what is owed, the search by name or phone with its clear button and the switch for
// inactive suppliers, and the list with each supplier's balance (edit and stop for a user who
// manages suppliers). A tap opens the supplier's statement page; in the expanded layout it selects
// the supplier instead, whose statement stands beside the list (the first shown one when none of
// the shown suppliers is selected). Its bottom bar holds "إضافة مورد".
class PurchasingSuppliersTab : public PurchasingTabBody {
  Q_OBJECT

 public:
  PurchasingSuppliersTab(PurchasingScreen& hub, QWidget* parent = nullptr);

 private:
  void fillContent(QWidget* tab, QVBoxLayout* column) override;
  [[nodiscard]] QWidget* buildList(QWidget* parent) override;
  [[nodiscard]] QWidget* buildSide(QWidget* parent) override;  // the selected supplier's statement
  [[nodiscard]] AppButton* bottomBarButton() override;
  void confirmDeactivate(const QString& supplierId, const QString& name);

  SuppliersCubit& suppliers_;
};

}  // namespace orvanta
