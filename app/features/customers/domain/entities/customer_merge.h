#pragma once

#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace orvanta {

// The figures of one merge family's root as a merge sees them. Amounts in piastres.
struct CustomerMergeFigures {
  QString customerId;
  QString name;
  QStringList familyIds;  // sorted ascending
  int64_t debtPiastres = 0;
  int64_t points = 0;
  int64_t packageMinutes = 0;
  int64_t visits = 0;
  int64_t spendPiastres = 0;
  // What the family did as a shop's customer, from its money rows (CustomerShopActivity).
  int64_t shopVisits = 0;
  int64_t shopSpendPiastres = 0;
  int64_t playSeconds = 0;
  int64_t legacyLoyaltyPoints = 0;
  int64_t freeMinutes = 0;
  bool creditEnabled = false;
  int64_t creditLimitPiastres = 0;
  DateTime updatedAt;

  friend bool operator==(const CustomerMergeFigures&, const CustomerMergeFigures&) = default;

  [[nodiscard]] OrderedJson toJson() const;
  // Every key must be there with its type, but for the shop figures, which previews stored before
  // them lack (they read as 0); anything else throws DataMappingError.
  [[nodiscard]] static CustomerMergeFigures fromJson(const OrderedJson& json);
};

// What the administrator confirms: both roots as they are, the survivor after the merge, and the
// warnings (which never block).
struct CustomerMergePreview {
  CustomerMergeFigures source;
  CustomerMergeFigures survivor;
  CustomerMergeFigures result;
  QStringList warnings;

  friend bool operator==(const CustomerMergePreview&, const CustomerMergePreview&) = default;

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] QString toJsonText() const;
  [[nodiscard]] static CustomerMergePreview fromJson(const OrderedJson& json);
  // Not JSON, or not a preview: DataMappingError.
  [[nodiscard]] static CustomerMergePreview fromJsonText(const QString& text);
};

// The stored record of one merge.
struct CustomerMergeReceipt {
  QString requestId;
  QString sourceId;
  QString survivorId;
  QString actorId;
  QString reason;
  DateTime mergedAt;
  CustomerMergePreview preview;

  friend bool operator==(const CustomerMergeReceipt&, const CustomerMergeReceipt&) = default;
};

namespace merge_json {
// A local date-time as ISO-8601 without a zone: milliseconds always, microseconds when not 0.
[[nodiscard]] QString localIsoText(const DateTime& value);
// Reads that form back (a trailing "Z" gives a UTC value); anything else throws
// DataMappingError.
[[nodiscard]] DateTime parseIsoDateTime(const QString& text);
}  // namespace merge_json

}  // namespace orvanta
