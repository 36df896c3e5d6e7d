#pragma once

#include "core/database/ledgers/money_event.h"
#include "core/error/failures.h"
#include "core/state/cubit.h"
#include "core/utils/date_preset.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;
class GetSalesHistoryDetail;
class LoadSalesHistory;

struct SalesHistoryState {
  DateRange range;
  DatePreset preset = DatePreset::today;
  MoneyEventFilters filters;
  bool isLoading = false;
  std::optional<MoneyEventPage> page;
  std::optional<Failure> failure;
  bool isDetailLoading = false;
  std::optional<MoneyEventDetail> detail;
  std::optional<Failure> detailFailure;

  friend bool operator==(const SalesHistoryState& a, const SalesHistoryState& b);
};

// The state holder of the sales history screen, one per opening. The period is fixed when a
// preset is chosen: reloads keep its end. Page and detail answers count only while their request
// is still the latest one; a page reload makes a pending detail answer stale too.
class SalesHistoryCubit : public Cubit<SalesHistoryState> {
 public:
  SalesHistoryCubit(std::shared_ptr<LoadSalesHistory> load, std::shared_ptr<GetSalesHistoryDetail> detail,
                    std::shared_ptr<const Clock> clock);

  // Each answers when its reload has been applied (or dropped).
  QFuture<void> load(const QString& actorId);
  QFuture<void> setFilters(const MoneyEventFilters& filters);
  QFuture<void> setPreset(DatePreset preset);
  QFuture<void> setCustomRange(const DateRange& range);
  QFuture<void> lookupDetail(const QString& eventId);

 private:
  QFuture<void> reload();
  [[nodiscard]] DateTime now() const;
  // The state with the given period, preset and filters and nothing loaded.
  void emitBlank(const DateRange& range, DatePreset preset, const MoneyEventFilters& filters);

  std::shared_ptr<LoadSalesHistory> load_;
  std::shared_ptr<GetSalesHistoryDetail> detail_;
  std::shared_ptr<const Clock> clock_;
  std::optional<QString> actorId_;
  uint64_t pageRequest_ = 0;
  uint64_t detailRequest_ = 0;
};

}  // namespace orvanta
