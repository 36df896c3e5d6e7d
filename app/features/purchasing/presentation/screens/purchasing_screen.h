#pragma once

#include "core/widgets/app_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace orvanta {

class PageHeader;
class PurchaseInvoicesCubit;
class PurchasesSummaryCubit;
class PurchasingTabBody;
class SupplierStatementCubit;
class SuppliersCubit;
struct SupplierWithBalance;

enum class PurchasingHubTab { suppliers, invoices, summary };

// "suppliers", "invoices", "summary".
[[nodiscard]] QString purchasingHubTabQueryValue(PurchasingHubTab tab);
// "الموردون", "فواتير الشراء", "ملخص المشتريات".
[[nodiscard]] QString purchasingHubTabLabel(PurchasingHubTab tab);
// The tab whose query value equals `text` exactly; suppliers for none or any other text.
[[nodiscard]] PurchasingHubTab purchasingHubTabFromQuery(const std::optional<QString>& text);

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
//
// The screen is the tab router: it makes the three holders from the context, loads them at once
// and closes them with the hub, draws the header and the body of the tab shown (a
// PurchasingSuppliersTab, PurchasingInvoicesTab or PurchasingSummaryTab, each redrawn on its own
// holder's states), and draws them anew when the tab or the layout changes. It keeps what a tab
// leaves behind when another is shown: the search text and the selected supplier with its
// statement holder, and the selected invoice.
class PurchasingScreen : public AppScreen {
  Q_OBJECT

 public:
  PurchasingScreen(PurchasingPageContext context, std::optional<QString> tabQuery = std::nullopt,
                   QWidget* parent = nullptr);
  ~PurchasingScreen() override;

  [[nodiscard]] PurchasingHubTab activeTab() const { return activeTab_; }
  void setActiveTab(PurchasingHubTab tab);
  [[nodiscard]] PurchasingLayoutSize layoutSize() const;
  // The width of a list row's name, so that names of suppliers fit at every width.
  [[nodiscard]] int rowTitleWidth() const;
  [[nodiscard]] PurchasingPermissions permissions() const { return context_.permissions(); }
  [[nodiscard]] SuppliersCubit& suppliers() const { return *suppliers_; }
  [[nodiscard]] PurchaseInvoicesCubit& invoices() const { return *invoices_; }
  [[nodiscard]] const std::shared_ptr<PurchaseInvoicesCubit>& sharedInvoices() const { return invoices_; }
  [[nodiscard]] PurchasesSummaryCubit& summary() const { return *summary_; }
  [[nodiscard]] SupplierStatementCubit* statementCubit() const { return statementCubit_.get(); }
  [[nodiscard]] const std::shared_ptr<SupplierStatementCubit>& statementHolder() const { return statementCubit_; }
  [[nodiscard]] const std::optional<QString>& selectedSupplierId() const { return selectedSupplierId_; }
  [[nodiscard]] const std::optional<QString>& selectedInvoiceId() const { return selectedInvoiceId_; }

  // The suppliers' search as typed (the holder keeps the query it filters by).
  [[nodiscard]] const QString& searchText() const { return searchText_; }
  void setSearchText(const QString& text) { searchText_ = text; }
  // Selects the supplier whose statement stands beside the list, with a new statement holder
  // (loaded at once; none when no holder can be had) in place of the previous one, which is closed.
  void selectSupplier(const QString& supplierId);
  void selectInvoice(const std::optional<QString>& invoiceId) { selectedInvoiceId_ = invoiceId; }

  // Reloads the three holders and the selected supplier's statement.
  void refreshAll();
  // Reloads the suppliers' balances and the summary, after a payment or a receipt changed them.
  void refreshBalances();
  void openSupplierModal(const std::optional<SupplierWithBalance>& supplier);
  void openCreateInvoice();
  void openSupplierFullScreen(const QString& supplierId);
  void openInvoiceFullScreen(const QString& invoiceId);

 private:
  void render() override;
  [[nodiscard]] PageHeader* buildHeader(QWidget* parent);
  [[nodiscard]] PurchasingTabBody* buildTab(QWidget* parent);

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
  QPointer<PurchasingTabBody> tab_;
};

}  // namespace orvanta
