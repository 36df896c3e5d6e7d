/*
 * Runs an action once a set period passes without a reset. The service holds the running state and
 * a replaceable Countdown, by default one over a QTimer. start and resetTimer both lead to
 * restartCountdown, which begins the full period again.
 */
#include "core/services/auto_logout_service.h"

#include <QTimer>

namespace orvanta {

namespace {

class TimerCountdown final : public Countdown {
 public:
  TimerCountdown() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (expired_) expired_();
    });
  }

  void start(std::chrono::milliseconds period, std::function<void()> expired) override {
    // Set before the timer starts, so an expiry finds the callback of its own countdown.
    expired_ = std::move(expired);
    timer_.start(period);
  }
  void stop() override { timer_.stop(); }
  [[nodiscard]] bool isActive() const override { return timer_.isActive(); }
  [[nodiscard]] int remainingTime() const override { return timer_.remainingTime(); }

 private:
  QTimer timer_;
  std::function<void()> expired_;
};

}  // namespace

AutoLogoutService::AutoLogoutService(std::function<void()> onExpired, std::chrono::milliseconds period,
                                     QObject* parent)
    : QObject(parent), onExpired_(std::move(onExpired)), period_(period), countdown_(std::make_unique<TimerCountdown>()) {}

void AutoLogoutService::setCountdownForTesting(std::unique_ptr<Countdown> countdown) {
  countdown_->stop();
  countdown_ = std::move(countdown);
  // A running service begins a whole new period here; time already spent on the old countdown is
  // not carried over.
  if (running_) restartCountdown();
}

void AutoLogoutService::start() {
  if (running_) return;
  running_ = true;
  restartCountdown();
}

void AutoLogoutService::stop() {
  running_ = false;
  countdown_->stop();
}

void AutoLogoutService::resetTimer() {
  if (running_) restartCountdown();
}

void AutoLogoutService::restartCountdown() {
  countdown_->start(period_, [this] {
    // running_ is checked again so that an expiry delivered after stop() does nothing.
    if (running_ && onExpired_) onExpired_();
  });
}

}  // namespace orvanta
