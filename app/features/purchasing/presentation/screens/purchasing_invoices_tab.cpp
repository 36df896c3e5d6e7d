/*
 * Draws the purchase invoices of the hub: status filter pills, a list of invoice rows and a side
 * pane with the chosen invoice's details. The invoices and the filter come from the holder's
 * state, while the hub keeps the selection, the layout size and the permissions. A pill sets the
 * filter on the holder, a tapped row hands its invoice id to the hub, and the side pane is built
 * from that selection. The detail pane is reused while its invoice stays selected; the list is
 * built anew.
 */
#include "features/purchasing/presentation/screens/purchasing_invoices_tab.h"

#include "core/theme/app_icons.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

PurchasingInvoicesTab::PurchasingInvoicesTab(PurchasingScreen& hub, QWidget* parent)
    : PurchasingTabBody(hub, &hub.invoices(), parent), invoices_(hub.invoices()) {
  // invoices_ is bound after the base constructor has run, so the first drawing, which reads it,
  // has to wait for this body.
  redraw();
}

void PurchasingInvoicesTab::fillContent(QWidget* tab, QVBoxLayout* column) {
  const PurchaseInvoicesState& s = invoices_.state();
  const bool expanded = hub().layoutSize() == PurchasingLayoutSize::expanded;
  // In the expanded layout a selection that is missing or no longer listed moves to the first
  // invoice, before the list area is added. With A selected and a filter that leaves B and C, B
  // becomes the selection. An empty list leaves the old selection as it is.
  if (expanded && !s.invoices.empty() && !s.invoiceById(hub().selectedInvoiceId().value_or(QString()))) {
    hub().selectInvoice(s.invoices.front().id);
  }
  auto* filters = new QWidget(tab);
  auto* flow = new FlowLayout(filters);
  flow->setContentsMargins(0, 0, 0, 0);
  const std::pair<std::optional<PurchaseInvoiceStatus>, QString> pills[] = {
      {std::nullopt, QStringLiteral("الكل")},
      {PurchaseInvoiceStatus::open, QStringLiteral("مفتوحة")},
      {PurchaseInvoiceStatus::partiallyReceived, QStringLiteral("مستلمة جزئياً")},
      {PurchaseInvoiceStatus::received, QStringLiteral("مستلمة بالكامل")},
      {PurchaseInvoiceStatus::cancelled, QStringLiteral("ملغاة")}};
  for (const auto& [status, label] : pills) {
    // The status is copied into the handler because the pills array is gone by the time of a tap.
    // Two empty optionals compare equal, so with no filter set the first pill is the primary one.
    auto* pill = new ActionPill(label, [this, wanted = status] { (void)invoices_.setStatusFilter(wanted); }, {},
                                s.statusFilter == status ? ActionPillVariant::primary : ActionPillVariant::secondary,
                                filters);
    pill->setObjectName(QStringLiteral("invoice-filter-") +
                        (status ? purchaseInvoiceStatusToken(*status) : QStringLiteral("all")));
    flow->addWidget(pill);
  }
  column->addWidget(filters);

  ListArea area = listAreaOf(invoices_, s.invoices.empty(), QStringLiteral("invoices"),
                             QStringLiteral("جاري تحميل فواتير الشراء..."));
  area.clearError = [this] { invoices_.clearError(); };
  addListArea(column, tab, area, expanded ? 7 : 0);
}

QWidget* PurchasingInvoicesTab::buildList(QWidget* parent) {
  const PurchaseInvoicesState& s = invoices_.state();
  const PurchasingPermissions rights = hub().permissions();
  const bool expanded = hub().layoutSize() == PurchasingLayoutSize::expanded;
  auto* panel = new DenseListPanel(QStringLiteral("فواتير الشراء (") + toArabicDigits(QString::number(s.invoices.size())) +
                                       QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("invoices-list"));
  ActionPill* createPill = nullptr;
  // The create button goes with an empty list and the right to manage invoices; otherwise the
  // empty state gets a null action. A list emptied by a filter offers it too, though with the
  // other message.
  if (rights.canManageInvoices && s.invoices.empty()) {
    createPill = new ActionPill(QStringLiteral("فاتورة شراء جديدة"), [this] { hub().openCreateInvoice(); },
                                kPurchasingNoteAdd, ActionPillVariant::primary);
    createPill->setObjectName(QStringLiteral("invoices-empty-create"));
  }
  auto* empty = new EmptyState(AppIcons::receiptLong,
                               s.statusFilter ? QStringLiteral("لا توجد فواتير بهذه الحالة")
                                              : QStringLiteral("لا توجد فواتير شراء مسجلة حالياً"),
                               {}, createPill);
  empty->setObjectName(QStringLiteral("invoices-empty"));
  panel->setEmptyState(empty);
  std::vector<DenseListRow> rows;
  rows.reserve(s.invoices.size());
  for (const PurchaseInvoice& invoice : s.invoices) {
    QStringList facts;
    // The mark stays in front of the reference.
    if (invoice.reference && !invoice.reference->isEmpty()) facts << purchasingIsolated(QStringLiteral("#") + *invoice.reference);
    // The received and the ordered value stay on one line, beside their label.
    const QChar glue(QChar::Nbsp);
    facts << purchasingIsolated(formatDate(invoice.createdAt))
          << purchasingFact(QStringLiteral("المستلم:"), purchasingMoneyFigure(invoice.receivedCostPiastres()) + glue +
                                                            QStringLiteral("/") + glue +
                                                            purchasingMoneyInLine(invoice.orderedCostPiastres()));
    // The tap handlers outlive this loop, so they capture a copy of the id and not the invoice,
    // which belongs to the holder's state.
    const QString id = invoice.id;
    DenseListRow row;
    row.id = id;
    row.key = QStringLiteral("invoice-row-");
    row.title = s.supplierName(invoice.supplierId);
    row.titleKey = QStringLiteral("invoice-supplier-");
    row.subtitle = purchasingFacts(facts);
    row.subtitleKey = QStringLiteral("invoice-facts-");
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.titleWidth = hub().rowTitleWidth();
    row.subtitleMaxLines = 3;
    row.trailing.push_back(ListPart::badge(QStringLiteral("invoice-status-"), purchaseInvoiceStatusLabel(invoice.status),
                                           purchaseInvoiceStatusTone(invoice.status), true));
    row.tappable = true;
    // Both outcomes are handed over with the layout flag: selecting the invoice for the side pane,
    // or opening it full screen.
    row.onTap = rowTap(
        expanded, [this, id] { hub().selectInvoice(id); }, [this, id] { hub().openInvoiceFullScreen(id); });
    rows.push_back(std::move(row));
  }
  // The panel is the model's parent, so the model is destroyed along with the list it feeds.
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("invoice-rows"));
  return panel;
}

QWidget* PurchasingInvoicesTab::buildSide(QWidget* parent) {
  const std::optional<QString>& selected = hub().selectedInvoiceId();
  if (!selected) {
    auto* empty = new EmptyState(AppIcons::description, QStringLiteral("اختر فاتورة لعرض التفاصيل"), {}, nullptr, parent);
    empty->setObjectName(QStringLiteral("side-invoice-empty"));
    return empty;
  }
  const PurchasingPermissions rights = hub().permissions();
  // The pane of the same invoice stays, so quantities typed into it survive a redraw of the tab.
  if (pane_ && pane_->invoiceId() == *selected) {
    // Changing the parent hides a widget in Qt, so the show() below is needed for the kept pane to
    // appear again. The update in between passes on the current permissions, which may differ from
    // those the pane was built with.
    pane_->setParent(parent);
    pane_->update(PurchasingLayoutSize::medium, rights.canReceiveGoods, rights.canManageInvoices);
    pane_->show();
    return pane_;
  }
  // A pane of another invoice is deleted later, not at once, since one of its own handlers may
  // still be running.
  if (pane_) pane_->deleteLater();
  // The callback may run after the hub is gone; the QPointer is null by then and the balance
  // refresh is skipped.
  QPointer<PurchasingScreen> self(&hub());
  auto* pane = new PurchaseInvoiceDetailPane(hub().sharedInvoices(), *selected, PurchasingLayoutSize::medium,
                                             rights.canReceiveGoods, rights.canManageInvoices,
                                             [self] {
                                               if (self) self->refreshBalances();
                                             },
                                             parent);
  pane->setObjectName(QStringLiteral("side-invoice-") + *selected);
  pane_ = pane;
  return pane;
}

AppButton* PurchasingInvoicesTab::bottomBarButton() {
  // Leads to the same hub action as the button of the empty list, under the same permission, but
  // does not depend on the list being empty.
  return barButton(hub().permissions().canManageInvoices, QStringLiteral("فاتورة شراء جديدة"),
                   QStringLiteral("new-invoice-button"), AppIcons::receiptLong, [this] { hub().openCreateInvoice(); });
}

}  // namespace orvanta
