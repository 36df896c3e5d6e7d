#pragma once

#include "features/inventory/domain/entities/product.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/supplier.h"
#include "features/purchasing/presentation/screens/purchasing_page.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace orvanta {

class AppText;
class PurchaseInvoicesCubit;

// One line being composed: the product, the quantity text ("1" at first) and the unit cost text
// (the product's cost price as Money::format writes it, "0.00" without one).
struct DraftInvoiceLine {
  Product product;
  QString quantityText = QStringLiteral("1");
  QString costText;

  // The cost read by Money::parse, in piastres; none when it does not read.
  [[nodiscard]] std::optional<int64_t> parsedCostPiastres() const;
  // Quantity (unreadable: 0) times cost (unreadable: 0); 0 when the quantity is below 1 or the
  // cost below 0; none when the product leaves 64 bits. For display only.
  [[nodiscard]] std::optional<int64_t> lineTotalPiastres() const;
};

// The invoice being composed, apart from its widgets: never two lines of one product.
class PurchaseInvoiceDraft {
 public:
  [[nodiscard]] const std::vector<DraftInvoiceLine>& lines() const { return lines_; }
  // A new line of quantity 1 at the product's cost, or one more of a line already there (an
  // unreadable or non-positive quantity becomes 1).
  void addOrIncrement(const Product& product);
  void remove(const QString& productId);
  void setQuantityText(const QString& productId, const QString& text);
  void setCostText(const QString& productId, const QString& text);
  // The sum of the line totals; none when it leaves 64 bits.
  [[nodiscard]] std::optional<int64_t> totalPiastres() const;

  // What a submission sends, or the first check's message.
  struct Submission {
    std::optional<QString> error;
    QString supplierId;
    std::vector<PurchaseInvoiceLineInput> lines;
  };
  // The supplier is the chosen one when it is still active, else the first active supplier.
  [[nodiscard]] Submission validate(const std::vector<Supplier>& activeSuppliers,
                                    const std::optional<QString>& selectedSupplierId) const;

 private:
  std::vector<DraftInvoiceLine> lines_;
};

// The product a typed or scanned barcode names: the text trimmed with its digits folded to ASCII
// (the converted code, empty when nothing was typed), matched without regard to letter case
// against each product's trimmed barcode, the first match winning.
struct BarcodeMatch {
  QString converted;
  std::optional<Product> product;
};
[[nodiscard]] BarcodeMatch matchBarcode(const QString& typed, const std::vector<Product>& products);
// The products whose lower-cased name or barcode holds the trimmed, lower-cased query (no digit
// folding), in their order; all of them for an empty query.
[[nodiscard]] std::vector<Product> productsMatching(const std::vector<Product>& products, const QString& query);

// The page of "/purchasing/invoice-new": supplier, reference and notes, a product picker by
// search or barcode, the draft lines with quantity and unit cost, and "إنشاء فاتورة الشراء"
// (in the header from the medium layout, in a bottom bar in the compact one). It works with the
// holder handed in, else makes one from its context, loads it and closes it when it goes; it
// closes itself after the invoice was created. Keys: "purchase-invoice-form-screen",
// "invoice-form-back", "invoice-form-banner", "invoice-form-loading", "invoice-supplier-dropdown",
// "invoice-no-active-suppliers", "invoice-reference-field", "invoice-notes-field",
// "invoice-product-search-field", "invoice-barcode-field", "invoice-barcode-add-button",
// "invoice-product-list", "pick-product-<id>", "invoice-lines-panel", "invoice-lines-total",
// "invoice-line-qty-<product>", "invoice-line-cost-<product>", "invoice-line-total-<product>",
// "invoice-line-remove-<product>", "create-invoice-submit-button".
class PurchaseInvoiceFormScreen : public PurchasingPage {
  Q_OBJECT

 public:
  PurchaseInvoiceFormScreen(PurchasingPageContext context, std::shared_ptr<PurchaseInvoicesCubit> invoicesCubit = nullptr,
                            QWidget* parent = nullptr);

  [[nodiscard]] PurchaseInvoicesCubit& cubit() const { return *cubit_; }
  [[nodiscard]] const PurchaseInvoiceDraft& draft() const { return draft_; }
  [[nodiscard]] const std::optional<QString>& localError() const { return localError_; }

  void submitBarcode();
  void submitInvoice();

 private:
  void render() override;
  [[nodiscard]] QWidget* buildSupplierCard(QWidget* parent);
  [[nodiscard]] QWidget* buildPickerCard(bool fill, QWidget* parent);
  [[nodiscard]] QWidget* buildLinesPanel(bool fill, QWidget* parent);
  [[nodiscard]] QWidget* createButton(bool spinner, QWidget* parent);
  void addProduct(const Product& product);
  void refreshTotals();
  // A refused submission's message follows the draft as it is corrected: gone once the draft
  // passes, the next check's message while it does not. True when it changed.
  bool recheckDraftError();

  std::shared_ptr<PurchaseInvoicesCubit> cubit_;
  PurchaseInvoiceDraft draft_;
  std::optional<QString> selectedSupplierId_;
  QString referenceText_;
  QString notesText_;
  QString searchQuery_;
  QString barcodeText_;
  std::optional<QString> localError_;
  bool localErrorFromDraft_ = false;  // localError_ is the draft's check, not the barcode's
  PageHeader* header_ = nullptr;
  AppText* linesTotal_ = nullptr;
  std::vector<std::pair<QString, QPointer<AppText>>> lineTotals_;
};

}  // namespace orvanta
