#pragma once

#include "features/purchasing/presentation/screens/purchasing_tab_body.h"

namespace orvanta {

class PurchasesSummaryCubit;

// The summary tab of the purchasing hub, redrawn on each state of the hub's PurchasesSummaryCubit:
// the periods (today, the last 7 days, this month, all), what was received in the period, what is
// owed and the number of suppliers, and per supplier what was received and what is owed; a tap
// opens the supplier's statement page. It has no bottom bar.
class PurchasingSummaryTab : public PurchasingTabBody {
  Q_OBJECT

 public:
  PurchasingSummaryTab(PurchasingScreen& hub, QWidget* parent = nullptr);

 private:
  void fillContent(QWidget* tab, QVBoxLayout* column) override;
  [[nodiscard]] QWidget* buildList(QWidget* parent) override;

  PurchasesSummaryCubit& summary_;
};

}  // namespace orvanta
