#pragma once

#include "core/state/cubit.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QFuture>

#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class GetLatestCompletedSessions;
class GetSettlementCorrectionSummaries;

struct SettlementHistoryState {
  bool isLoading = false;
  bool hasError = false;
  std::vector<Session> sessions;  // completed, latest end first, the pages read so far
  std::map<QString, SettlementCorrectionSummary> summaries;  // by session id; unreadable ones missing
  bool hasMore = false;        // older completed sessions follow the last one listed
  bool isLoadingMore = false;  // the next page is being read

  friend bool operator==(const SettlementHistoryState&, const SettlementHistoryState&) = default;
};

// The settlement history's list, a page of the sessions that ended last at a time, and the
// correction summary of each, a page's summaries in one read. A summary that cannot be read leaves
// its session without one. `load` reads the first page, or, once pages are shown, as many sessions
// again (a reload after a correction keeps the list as long as it was); `loadMore` adds the next
// page. An answer to a load that a later load replaced changes nothing.
class SettlementHistoryCubit : public Cubit<SettlementHistoryState> {
 public:
  static constexpr size_t kPage = 50;

  SettlementHistoryCubit(std::shared_ptr<GetLatestCompletedSessions> history,
                         std::shared_ptr<GetSettlementCorrectionSummaries> summaries);

  QFuture<void> load();
  // Nothing while a load runs or when no page follows.
  QFuture<void> loadMore();

 private:
  // Reads `count` sessions after `after` (none: from the latest) and their summaries; the answer
  // goes to `apply` unless a later load has started.
  QFuture<void> read(size_t count, std::optional<QString> after,
                     std::function<void(std::vector<Session>, std::map<QString, SettlementCorrectionSummary>, bool)> apply,
                     std::function<void()> failed);

  std::shared_ptr<GetLatestCompletedSessions> history_;
  std::shared_ptr<GetSettlementCorrectionSummaries> summaries_;
  uint64_t generation_ = 0;
};

}  // namespace orvanta
