#pragma once

#include "features/customers/domain/entities/customer_package.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class CustomerPackagesCubit;
class DenseListModel;
class PackageReceiptRepository;

// One customer's packages on the profile, newest first, with their history when the viewer may
// see money (`showFinancials`, which also brings the reprint buttons). `onRefund` is given only
// to a viewer holding refundPackages; it shows on active packages with value left.
class CustomerPackagesPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kActionsSideBySide = 480;
  static constexpr int kHistoryRows = 20;

  CustomerPackagesPanel(std::shared_ptr<CustomerPackagesCubit> cubit, bool showFinancials, std::function<void()> onRetry,
                        std::function<void(const CustomerPackage&)> onRefund,
                        std::function<void(const QString& packageId)> onReprint, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  [[nodiscard]] bool actionsSideBySide() const;
  void showPackages();

  std::shared_ptr<CustomerPackagesCubit> cubit_;
  bool showFinancials_;
  std::function<void()> onRetry_;
  std::function<void(const CustomerPackage&)> onRefund_;
  std::function<void(const QString&)> onReprint_;
  QPointer<DenseListModel> packagesModel_;
  bool sideBySide_ = true;
};

// What printing a package's purchase receipt reads: the receipts (none: nothing is printed) and
// the signed-in user's id at the moment of printing (none: an empty id).
struct PackageReceiptPrinting {
  std::function<std::shared_ptr<PackageReceiptRepository>()> receipts;
  std::function<QString()> signedInUserId;
};

// Prints a package's purchase receipt (by package id, or with `isSaleRequest` by the sale's
// request id) for the signed-in user and reports the outcome in a snack bar over `context`.
QFuture<void> printPackagePurchaseReceipt(QWidget* context, const PackageReceiptPrinting& printing, const QString& id,
                                          bool isSaleRequest = false);

// After a settlement reversal: tells the operator what happened to the customer's packages, when
// anything did, read through the packages of the customers' widget sources (none: nothing is
// shown). A failure to read it shows nothing.
void showPackageReversalNotices(QWidget* context, const QString& actorId, const QString& sessionId);

}  // namespace orvanta
