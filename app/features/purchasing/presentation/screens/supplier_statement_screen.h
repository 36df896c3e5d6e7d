#pragma once

#include "features/purchasing/presentation/screens/purchasing_holder_pane.h"
#include "features/purchasing/presentation/screens/purchasing_page.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class SupplierStatementCubit;

// One supplier's statement drawn from its SupplierStatementCubit, redrawn on every state: the
// loading, error and empty displays; inside the hub (embedded) a header with the name, the
// active badge and "تسجيل دفعة"; the figures (owed, received, paid) and the entries oldest first
// with the balance after each, stacked, or beside a supplier card on the expanded page; and in
// the compact layout a bottom bar with "تسجيل دفعة". It never owns its holder and never loads by
// itself. Keys: "statement-loading", "statement-error", "statement-empty",
// "statement-entries", "statement-entry-<id>", "record-supplier-payment-action",
// "expanded-side-record-payment-button", "statement-supplier-card".
class SupplierStatementPane : public PurchasingHolderPane {
  Q_OBJECT

 public:
  SupplierStatementPane(std::shared_ptr<SupplierStatementCubit> cubit, PurchasingLayoutSize layoutSize,
                        bool canRecordPayment, bool embedded, std::function<void()> onPaymentRecorded = {},
                        QWidget* parent = nullptr);

  [[nodiscard]] SupplierStatementCubit& cubit() const { return *cubit_; }
  // Opens the payment form; runs onPaymentRecorded after a recorded payment.
  void openPayment();

 private:
  void rebuild() override;
  [[nodiscard]] QWidget* buildEmbeddedHeader(QWidget* parent);
  [[nodiscard]] QWidget* buildStackedContent(QWidget* parent);
  [[nodiscard]] QWidget* buildExpandedContent(QWidget* parent);
  [[nodiscard]] QWidget* buildEntriesPanel(QWidget* parent);
  [[nodiscard]] QWidget* paymentButton(const QString& key, bool pill, QWidget* parent);

  std::shared_ptr<SupplierStatementCubit> cubit_;
  PurchasingLayoutSize layoutSize_;
  bool canRecordPayment_;
  bool embedded_;
  std::function<void()> onPaymentRecorded_;
};

// The page of "/purchasing/supplier?id=<supplier>": a header (back "رجوع", the supplier's name
// and what is owed, refresh "تحديث", and from the medium layout "تسجيل دفعة" for a user who may
// pay suppliers) over the statement pane. It works with a holder handed in for the same supplier,
// else makes one from its context, loads it and closes it when it goes.
// Keys: "supplier-statement-screen", "supplier-statement-back", "supplier-statement-refresh".
class SupplierStatementScreen : public PurchasingPage {
  Q_OBJECT

 public:
  SupplierStatementScreen(QString supplierId, PurchasingPageContext context,
                          std::shared_ptr<SupplierStatementCubit> provided = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] SupplierStatementCubit& cubit() const { return *cubit_; }
  [[nodiscard]] const std::shared_ptr<SupplierStatementCubit>& holder() const { return cubit_; }
  [[nodiscard]] PurchasingLayoutSize layoutSize() const;

 private:
  void render() override;

  QString supplierId_;
  std::shared_ptr<SupplierStatementCubit> cubit_;
};

}  // namespace orvanta
