#include "features/customers/presentation/package_extensions.h"

#include "core/di/service_registry.h"
#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/retail_shell.h"
#include "features/customers/data/repositories/package_receipt_repository.h"
#include "features/customers/domain/repositories/package_repository.h"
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
  ~PackagesProfileExtension() override {
    if (cubit_) cubit_->close();
  }

  void start(const CustomerProfileContext& context) override {
    // A shop sells no play packages: its profiles have no packages panel and no "بيع باقة".
    if (RetailShellScope::isRetailOf(context.dialog)) return;
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (!registry.isRegistered<CustomerPackagesCubit>()) return;
    cubit_ = registry.get<CustomerPackagesCubit>();
    reload(context, context.requestedId);
  }

  void reload(const CustomerProfileContext& context, const QString& customerId) override {
    if (cubit_) (void)cubit_->load(context.actorId, customerId, context.canViewMoney);
  }

  QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary&) override {
    if (!cubit_) return nullptr;
    std::function<void(const CustomerPackage&)> onRefund;
    if (packageActorHas(context, Permission::refundPackages)) {
      onRefund = [this, context](const CustomerPackage& package) { openRefund(context, package); };
    }
    return new CustomerPackagesPanel(
        cubit_, context.canViewMoney, [this, context] { reload(context, context.requestedId); }, std::move(onRefund),
        [dialog = QPointer<QWidget>(context.dialog)](const QString& packageId) {
          if (dialog) (void)printPackagePurchaseReceipt(dialog, packageId);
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
  void openSell(const CustomerProfileContext& context) {
    auto cubit = cubit_;
    QPointer<QWidget> dialog(context.dialog);
    cubit->sellableDefinitions(context.actorId)
        .then(continuationContext(context.dialog), [cubit, context, dialog](const SellableDefinitions& offer) {
          if (!dialog) return;
          if (offer.error) {
            showFailureMessage(dialog, *offer.error);
            return;
          }
          ServiceRegistry& registry = ServiceRegistry::instance();
          auto plans = registry.isRegistered<GetPricingPlans>()
                           ? registry.get<GetPricingPlans>()->call(false)
                           : QtFuture::makeReadyFuture(Result<std::vector<PricingPlan>>(std::vector<PricingPlan>{}));
          plans.then(continuationContext(dialog), [cubit, context, dialog, offer](const Result<std::vector<PricingPlan>>& read) {
            if (!dialog) return;
            std::map<QString, QString> names;
            if (read.isOk()) {
              for (const PricingPlan& plan : read.value()) names[plan.id] = plan.name;
            }
            auto* sell = new SellPackageDialog(
                context.requestedId, offer.definitions, std::move(names),
                [cubit, actorId = context.actorId](const PackageSaleRequest& request) { return cubit->sell(actorId, request); },
                [dialog](const QString& requestId) -> QFuture<void> {
                  if (!dialog) return QtFuture::makeReadyFuture();
                  return printPackagePurchaseReceipt(dialog, requestId, true);
                },
                dialog);
            sell->openModal(false, [sell, context](std::optional<QVariant> result) {
              sell->deleteLater();
              if (result && result->toBool()) context.reload(context.requestedId);
            });
          });
        });
  }

  void openRefund(const CustomerProfileContext& context, const CustomerPackage& package) {
    auto cubit = cubit_;
    auto* refund = new RefundPackageDialog(
        package, authenticatePackageRefundApprover,
        [cubit, actorId = context.actorId, id = package.id](const PackageRefundRequest& request) {
          return cubit->refund(actorId, request.approval, id, request.paymentMethod);
        },
        context.dialog);
    refund->openModal(false, [refund, context](std::optional<QVariant> result) {
      refund->deleteLater();
      if (result && result->toBool()) context.reload(context.requestedId);
    });
  }

  std::shared_ptr<CustomerPackagesCubit> cubit_;
};

// The pricing screen's packages tab: the definitions panel over a holder of its own.
class PricingPackagesTab : public PackagesTab {
 public:
  PricingPackagesTab(const QString& actorId, std::shared_ptr<PackageDefinitionsCubit> cubit) : cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("pricing-packages-tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    panel_ = new PackageDefinitionsPanel(actorId, cubit_, {}, {}, this);
    layout->addWidget(panel_);
    layout->addStretch(1);
    (void)cubit_->load(actorId);
  }

  void setPlans(std::vector<PricingPlan> plans, std::vector<Activity> activities) override {
    panel_->setPlans(std::move(plans), std::move(activities));
  }

 private:
  std::shared_ptr<PackageDefinitionsCubit> cubit_;
  PackageDefinitionsPanel* panel_;
};

class PricingPackagesTabSource : public PackagesTabSource {
 public:
  PackagesTab* create(const QString& actorId) override {
    return new PricingPackagesTab(actorId, ServiceRegistry::instance().get<PackageDefinitionsCubit>());
  }
};

}  // namespace

void registerPackagePresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CustomerPackagesCubit>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerPackagesCubit>(r.get<PackageRepository>()); });
  registry.registerFactory<PackageDefinitionsCubit>(
      [](ServiceRegistry& r) { return std::make_shared<PackageDefinitionsCubit>(r.get<PackageRepository>()); });
  if (!registry.isRegistered<PackagesTabSource>()) {
    registry.registerSingleton<PackagesTabSource>(std::make_shared<PricingPackagesTabSource>());
  }
  CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot::packages,
                                               [] { return std::make_unique<PackagesProfileExtension>(); });
}

}  // namespace orvanta
