/*
 * Ties a request key to the content it was made for and builds the texts that stand for that
 * content. A caller makes the fingerprint, asks keyFor for the key before sending, and calls clear
 * only after a success. One pair of key and fingerprint is remembered at a time.
 */
#include "features/purchasing/presentation/cubit/idempotency_intent.h"
#include "core/utils/id_generator.h"

#include <QStringList>

namespace orvanta {

IdempotencyIntent::IdempotencyIntent(KeySource keySource) : keySource_(std::move(keySource)) {
  // Tests the member, because the parameter has been moved from.
  if (!keySource_) keySource_ = &newUuidV4;
}

QString IdempotencyIntent::keyFor(const QString& fingerprint) {
  // Only the latest content is remembered: asking for A, B and then A again makes three keys.
  if (key_ && fingerprint_ == fingerprint) return *key_;
  key_ = keySource_();
  fingerprint_ = fingerprint;
  return *key_;
}

// Without this, a second command with the same content would repeat the finished one's key.
void IdempotencyIntent::clear() {
  key_.reset();
  fingerprint_.reset();
}

// Supplier s1, no reference, notes n and 2 pieces of p1 at 500 give "s1##n#p1|2|500".
QString purchaseInvoiceFingerprint(const QString& supplierId, const std::optional<QString>& reference,
                                   const std::optional<QString>& notes,
                                   const std::vector<PurchaseInvoiceLineInput>& lines) {
  QStringList parts{supplierId, reference.value_or(QString()), notes.value_or(QString())};
  for (const PurchaseInvoiceLineInput& line : lines) {
    parts << line.productId + QLatin1Char('|') + QString::number(line.orderedQty) + QLatin1Char('|') +
                 QString::number(line.unitCostPiastres);
  }
  return parts.join(QLatin1Char('#'));
}

QString goodsReceiptFingerprint(const QString& invoiceId, const std::vector<ReceiptLineInput>& lines) {
  QStringList parts{invoiceId};
  for (const ReceiptLineInput& line : lines) parts << line.invoiceLineId + QLatin1Char('|') + QString::number(line.qty);
  return parts.join(QLatin1Char('#'));
}

// Without notes the text still ends in "#".
QString supplierPaymentFingerprint(const QString& supplierId, int64_t amountPiastres, SupplierPaymentMethod method,
                                   const std::optional<QString>& notes) {
  return QStringList{supplierId, QString::number(amountPiastres), supplierPaymentMethodToken(method),
                     notes.value_or(QString())}
      .join(QLatin1Char('#'));
}

}  // namespace orvanta
