#pragma once

#include "core/widgets/admin_approval.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "core/security/user.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class CustomerCreditCubit;

// What every checkout that can put an amount on account uses: the strip of the chosen customer's
// credit, the test that a refusal was the credit limit, and the manager's approval of the excess.

// True exactly for "CREDIT_LIMIT_EXCEEDED".
[[nodiscard]] bool isCreditLimitFailure(const QString& code);

// What the approval dialog of an excess shows: the title, the message, the debt, the limit and the
// excess, and the user name it starts with (the signed-in user's, when he may approve).
struct CreditOverridePrompt {
  QString title;
  QString message;
  QList<AdminApprovalFigure> figures;
  std::optional<QString> initialUsername;
};
[[nodiscard]] CreditOverridePrompt creditOverridePrompt(int64_t amount, const std::optional<User>& currentUser,
                                                        const CustomerCreditFigures& figures);

// Asks a manager to approve `amount` on account above the customer's limit; the approval dialog
// shows the debt, the limit and the excess, and starts with the signed-in user's name when that
// user may approve himself. None when cancelled. The credit guard re-checks the approver and the
// reason when the command runs again with the override.
[[nodiscard]] std::optional<CreditOverride> requestCreditOverride(QWidget* context, int64_t amount,
                                                                  const std::optional<User>& currentUser,
                                                                  const CustomerCreditFigures& figures);

// The approver check of the approval dialog: the login's authentication (a wrong password counts
// toward the approver's lockout) and then overrideCreditLimit by the approver's role and grants;
// the approval carries a grant for exactly `amount` on the account of `customerId`. Without the
// sign-in's use case among the customers' widget sources every check is refused.
[[nodiscard]] AdminAuthenticator creditOverrideAuthenticator(const QString& customerId, int64_t amount);

// "المستحق", "الحد" and "المتاح", or the warning that credit is off.
class CreditFiguresStrip : public QWidget {
  Q_OBJECT

 public:
  explicit CreditFiguresStrip(const CustomerCreditFigures& figures, QWidget* parent = nullptr);
};

// The chosen customer's credit figures in a checkout, loaded by its own state holder, new from the
// customers' widget sources (nothing is drawn without one). Reports the figures after every load that finished
// while it is shown: none after a failure.
class CustomerCreditLookup : public QWidget {
  Q_OBJECT

 public:
  using OnFigures = std::function<void(const std::optional<CustomerCreditFigures>&)>;

  CustomerCreditLookup(QString actorId, QString customerId, OnFigures onFigures, QWidget* parent = nullptr);
  ~CustomerCreditLookup() override;

  // Another customer reloads; the same one does nothing.
  void setCustomerId(const QString& customerId);
  // A change of the acting user alone does not reload.
  void setActorId(const QString& actorId) { actorId_ = actorId; }
  [[nodiscard]] CustomerCreditCubit* cubit() const { return cubit_.get(); }

 private:
  void load();
  void render();

  QString actorId_;
  QString customerId_;
  OnFigures onFigures_;
  std::shared_ptr<CustomerCreditCubit> cubit_;
  QWidget* content_ = nullptr;
};

}  // namespace orvanta
