#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace orvanta {

// The one-shot timer a countdown runs on: the service's own is a QTimer; a test puts in one whose
// time it moves by hand.
class Countdown {
 public:
  virtual ~Countdown() = default;
  // Starts anew, replacing a pending countdown; `expired` runs once `period` has passed.
  virtual void start(std::chrono::milliseconds period, std::function<void()> expired) = 0;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool isActive() const = 0;
  // Milliseconds until expiry, or -1 without a pending countdown.
  [[nodiscard]] virtual int remainingTime() const = 0;
};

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

  // Counts down on `countdown` from now on, in place of the service's own timer.
  void setCountdownForTesting(std::unique_ptr<Countdown> countdown);

  // Starts the countdown when stopped; does nothing while running.
  void start();
  // Cancels the countdown and stops.
  void stop();
  // Restarts the countdown while running; does nothing when stopped.
  void resetTimer();

  [[nodiscard]] bool isRunning() const { return running_; }
  [[nodiscard]] bool isCountdownPending() const { return countdown_->isActive(); }
  [[nodiscard]] std::chrono::milliseconds period() const { return period_; }
  // Milliseconds until expiry, or -1 without a pending countdown.
  [[nodiscard]] int remainingTime() const { return countdown_->remainingTime(); }

 private:
  void restartCountdown();

  std::function<void()> onExpired_;
  std::chrono::milliseconds period_;
  std::unique_ptr<Countdown> countdown_;
  bool running_ = false;
};

}  // namespace orvanta
