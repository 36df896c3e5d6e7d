#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One printed line: the builder computes `total`; nothing multiplies it again. Piastres.
struct ReceiptLineItem {
  QString name;
  int64_t quantity = 0;
  int64_t unitPrice = 0;
  int64_t total = 0;

  friend bool operator==(const ReceiptLineItem&, const ReceiptLineItem&) = default;
};

// A label and an already formatted value of the header block (payment rows among them).
struct ReceiptDetail {
  QString label;
  QString value;

  friend bool operator==(const ReceiptDetail&, const ReceiptDetail&) = default;
};

// The one printable receipt of the system. Amounts are signed piastres and are printed as given:
// the point of sale passes magnitudes, so a return prints positive amounts. `id` is never printed.
struct ReceiptDocument {
  QString id;
  QString title;
  DateTime createdAt;
  std::vector<ReceiptLineItem> items;
  int64_t subtotal = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  int64_t total = 0;
  std::optional<QString> customerName;
  std::optional<QString> cashierName;
  std::optional<QString> notes;
  std::vector<ReceiptDetail> details;

  friend bool operator==(const ReceiptDocument&, const ReceiptDocument&) = default;
};

void PrintTo(const ReceiptDetail& detail, std::ostream* os);

}  // namespace orvanta
