#pragma once

#include "features/sessions/domain/repositories/session_tab_repository.h"

#include <memory>

namespace orvanta {

struct VoidSessionChargeParams {
  QString transactionId;  // the "session_charge" to void
  QString reason;
  QString employeeId;  // the acting user
};

// Checks the request, then hands it on trimmed.
class VoidSessionCharge {
 public:
  explicit VoidSessionCharge(std::shared_ptr<SessionTabRepository> repository) : repository_(std::move(repository)) {}
  Future<void> call(const VoidSessionChargeParams& params) const;

 private:
  std::shared_ptr<SessionTabRepository> repository_;
};

}  // namespace orvanta
