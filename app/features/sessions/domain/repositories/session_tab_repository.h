#pragma once

#include "core/error/result.h"

#include <QString>

namespace orvanta {

// Taking a point-of-sale charge off a running session's tab before it is settled. No money moves;
// the goods go back to stock. One database transaction; a refusal writes nothing.
class SessionTabRepository {
 public:
  virtual ~SessionTabRepository() = default;

  virtual Future<void> voidSessionCharge(const QString& employeeId, const QString& transactionId,
                                         const QString& reason) = 0;
};

}  // namespace orvanta
