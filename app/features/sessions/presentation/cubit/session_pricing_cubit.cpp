/*
 * Loads the pricing options of a chosen resource and then the activities, and publishes both as
 * one state with a preselected option where one applies. Each load takes a number from loads_ and
 * checks it after each read, so an overtaken load ends without publishing. A failure of either
 * read replaces the state with its message. select then changes the choice within the published
 * options.
 */
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"

#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/resource_usecases.h"

#include <QPointer>

namespace orvanta {

namespace {

// Starts from an empty state, so a failed load leaves no options or selection of an earlier
// resource behind.
SessionPricingState failedPricing(const QString& message) {
  SessionPricingState failed;
  failed.hasResource = true;
  failed.errorMessage = message;
  return failed;
}

}  // namespace

// Null when nothing is chosen or the id is not among the options. The pointer refers into this
// state's own options, so it must not outlive the state or a change to that list.
const PricingPlan* SessionPricingState::selected() const {
  if (!selectedId) return nullptr;
  for (const PricingPlan& option : options) {
    if (option.id == *selectedId) return &option;
  }
  return nullptr;
}

SessionPricingCubit::SessionPricingCubit(std::shared_ptr<GetResourcePricingOptions> getOptions,
                                         std::shared_ptr<GetActivities> getActivities)
    : getOptions_(std::move(getOptions)), getActivities_(std::move(getActivities)) {}

QFuture<void> SessionPricingCubit::load(const QString& resourceId, const std::optional<QString>& activityId,
                                        const std::optional<QString>& preferredId) {
  const int number = ++loads_;
  // A fresh state rather than a copy: the previous resource's options vanish at once, and select
  // finds nothing to pick while loading.
  SessionPricingState loading;
  loading.isLoading = true;
  loading.hasResource = true;
  emitState(std::move(loading));
  QPointer<SessionPricingCubit> self(this);
  QObject* context = continuationContext(this);
  // The order matters: the pointer is tested before it is used. If load 2 starts while load 1 is
  // reading, loads_ is 2 and load 1's answer is dropped.
  auto current = [self, number] { return self && !self->isClosed() && self->loads_ == number; };
  auto activities = getActivities_;
  return getOptions_->call(resourceId)
      .then(context,
            [self, current, activities, activityId,
             preferredId](Result<std::vector<PricingPlan>> options) -> QFuture<void> {
              // An overtaken load still completes its future, it just skips the second read.
              if (!current()) return QtFuture::makeReadyFuture();
              if (options.isFailure()) {
                self->emitState(failedPricing(options.failure().message()));
                return QtFuture::makeReadyFuture();
              }
              return activities->call(true).then(
                  continuationContext(self.data()),
                  [self, current, activityId, preferredId,
                   plans = std::move(options).value()](Result<std::vector<Activity>> read) {
                    if (!current()) return;
                    if (read.isFailure()) {
                      self->emitState(failedPricing(read.failure().message()));
                      return;
                    }
                    std::optional<QString> preselected;
                    // A single option wins even if the preferred id names another one. With
                    // several options, a preferred id that is not among them leaves the choice
                    // open.
                    if (plans.size() == 1) {
                      preselected = plans.front().id;
                    } else if (preferredId) {
                      for (const PricingPlan& plan : plans) {
                        if (plan.id == *preferredId) preselected = preferredId;
                      }
                    }
                    // Stays empty when the resource has no activity or the activity is not in the
                    // list; neither counts as an error.
                    std::optional<QString> activityName;
                    if (activityId) {
                      for (const Activity& activity : read.value()) {
                        if (activity.id == *activityId) {
                          activityName = activity.name;
                          break;
                        }
                      }
                    }
                    SessionPricingState loaded;
                    loaded.hasResource = true;
                    loaded.options = plans;
                    loaded.selectedId = preselected;
                    loaded.activityName = activityName;
                    self->emitState(std::move(loaded));
                  });
            })
      .unwrap();
}

// An id outside the current options is ignored and emits nothing. Otherwise the options and the
// activity name are kept and an earlier error is cleared.
void SessionPricingCubit::select(const QString& optionId) {
  for (const PricingPlan& option : state().options) {
    if (option.id == optionId) {
      SessionPricingState chosen = state();
      chosen.isLoading = false;
      chosen.hasResource = true;
      chosen.selectedId = optionId;
      chosen.errorMessage.reset();
      emitState(std::move(chosen));
      return;
    }
  }
}

}  // namespace orvanta
