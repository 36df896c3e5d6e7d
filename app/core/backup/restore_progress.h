#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace orvanta {

// The stages of a restore's start, in the order they run. The recovery archive is three of them.
enum class RestoreStartStage { preparing, recoveryCopy, recoveryArchive, recoveryCheck, swap, check, rollback };

struct RestoreProgressReading {
  RestoreStartStage stage = RestoreStartStage::preparing;
  std::optional<double> fraction;  // of the stage, 0 to 1; none while the stage cannot tell
  friend bool operator==(const RestoreProgressReading&, const RestoreProgressReading&) = default;
};

// How far a restore's start has come, written by the thread doing the work and read by the start
// window's timer. A stage measures its work in one of two ways: bytes counted as they pass
// (`advance` against the stage's total), or the growth of a file another engine writes (SQLite's
// copy) against the size it will about reach. Thread-safe.
class RestoreProgress {
 public:
  void enter(RestoreStartStage stage, int64_t totalBytes = 0, const QString& growingFile = {});
  void advance(int64_t bytes);
  [[nodiscard]] RestoreProgressReading read() const;

 private:
  mutable std::mutex mutex_;
  RestoreStartStage stage_ = RestoreStartStage::preparing;
  int64_t total_ = 0;
  int64_t done_ = 0;
  QString growingFile_;
};

}  // namespace orvanta
