/*
 * Converts session states to their stored lowercase names and back. Both functions must agree on
 * the names, because a name that only the first one knows would be read back as active.
 */
#include "features/sessions/domain/entities/session_status.h"

namespace orvanta {

QString sessionStatusName(SessionStatus status) {
  switch (status) {
    case SessionStatus::Active:
      return QStringLiteral("active");
    case SessionStatus::Paused:
      return QStringLiteral("paused");
    case SessionStatus::Completed:
      return QStringLiteral("completed");
    case SessionStatus::Cancelled:
      return QStringLiteral("cancelled");
  }
  // Reached only by a value outside the four enumerators.
  return QStringLiteral("active");
}

SessionStatus sessionStatusFromName(QStringView name) {
  if (name == QLatin1String("paused")) return SessionStatus::Paused;
  if (name == QLatin1String("completed")) return SessionStatus::Completed;
  if (name == QLatin1String("cancelled")) return SessionStatus::Cancelled;
  return SessionStatus::Active;
}

}  // namespace orvanta
