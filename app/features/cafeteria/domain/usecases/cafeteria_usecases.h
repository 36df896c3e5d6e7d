#pragma once

#include "core/usecases/usecase.h"
#include "features/cafeteria/domain/repositories/cafeteria_repository.h"

#include <optional>
#include <vector>

namespace orvanta {

// The first refusal of an order's lines and total before anything is sent to the file, or none.
// Checked in this order: no lines, a total below 1, neither a session nor a name, a line below one
// unit or below a zero price, a line total that is not quantity × unit price, a total that is not
// the sum of the lines. Every refusal is a ValidationFailure "VALIDATION_ERROR".
[[nodiscard]] std::optional<Failure> createOrderInputFailure(const CreateCafeteriaOrderParams& params);

class GetActiveOrders : public RepositoryUseCase<CafeteriaRepository, std::vector<CafeteriaOrder>, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<CafeteriaOrder>> call(const NoParams& = {}) override { return repository_->getActiveOrders(); }
};

class GetOrderHistory
    : public RepositoryUseCase<CafeteriaRepository, std::vector<CafeteriaOrder>, GetOrderHistoryParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<CafeteriaOrder>> call(const GetOrderHistoryParams& p) override {
    return repository_->getOrderHistory(p.startDate, p.endDate);
  }
};

class CreateCafeteriaOrder : public RepositoryUseCase<CafeteriaRepository, CafeteriaOrder, CreateCafeteriaOrderParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CafeteriaOrder> call(const CreateCafeteriaOrderParams& p) override;
};

class UpdateOrderStatus : public RepositoryUseCase<CafeteriaRepository, CafeteriaOrder, UpdateOrderStatusParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CafeteriaOrder> call(const UpdateOrderStatusParams& p) override {
    return repository_->updateOrderStatus(p.orderId, p.status, p.employeeId);
  }
};

class CompleteOrder : public RepositoryUseCase<CafeteriaRepository, CafeteriaOrder, CompleteOrderParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CafeteriaOrder> call(const CompleteOrderParams& p) override {
    return repository_->completeOrder(p.orderId, p.employeeId, p.paymentMethod, p.customerId, p.creditOverride,
                                      p.taxRateBps);
  }
};

class LinkOrderToSession : public RepositoryUseCase<CafeteriaRepository, CafeteriaOrder, LinkOrderToSessionParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CafeteriaOrder> call(const LinkOrderToSessionParams& p) override {
    return repository_->linkOrderToSession(p.employeeId, p.orderId, p.sessionId);
  }
};

// Voids a whole order of a running session's tab, returning its stock. A blank reason is
// "VOID_REASON_REQUIRED", another blank field "بيانات الإلغاء غير مكتملة", both before the
// repository is asked; the fields go on trimmed.
class VoidTabOrder : public RepositoryUseCase<CafeteriaRepository, void, VoidTabOrderParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const VoidTabOrderParams& p) override;
};

// Voids one line: the order is cancelled and its other lines go on as a replacement order, which
// is the answer (none when the line was the last). The input checks of VoidTabOrder.
class VoidTabOrderItem
    : public RepositoryUseCase<CafeteriaRepository, std::optional<CafeteriaOrder>, VoidTabOrderItemParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::optional<CafeteriaOrder>> call(const VoidTabOrderItemParams& p) override;
};

}  // namespace orvanta
