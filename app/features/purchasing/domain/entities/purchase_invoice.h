#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// open -> partiallyReceived | received by receipts, partiallyReceived -> received, and open ->
// cancelled while nothing was received. received and cancelled are final.
enum class PurchaseInvoiceStatus { open, partiallyReceived, received, cancelled };

// The stored token: "open", "partially_received", "received", "cancelled".
[[nodiscard]] QString purchaseInvoiceStatusToken(PurchaseInvoiceStatus status);
// The status whose token equals `token` exactly (letter case counts); any other text throws
// DataMappingError "Unknown purchase invoice status: <token>".
[[nodiscard]] PurchaseInvoiceStatus parsePurchaseInvoiceStatus(const QString& token);

// One product of an invoice (each product at most once). 0 <= receivedQty <= orderedQty; every
// receipt of the line enters stock at unitCostPiastres.
struct PurchaseInvoiceLine {
  QString id;
  QString invoiceId;
  QString productId;
  int64_t orderedQty = 0;
  int64_t receivedQty = 0;
  int64_t unitCostPiastres = 0;

  [[nodiscard]] int64_t remainingQty() const { return orderedQty - receivedQty; }

  friend bool operator==(const PurchaseInvoiceLine&, const PurchaseInvoiceLine&) = default;
};

// One line of a new invoice as the caller fills it in; the data source checks it.
struct PurchaseInvoiceLineInput {
  QString productId;
  int64_t orderedQty = 0;
  int64_t unitCostPiastres = 0;

  friend bool operator==(const PurchaseInvoiceLineInput&, const PurchaseInvoiceLineInput&) = default;
};

// quantity × unit cost of a line, when both are valid (quantity 1 or more, cost 0 or more) and
// the product stays within what one typed amount may be (kMoneyEntryLimit); none otherwise. The
// invoice form shows this figure and the invoice use case refuses a line without one, so the
// form never shows a total the write refuses.
[[nodiscard]] std::optional<int64_t> purchaseLineTotal(int64_t quantity, int64_t unitCostPiastres);

struct PurchaseInvoice {
  QString id;
  QString supplierId;
  std::optional<QString> reference;
  PurchaseInvoiceStatus status = PurchaseInvoiceStatus::open;
  std::optional<QString> notes;
  QString idempotencyKey;
  QString createdBy;
  DateTime createdAt;
  DateTime updatedAt;
  std::vector<PurchaseInvoiceLine> lines;

  // Sums over the lines of ordered (received) quantity times unit cost, 0 without lines. Each
  // line's product fits 64 bits (checked when the invoice was written) but their sum need not:
  // none when the exact sum leaves the 64-bit range.
  [[nodiscard]] std::optional<int64_t> orderedCostPiastres() const;
  [[nodiscard]] std::optional<int64_t> receivedCostPiastres() const;

  friend bool operator==(const PurchaseInvoice&, const PurchaseInvoice&) = default;
};

void PrintTo(PurchaseInvoiceStatus status, std::ostream* os);
void PrintTo(const PurchaseInvoiceLine& line, std::ostream* os);
void PrintTo(const PurchaseInvoice& invoice, std::ostream* os);

}  // namespace orvanta
