#pragma once

#include "features/purchasing/presentation/screens/purchasing_tab_body.h"

#include <QPointer>

namespace orvanta {

class PurchaseInvoiceDetailPane;
class PurchaseInvoicesCubit;

// The invoices tab of the purchasing hub, redrawn on each state of the hub's PurchaseInvoicesCubit:
// the status filters ("الكل" and the four statuses) and the invoices, newest first, with their
// supplier, reference, date and received against ordered cost. A tap opens the invoice's page; in
// the expanded layout it selects the invoice instead, whose detail stands beside the list (the
// newest when none of the shown invoices is selected), and a redraw keeps the detail of the same
// invoice with the quantities typed into it. Its bottom bar holds "فاتورة شراء جديدة".
class PurchasingInvoicesTab : public PurchasingTabBody {
  Q_OBJECT

 public:
  PurchasingInvoicesTab(PurchasingScreen& hub, QWidget* parent = nullptr);

 private:
  void fillContent(QWidget* tab, QVBoxLayout* column) override;
  [[nodiscard]] QWidget* buildList(QWidget* parent) override;
  [[nodiscard]] QWidget* buildSide(QWidget* parent) override;  // the selected invoice's detail
  [[nodiscard]] AppButton* bottomBarButton() override;

  PurchaseInvoicesCubit& invoices_;
  QPointer<PurchaseInvoiceDetailPane> pane_;
};

}  // namespace orvanta
