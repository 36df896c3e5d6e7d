#pragma once

#include "core/error/result.h"
#include "features/receipts/domain/entities/receipt.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class PrintJobRepository;
class ReceiptPrintDispatcher;

// The purchase receipt of a prepaid package, built from the package row and its sale, printed
// through the print queue. A reprint prints the first receipt of the same sale character for
// character, whatever changed in the printer settings meanwhile. A refund prints nothing.
class PackageReceiptRepository {
 public:
  PackageReceiptRepository(std::shared_ptr<AppDatabase> db, std::shared_ptr<PrintJobRepository> jobs,
                           std::shared_ptr<ReceiptPrintDispatcher> dispatcher);

  // By package: anyone holding viewCustomerFinancials.
  [[nodiscard]] Future<ReceiptDocument> forPackage(const QString& actorId, const QString& customerPackageId) const;
  // By the sale's request id: only the employee who made the sale (sellPackages).
  [[nodiscard]] Future<ReceiptDocument> forSale(const QString& actorId, const QString& saleRequestId) const;
  // Queues and prints at once as a manual print; a failure passed in comes back unprinted. A
  // printer failure leaves the job in the queue for a retry.
  [[nodiscard]] Future<void> print(const Result<ReceiptDocument>& document) const;

  static const QString kPrintFailed;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<PrintJobRepository> jobs_;
  std::shared_ptr<ReceiptPrintDispatcher> dispatcher_;
};

}  // namespace orvanta
