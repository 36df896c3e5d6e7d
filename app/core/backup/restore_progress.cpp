/*
 * Keeps the current stage's measurements under one mutex and turns them into a fraction only when
 * read.
 */
#include "core/backup/restore_progress.h"

#include <QFileInfo>

#include <algorithm>

namespace orvanta {

void RestoreProgress::enter(RestoreStartStage stage, int64_t totalBytes, const QString& growingFile) {
  const std::lock_guard guard(mutex_);
  stage_ = stage;
  // A negative total becomes 0, which read() answers as a stage without a fraction.
  total_ = std::max<int64_t>(totalBytes, 0);
  done_ = 0;
  growingFile_ = growingFile;
}

void RestoreProgress::advance(int64_t bytes) {
  const std::lock_guard guard(mutex_);
  done_ += bytes;
}

RestoreProgressReading RestoreProgress::read() const {
  RestoreStartStage stage;
  int64_t total, done;
  QString growing;
  {
    const std::lock_guard guard(mutex_);
    stage = stage_;
    total = total_;
    done = done_;
    growing = growingFile_;
  }
  if (total <= 0) return {stage, std::nullopt};
  // Outside the lock: the writer never waits for a file's size to be read.
  if (!growing.isEmpty()) done = QFileInfo(growing).size();
  // The total may be an estimate, so 250 bytes of 200 read as 1.0, not 1.25.
  return {stage, std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0)};
}

}  // namespace orvanta
