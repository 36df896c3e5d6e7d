#pragma once

#include "core/state/cubit.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QFuture>

#include <map>
#include <memory>
#include <vector>

namespace orvanta {

class GetLatestCompletedSessions;
class GetSettlementCorrectionSummaries;

struct SettlementHistoryState {
  bool isLoading = false;
  bool hasError = false;
  std::vector<Session> sessions;  // completed, latest end first, at most 50
  std::map<QString, SettlementCorrectionSummary> summaries;  // by session id; unreadable ones missing

  friend bool operator==(const SettlementHistoryState&, const SettlementHistoryState&) = default;
};

// The settlement history's list: the 50 sessions that ended last and the correction summary of
// each, the summaries in one read. A summary that cannot be read leaves its session without one.
class SettlementHistoryCubit : public Cubit<SettlementHistoryState> {
 public:
  static constexpr size_t kLimit = 50;

  SettlementHistoryCubit(std::shared_ptr<GetLatestCompletedSessions> history,
                         std::shared_ptr<GetSettlementCorrectionSummaries> summaries);

  QFuture<void> load();

 private:
  std::shared_ptr<GetLatestCompletedSessions> history_;
  std::shared_ptr<GetSettlementCorrectionSummaries> summaries_;
};

}  // namespace orvanta
