#pragma once

#include "core/services/auto_logout_service.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta::testing {

// Countdowns whose time stands still until the test advances it. A countdown that comes due runs
// its expiry once, inside advance(), in the order of the deadlines; one that is gone never does.
class FakeTimers {
 public:
  [[nodiscard]] std::unique_ptr<Countdown> countdown() { return std::make_unique<FakeCountdown>(state_); }

  void advance(std::chrono::milliseconds by) {
    const std::chrono::milliseconds until = state_->now + by;
    for (;;) {
      FakeCountdown* due = nullptr;
      for (FakeCountdown* c : state_->live) {
        if (c->active_ && c->deadline_ <= until && (!due || c->deadline_ < due->deadline_)) due = c;
      }
      if (!due) break;
      state_->now = due->deadline_;
      due->active_ = false;
      const std::function<void()> expired = due->expired_;  // the expiry may restart or destroy it
      if (expired) expired();
    }
    state_->now = until;
  }

 private:
  class FakeCountdown;
  struct State {
    std::chrono::milliseconds now{0};
    std::vector<FakeCountdown*> live;
  };

  class FakeCountdown final : public Countdown {
   public:
    explicit FakeCountdown(std::shared_ptr<State> state) : state_(std::move(state)) { state_->live.push_back(this); }
    ~FakeCountdown() override { std::erase(state_->live, this); }

    void start(std::chrono::milliseconds period, std::function<void()> expired) override {
      expired_ = std::move(expired);
      deadline_ = state_->now + period;
      active_ = true;
    }
    void stop() override { active_ = false; }
    [[nodiscard]] bool isActive() const override { return active_; }
    [[nodiscard]] int remainingTime() const override {
      return active_ ? static_cast<int>(std::max(deadline_ - state_->now, std::chrono::milliseconds(0)).count()) : -1;
    }

   private:
    friend class FakeTimers;
    std::shared_ptr<State> state_;
    std::function<void()> expired_;
    std::chrono::milliseconds deadline_{0};
    bool active_ = false;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvanta::testing
