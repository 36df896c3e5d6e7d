#pragma once

#include "core/state/cubit.h"
#include "features/sessions/domain/entities/session_bill.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class VoidSessionCharge;
class VoidTabOrder;
class VoidTabOrderItem;

struct SessionTabState {
  bool isBusy = false;
  std::optional<QString> errorMessage;  // of the last refusal

  friend bool operator==(const SessionTabState&, const SessionTabState&) = default;
};

// Takes one line off a running session's tab: a point-of-sale charge through VoidSessionCharge,
// a whole cafeteria order through VoidTabOrder, one item of it through VoidTabOrderItem.
class SessionTabCubit : public Cubit<SessionTabState> {
 public:
  SessionTabCubit(std::shared_ptr<VoidSessionCharge> voidSessionCharge, std::shared_ptr<VoidTabOrder> voidTabOrder,
                  std::shared_ptr<VoidTabOrderItem> voidTabOrderItem);

  // True once voided; false on a refusal, whose message the state then holds.
  QFuture<bool> voidLine(const QString& actorUserId, const std::optional<QString>& itemId, const BillLine& line,
                         const QString& reason);

 private:
  std::shared_ptr<VoidSessionCharge> voidSessionCharge_;
  std::shared_ptr<VoidTabOrder> voidTabOrder_;
  std::shared_ptr<VoidTabOrderItem> voidTabOrderItem_;
};

}  // namespace orvanta
