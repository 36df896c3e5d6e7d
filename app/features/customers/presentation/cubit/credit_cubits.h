#pragma once

#include "core/state/cubit.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/customers/domain/entities/debt_aging.h"
#include "features/customers/domain/repositories/credit_due_dates_repository.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Clock;

struct CustomerCreditState {
  bool isLoading = false;
  bool isSaving = false;
  std::optional<Failure> failure;
  std::optional<CustomerCreditFigures> figures;
  std::optional<std::vector<DebtHistoryEntry>> history;

  friend bool operator==(const CustomerCreditState&, const CustomerCreditState&) = default;
};

// A customer's credit figures, optionally the debt history, and the two credit commands. A part
// that failed or was not asked keeps its previous value; a history failure is the one shown.
class CustomerCreditCubit : public Cubit<CustomerCreditState> {
 public:
  CustomerCreditCubit(std::shared_ptr<CollectCustomerDebt> collect, std::shared_ptr<GetCustomerCredit> getCredit,
                      std::shared_ptr<GetDebtHistory> getHistory, std::shared_ptr<SetCustomerCreditTerms> setTerms);

  // Finishes once the state holds the answer (or the holder closed).
  QFuture<bool> load(const QString& actorId, const QString& customerId, bool withHistory = false);
  // The new figures, or none on failure (the state then carries it).
  QFuture<std::optional<CustomerCreditFigures>> setTerms(const QString& actorId, const QString& customerId,
                                                         bool enabled, int64_t limitPiastres);
  // Does not refresh the figures: the caller reloads.
  QFuture<std::optional<DebtCollectionReceipt>> collect(const QString& actorId, int64_t amount,
                                                        const QString& customerId, PaymentMethodKind method,
                                                        const QString& requestId);

 private:
  template <class T>
  QFuture<std::optional<T>> save(Future<T> call, bool storeFigures);

  std::shared_ptr<CollectCustomerDebt> collect_;
  std::shared_ptr<GetCustomerCredit> getCredit_;
  std::shared_ptr<GetDebtHistory> getHistory_;
  std::shared_ptr<SetCustomerCreditTerms> setTerms_;
};

struct DebtAgingState {
  bool isLoading = false;
  bool loaded = false;
  DebtAging aging;
  std::optional<int64_t> creditTermsDays;
  std::optional<Failure> failure;

  friend bool operator==(const DebtAgingState&, const DebtAgingState&) = default;
};

// A customer's debt aging and payment terms.
class DebtAgingCubit : public Cubit<DebtAgingState> {
 public:
  explicit DebtAgingCubit(std::shared_ptr<CreditDueDatesRepository> repository, std::shared_ptr<const Clock> clock = nullptr);

  QFuture<bool> load(const QString& actorId, const QString& customerId);
  // None on success, else the failure's message (the state is then left as it was).
  QFuture<std::optional<QString>> setTerms(const QString& actorId, const QString& customerId,
                                           const std::optional<int64_t>& days);
  [[nodiscard]] DateTime now() const;

 private:
  std::shared_ptr<CreditDueDatesRepository> repository_;
  std::shared_ptr<const Clock> clock_;
};

struct OverdueCustomersState {
  bool active = false;
  bool loading = false;
  std::vector<OverdueCustomer> rows;
  std::optional<Failure> failure;

  friend bool operator==(const OverdueCustomersState&, const OverdueCustomersState&) = default;
};

// The overdue list while the customers page's overdue filter is on. Only the newest load may
// change the state; switching off drops a load in flight and keeps the last rows.
class OverdueCustomersCubit : public Cubit<OverdueCustomersState> {
 public:
  explicit OverdueCustomersCubit(std::shared_ptr<CreditDueDatesRepository> repository,
                                 std::shared_ptr<const Clock> clock = nullptr);

  QFuture<bool> setActive(bool active, const QString& actorId);
  QFuture<bool> refreshIfActive(const QString& actorId);
  [[nodiscard]] DateTime now() const;

 private:
  QFuture<bool> loadRows(const QString& actorId);

  std::shared_ptr<CreditDueDatesRepository> repository_;
  std::shared_ptr<const Clock> clock_;
  int loads_ = 0;
};

}  // namespace orvanta
