#pragma once

#include "core/error/failures.h"

#include <QString>

namespace orvanta {

// The stock engine's request ids: the trimmed id, or "MWA_MISSING_REQUEST_ID" for a blank one;
// and the answer to an id already used by another movement ("MWA_REQUEST_ID_COLLISION").
[[nodiscard]] QString requiredStockRequestId(const QString& requestId);
extern const Failure kStockRequestIdCollision;

}  // namespace orvanta
