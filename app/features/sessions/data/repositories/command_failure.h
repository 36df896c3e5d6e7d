#pragma once

#include "core/error/failure_map.h"

#include <QString>

namespace orvanta {

// The failures of a correction or tab command: a validation, conflict or database exception keeps
// its message and code, a permission refusal becomes "PERMISSION_DENIED", and anything else is
// logged as `logText` and answered with `unexpectedMessage` ("UNEXPECTED_ERROR"). Programming
// errors pass on.
inline FailureMap commandFailures(const QString& unexpectedMessage, const QString& logText) {
  return FailureMap()
      .keeping({Thrown::validation})
      .withStandardCode({Thrown::permission})
      .keeping({Thrown::conflict, Thrown::database})
      .passing({Thrown::programmingError})
      .otherwise(FailureKind::Unexpected, FailureText::fixed(unexpectedMessage), FailureCode::standard(),
                 FailureLog::error(logText));
}

}  // namespace orvanta
