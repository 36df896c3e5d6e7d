#pragma once

#include "core/state/cubit.h"
#include "features/customers/domain/entities/customer_merge.h"
#include "features/customers/domain/usecases/customer_usecases.h"
#include "features/customers/presentation/cubit/customer_list_states.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The picker's search, quick-add and duplicate lookup. Only the answer to the newest request
// changes the state; a late older answer is still returned to its caller.
class CustomerPickerCubit : public Cubit<CustomerPickerState> {
 public:
  CustomerPickerCubit(std::shared_ptr<SearchCustomers> search, std::shared_ptr<CreateCustomer> create,
                      std::shared_ptr<GetCustomerProfileSummary> profile);

  QFuture<std::optional<std::vector<Customer>>> search(const QString& actorId, const QString& query);
  QFuture<std::optional<Customer>> create(const CreateCustomerParams& params);
  // The customer of that id's profile: the survivor when the id was merged.
  QFuture<std::optional<Customer>> existing(const QString& actorId, const QString& customerId);

 private:
  std::shared_ptr<SearchCustomers> search_;
  std::shared_ptr<CreateCustomer> create_;
  std::shared_ptr<GetCustomerProfileSummary> profile_;
  int requests_ = 0;
};

// The customers screen's list: searches, and create, edit and archive followed by a search for
// the query shown.
class CustomersListCubit : public Cubit<CustomersListState> {
 public:
  CustomersListCubit(std::shared_ptr<SearchCustomers> search, std::shared_ptr<CreateCustomer> create,
                     std::shared_ptr<EditCustomer> edit, std::shared_ptr<ArchiveCustomer> archive);

  QFuture<void> search(const QString& actorId, const QString& query);
  QFuture<std::optional<Customer>> create(const CreateCustomerParams& params);
  QFuture<std::optional<Customer>> edit(const EditCustomerParams& params);
  QFuture<bool> archive(const ArchiveCustomerParams& params);

 private:
  template <class T>
  QFuture<std::optional<T>> change(const QString& actorId, Future<T> call);

  std::shared_ptr<SearchCustomers> search_;
  std::shared_ptr<CreateCustomer> create_;
  std::shared_ptr<EditCustomer> edit_;
  std::shared_ptr<ArchiveCustomer> archive_;
  int requests_ = 0;
};

struct CustomerProfileState {
  bool isLoading = false;
  std::optional<Failure> failure;
  std::optional<CustomerProfileSummary> summary;

  friend bool operator==(const CustomerProfileState&, const CustomerProfileState&) = default;
};

class CustomerProfileCubit : public Cubit<CustomerProfileState> {
 public:
  explicit CustomerProfileCubit(std::shared_ptr<GetCustomerProfileSummary> getProfile,
                                CustomerProfileState initial = {});

  // Keeps the summary shown while loading and after a failure.
  QFuture<void> load(const QString& actorId, const QString& customerId);

 private:
  std::shared_ptr<GetCustomerProfileSummary> getProfile_;
};

enum class CustomerMergeStatus { idle, loadingPreview, preview, submitting, success, failure };

struct CustomerMergeState {
  CustomerMergeStatus status = CustomerMergeStatus::idle;
  std::optional<CustomerMergePreview> preview;
  std::optional<Failure> failure;
  std::optional<CustomerMergeReceipt> receipt;

  friend bool operator==(const CustomerMergeState&, const CustomerMergeState&) = default;
};

// The merge dialog's state. One request id for the holder's whole life, so a confirmation sent
// again after a failure finds the first merge instead of merging twice.
class CustomerMergeCubit : public Cubit<CustomerMergeState> {
 public:
  explicit CustomerMergeCubit(std::shared_ptr<CustomerRepository> repository);

  QFuture<void> loadPreview(const QString& actorId, const QString& sourceId, const QString& survivorId);
  void clearPreview();
  QFuture<void> confirm(const QString& actorId, const QString& reason);
  // The customers a source can be merged into; a failure ends the future with its message.
  QFuture<std::vector<Customer>> searchSurvivors(const QString& actorId, const QString& query, const QString& sourceId);

  [[nodiscard]] const QString& requestId() const { return requestId_; }

 private:
  std::shared_ptr<CustomerRepository> repository_;
  QString requestId_;
  int requests_ = 0;
};

}  // namespace orvanta
