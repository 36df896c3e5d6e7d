#pragma once

#include "core/widgets/app_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace orvanta {

class PageHeader;
class PurchaseInvoiceDetailPane;
class PurchaseInvoicesCubit;
class PurchasesSummaryCubit;
class SupplierStatementCubit;
class SupplierStatementPane;
class SuppliersCubit;
struct SupplierWithBalance;

enum class PurchasingHubTab { suppliers, invoices, summary };

// "suppliers", "invoices", "summary".
[[nodiscard]] QString purchasingHubTabQueryValue(PurchasingHubTab tab);
// "الموردون", "فواتير الشراء", "ملخص المشتريات".
[[nodiscard]] QString purchasingHubTabLabel(PurchasingHubTab tab);
// The tab whose query value equals `text` exactly; suppliers for none or any other text.
[[nodiscard]] PurchasingHubTab purchasingHubTabFromQuery(const std::optional<QString>& text);

// The holders an enclosing screen hands the hub; each one missing is made from the registry,
// loaded at once and closed with the hub.
struct PurchasingHubHolders {
  std::shared_ptr<SuppliersCubit> suppliers;
  std::shared_ptr<PurchaseInvoicesCubit> invoices;
  std::shared_ptr<PurchasesSummaryCubit> summary;
};

// The page of "/purchasing?tab=…": suppliers with their balances, purchase invoices by status and
// the purchases summary by period, on three tabs under one header (back "رجوع" outside the retail
// edition, refresh "تحديث", and from the medium layout "إضافة مورد" and "فاتورة شراء جديدة" for
// the users who hold those rights; in the compact layout they sit in a bottom bar instead). In
// the expanded layout the selected supplier's statement and the selected invoice's detail stand
// beside their lists. Keys: "purchasing-screen", "purchasing-back", "purchasing-refresh",
// "purchasing-tabs", "add-supplier-button", "new-invoice-button", "purchasing-bottom-bar",
// "suppliers-stats", "suppliers-search-field", "suppliers-search-clear",
// "suppliers-include-inactive-switch", "suppliers-list", "supplier-row-<id>",
// "edit-supplier-<id>", "deactivate-supplier-<id>", "supplier-selected-<id>",
// "side-statement-<id>", "side-statement-empty", "invoice-filter-<status>", "invoices-list",
// "invoice-row-<id>", "side-invoice-<id>", "side-invoice-empty", "summary-periods",
// "summary-stats", "summary-list", "summary-row-<id>", and "-loading" / "-error" /
// "-banner" endings of "suppliers", "invoices" and "summary".
class PurchasingScreen : public AppScreen {
  Q_OBJECT

 public:
  PurchasingScreen(PurchasingPageContext context, std::optional<QString> tabQuery = std::nullopt,
                   PurchasingHubHolders provided = {}, QWidget* parent = nullptr);
  ~PurchasingScreen() override;

  [[nodiscard]] PurchasingHubTab activeTab() const { return activeTab_; }
  void setActiveTab(PurchasingHubTab tab);
  [[nodiscard]] PurchasingLayoutSize layoutSize() const;
  [[nodiscard]] SuppliersCubit& suppliers() const { return *suppliers_; }
  [[nodiscard]] PurchaseInvoicesCubit& invoices() const { return *invoices_; }
  [[nodiscard]] PurchasesSummaryCubit& summary() const { return *summary_; }
  [[nodiscard]] SupplierStatementCubit* statementCubit() const { return statementCubit_.get(); }
  [[nodiscard]] const std::optional<QString>& selectedSupplierId() const { return selectedSupplierId_; }
  [[nodiscard]] const std::optional<QString>& selectedInvoiceId() const { return selectedInvoiceId_; }

  void refreshAll();
  void openSupplierModal(const std::optional<SupplierWithBalance>& supplier);
  void openCreateInvoice();
  void openSupplierFullScreen(const QString& supplierId);
  void openInvoiceFullScreen(const QString& invoiceId);

 private:
  void render() override;
  // The width of a list row's name, so that names of suppliers fit at every width.
  [[nodiscard]] int rowTitleWidth() const;
  [[nodiscard]] PageHeader* buildHeader(QWidget* parent);
  [[nodiscard]] QWidget* buildBottomBar(QWidget* parent);
  [[nodiscard]] QWidget* buildSuppliersTab(QWidget* parent);
  [[nodiscard]] QWidget* buildSuppliersListPanel(QWidget* parent);
  [[nodiscard]] QWidget* buildStatementSidePane(QWidget* parent);
  [[nodiscard]] QWidget* buildInvoicesTab(QWidget* parent);
  [[nodiscard]] QWidget* buildInvoicesListPanel(QWidget* parent);
  [[nodiscard]] QWidget* buildInvoiceSidePane(QWidget* parent);
  [[nodiscard]] QWidget* buildSummaryTab(QWidget* parent);
  void selectSupplierForMasterDetail(const QString& supplierId);
  void confirmDeactivateSupplier(const QString& supplierId, const QString& name);
  template <class Holder>
  void watchHolder(const std::shared_ptr<Holder>& holder, bool owned);

  PurchasingPageContext context_;
  PurchasingHubTab activeTab_;
  std::shared_ptr<SuppliersCubit> suppliers_;
  std::shared_ptr<PurchaseInvoicesCubit> invoices_;
  std::shared_ptr<PurchasesSummaryCubit> summary_;
  QString searchText_;
  std::optional<QString> selectedSupplierId_;
  std::shared_ptr<SupplierStatementCubit> statementCubit_;
  std::optional<QString> selectedInvoiceId_;
  QPointer<QWidget> back_;
  QPointer<PageHeader> header_;
  QPointer<SupplierStatementPane> statementPane_;
  QPointer<PurchaseInvoiceDetailPane> invoicePane_;
};

}  // namespace orvanta
