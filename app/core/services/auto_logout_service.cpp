#include "core/services/auto_logout_service.h"

namespace orvanta {

AutoLogoutService::AutoLogoutService(std::function<void()> onExpired, std::chrono::milliseconds period,
                                     QObject* parent)
    : QObject(parent), onExpired_(std::move(onExpired)), period_(period) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (running_ && onExpired_) onExpired_();
  });
}

void AutoLogoutService::start() {
  if (running_) return;
  running_ = true;
  restartCountdown();
}

void AutoLogoutService::stop() {
  running_ = false;
  timer_.stop();
}

void AutoLogoutService::resetTimer() {
  if (running_) restartCountdown();
}

void AutoLogoutService::restartCountdown() { timer_.start(period_); }

}  // namespace orvanta
