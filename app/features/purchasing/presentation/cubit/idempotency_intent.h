#pragma once

#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/domain/entities/supplier_payment.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// The request key of one command the user is trying to complete. Asked again with the same
// content (fingerprint) it gives the same key, so a resent failed command lets the repository
// replay what the first attempt may have written; other content, or a cleared intent after a
// success, gets a new key. Lives as long as its state holder.
class IdempotencyIntent {
 public:
  using KeySource = std::function<QString()>;

  // Keys from `keySource`; a new UUID v4 each when none is given.
  explicit IdempotencyIntent(KeySource keySource = {});

  QString keyFor(const QString& fingerprint);
  void clear();

  [[nodiscard]] const std::optional<QString>& currentKey() const { return key_; }

 private:
  KeySource keySource_;
  std::optional<QString> key_;
  std::optional<QString> fingerprint_;
};

// The fingerprints of the three keyed commands: parts joined by "#", numbers in plain decimal,
// an absent text as the empty text, lines in the order given.
// "<supplier>#<reference>#<notes>#<product>|<qty>|<unit cost>#..."
[[nodiscard]] QString purchaseInvoiceFingerprint(const QString& supplierId, const std::optional<QString>& reference,
                                                 const std::optional<QString>& notes,
                                                 const std::vector<PurchaseInvoiceLineInput>& lines);
// "<invoice>#<invoice line>|<qty>#..."
[[nodiscard]] QString goodsReceiptFingerprint(const QString& invoiceId, const std::vector<ReceiptLineInput>& lines);
// "<supplier>#<amount>#<method token>#<notes>"
[[nodiscard]] QString supplierPaymentFingerprint(const QString& supplierId, int64_t amountPiastres,
                                                 SupplierPaymentMethod method, const std::optional<QString>& notes);

}  // namespace orvanta
