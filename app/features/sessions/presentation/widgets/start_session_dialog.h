#pragma once

#include "core/widgets/app_dialog.h"
#include "core/widgets/customer_picker_controller.h"
#include "features/resources/domain/entities/resource.h"
#include "core/security/user.h"

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QRadioButton;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppTextField;
class ConnectedCustomerPicker;
class GetActiveMembership;
class SessionPricingCubit;
class SessionsCubit;
class StatusBadge;

// "بدء جلسة جديدة": who plays (a registered customer or a walk-in name and phone), on which of
// the offered resources and under which pricing option. It checks its own fields and hands the
// request to the board's state holder; Enter starts. Closes with true once a session started.
class StartSessionDialog : public AppDialog {
  Q_OBJECT

 public:
  // `membership` reads a chosen customer's discount for the member badge; none shows no badge.
  StartSessionDialog(std::shared_ptr<SessionsCubit> sessions, std::shared_ptr<SessionPricingCubit> pricing,
                     std::shared_ptr<GetActiveMembership> membership, std::vector<Resource> resources,
                     std::optional<User> currentUser, std::optional<QString> initialResourceId, CustomerSearch search,
                     QWidget* parent = nullptr);
  ~StartSessionDialog() override;

  [[nodiscard]] bool isSubmitting() const { return submitting_; }
  [[nodiscard]] const std::optional<QString>& selectedResourceId() const { return selectedResourceId_; }
  [[nodiscard]] const std::optional<int64_t>& memberPercent() const { return memberPercent_; }
  [[nodiscard]] AppButton* startButton() const { return start_; }
  [[nodiscard]] AppTextField* nameField() const { return name_; }
  [[nodiscard]] AppTextField* phoneField() const { return phone_; }
  [[nodiscard]] SessionPricingCubit* pricing() const { return pricing_.get(); }

  void chooseResource(const QString& resourceId);
  void selectCustomer(const std::optional<CustomerPickItem>& item);
  void startSession();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void loadPricing(const QString& resourceId);
  void loadMemberPercent(const QString& customerId);
  void renderPricing();
  void renderState();
  void setSubmitting(bool submitting);

  std::shared_ptr<SessionsCubit> sessions_;
  std::shared_ptr<SessionPricingCubit> pricing_;
  std::shared_ptr<GetActiveMembership> membership_;
  std::vector<Resource> resources_;
  std::optional<User> currentUser_;
  std::optional<QString> selectedResourceId_;
  std::optional<CustomerPickItem> selectedCustomer_;
  std::optional<int64_t> memberPercent_;
  bool submitting_ = false;

  AppTextField* name_;
  AppTextField* phone_;
  ConnectedCustomerPicker* picker_;
  StatusBadge* memberBadge_;
  std::vector<QRadioButton*> resourceTiles_;
  QWidget* pricingSection_;
  QVBoxLayout* pricingLayout_;
  AppButton* start_;
  AppButton* cancel_;
};

}  // namespace orvanta
