#pragma once

#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/presentation/screens/purchasing_holder_pane.h"
#include "features/purchasing/presentation/screens/purchasing_page.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class PurchaseInvoicesCubit;

// The receive quantities typed on an invoice, one text per invoice line. sync() brings them in
// line with the invoice before it is shown: a new line, or one whose remaining quantity changed
// since it was last written, proposes its remaining quantity ("0" below 1); a line whose
// remaining is unchanged keeps what the user typed; lines gone from the invoice are dropped.
class ReceiveQuantityFields {
 public:
  void sync(const PurchaseInvoice& invoice);
  [[nodiscard]] bool has(const QString& lineId) const { return texts_.contains(lineId); }
  [[nodiscard]] QString text(const QString& lineId) const;
  void setText(const QString& lineId, const QString& text);
  [[nodiscard]] size_t size() const { return texts_.size(); }

 private:
  std::map<QString, QString> texts_;
  std::map<QString, int64_t> syncedRemaining_;
};

// The receipt the typed quantities ask for, or the first line's message: a text that is no whole
// number or is negative, a number above the remaining, or nothing above zero at all. Lines with
// nothing remaining are skipped; a quantity of 0 skips its line. Digits of any of the three sets.
struct ReceiveDraft {
  std::vector<ReceiptLineInput> lines;
  std::optional<QString> error;
};
[[nodiscard]] ReceiveDraft readReceiveDraft(const PurchaseInvoice& invoice, const ReceiveQuantityFields& fields);

// One invoice from the PurchaseInvoicesCubit above it, redrawn on every state: the figures, the
// lines with ordered, received and remaining quantities, a receive quantity per open line for a
// user who may receive, "استلام البضاعة" and, for an open invoice with nothing received and a
// user who manages invoices, "إلغاء الفاتورة" (at once, with no question). Stacked in the compact
// (with a bottom action bar) and medium layouts, beside a summary panel in the expanded one; the
// layout is the one it is given, not its own width. It never owns its holder.
// Keys: "invoice-detail-loading", "invoice-detail-not-found", "invoice-detail-error",
// "invoice-detail-banner", "invoice-detail-stats", "invoice-detail-lines", "invoice-line-<id>",
// "receive-qty-<line id>", "invoice-line-complete-<id>", "receive-goods-button",
// "cancel-invoice-button", "invoice-detail-summary", "invoice-detail-action-bar".
class PurchaseInvoiceDetailPane : public PurchasingHolderPane {
  Q_OBJECT

 public:
  PurchaseInvoiceDetailPane(std::shared_ptr<PurchaseInvoicesCubit> cubit, QString invoiceId,
                            PurchasingLayoutSize layoutSize, bool canReceiveGoods, bool canManageInvoices,
                            std::function<void()> onInvoiceChanged = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QString& invoiceId() const { return invoiceId_; }
  // Redraws with other rights or layout (the typed quantities stay).
  void update(PurchasingLayoutSize layoutSize, bool canReceiveGoods, bool canManageInvoices);
  [[nodiscard]] const ReceiveQuantityFields& fields() const { return fields_; }
  [[nodiscard]] const std::optional<QString>& localError() const { return localError_; }

  void submitReceive();
  void confirmCancel();

 private:
  void rebuild() override;
  void refreshBanner();
  [[nodiscard]] QWidget* buildLinesPanel(const PurchaseInvoice& invoice, bool mayReceive, QWidget* parent);
  [[nodiscard]] QList<QWidget*> commandButtons(bool mayReceive, bool mayCancel, bool withSpinner, QWidget* parent);
  [[nodiscard]] QWidget* buildSummaryPanel(const PurchaseInvoice& invoice, bool mayReceive, bool mayCancel,
                                           QWidget* parent);

  std::shared_ptr<PurchaseInvoicesCubit> cubit_;
  QString invoiceId_;
  PurchasingLayoutSize layoutSize_;
  bool canReceiveGoods_;
  bool canManageInvoices_;
  std::function<void()> onInvoiceChanged_;
  ReceiveQuantityFields fields_;
  std::optional<QString> localError_;
  QWidget* bannerSlot_ = nullptr;
};

// The page of "/purchasing/invoice?id=<invoice>": a header (back "رجوع", "فاتورة شراء #<reference>"
// with the supplier's name, the status badge, refresh "تحديث") over the detail pane. It works with
// the holder handed in, else makes one from its context, loads it and closes it when it goes.
// Keys: "purchase-invoice-detail-screen", "invoice-detail-back", "invoice-detail-refresh",
// "invoice-detail-status".
class PurchaseInvoiceDetailScreen : public PurchasingPage {
  Q_OBJECT

 public:
  PurchaseInvoiceDetailScreen(QString invoiceId, PurchasingPageContext context,
                              std::shared_ptr<PurchaseInvoicesCubit> invoicesCubit = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] PurchaseInvoicesCubit& cubit() const { return *cubit_; }
  [[nodiscard]] PurchaseInvoiceDetailPane* pane() const { return pane_; }

 private:
  void render() override;

  QString invoiceId_;
  std::shared_ptr<PurchaseInvoicesCubit> cubit_;
  QPointer<PurchaseInvoiceDetailPane> pane_;
};

}  // namespace orvanta
