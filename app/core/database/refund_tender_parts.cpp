/*
 * Checks how a refund is divided over the parts of a mixed payment and works out the row for each
 * part. It reads the stored parts, hands them with the amounts already refunded to the allocation
 * check, then splits tax and discount by the checked amounts. The checked list, both splits and
 * the resulting rows share one index order.
 */
#include "core/database/refund_tender_parts.h"

#include "core/database/app_database.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/error/exceptions.h"
#include "core/utils/invoice_calculator.h"

#include <map>

namespace orvanta {

void PrintTo(const RefundPartRow& row, std::ostream* os) {
  *os << "RefundPartRow(ordinal " << row.ordinal << ", " << row.method.toStdString() << ", amount " << row.amount
      << ", tax " << row.tax << ", discount " << row.discount << ")";
}

std::vector<RefundPartRow> resolveRefundParts(AppDatabase& db,
                                              const std::optional<std::vector<RefundAllocationEntry>>& allocation,
                                              const QString& originalTransactionId, int64_t refundAmount,
                                              int64_t refundTax, int64_t discount) {
  TransactionTendersDao& tenders = db.transactionTendersDao();
  const std::vector<TransactionTenderModel> stored = tenders.forTransaction(originalTransactionId);
  // Checked before the allocation, so a sale with no parts reports reconciliation even when no
  // allocation was given.
  if (stored.empty()) {
    throw ConflictException(QStringLiteral("فاتورة الدفع المختلط بلا تفاصيل دفع وتحتاج تسوية يدوية"),
                            QStringLiteral("MIXED_SALE_NEEDS_RECONCILIATION"));
  }
  if (!allocation) {
    throw ValidationException(QStringLiteral("وزّع مبلغ الاسترداد على أجزاء الدفع"),
                              QString::fromLatin1(TenderSplit::kRefundAllocationInvalid));
  }
  std::vector<RefundAllocationEntry> originals;
  // validateRefundAllocation is given amounts and ordinals only, so the methods are kept here to
  // be joined back by ordinal.
  std::map<int64_t, QString> methods;
  for (const TransactionTenderModel& part : stored) {
    originals.push_back({part.amount, part.ordinal});
    methods.emplace(part.ordinal, part.method);
  }
  const std::vector<RefundAllocationEntry> checked = TenderSplit::validateRefundAllocation(
      *allocation, tenders.refundedPerPart(originalTransactionId), originals, refundAmount);

  std::vector<int64_t> weights;
  weights.reserve(checked.size());
  for (const RefundAllocationEntry& entry : checked) weights.push_back(entry.amount);
  // The weights are the part refunds: tax 70 over refunds of 300 and 200 becomes 42 and 28.
  const std::vector<int64_t> taxes = InvoiceCalculator::splitByWeight(refundTax, weights);
  const std::vector<int64_t> discounts = InvoiceCalculator::splitByWeight(discount, weights);

  std::vector<RefundPartRow> rows;
  rows.reserve(checked.size());
  for (size_t i = 0; i < checked.size(); ++i) {
    rows.push_back({checked[i].ordinal, methods.at(checked[i].ordinal), checked[i].amount, taxes[i], discounts[i]});
  }
  return rows;
}

}  // namespace orvanta
