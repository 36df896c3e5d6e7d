#pragma once

#include "core/services/running_sessions_source.h"

#include <memory>

namespace orvanta {

class GetActiveSessions;
class GetAllResources;

// The sessions' side of the running-session source of the point of sale and the cafeteria: the
// running sessions and every resource's name, read through the two session use cases.
class ActiveSessionsSource : public RunningSessionsSource {
 public:
  ActiveSessionsSource(std::shared_ptr<GetActiveSessions> sessions, std::shared_ptr<GetAllResources> resources);

  Future<std::vector<RunningSession>> activeSessions() override;
  Future<std::vector<ResourceName>> resourceNames() override;

 private:
  std::shared_ptr<GetActiveSessions> sessions_;
  std::shared_ptr<GetAllResources> resources_;
};

}  // namespace orvanta
