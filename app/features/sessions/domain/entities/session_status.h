#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// The states of a play session; `sessions.status` stores the name ("active", "paused",
// "completed", "cancelled"). A session is running while active or paused.
enum class SessionStatus { Active, Paused, Completed, Cancelled };

[[nodiscard]] QString sessionStatusName(SessionStatus status);
// The member of exactly that name; any other stored text reads as active, so an unknown row is
// still shown as running rather than silently dropped.
[[nodiscard]] SessionStatus sessionStatusFromName(QStringView name);

}  // namespace orvanta
