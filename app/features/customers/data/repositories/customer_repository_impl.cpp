/*
 * Puts the customer operations on the database worker and turns whatever they throw into failures
 * through one shared table. The work itself is done by three collaborators: the register data
 * source, the credit data source and the merge service. Register calls have their permission
 * checked here, since that data source checks none, and the check must come first in each body.
 * Credit and merge calls pass the actor's id down with the other arguments instead.
 */
#include "features/customers/data/repositories/customer_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "features/customers/data/datasources/customer_credit_local_data_source.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"

namespace orvanta {

namespace {

// A phone held by another customer comes back as the conflict that names the holder.
const FailureMap kCustomerFailures =
    FailureMap()
        .withStandardCode({Thrown::notFound, Thrown::permission})
        .keeping({Thrown::validation, Thrown::database, Thrown::conflict})
        .otherwise(FailureKind::Unexpected, FailureText::afterTextForm(QStringLiteral("فشل تنفيذ عملية العميل: ")));

// One operation on the worker: `body(db)`, whatever it throws mapped to a failure.
template <class T, class Body>
Future<T> runCustomerOperation(AppDatabase& db, Body body) {
  // Every method of the repository goes through here, so one change to kCustomerFailures alters
  // how all of them report errors.
  return runRepositoryOperation<T>(db, kCustomerFailures, std::move(body));
}

}  // namespace

// The credit data source is built here from the clock, while the other two collaborators are
// handed in. The clock is moved into it and the repository keeps no copy.
CustomerRepositoryImpl::CustomerRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                               std::shared_ptr<const CustomersLocalDataSource> dataSource,
                                               std::shared_ptr<const CustomerMergeService> mergeService,
                                               std::shared_ptr<const Clock> clock)
    : db_(std::move(db)),
      dataSource_(std::move(dataSource)),
      mergeService_(std::move(mergeService)),
      credit_(std::make_shared<CustomerCreditLocalDataSource>(std::move(clock))) {}

// The lambda holds its own shared pointer to the data source and copies of the arguments, because
// it runs on the worker and may outlive the caller's references. The other methods capture in the
// same way.
Future<std::vector<Customer>> CustomerRepositoryImpl::search(const QString& actorId, const QString& query) {
  return runCustomerOperation<std::vector<Customer>>(*db_, [source = dataSource_, actorId, query](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    return source->search(d, query);
  });
}

Future<Customer> CustomerRepositoryImpl::create(const QString& actorId, const QString& name,
                                                const std::optional<QString>& notes,
                                                const std::optional<QString>& phone) {
  return runCustomerOperation<Customer>(*db_, [source = dataSource_, actorId, name, notes, phone](AppDatabase& d) {
    // A refusal throws before the data source is called, so nothing is written, and the failure
    // table gives it the standard permission code.
    requireActorPermissionNow(d, actorId, Permission::editCustomers);
    return source->create(d, name, notes, phone);
  });
}

Future<Customer> CustomerRepositoryImpl::edit(const QString& actorId, const QString& customerId, const QString& name,
                                              const std::optional<QString>& notes,
                                              const std::optional<QString>& phone) {
  // A phone already held by another customer is not looked for here; the data source throws for
  // it, and the table keeps that conflict's own code.
  return runCustomerOperation<Customer>(
      *db_, [source = dataSource_, actorId, customerId, name, notes, phone](AppDatabase& d) {
        requireActorPermissionNow(d, actorId, Permission::editCustomers);
        return source->edit(d, customerId, name, notes, phone);
      });
}

Future<void> CustomerRepositoryImpl::archive(const QString& actorId, const QString& customerId) {
  return runCustomerOperation<void>(*db_, [source = dataSource_, actorId, customerId](AppDatabase& d) {
    // Archiving needs the same right as editing. Whether the customer may be archived, for example
    // with money still owed, is decided by the data source.
    requireActorPermissionNow(d, actorId, Permission::editCustomers);
    source->archive(d, customerId);
  });
}

// Works with two levels of permission: viewCustomers is required to get a profile at all, while
// viewCustomerFinancials only decides whether its money figures are included.
Future<CustomerProfileSummary> CustomerRepositoryImpl::getProfileSummary(const QString& actorId,
                                                                         const QString& customerId) {
  return runCustomerOperation<CustomerProfileSummary>(*db_, [source = dataSource_, actorId, customerId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    CustomerProfileSummary summary = source->loadProfile(d, customerId);
    // The missing right is an expected outcome here, so it shapes the answer instead of failing
    // the call. Only PermissionException is caught; a database error raised during the check still
    // reaches the failure table.
    try {
      requireActorPermissionNow(d, actorId, Permission::viewCustomerFinancials);
    } catch (const PermissionException&) {
      // The full summary was loaded before this point, so the figures must be removed here, before
      // the value leaves the worker.
      return summary.withoutMoneyFigures();
    }
    return summary;
  });
}

// No right is checked in this body; actorId goes to the credit data source as an argument, as in
// the other credit methods below.
Future<CustomerCreditFigures> CustomerRepositoryImpl::getCreditFigures(const QString& actorId,
                                                                       const QString& customerId) {
  return runCustomerOperation<CustomerCreditFigures>(
      *db_, [credit = credit_, actorId, customerId](AppDatabase& d) { return credit->figures(d, actorId, customerId); });
}

Future<std::vector<DebtHistoryEntry>> CustomerRepositoryImpl::getDebtHistory(const QString& actorId,
                                                                             const QString& customerId) {
  return runCustomerOperation<std::vector<DebtHistoryEntry>>(
      *db_, [credit = credit_, actorId, customerId](AppDatabase& d) { return credit->debtHistory(d, actorId, customerId); });
}

// The limit is a whole number of piastres and is handed on unchanged together with the enabled
// flag; no range is checked at this level.
Future<CustomerCreditFigures> CustomerRepositoryImpl::setCreditTerms(const QString& actorId, const QString& customerId,
                                                                     bool enabled, int64_t limitPiastres) {
  return runCustomerOperation<CustomerCreditFigures>(
      *db_, [credit = credit_, actorId, customerId, enabled, limitPiastres](AppDatabase& d) {
        return credit->setCreditTerms(d, actorId, customerId, enabled, limitPiastres);
      });
}

Future<DebtCollectionReceipt> CustomerRepositoryImpl::collectDebt(const QString& actorId, const QString& customerId,
                                                                  int64_t amountPiastres, PaymentMethodKind method,
                                                                  const QString& requestId) {
  return runCustomerOperation<DebtCollectionReceipt>(
      *db_, [credit = credit_, actorId, customerId, amountPiastres, method, requestId](AppDatabase& d) {
        // The amount comes before the customer id here, unlike in this method's own parameters.
        // The request id is the caller's and is passed through as given, not generated here.
        return credit->collectDebt(d, actorId, amountPiastres, customerId, method, requestId);
      });
}

Future<CustomerMergePreview> CustomerRepositoryImpl::previewMerge(const QString& actorId, const QString& sourceId,
                                                                  const QString& survivorId) {
  return runCustomerOperation<CustomerMergePreview>(
      *db_, [merge = mergeService_, actorId, sourceId, survivorId](AppDatabase& d) {
        // The order differs from this method's own: source, survivor, then actor. All three are
        // QString, so a swapped pair would still compile and would preview the wrong merge.
        return merge->previewMerge(d, sourceId, survivorId, actorId);
      });
}

// Takes the preview the caller was working from and passes it on whole, so the merge service has
// it at hand when the merge runs on the worker.
Future<CustomerMergeReceipt> CustomerRepositoryImpl::mergeCustomers(const QString& actorId,
                                                                    const CustomerMergePreview& expectedPreview,
                                                                    const QString& reason, const QString& requestId,
                                                                    const QString& sourceId,
                                                                    const QString& survivorId) {
  return runCustomerOperation<CustomerMergeReceipt>(
      *db_, [merge = mergeService_, actorId, expectedPreview, reason, requestId, sourceId, survivorId](AppDatabase& d) {
        // Four of these arguments are QString in a row, reason, request id, source and survivor,
        // so the compiler cannot catch a mix-up; exchanging the last two would reverse the
        // direction of the merge.
        return merge->mergeCustomers(d, actorId, expectedPreview, reason, requestId, sourceId, survivorId);
      });
}

}  // namespace orvanta
