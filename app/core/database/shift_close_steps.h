#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace orvanta {

class AppDatabase;

// Work that belongs to the transaction that closes a cash shift and must run before the
// shift's expected cash is computed (the expiry of prepaid packages that have run out is one).
// A step runs on the database worker inside that transaction and writes through `db`; what it
// throws fails the close, and the close's rollback undoes the step's writes with everything else.
struct ShiftCloseStep {
  QString name;  // for the log
  std::function<void(AppDatabase& db, const DateTime& now)> run;
};

// The steps the registry holds for every close, in the order they were added. Features add
// theirs when they register; the close reads them afresh each time. Safe from any thread.
class ShiftCloseSteps {
 public:
  void add(ShiftCloseStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  [[nodiscard]] std::vector<ShiftCloseStep> snapshot() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ShiftCloseStep> steps_;
};

}  // namespace orvanta
