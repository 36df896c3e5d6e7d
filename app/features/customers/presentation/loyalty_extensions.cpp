/*
 * Puts the loyalty panel and the points adjustment into the customer profile. The registration
 * stores a factory under the profile's loyalty slot, and each profile dialog that opens calls it
 * for an extension of its own. That extension makes one cubit in start, shares it with the panel
 * and the adjust dialog, and closes it when destroyed. A successful adjustment runs the context's
 * reload, which reloads the profile and comes back to this extension's reload.
 */
#include "features/customers/presentation/loyalty_extensions.h"

#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "features/customers/domain/usecases/loyalty_usecases.h"
#include "features/customers/presentation/cubit/loyalty_cubit.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/loyalty_widgets.h"

namespace orvanta {

namespace {

// The loyalty panel and the adjust action of the profile; reloaded after every successful action.
class LoyaltyProfileExtension : public CustomerProfileExtension {
 public:
  explicit LoyaltyProfileExtension(std::function<std::shared_ptr<LoyaltyCubit>()> newCubit)
      : newCubit_(std::move(newCubit)) {}
  ~LoyaltyProfileExtension() override {
    if (cubit_) cubit_->close();
  }

  void start(const CustomerProfileContext& context) override {
    // With an empty source the cubit stays null, and then load does nothing, buildPanel returns
    // null and no action is offered.
    if (newCubit_) cubit_ = newCubit_();
    load(context, context.requestedId);
  }

  void reload(const CustomerProfileContext& context, const QString& customerId) override { load(context, customerId); }

  QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary&) override {
    if (!cubit_) return nullptr;
    return new LoyaltyProfilePanel(cubit_, context.canViewMoney,
                                   [this, context] { load(context, context.requestedId); });
  }

  std::map<CustomerProfileAction, std::function<void()>> actions(const CustomerProfileContext& context,
                                                                 const CustomerProfileSummary&) override {
    std::map<CustomerProfileAction, std::function<void()>> actions;
    const bool may = PermissionChecker().hasPermission(context.role, Permission::adjustLoyalty,
                                                       PermissionOverrides{std::nullopt, context.actorId});
    // An actor without adjustLoyalty gets no entry at all, which keeps the action hidden in the
    // header.
    if (cubit_ && may) actions[CustomerProfileAction::adjustLoyalty] = [this, context] { openAdjust(context); };
    return actions;
  }

 private:
  void load(const CustomerProfileContext& context, const QString& customerId) {
    if (cubit_) (void)cubit_->load(context.actorId, customerId, context.canViewMoney, false);
  }

  void openAdjust(const CustomerProfileContext& context) {
    // The submit callback keeps its own shared reference, so the cubit object outlives the
    // extension if an adjustment is still pending when the profile goes.
    auto cubit = cubit_;
    auto* dialog = new LoyaltyAdjustDialog(
        [cubit, actorId = context.actorId, customerId = context.requestedId](const LoyaltyAdjustmentRequest& request) {
          const AdjustLoyaltyParams params{actorId, customerId, request.points, request.reason, request.requestId};
          // Turns the cubit's yes or no into what the dialog expects: no text for success,
          // otherwise the message to show, with a fixed one when the state holds no failure.
          return cubit->adjust(params).then(continuationContext(cubit.get()), [cubit](bool ok) -> std::optional<QString> {
            if (ok) return std::nullopt;
            return cubit->state().failure ? cubit->state().failure->message() : QStringLiteral("تعذر تعديل النقاط");
          });
        },
        context.dialog);
    // Copies the reload function and the id out of the context instead of capturing the extension.
    // A missing or false result leaves the profile as it is.
    dialog->openModal(false, [dialog, reload = context.reload, id = context.requestedId](std::optional<QVariant> result) {
      dialog->deleteLater();
      if (result && result->toBool()) reload(id);
    });
  }

  std::function<std::shared_ptr<LoyaltyCubit>()> newCubit_;
  std::shared_ptr<LoyaltyCubit> cubit_;
};

}  // namespace

void registerLoyaltyProfileExtension(std::function<std::shared_ptr<LoyaltyCubit>()> newCubit) {
  CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot::loyalty, [newCubit] {
    return std::make_unique<LoyaltyProfileExtension>(newCubit);
  });
}

}  // namespace orvanta
