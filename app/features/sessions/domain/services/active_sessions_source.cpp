/*
 * Reduces the results of two use cases to small records: id, resource and customer name for
 * sessions, id and name for resources. Both methods map the result in a continuation, where a
 * failure is passed on and an empty list stays a success.
 */
#include "features/sessions/domain/services/active_sessions_source.h"

#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

ActiveSessionsSource::ActiveSessionsSource(std::shared_ptr<GetActiveSessions> sessions,
                                           std::shared_ptr<GetAllResources> resources)
    : sessions_(std::move(sessions)), resources_(std::move(resources)) {}

Future<std::vector<RunningSession>> ActiveSessionsSource::activeSessions() {
  // The continuation captures nothing, so it does not depend on this object still existing when
  // the read finishes.
  return sessions_->call().then(QtFuture::Launch::Sync,
                                [](Result<std::vector<Session>> read) -> Result<std::vector<RunningSession>> {
                                  if (read.isFailure()) return read.failure();
                                  std::vector<RunningSession> running;
                                  running.reserve(read.value().size());
                                  // Sessions are copied in the order received with no status
                                  // check; which ones count as active is left to the use case.
                                  for (const Session& s : read.value()) running.push_back({s.id, s.resourceId, s.customerName});
                                  return running;
                                });
}

Future<std::vector<ResourceName>> ActiveSessionsSource::resourceNames() {
  return resources_->call().then(QtFuture::Launch::Sync,
                                 [](Result<std::vector<Resource>> read) -> Result<std::vector<ResourceName>> {
                                   // Has to precede value(), which is meant for successful
                                   // results.
                                   if (read.isFailure()) return read.failure();
                                   std::vector<ResourceName> names;
                                   names.reserve(read.value().size());
                                   for (const Resource& r : read.value()) names.push_back({r.id, r.name});
                                   return names;
                                 });
}

}  // namespace orvanta
