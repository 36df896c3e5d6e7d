/*
 * Builds the purchase receipt of a prepaid package and sends it to the printer. The package is
 * found either by its own id or through the request id of its sale, and both ways end in
 * purchaseReceipt, which joins the package row with the sale row. The two lookups run on the
 * database worker and differ in the permission they need. Printing is a separate step that takes
 * the lookup's result, queues a job and then dispatches that job by its id.
 */
#include "features/customers/data/repositories/package_receipt_repository.h"

#include "core/database/app_database.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/payment_method.h"
#include "core/database/repository_operation.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/arabic_format.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

namespace orvanta {

namespace {

const QString kPackageMissing = QStringLiteral("الباقة المطلوبة غير موجودة");
// Used for a sale that is absent, doesn't fit its package or was made by another employee, so the
// caller gets the same answer in each case.
const QString kSaleMissing = QStringLiteral("عملية شراء الباقة غير موجودة");

// A token that can't be parsed falls back to the split payment label. The last return is reached
// only by an enum value that has no case above.
QString packageMethodLabel(const QString& token) {
  switch (parsePaymentMethod(token).value_or(PaymentMethodKind::mixed)) {
    case PaymentMethodKind::cash: return QStringLiteral("نقدي");
    case PaymentMethodKind::card: return QStringLiteral("بطاقة");
    case PaymentMethodKind::eWallet: return QStringLiteral("محفظة إلكترونية");
    case PaymentMethodKind::mixed: return QStringLiteral("مقسّم");
    case PaymentMethodKind::onAccount: return QStringLiteral("آجل");
  }
  return token;
}

ReceiptDocument purchaseReceipt(AppDatabase& db, const CustomerPackageModel& package) {
  // getTransactionById leaves deleted rows out.
  const auto sale = db.transactionsDao().getTransactionById(package.saleTransactionId);
  // The row must be a package sale and belong to the package's customer. Without this, a wrong
  // link would print another transaction's amounts under this package's name.
  if (!sale || sale->type != TransactionType::packageSale || sale->customerId != std::optional(package.customerId)) {
    throw NotFoundException(kSaleMissing);
  }
  ReceiptDocument document;
  document.id = sale->id;
  document.title = QStringLiteral("إيصال شراء باقة");
  document.createdAt = sale->createdAt.toLocal();
  // The single line takes its name and unit price from the package row and its total from the
  // sale. With a price of 5000 and no discount or tax, as sellPackage writes it, all the amounts
  // read 5000.
  document.items = {{package.nameSnapshot, 1, package.pricePaid, sale->amount}};
  document.subtotal = package.pricePaid;
  document.discount = sale->discount;
  document.tax = sale->tax;
  document.total = sale->amount;
  // Deleted customers are included so that an old receipt still shows a name. If no row exists,
  // the name is left unset and the receipt is still built.
  if (const auto customer = db.customersDao().getCustomerIncludingDeleted(package.customerId)) {
    document.customerName = customer->name;
  }
  if (!package.pricingOptionNameSnapshot.isEmpty()) {
    document.details.push_back({QStringLiteral("خيار التسعير"), package.pricingOptionNameSnapshot});
  }
  document.details.push_back({QStringLiteral("الدقائق المشتراة"), toArabicDigits(QString::number(package.totalMinutes))});
  document.details.push_back({QStringLiteral("طريقة الدفع"), packageMethodLabel(sale->paymentMethod)});
  document.details.push_back({QStringLiteral("تاريخ الانتهاء"),
                              package.expiresAt ? formatDate(package.expiresAt->toLocal()) : QStringLiteral("بلا انتهاء")});
  document.details.push_back({QStringLiteral("مرجع العملية"), sale->id});
  return document;
}

// Permission, not-found and database refusals keep their message; anything else is one message.
const FailureMap kReceiptFailures =
    FailureMap()
        .withStandardCode({Thrown::permission, Thrown::notFound, Thrown::database})
        .otherwise(FailureKind::Unexpected, FailureText::fixed(QStringLiteral("تعذر تجهيز إيصال الباقة")));

// Fixes the result type and the failure map for both lookups, so they refuse in the same way.
template <class Body>
Future<ReceiptDocument> runReceipt(AppDatabase& db, Body body) {
  return runRepositoryOperation<ReceiptDocument>(db, kReceiptFailures, std::move(body));
}

}  // namespace

const QString PackageReceiptRepository::kPrintFailed = QStringLiteral("تعذرت الطباعة. الإيصال محفوظ ويمكن إعادة طباعته");

PackageReceiptRepository::PackageReceiptRepository(std::shared_ptr<AppDatabase> db,
                                                   std::shared_ptr<PrintJobRepository> jobs,
                                                   std::shared_ptr<ReceiptPrintDispatcher> dispatcher)
    : db_(std::move(db)), jobs_(std::move(jobs)), dispatcher_(std::move(dispatcher)) {}

Future<ReceiptDocument> PackageReceiptRepository::forPackage(const QString& actorId,
                                                            const QString& customerPackageId) const {
  return runReceipt(*db_, [actorId, customerPackageId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomerFinancials);
    const auto package = d.customerPackagesDao().getById(customerPackageId);
    if (!package) throw NotFoundException(kPackageMissing);
    return purchaseReceipt(d, *package);
  });
}

Future<ReceiptDocument> PackageReceiptRepository::forSale(const QString& actorId, const QString& saleRequestId) const {
  return runReceipt(*db_, [actorId, saleRequestId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::sellPackages);
    // The key is built by the same function sellPackage uses, so the cashier's request id leads to
    // the sale it created. Changing one side alone would leave sales unfindable.
    const auto sale = d.transactionsDao().getTransactionByIdempotencyKey(PackageRepositoryImpl::saleKey(saleRequestId));
    if (!sale || sale->employeeId != actorId.trimmed()) throw NotFoundException(kSaleMissing);
    const auto package = d.customerPackages().lookup("WHERE sale_transaction_id = ?", {sale->id});
    if (!package) throw NotFoundException(kPackageMissing);
    return purchaseReceipt(d, *package);
  });
}

Future<void> PackageReceiptRepository::print(const Result<ReceiptDocument>& document) const {
  // Lets a caller pass the result of forPackage or forSale straight in; a failed lookup never
  // reaches the queue.
  if (document.isFailure()) return QtFuture::makeReadyFuture(Result<void>(document.failure()));
  // The continuation runs later, so it holds its own copy of the dispatcher instead of using this
  // object.
  auto dispatcher = dispatcher_;
  // The document id, which is the sale's id, is passed along as the job's reference. Dispatching
  // returns a future inside a future, and unwrap flattens it so the last step sees the print
  // result itself.
  return jobs_->queueReceipt(document.value(), document.value().id, QStringLiteral("package_sale"), std::nullopt, true)
      .then([dispatcher](const PrintJobModel& job) { return dispatcher->dispatchJob(job.id, true); })
      .unwrap()
      .then([](QFuture<std::optional<PrintDispatchResult>> done) -> Result<void> {
        // Reading the result rethrows whatever the queue or the dispatcher threw. Logic errors are
        // passed on as programming mistakes; other exceptions, a missing outcome and an
        // unsuccessful one all end in the same print failure below.
        try {
          const auto outcome = done.result();
          if (outcome && outcome->success) return Result<void>::ok();
        } catch (const std::logic_error&) {
          throw;
        } catch (...) {
        }
        return DatabaseFailure(kPrintFailed);
      });
}

}  // namespace orvanta
