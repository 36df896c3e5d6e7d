/*
 * Turns customer reads and commands into emitted states for the picker, the customers list, a
 * customer's profile and the merge dialog. Most methods follow one path: emit a loading state,
 * start the call, then emit the outcome in a handler run through `watch`, which a closed holder
 * skips. Where an older answer could overwrite a newer one, `requests_` is raised at the start and
 * compared in the handler. The list's create, edit and archive end in a fresh search before they
 * answer. A merge has to pass through a loaded preview before it can be confirmed.
 */
#include "features/customers/presentation/cubit/customer_cubits.h"

#include "core/utils/continuation_context.h"
#include "core/utils/id_generator.h"
#include "features/customers/presentation/cubit/cubit_answer.h"

#include <QPromise>

#include <stdexcept>

namespace orvanta {

namespace {

template <class T>
using Answer = CubitAnswer<T>;

// Every merge state is built whole: a field its status does not name is none.
CustomerMergeState mergeState(CustomerMergeStatus status, std::optional<CustomerMergePreview> preview = std::nullopt,
                              std::optional<Failure> failure = std::nullopt,
                              std::optional<CustomerMergeReceipt> receipt = std::nullopt) {
  CustomerMergeState state;
  state.status = status;
  state.preview = std::move(preview);
  state.failure = std::move(failure);
  state.receipt = std::move(receipt);
  return state;
}

}  // namespace

CustomerPickerCubit::CustomerPickerCubit(std::shared_ptr<SearchCustomers> search, std::shared_ptr<CreateCustomer> create,
                                         std::shared_ptr<GetCustomerProfileSummary> profile)
    : search_(std::move(search)), create_(std::move(create)), profile_(std::move(profile)) {}

// The number captured here decides whether the answer may touch the state. With searches 1 and 2
// in flight, answer 1 finds `requests_` at 2 and leaves the state alone, yet its caller still gets
// its rows or none.
QFuture<std::optional<std::vector<Customer>>> CustomerPickerCubit::search(const QString& actorId, const QString& query) {
  const int request = ++requests_;
  // The query is stored at once, while the customers of the previous search stay in the state
  // until new ones replace them.
  emitState(state().copyWith(true, std::nullopt, std::nullopt, query));
  // The handler answers before it returns, so the trailing `then` matters only when the handler
  // was skipped: `finish` ignores a second value, and the caller gets none instead of waiting
  // forever.
  Answer<std::optional<std::vector<Customer>>> answer;
  (void)watch(search_->call({actorId, query}), [this, request, answer](Result<std::vector<Customer>> result) {
    const bool current = request == requests_;
    if (result.isFailure()) {
      if (current) emitState(state().copyWith(false, result.failure()));
      return answer.finish(std::nullopt);
    }
    if (current) emitState(state().copyWith(false, std::nullopt, result.value()));
    answer.finish(result.value());
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

QFuture<std::optional<Customer>> CustomerPickerCubit::create(const CreateCustomerParams& params) {
  // Raising the counter makes a search already in flight stale, so its late answer can't replace
  // the state this command emits.
  ++requests_;
  emitState(state().copyWith(true));
  Answer<std::optional<Customer>> answer;
  (void)watch(create_->call(params), [this, answer](Result<Customer> result) {
    if (result.isFailure()) {
      emitState(state().copyWith(false, result.failure()));
      return answer.finish(std::nullopt);
    }
    emitState(state().copyWith(false));
    answer.finish(result.value());
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

// Emits no loading state, and a success goes to the caller alone; only a failure is written to the
// state.
QFuture<std::optional<Customer>> CustomerPickerCubit::existing(const QString& actorId, const QString& customerId) {
  Answer<std::optional<Customer>> answer;
  (void)watch(profile_->call({actorId, customerId}), [this, answer](Result<CustomerProfileSummary> result) {
    if (result.isFailure()) {
      emitState(state().copyWith(false, result.failure()));
      return answer.finish(std::nullopt);
    }
    answer.finish(result.value().customer);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

CustomersListCubit::CustomersListCubit(std::shared_ptr<SearchCustomers> search, std::shared_ptr<CreateCustomer> create,
                                       std::shared_ptr<EditCustomer> edit, std::shared_ptr<ArchiveCustomer> archive)
    : search_(std::move(search)), create_(std::move(create)), edit_(std::move(edit)), archive_(std::move(archive)) {}

// Unlike the picker's search, a superseded answer is dropped whole, rows and failure alike. The
// returned future carries no value, so it doesn't tell whether the state was changed.
QFuture<void> CustomersListCubit::search(const QString& actorId, const QString& query) {
  const int request = ++requests_;
  emitState(state().copyWith(true, std::nullopt, std::nullopt, query));
  return watch(search_->call({actorId, query}), [this, request](Result<std::vector<Customer>> result) {
    if (request != requests_) return;
    if (result.isFailure()) {
      emitState(state().copyWith(false, result.failure()));
    } else {
      emitState(state().copyWith(false, std::nullopt, std::move(result).value()));
    }
  });
}

// Runs one command, then repeats the search for the query held when the command answers, not the
// one held when it began. The caller gets the command's value once that search has ended, even if
// the search failed; such a failure shows in the state only. A failed command skips the search and
// keeps the listed rows.
template <class T>
QFuture<std::optional<T>> CustomersListCubit::change(const QString& actorId, Future<T> call) {
  ++requests_;
  emitState(state().copyWith(true));
  Answer<std::optional<T>> answer;
  // On success the handler returns while the follow-up search is still running. Without this flag
  // the trailing `then` would answer none at that point, and the caller would take a completed
  // command for a failed one.
  auto handled = std::make_shared<bool>(false);
  (void)watch(call, [this, actorId, answer, handled](Result<T> result) {
    *handled = true;
    if (result.isFailure()) {
      emitState(state().copyWith(false, result.failure()));
      return answer.finish(std::nullopt);
    }
    (void)search(actorId, state().query).then(continuationContext(this), [answer, result] { answer.finish(result.value()); });
  }).then([answer, handled] {
    if (!*handled) answer.finishFallback();  // the holder closed first
  });
  return answer.future();
}

// The call is started while the arguments are evaluated, so before `change` raises the counter and
// emits the loading state.
QFuture<std::optional<Customer>> CustomersListCubit::create(const CreateCustomerParams& params) {
  return change<Customer>(params.actorId, create_->call(params));
}

QFuture<std::optional<Customer>> CustomersListCubit::edit(const EditCustomerParams& params) {
  return change<Customer>(params.actorId, edit_->call(params));
}

// Same course as `change`, but a `Result<void>` has no value to hand back, so the answer is true
// once the follow-up search has ended and false when the command failed or the holder closed
// first.
QFuture<bool> CustomersListCubit::archive(const ArchiveCustomerParams& params) {
  ++requests_;
  emitState(state().copyWith(true));
  Answer<bool> answer(false);
  auto handled = std::make_shared<bool>(false);
  // The handler runs after this method has returned, when the caller's `params` may be gone, so it
  // needs its own copy.
  const QString actorId = params.actorId;
  (void)watch(archive_->call(params), [this, actorId, answer, handled](Result<void> result) {
    *handled = true;
    if (result.isFailure()) {
      emitState(state().copyWith(false, result.failure()));
      return answer.finish(false);
    }
    (void)search(actorId, state().query).then(continuationContext(this), [answer] { answer.finish(true); });
  }).then([answer, handled] {
    if (!*handled) answer.finishFallback();  // the holder closed first
  });
  return answer.future();
}

CustomerProfileCubit::CustomerProfileCubit(std::shared_ptr<GetCustomerProfileSummary> getProfile,
                                           CustomerProfileState initial)
    : Cubit(std::move(initial)), getProfile_(std::move(getProfile)) {}

QFuture<void> CustomerProfileCubit::load(const QString& actorId, const QString& customerId) {
  CustomerProfileState loading = state();
  loading.isLoading = true;
  loading.failure.reset();
  emitState(loading);
  return watch(getProfile_->call({actorId, customerId}), [this](Result<CustomerProfileSummary> result) {
    // Starts from the state as it is now, not from the `loading` copy, so that whatever was
    // emitted in the meantime is kept.
    CustomerProfileState next = state();
    next.isLoading = false;
    if (result.isFailure()) {
      next.failure = result.failure();
    } else {
      next.failure.reset();
      next.summary = std::move(result).value();
    }
    emitState(next);
  });
}

CustomerMergeCubit::CustomerMergeCubit(std::shared_ptr<CustomerRepository> repository)
    : repository_(std::move(repository)), requestId_(newUuidV4()) {}

QFuture<void> CustomerMergeCubit::loadPreview(const QString& actorId, const QString& sourceId,
                                              const QString& survivorId) {
  // While a merge is being sent, its preview and status must stay in place, so the request is
  // ignored and a finished future returned.
  if (state().status == CustomerMergeStatus::submitting) return QtFuture::makeReadyFuture();
  const int request = ++requests_;
  // This drops the earlier preview too, so `confirm` does nothing until the new pair has been
  // previewed.
  emitState(mergeState(CustomerMergeStatus::loadingPreview));
  return watch(repository_->previewMerge(actorId, sourceId, survivorId),
               [this, request](Result<CustomerMergePreview> result) {
                 // If the survivor is changed while preview 1 is loading, preview 2 raises the
                 // counter and answer 1 is dropped; the preview shown then belongs to the pair
                 // asked for last.
                 if (request != requests_) return;
                 if (result.isFailure()) {
                   emitState(mergeState(CustomerMergeStatus::failure, std::nullopt, result.failure()));
                 } else {
                   emitState(mergeState(CustomerMergeStatus::preview, result.value()));
                 }
               });
}

void CustomerMergeCubit::clearPreview() {
  if (state().status == CustomerMergeStatus::submitting) return;
  // Without this, a preview still in flight would reappear after being cleared.
  ++requests_;
  emitState(mergeState(CustomerMergeStatus::idle));
}

// Sends only from the `preview` status and with a reason that isn't blank; otherwise it returns a
// finished future and changes nothing. After a failed merge the status is `failure`, so
// `loadPreview` has to succeed again before another confirmation goes out, which then carries the
// same request id.
QFuture<void> CustomerMergeCubit::confirm(const QString& actorId, const QString& reason) {
  if (state().status != CustomerMergeStatus::preview || !state().preview || reason.trimmed().isEmpty()) {
    return QtFuture::makeReadyFuture();
  }
  // A copy, because the next emit replaces the state it is read from. The merge is sent with
  // exactly the preview that was shown.
  const CustomerMergePreview held = *state().preview;
  emitState(mergeState(CustomerMergeStatus::submitting, held));
  // The handler needs no request number: during `submitting`, `loadPreview`, `clearPreview` and a
  // second `confirm` all return early.
  return watch(repository_->mergeCustomers(actorId, held, reason.trimmed(), requestId_, held.source.customerId,
                                           held.survivor.customerId),
               [this, held](Result<CustomerMergeReceipt> result) {
                 if (result.isFailure()) {
                   // The preview stays beside the failure, whereas a success leaves only the
                   // receipt.
                   emitState(mergeState(CustomerMergeStatus::failure, held, result.failure()));
                 } else {
                   emitState(mergeState(CustomerMergeStatus::success, std::nullopt, std::nullopt, result.value()));
                 }
               });
}

// Bypasses the state and `watch`: the continuation captures only the source id, so it doesn't
// depend on this holder still being open.
QFuture<std::vector<Customer>> CustomerMergeCubit::searchSurvivors(const QString& actorId, const QString& query,
                                                                   const QString& sourceId) {
  return repository_->search(actorId, query).then([sourceId](Result<std::vector<Customer>> result) {
    // An exception thrown in a `QFuture` continuation is stored in the returned future, which is
    // how the failure's message reaches the caller.
    if (result.isFailure()) throw std::runtime_error(result.failure().message().toStdString());
    std::vector<Customer> offered;
    for (auto& c : result.value()) {
      // A customer can't be merged into itself: for source 7, matches 7 and 9 become just 9.
      if (c.id != sourceId) offered.push_back(std::move(c));
    }
    return offered;
  });
}

}  // namespace orvanta
