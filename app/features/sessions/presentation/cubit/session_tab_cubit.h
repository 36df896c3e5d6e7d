#pragma once

#include "core/state/cubit.h"
#include "features/sessions/domain/entities/session_bill.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class TabOrderVoidPort;
class VoidSessionCharge;

struct SessionTabState {
  bool isBusy = false;
  std::optional<QString> errorMessage;  // of the last refusal

  friend bool operator==(const SessionTabState&, const SessionTabState&) = default;
};

// Takes one line off a running session's tab: a point-of-sale charge through VoidSessionCharge,
// a whole cafeteria order or one item of it through the tab order port.
class SessionTabCubit : public Cubit<SessionTabState> {
 public:
  SessionTabCubit(std::shared_ptr<VoidSessionCharge> voidSessionCharge, std::shared_ptr<TabOrderVoidPort> tabOrders);

  // True once voided; false on a refusal, whose message the state then holds.
  QFuture<bool> voidLine(const QString& actorUserId, const std::optional<QString>& itemId, const BillLine& line,
                         const QString& reason);

 private:
  std::shared_ptr<VoidSessionCharge> voidSessionCharge_;
  std::shared_ptr<TabOrderVoidPort> tabOrders_;
};

}  // namespace orvanta
