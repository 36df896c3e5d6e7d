#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace orvanta {

// Ends a signed-in session after a period without activity: the front-desk computer is shared.
// One pending one-shot countdown at most; each restart replaces it. After expiry the service
// stays running without a countdown until the next activity. User-interface thread only: the
// expiry action never runs while an input event is being handled.
class AutoLogoutService : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kInactivityPeriod = std::chrono::seconds(1800);

  explicit AutoLogoutService(std::function<void()> onExpired,
                             std::chrono::milliseconds period = kInactivityPeriod, QObject* parent = nullptr);

  // Starts the countdown when stopped; does nothing while running.
  void start();
  // Cancels the countdown and stops.
  void stop();
  // Restarts the countdown while running; does nothing when stopped.
  void resetTimer();

  [[nodiscard]] bool isRunning() const { return running_; }
  [[nodiscard]] bool isCountdownPending() const { return timer_.isActive(); }
  [[nodiscard]] std::chrono::milliseconds period() const { return period_; }
  // Milliseconds until expiry, or -1 without a pending countdown.
  [[nodiscard]] int remainingTime() const { return timer_.remainingTime(); }

 private:
  void restartCountdown();

  std::function<void()> onExpired_;
  std::chrono::milliseconds period_;
  QTimer timer_;
  bool running_ = false;
};

}  // namespace orvanta
