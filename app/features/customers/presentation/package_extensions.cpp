/*
 * Brings prepaid packages to two places: the customer profile, with a panel, a sale, a refund and
 * a reprint, and the pricing screen, with a tab of package definitions. For the profile, a
 * registered factory gives each dialog its own extension, whose single cubit serves the panel and
 * both action dialogs. A sale or refund that succeeds runs the context's reload, which reaches
 * this extension again through reload. The pricing side works on its own: a source object builds a
 * tab with a new definitions cubit at each request.
 */
#include "features/customers/presentation/package_extensions.h"

#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/retail_shell.h"
#include "features/customers/presentation/cubit/package_cubits.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/customer_packages_panel.h"
#include "features/customers/presentation/widgets/package_definitions_panel.h"
#include "features/customers/presentation/widgets/package_dialogs.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/widgets/packages_tab.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

bool packageActorHas(const CustomerProfileContext& context, Permission permission) {
  return PermissionChecker().hasPermission(context.role, permission, PermissionOverrides{std::nullopt, context.actorId});
}

// The packages panel with its refund and reprint, and "بيع باقة", all for the requested id.
class PackagesProfileExtension : public CustomerProfileExtension {
 public:
  explicit PackagesProfileExtension(PackageProfileSources sources) : sources_(std::move(sources)) {}
  ~PackagesProfileExtension() override {
    if (cubit_) cubit_->close();
  }

  // The cubit made here is the switch for the whole part. If start returns early it stays null,
  // and reload, buildPanel and actions then bring nothing.
  void start(const CustomerProfileContext& context) override {
    // A shop sells no play packages: its profiles have no packages panel and no "بيع باقة".
    if (RetailShellScope::isRetailOf(context.dialog)) return;
    if (!sources_.newCubit) return;
    cubit_ = sources_.newCubit();
    // The first load takes the same path as later ones, with the id the profile was opened with.
    reload(context, context.requestedId);
  }

  void reload(const CustomerProfileContext& context, const QString& customerId) override {
    if (cubit_) (void)cubit_->load(context.actorId, customerId, context.canViewMoney);
  }

  QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary&) override {
    if (!cubit_) return nullptr;
    // Stays an empty function when the actor may not refund, so the panel receives no refund
    // handler.
    std::function<void(const CustomerPackage&)> onRefund;
    if (packageActorHas(context, Permission::refundPackages)) {
      onRefund = [this, context](const CustomerPackage& package) { openRefund(context, package); };
    }
    return new CustomerPackagesPanel(
        cubit_, context.canViewMoney, [this, context] { reload(context, context.requestedId); }, std::move(onRefund),
        [dialog = QPointer<QWidget>(context.dialog), printing = sources_.printing](const QString& packageId) {
          // The panel's callback watches the dialog through a QPointer, so a reprint asked for
          // after the dialog is gone does nothing.
          if (dialog) (void)printPackagePurchaseReceipt(dialog, printing, packageId);
        });
  }

  std::map<CustomerProfileAction, std::function<void()>> actions(const CustomerProfileContext& context,
                                                                 const CustomerProfileSummary&) override {
    std::map<CustomerProfileAction, std::function<void()>> actions;
    if (cubit_ && packageActorHas(context, Permission::sellPackages)) {
      actions[CustomerProfileAction::sellPackage] = [this, context] { openSell(context); };
    }
    return actions;
  }

 private:
  // Opens the sale in two asynchronous steps: first the definitions on offer, then the plan names,
  // and only then the dialog. The profile may be closed during either wait, so each continuation
  // checks the dialog pointer before using it.
  void openSell(const CustomerProfileContext& context) {
    auto cubit = cubit_;
    QPointer<QWidget> dialog(context.dialog);
    cubit->sellableDefinitions(context.actorId)
        .then(continuationContext(context.dialog), [cubit, context, dialog, sources = sources_](const SellableDefinitions& offer) {
          if (!dialog) return;
          // Without definitions there is nothing to sell, so this failure is shown and ends the
          // sale. A failed read of the plans below is milder: the dialog still opens, with an
          // empty name map.
          if (offer.error) {
            showFailureMessage(dialog, *offer.error);
            return;
          }
          // With no plan source an already finished future with an empty list stands in, so both
          // cases run through the same continuation.
          auto plans = sources.pricingPlans
                           ? sources.pricingPlans()->call(false)
                           : QtFuture::makeReadyFuture(Result<std::vector<PricingPlan>>(std::vector<PricingPlan>{}));
          plans.then(continuationContext(dialog), [cubit, context, dialog, offer, printing = sources.printing](
                                                      const Result<std::vector<PricingPlan>>& read) {
            if (!dialog) return;
            // Maps plan id to plan name. Two plans p1 and p2 give two entries; a failed read gives
            // none.
            std::map<QString, QString> names;
            if (read.isOk()) {
              for (const PricingPlan& plan : read.value()) names[plan.id] = plan.name;
            }
            auto* sell = new SellPackageDialog(
                context.requestedId, offer.definitions, std::move(names),
                [cubit, actorId = context.actorId](const PackageSaleRequest& request) { return cubit->sell(actorId, request); },
                [dialog, printing](const QString& requestId) -> QFuture<void> {
                  // The dialog gets a finished future even when the profile is gone, so a caller
                  // that waits on it is not left hanging.
                  if (!dialog) return QtFuture::makeReadyFuture();
                  return printPackagePurchaseReceipt(dialog, printing, requestId, true);
                },
                dialog);
            // The context is held by value, because the one passed to openSell may be gone by the
            // time the dialog closes. Its reload checks that the profile still exists.
            sell->openModal(false, [sell, context](std::optional<QVariant> result) {
              sell->deleteLater();
              if (result && result->toBool()) context.reload(context.requestedId);
            });
          });
        });
  }

  // Two people can take part in a refund: the approver, whose username and password go through the
  // first callback, and the signed-in actor, under whose id the refund is made with that approval
  // attached. Both callbacks keep only the package's id, not the package.
  void openRefund(const CustomerProfileContext& context, const CustomerPackage& package) {
    auto cubit = cubit_;
    auto* refund = new RefundPackageDialog(
        package,
        [authenticate = sources_.authenticateUser, id = package.id](const QString& username, const QString& password) {
          // The sign-in check is fetched anew at each attempt. Without a source a null goes on,
          // and the approval is refused.
          return authenticatePackageRefundApprover(authenticate ? authenticate() : nullptr, id, username, password);
        },
        [cubit, actorId = context.actorId, id = package.id](const PackageRefundRequest& request) {
          return cubit->refund(actorId, request.approval, id, request.paymentMethod);
        },
        context.dialog);
    refund->openModal(false, [refund, context](std::optional<QVariant> result) {
      refund->deleteLater();
      if (result && result->toBool()) context.reload(context.requestedId);
    });
  }

  PackageProfileSources sources_;
  std::shared_ptr<CustomerPackagesCubit> cubit_;
};

// The pricing screen's packages tab: the definitions panel over a holder of its own.
class PricingPackagesTab : public PackagesTab {
 public:
  PricingPackagesTab(const QString& actorId, std::shared_ptr<PackageDefinitionsCubit> cubit) : cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("pricing-packages-tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    // The panel starts with empty plans and activities, which setPlans fills in later. It shares
    // the cubit with the tab, and the definitions are loaded only after the panel has been built.
    panel_ = new PackageDefinitionsPanel(actorId, cubit_, {}, {}, this);
    layout->addWidget(panel_);
    layout->addStretch(1);
    (void)cubit_->load(actorId);
  }

  // May be called again whenever the plans change; both lists are moved on to the panel and the
  // tab keeps no copy.
  void setPlans(std::vector<PricingPlan> plans, std::vector<Activity> activities) override {
    panel_->setPlans(std::move(plans), std::move(activities));
  }

 private:
  std::shared_ptr<PackageDefinitionsCubit> cubit_;
  PackageDefinitionsPanel* panel_;
};

// Keeps the cubit source so that two tabs never share a state holder. The source must not be
// empty, since create calls it without a check. The tab is returned without a parent, so the
// caller has to place it in a widget tree or delete it.
class PricingPackagesTabSource : public PackagesTabSource {
 public:
  explicit PricingPackagesTabSource(std::function<std::shared_ptr<PackageDefinitionsCubit>()> newCubit)
      : newCubit_(std::move(newCubit)) {}

  PackagesTab* create(const QString& actorId) override { return new PricingPackagesTab(actorId, newCubit_()); }

 private:
  std::function<std::shared_ptr<PackageDefinitionsCubit>()> newCubit_;
};

}  // namespace

void registerPackagesProfileExtension(PackageProfileSources sources) {
  // The factory keeps its own copy of the sources and copies them again for each profile, so one
  // registration serves every dialog opened afterwards.
  CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot::packages, [sources] {
    return std::make_unique<PackagesProfileExtension>(sources);
  });
}

std::shared_ptr<PackagesTabSource> pricingPackagesTabSource(
    std::function<std::shared_ptr<PackageDefinitionsCubit>()> newCubit) {
  return std::make_shared<PricingPackagesTabSource>(std::move(newCubit));
}

}  // namespace orvanta
