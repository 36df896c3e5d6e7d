#pragma once

#include "features/customers/domain/entities/customer.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "core/security/permission.h"
#include "core/security/user.h"
#include "core/error/failures.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class CustomersListCubit;
class OverdueCustomersCubit;
class CustomersListView;

// The page of "/customers": the searchable list of active customers and the ways to add, edit,
// archive and open them, each offered by the signed-in user's rights.
class CustomersScreen : public QWidget {
  Q_OBJECT

 public:
  // What the page is built from, by the page builder of "/customers".
  struct Inputs {
    // The signed-in account read once when the page is built; none shows nothing.
    std::optional<User> user;
    std::shared_ptr<CustomersListCubit> cubit;
    // The overdue filter's holder, asked for only for a user who may view money; none: no filter.
    std::function<std::shared_ptr<OverdueCustomersCubit>()> newOverdue;
    // What each profile the page opens is built from.
    std::function<CustomerProfileDialog::Inputs()> newProfile;
  };

  explicit CustomersScreen(Inputs inputs, QWidget* parent = nullptr);
  ~CustomersScreen() override;

  [[nodiscard]] CustomersListCubit* cubit() const { return cubit_.get(); }
  // Only for a user who may view money.
  [[nodiscard]] OverdueCustomersCubit* overdueCubit() const { return overdue_.get(); }
  [[nodiscard]] CustomersListView* listView() const { return listView_; }
  [[nodiscard]] CustomerFormDialog* openForm() const { return form_; }
  [[nodiscard]] CustomerProfileDialog* openProfile() const { return profile_; }

  // The page's flows.
  void showCustomerForm(const std::optional<Customer>& customer, std::function<void()> done = {});
  void archiveCustomer(const QString& customerId, std::function<void(bool)> done = {});
  void showProfile(const QString& customerId);

 private:
  void render();
  void renderOverdue();
  [[nodiscard]] bool has(Permission permission) const;

  std::optional<User> user_;
  std::function<CustomerProfileDialog::Inputs()> newProfile_;
  std::shared_ptr<CustomersListCubit> cubit_;
  std::shared_ptr<OverdueCustomersCubit> overdue_;
  CustomersListView* listView_ = nullptr;
  QPointer<CustomerFormDialog> form_;
  QPointer<CustomerProfileDialog> profile_;
  std::optional<QString> remembered_;  // the holder of a duplicate phone to open after the form
  // What the open form's own last save answered: the list's state may still hold a failure of an
  // earlier search or form, which a fresh form must not show.
  std::optional<Failure> formFailure_;
};

}  // namespace orvanta
