#pragma once

#include "features/customers/domain/entities/customer_merge.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;

// Merges a duplicate customer (the source) into the customer that stays (the survivor). Nothing of
// the source's history is rewritten: its whole family is marked deleted and linked to the
// survivor, the survivor takes the source's counters, and an immutable receipt keeps the preview
// the administrator confirmed. Both operations are for administrators holding editCustomers, run
// synchronously on the database worker, each in one transaction, and throw the refusals of the
// merge (ValidationException with its CUSTOMER_MERGE_* code, PermissionException).
class CustomerMergeService {
 public:
  explicit CustomerMergeService(std::shared_ptr<const Clock> clock, std::function<QString()> newId = {});

  // Writes nothing.
  [[nodiscard]] CustomerMergePreview previewMerge(AppDatabase& db, const QString& sourceId, const QString& survivorId,
                                                  const QString& actorId) const;
  // A repeated request id with the same customers, actor and reason answers the stored receipt
  // and writes nothing; the merge is refused when the recomputed preview differs from
  // `expectedPreview` in any figure or warning.
  CustomerMergeReceipt mergeCustomers(AppDatabase& db, const QString& actorId, const CustomerMergePreview& expectedPreview,
                                      const QString& reason, const QString& requestId, const QString& sourceId,
                                      const QString& survivorId) const;

 private:
  [[nodiscard]] CustomerMergePreview preview(AppDatabase& db, const QString& sourceId, const QString& survivorId) const;
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<const Clock> clock_;
  std::function<QString()> newId_;
};

}  // namespace orvanta
