#pragma once

#include "core/error/result.h"

#include <QString>

#include <ostream>
#include <vector>

namespace orvanta {

// A running session a sale or a cafeteria order can be put on, as the session pickers show it.
struct RunningSession {
  QString id;
  QString resourceId;
  QString customerName;

  friend bool operator==(const RunningSession&, const RunningSession&) = default;
};

// A resource's name, by which a picker names the session running on it.
struct ResourceName {
  QString id;
  QString name;

  friend bool operator==(const ResourceName&, const ResourceName&) = default;
};

inline void PrintTo(const RunningSession& s, std::ostream* os) {
  *os << "RunningSession{" << s.id.toStdString() << ", " << s.resourceId.toStdString() << ", "
      << s.customerName.toStdString() << "}";
}

inline void PrintTo(const ResourceName& r, std::ostream* os) {
  *os << "ResourceName{" << r.id.toStdString() << ", " << r.name.toStdString() << "}";
}

// The running sessions and the resources' names, for the screens that bill to a session. The
// sessions feature implements it and registers it. Failures are those of the sessions' reads.
class RunningSessionsSource {
 public:
  virtual ~RunningSessionsSource() = default;

  [[nodiscard]] virtual Future<std::vector<RunningSession>> activeSessions() = 0;
  [[nodiscard]] virtual Future<std::vector<ResourceName>> resourceNames() = 0;
};

}  // namespace orvanta
