#pragma once

#include "core/backup/restore_progress.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QTimer;

namespace orvanta {

class AppText;
class LinearProgress;

// What the start window says of a reading: the line under the title, which of the three steps
// runs (0 the pre-restore copy, 1 the swap, 2 the checks) and the percent of the pre-restore
// copy, when it is known.
struct RestoreProgressView {
  QString status;
  int step = 0;
  std::optional<int> percent;
  friend bool operator==(const RestoreProgressView&, const RestoreProgressView&) = default;
};
[[nodiscard]] RestoreProgressView restoreProgressView(const RestoreProgressReading& reading);

// The window of a restore's start, shown from the relaunch until the restored data opens: what is
// being done, the three steps with the running one marked, and the copy's progress. It reads the
// progress on a timer of its own; the work runs elsewhere. Keys "restore-progress-screen",
// "restore-progress-title", "restore-progress-status", "restore-progress-bar",
// "restore-progress-percent", "restore-progress-step-<0..2>", "restore-progress-note".
class RestoreProgressScreen : public QWidget {
  Q_OBJECT

 public:
  explicit RestoreProgressScreen(std::shared_ptr<const RestoreProgress> progress, QWidget* parent = nullptr);

  // Reads the progress now (the timer does it every 200 ms).
  void refresh();

 private:
  std::shared_ptr<const RestoreProgress> progress_;
  AppText* status_ = nullptr;
  LinearProgress* bar_ = nullptr;
  AppText* percent_ = nullptr;
  std::array<AppText*, 3> steps_{};
  QTimer* timer_ = nullptr;
};

}  // namespace orvanta
