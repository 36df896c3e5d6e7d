#pragma once

#include "features/customers/presentation/widgets/customer_profile_view.h"
#include "core/security/permission.h"
#include "core/security/user_role.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace orvanta {

class CustomerMergeCubit;
class CustomerProfileCubit;

// What the profile tells a panel or action of another feature.
struct CustomerProfileContext {
  QString actorId;
  UserRole role = UserRole::employee;
  bool canViewMoney = false;   // viewCustomerFinancials, read in memory
  QString requestedId;         // the id the profile was opened with
  QWidget* dialog = nullptr;   // the profile dialog, as the parent of action dialogs
  // Reloads the profile and every extension, in reload order, for that customer id.
  std::function<void(const QString& customerId)> reload;
  // Asks the view to be rebuilt (an extension's state changed).
  std::function<void()> rebuild;
};

// The features that hand their parts to the profile, in the order the profile reloads them:
// credit (the figures and history, then the debt aging, whose panel it brings), loyalty,
// packages; the membership is loaded once and never reloaded.
enum class CustomerProfileExtensionSlot { credit, loyalty, packages, membership };

// One feature's part of the profile: its state holders live as long as the dialog. Every hook
// has a default, so a feature implements only what it brings.
class CustomerProfileExtension {
 public:
  virtual ~CustomerProfileExtension() = default;
  // The first load, when the dialog opens.
  virtual void start(const CustomerProfileContext& context) { (void)context; }
  // After a successful action, with the customer id the action used.
  virtual void reload(const CustomerProfileContext& context, const QString& customerId) {
    (void)context;
    (void)customerId;
  }
  // Its panel for the loaded summary, or null.
  virtual QWidget* buildPanel(const CustomerProfileContext& context, const CustomerProfileSummary& summary) {
    (void)context;
    (void)summary;
    return nullptr;
  }
  // The header actions it brings; a missing or empty entry stays hidden.
  virtual std::map<CustomerProfileAction, std::function<void()>> actions(const CustomerProfileContext& context,
                                                                         const CustomerProfileSummary& summary) {
    (void)context;
    (void)summary;
    return {};
  }
  // The credit history rows (the credit part only).
  [[nodiscard]] virtual std::vector<DebtHistoryViewData> debtHistory() const { return {}; }
};

using CustomerProfileExtensionFactory = std::function<std::unique_ptr<CustomerProfileExtension>()>;

// Where features register their profile parts at start-up (one per slot; a later registration
// replaces an earlier one).
class CustomerProfileExtensions {
 public:
  static void registerExtension(CustomerProfileExtensionSlot slot, CustomerProfileExtensionFactory factory);
  static void clear();
  [[nodiscard]] static std::map<CustomerProfileExtensionSlot, CustomerProfileExtensionFactory> factories();
};

// The full-screen profile of one customer: loading, the failure with "إعادة المحاولة", or the
// profile view with the actions the signed-in user may take. Returns the survivor's id after a
// merge (survivorId()).
class CustomerProfileDialog : public QDialog {
  Q_OBJECT

 public:
  // The flows of the customers page that the profile runs.
  struct Host {
    // Opens the customer form for editing; `done` runs after it closed.
    std::function<void(const Customer& customer, std::function<void()> done)> editCustomer;
    // Asks and archives; `done(true)` when archived.
    std::function<void(const QString& customerId, std::function<void(bool)> done)> archiveCustomer;
  };

  // What the profile is built from, by the customers' page builder.
  struct Inputs {
    std::shared_ptr<CustomerProfileCubit> cubit;  // the profile's own, closed with it
    std::function<std::shared_ptr<CustomerMergeCubit>()> newMerge;  // a new one for each merge
  };

  CustomerProfileDialog(QString customerId, QString actorId, UserRole role, Host host, Inputs inputs,
                        QWidget* parent = nullptr);
  ~CustomerProfileDialog() override;

  [[nodiscard]] const std::optional<QString>& survivorId() const { return survivorId_; }
  [[nodiscard]] CustomerProfileCubit* cubit() const { return cubit_.get(); }
  [[nodiscard]] CustomerProfileView* view() const { return view_; }
  [[nodiscard]] const CustomerProfileContext& context() const { return context_; }
  // The action handlers the view gets for the loaded summary.
  [[nodiscard]] std::map<CustomerProfileAction, std::function<void()>> currentActions();

  void reload(const QString& customerId);
  void openMerge();

 private:
  void render();
  [[nodiscard]] bool has(Permission permission) const;

  QString requestedId_;
  Host host_;
  std::function<std::shared_ptr<CustomerMergeCubit>()> newMerge_;
  std::shared_ptr<CustomerProfileCubit> cubit_;
  std::vector<std::pair<CustomerProfileExtensionSlot, std::unique_ptr<CustomerProfileExtension>>> extensions_;
  CustomerProfileContext context_;
  QStackedLayout* body_;
  QWidget* loading_;
  QWidget* failureBox_;
  QWidget* viewSlot_;
  CustomerProfileView* view_ = nullptr;
  std::optional<QString> survivorId_;
};

}  // namespace orvanta
