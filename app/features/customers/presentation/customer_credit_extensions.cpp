/*
 * Plugs two parts into the customer profile: credit with debt aging, and membership. In each part
 * start() builds the cubits from the given sources and begins their first load, so it has to come
 * before the calls for a panel, actions or debt rows, which give nothing while their cubit is
 * absent. A state change of the credit cubit makes the profile rebuild, and a collection or
 * settings dialog that ends with true makes it reload the shown customer.
 */
#include "features/customers/presentation/customer_credit_extensions.h"

#include "core/utils/permission_checker.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/credit_dialogs.h"
#include "features/customers/presentation/widgets/credit_panels.h"
#include "features/customers/presentation/widgets/customer_membership_panel.h"

#include <QPointer>

namespace orvanta {

namespace {

bool has(const CustomerProfileContext& context, Permission permission) {
  return PermissionChecker().hasPermission(context.role, permission, PermissionOverrides{std::nullopt, context.actorId});
}

// Calling an empty std::function throws std::bad_function_call, so an empty source becomes a null
// pointer, which the methods below test for.
template <class T>
std::shared_ptr<T> creditPartFrom(const std::function<std::shared_ptr<T>()>& source) {
  return source ? source() : nullptr;
}

// The credit figures with their history, and the debt aging (loaded only for a user who may view
// money), with the collection and credit settings actions.
class CreditProfileExtension : public CustomerProfileExtension {
 public:
  explicit CreditProfileExtension(CreditProfileSources sources) : sources_(std::move(sources)) {}
  // The dialogs' callbacks hold their own shared_ptr to these cubits, so dropping the members need
  // not destroy them; close() ends them explicitly.
  ~CreditProfileExtension() override {
    if (credit_) credit_->close();
    if (aging_) aging_->close();
  }

  void start(const CustomerProfileContext& context) override {
    credit_ = creditPartFrom(sources_.newCredit);
    // Without the right to view money there is no aging cubit, which also takes away the panel and
    // the saving of payment terms.
    if (context.canViewMoney) aging_ = creditPartFrom(sources_.newAging);
    if (credit_) {
      // Connected before load, so the state changes of the first load reach rebuild as well. With
      // context.dialog as the receiver, Qt drops the connection when the dialog is destroyed.
      QObject::connect(credit_.get(), &CubitSignals::stateChanged, context.dialog,
                       [rebuild = context.rebuild] { rebuild(); });
    }
    load(context, context.requestedId);
  }

  void reload(const CustomerProfileContext& context, const QString& customerId) override { load(context, customerId); }

  QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary&) override {
    if (!aging_) return nullptr;
    return new DebtAgingPanel(aging_, context.canViewMoney);
  }

  std::map<CustomerProfileAction, std::function<void()>> actions(const CustomerProfileContext& context,
                                                                 const CustomerProfileSummary& summary) override {
    std::map<CustomerProfileAction, std::function<void()>> actions;
    if (!credit_) return actions;
    const QString shownId = summary.customer.id;
    // Missing financials count as a debt of 0, and a debt of 0 or less offers no collection.
    const int64_t debt = summary.financials ? summary.financials->currentDebt : 0;
    if (has(context, Permission::collectCustomerDebt) && debt > 0) {
      // The callback uses this, so the extension must outlive the returned map. context and
      // shownId are copied because the references end with this call.
      actions[CustomerProfileAction::collectDebt] = [this, context, shownId] { openCollect(context, shownId); };
    }
    if (has(context, Permission::manageCustomerCredit)) {
      // Both values are fixed when the actions are built, so the settings dialog opens with the
      // summary's figures and not the cubit's.
      const bool enabled = summary.financials && summary.financials->creditEnabled;
      const int64_t limit = summary.financials ? summary.financials->creditLimit : 0;
      actions[CustomerProfileAction::creditSettings] = [this, context, shownId, enabled, limit] {
        openSettings(context, shownId, enabled, limit);
      };
    }
    return actions;
  }

  [[nodiscard]] std::vector<DebtHistoryViewData> debtHistory() const override {
    std::vector<DebtHistoryViewData> rows;
    // A missing credit part and a history that hasn't arrived both give an empty list; without the
    // second test the loop would dereference an empty optional.
    if (!credit_ || !credit_->state().history) return rows;
    for (const DebtHistoryEntry& e : *credit_->state().history) rows.push_back({e.createdAt, e.type, e.change, e.balanceAfter});
    return rows;
  }

 private:
  void load(const CustomerProfileContext& context, const QString& customerId) {
    if (credit_) (void)credit_->load(context.actorId, customerId, context.canViewMoney);
    if (aging_) (void)aging_->load(context.actorId, customerId);
  }

  void openCollect(const CustomerProfileContext& context, const QString& shownId) {
    const auto& figures = credit_->state().figures;
    // Read from the cubit when the dialog opens, while the action was offered on the summary's
    // debt; figures that haven't arrived give 0.
    const int64_t amount = figures ? figures->currentDebt : 0;
    // The local copy lets the callback keep the cubit alive without going through this.
    auto credit = credit_;
    auto* dialog = new CollectDebtDialog(
        amount,
        [credit, actorId = context.actorId, shownId](const DebtCollectionRequest& request) {
          return credit->collect(actorId, request.amount, shownId, request.method, request.requestId)
              .then(credit.get(), [credit](std::optional<DebtCollectionReceipt> receipt) -> std::optional<QString> {
                // A receipt becomes nullopt, meaning no error. Without one the text comes from the
                // cubit's failure, or from the fixed sentence if the state holds none.
                if (receipt) return std::nullopt;
                return credit->state().failure ? credit->state().failure->message() : QStringLiteral("تعذر تحصيل الدين");
              });
        },
        context.dialog);
    dialog->openModal(false, [dialog, reload = context.reload, shownId](std::optional<QVariant> result) {
      // deleteLater waits for the event loop, since the dialog may still be on the call stack that
      // runs this callback.
      dialog->deleteLater();
      // Only a result of true reloads; an empty or false one leaves the profile as it is.
      if (result && result->toBool()) reload(shownId);
    });
  }

  void openSettings(const CustomerProfileContext& context, const QString& shownId, bool enabled, int64_t limit) {
    auto credit = credit_;
    auto aging = aging_;
    // Stays empty unless the user is an admin who may edit customers and view money and the aging
    // part exists. That is narrower than the manageCustomerCredit permission that opens this
    // dialog, so some users can change the limit but not the payment days.
    CreditSettingsDialog::SaveTerms saveTerms;
    if (context.role == UserRole::admin && has(context, Permission::editCustomers) && context.canViewMoney && aging) {
      saveTerms = [aging, actorId = context.actorId, shownId](std::optional<int64_t> days) {
        return aging->setTerms(actorId, shownId, days);
      };
    }
    auto* dialog = new CreditSettingsDialog(
        enabled, limit,
        [credit, actorId = context.actorId, shownId](bool on, int64_t limitPiastres) {
          return credit->setTerms(actorId, shownId, on, limitPiastres)
              .then(credit.get(), [credit](std::optional<CustomerCreditFigures> figures) -> std::optional<QString> {
                if (figures) return std::nullopt;
                return credit->state().failure ? credit->state().failure->message()
                                               : QStringLiteral("تعذر حفظ إعدادات الآجل");
              });
        },
        aging ? aging->state().creditTermsDays : std::nullopt, std::move(saveTerms), context.dialog);
    dialog->openModal(false, [dialog, reload = context.reload, shownId](std::optional<QVariant> result) {
      dialog->deleteLater();
      if (result && result->toBool()) reload(shownId);
    });
  }

  CreditProfileSources sources_;
  std::shared_ptr<CustomerCreditCubit> credit_;
  std::shared_ptr<DebtAgingCubit> aging_;
};

// The membership panel; loaded once when the profile opens, with the requested id.
class MembershipProfileExtension : public CustomerProfileExtension {
 public:
  explicit MembershipProfileExtension(std::function<std::shared_ptr<CustomerMembershipCubit>()> newCubit)
      : newCubit_(std::move(newCubit)) {}
  ~MembershipProfileExtension() override {
    if (cubit_) cubit_->close();
  }

  void start(const CustomerProfileContext& context) override {
    cubit_ = creditPartFrom(newCubit_);
    if (cubit_) (void)cubit_->load(context.actorId, context.requestedId);
  }

  QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary& summary) override {
    if (!cubit_) return nullptr;
    // The cubit was loaded for requestedId. If the profile ends up showing another customer, say B
    // after A was requested, the panel would hold A's memberships under B's id, so managing is
    // switched off.
    const bool canManage = context.role == UserRole::admin && has(context, Permission::editCustomers) &&
                           summary.customer.id == context.requestedId;
    return new CustomerMembershipPanel(cubit_, context.actorId, summary.customer.id, canManage);
  }

 private:
  std::function<std::shared_ptr<CustomerMembershipCubit>()> newCubit_;
  std::shared_ptr<CustomerMembershipCubit> cubit_;
};

}  // namespace

void registerCustomerCreditProfileExtensions(CreditProfileSources sources) {
  // The lambda keeps its own copy of the sources and copies them again into each extension, so it
  // can run for one profile after another without being emptied.
  CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot::credit, [sources] {
    return std::make_unique<CreditProfileExtension>(sources);
  });
  CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot::membership,
                                               [newCubit = sources.newMembership] {
                                                 return std::make_unique<MembershipProfileExtension>(newCubit);
                                               });
}

}  // namespace orvanta
