#pragma once

#include "core/widgets/admin_approval.h"
#include "core/widgets/app_dialog.h"
#include "features/customers/domain/entities/customer_package.h"

#include <QFuture>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QRadioButton;

namespace orvanta {

class AppButton;
class AppText;
class AppSegmentedControl;
class AuthenticateUser;

// The approval step of a refund by another method: the same check as a login through
// `authenticate` (none: every check is refused), then an administrator who holds refundPackages;
// the approval carries a grant for the refund of this package only (the refund uses it up and
// reads the right again in the database).
[[nodiscard]] QFuture<AdminCredentialCheck> authenticatePackageRefundApprover(
    const std::shared_ptr<AuthenticateUser>& authenticate, const QString& customerPackageId, const QString& username,
    const QString& password);

// Sells one definition to the customer, then offers the purchase receipt. Every press of "بيع" in
// one dialog sends the same request id, so a retry after a failure never sells twice. Closes with
// true once sold.
class SellPackageDialog : public AppDialog {
  Q_OBJECT

 public:
  using OnSell = std::function<QFuture<std::optional<QString>>(const PackageSaleRequest&)>;
  // Prints the sale's receipt by its request id (the profile passes printPackagePurchaseReceipt).
  using PrintReceipt = std::function<QFuture<void>(const QString& requestId)>;

  SellPackageDialog(QString customerId, std::vector<PackageDefinition> definitions,
                    std::map<QString, QString> planNames, OnSell onSell, PrintReceipt printReceipt,
                    QWidget* parent = nullptr);

  [[nodiscard]] const QString& requestId();
  [[nodiscard]] bool isSold() const { return sold_; }

 private:
  void buildForm();
  void buildDone();
  void submit();
  void print();
  void refresh();

  QString customerId_;
  std::vector<PackageDefinition> definitions_;
  std::map<QString, QString> planNames_;
  OnSell onSell_;
  PrintReceipt printReceipt_;
  QString requestId_;
  std::optional<QString> chosen_;
  PaymentMethodKind method_ = PaymentMethodKind::cash;
  bool submitting_ = false;
  bool sold_ = false;
  bool printing_ = false;
  std::vector<QRadioButton*> choices_;
  AppSegmentedControl* methods_ = nullptr;
  AppText* error_ = nullptr;
  AppButton* confirm_ = nullptr;
  AppButton* cancel_ = nullptr;
  AppButton* printButton_ = nullptr;
  AppButton* doneButton_ = nullptr;
};

// Pays back what is left of a package, by the sale's method or, with a manager's approval and a
// reason, by another one. Closes with true after a refund.
class RefundPackageDialog : public AppDialog {
  Q_OBJECT

 public:
  using OnRefund = std::function<QFuture<std::optional<QString>>(const PackageRefundRequest&)>;

  RefundPackageDialog(CustomerPackage package, AdminAuthenticator approverCheck, OnRefund onRefund,
                      QWidget* parent = nullptr);

  // Whether the chosen method needs an approval.
  [[nodiscard]] bool needsApproval() const;
  // The approval dialog while it is open (tests answer it).
  [[nodiscard]] AppDialog* approvalDialog() const { return approval_; }

 private:
  void submit();
  void send(std::optional<PackageRefundApproval> approval);
  void refresh();

  CustomerPackage package_;
  AdminAuthenticator approverCheck_;
  OnRefund onRefund_;
  std::optional<PaymentMethodKind> method_;
  bool submitting_ = false;
  AppSegmentedControl* methods_ = nullptr;
  AppText* note_ = nullptr;
  AppText* error_ = nullptr;
  AppButton* confirm_ = nullptr;
  AppButton* cancel_ = nullptr;
  QPointer<AppDialog> approval_;
};

}  // namespace orvanta
