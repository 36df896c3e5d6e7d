/*
 * Loads a customer's packages with their histories, and the package definitions, turning
 * repository results into emitted states or an error text. The customer's load lists the packages,
 * then loadHistory fetches the histories one after another by calling itself from each answer, and
 * a shared counter keeps an outdated chain from publishing. Selling and refunding only translate
 * the repository's answer, while definition writes go through afterWrite, which reloads the list
 * before it answers.
 */
#include "features/customers/presentation/cubit/package_cubits.h"

#include "features/customers/presentation/cubit/cubit_answer.h"

#include <QPromise>

namespace orvanta {

namespace {

// Gives the failure's message, or nullopt on success. It touches no cubit state, so a failed sale
// or refund leaves the state's failure field as it was.
template <class T>
QFuture<std::optional<QString>> messageOf(Future<T> future) {
  return future.then([](const Result<T>& result) -> std::optional<QString> {
    if (result.isFailure()) return result.failure().message();
    return std::nullopt;
  });
}

// Shared because a QPromise can only be moved, while several callbacks need to finish the same
// one. Qt cancels the future if the last owner goes away before finish().
std::shared_ptr<QPromise<void>> startedPromise() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  return promise;
}

}  // namespace

CustomerPackagesCubit::CustomerPackagesCubit(std::shared_ptr<PackageRepository> repository)
    : repository_(std::move(repository)) {}

QFuture<void> CustomerPackagesCubit::load(const QString& actorId, const QString& customerId, bool includeHistory) {
  // Two overlapping loads get, say, 1 and 2; when the first ends, 1 no longer equals generation_
  // and its result is dropped, though its future still finishes.
  const int generation = ++generation_;
  // Empties both collections too, so the packages of a customer loaded before don't stand in for
  // this one's during the load.
  emitState(CustomerPackagesState{{}, {}, true, std::nullopt});
  auto done = startedPromise();
  auto handled = std::make_shared<bool>(false);
  (void)watch(repository_->listCustomerPackages(actorId, customerId),
              [this, generation, includeHistory, actorId, done, handled](Result<std::vector<CustomerPackage>> listed) {
                *handled = true;
                std::vector<CustomerPackage> packages = listed.isOk() ? listed.value() : std::vector<CustomerPackage>{};
                std::optional<Failure> failure;
                if (listed.isFailure()) failure = listed.failure();
                // SIZE_MAX lies past the end of the list, so without history the first call
                // publishes at once. A failed listing passes an empty vector and ends the same
                // way, carrying its failure.
                loadHistory(generation, std::move(packages), includeHistory ? 0 : SIZE_MAX, {}, std::move(failure),
                            actorId, done);
              })
      .then([done, handled] {
        // When watch ends without having run the callback, nothing else would finish the promise
        // and a caller waiting on load would hang.
        if (!*handled) done->finish();
      });
  return done->future();
}

void CustomerPackagesCubit::loadHistory(int generation, std::vector<CustomerPackage> packages, size_t next,
                                        std::map<QString, std::vector<PackageHistoryEntry>> history,
                                        std::optional<Failure> failure, QString actorId,
                                        std::shared_ptr<QPromise<void>> done) {
  // With two packages next runs 0, 1, 2, and 2 >= 2 publishes packages, histories and failure in
  // one state.
  if (next >= packages.size()) {
    if (generation == generation_) emitState(CustomerPackagesState{std::move(packages), std::move(history), false, std::move(failure)});
    done->finish();
    return;
  }
  const QString id = packages[next].id;
  auto handled = std::make_shared<bool>(false);
  (void)watch(repository_->getHistory(actorId, id),
              [this, generation, packages, next, history, failure, actorId, done, id, handled](
                  Result<std::vector<PackageHistoryEntry>> entries) mutable {
                *handled = true;
                if (entries.isOk()) {
                  history[id] = entries.value();
                } else {
                  // A failed history doesn't stop the chain: its package gets no map entry, the
                  // rest are still fetched, and this failure replaces an earlier one.
                  failure = entries.failure();
                }
                loadHistory(generation, std::move(packages), next + 1, std::move(history), std::move(failure),
                            std::move(actorId), done);
              })
      .then([done, handled] {
        if (!*handled) done->finish();
      });
}

QFuture<SellableDefinitions> CustomerPackagesCubit::sellableDefinitions(const QString& actorId) {
  // The false leaves out what load of the definitions cubit asks for with true, the archived ones.
  // The list is returned, not emitted.
  return repository_->listDefinitions(actorId, false).then([](const Result<std::vector<PackageDefinition>>& listed) {
    if (listed.isFailure()) return SellableDefinitions{{}, listed.failure().message()};
    return SellableDefinitions{listed.value(), std::nullopt};
  });
}

QFuture<std::optional<QString>> CustomerPackagesCubit::sell(const QString& actorId, const PackageSaleRequest& request) {
  return messageOf(repository_->sellPackage(actorId, request.customerId, request.definitionId, request.paymentMethod,
                                            request.requestId));
}

QFuture<std::optional<QString>> CustomerPackagesCubit::refund(const QString& actorId,
                                                              const std::optional<PackageRefundApproval>& approval,
                                                              const QString& customerPackageId,
                                                              std::optional<PaymentMethodKind> paymentMethod) {
  return messageOf(repository_->refundPackage(actorId, approval, customerPackageId, paymentMethod));
}

PackageDefinitionsCubit::PackageDefinitionsCubit(std::shared_ptr<PackageRepository> repository)
    : repository_(std::move(repository)) {}

QFuture<void> PackageDefinitionsCubit::load(const QString& actorId) {
  PackageDefinitionsState loading = state();
  loading.isLoading = true;
  loading.failure.reset();
  emitState(loading);
  auto done = startedPromise();
  auto handled = std::make_shared<bool>(false);
  (void)watch(repository_->listDefinitions(actorId, true), [this, done, handled](Result<std::vector<PackageDefinition>> listed) {
    *handled = true;
    if (listed.isOk()) {
      emitState(PackageDefinitionsState{listed.value(), false, std::nullopt});
    } else {
      emitState(PackageDefinitionsState{state().definitions, false, listed.failure()});
    }
    done->finish();
  }).then([done, handled] {
    if (!*handled) done->finish();
  });
  return done->future();
}

// A failed write answers its message without a reload. After a successful one the answer waits for
// load but stays nullopt even if that reload fails; the reload's failure is then in the state.
QFuture<std::optional<QString>> PackageDefinitionsCubit::afterWrite(const QString& actorId, Future<PackageDefinition> write) {
  CubitAnswer<std::optional<QString>> answer;
  write.then(continuationContext(this), [this, alive = QPointer<QObject>(this), answer, actorId](Result<PackageDefinition> result) {
    if (result.isFailure()) return answer.finish(result.failure().message());
    // alive is tested first because isClosed() would read a destroyed cubit. The write has
    // succeeded by now, so the answer is still nullopt.
    if (!alive || isClosed()) return answer.finish(std::nullopt);
    (void)load(actorId).then(continuationContext(this), [answer] { answer.finish(std::nullopt); });
  });
  return answer.future();
}

QFuture<std::optional<QString>> PackageDefinitionsCubit::save(const QString& actorId,
                                                              const std::optional<QString>& definitionId,
                                                              const PackageDefinitionInput& input) {
  return afterWrite(actorId, definitionId ? repository_->updateDefinition(actorId, *definitionId, input)
                                          : repository_->createDefinition(actorId, input));
}

QFuture<std::optional<QString>> PackageDefinitionsCubit::setActive(const QString& actorId, const QString& definitionId,
                                                                   bool active) {
  return afterWrite(actorId, repository_->setDefinitionActive(actorId, definitionId, active));
}

}  // namespace orvanta
