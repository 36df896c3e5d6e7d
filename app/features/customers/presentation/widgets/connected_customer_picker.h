#pragma once

#include "core/widgets/customer_picker_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class CustomerPicker;
class CustomerPickerCubit;

// The customer field of the checkout dialogs: the kit's CustomerPicker driven by a new
// CustomerPickerCubit from the customers' widget sources (when the caller gives no search of its
// own and the sources have one), with a quick-add that offers the existing customer when the
// phone is already registered.
class ConnectedCustomerPicker : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    std::optional<QString> actorId;
    CustomerSearch search = emptyCustomerSearch;
    bool searchIsDefault = true;  // false when `search` is the caller's own
    std::optional<CustomerPickItem> selected;
    std::function<void(const CustomerPickItem&)> onSelected;
    std::function<void(const CustomerFormData&)> onCreate;
    // The field was cleared (the walk-in row chosen).
    std::function<void()> onCleared;
    // Asks whether to take the customer who holds the phone; a dialog unless a test replaces it.
    std::function<bool(QWidget* context, const QString& message)> confirmExisting;
  };

  explicit ConnectedCustomerPicker(Options options, QWidget* parent = nullptr);
  ~ConnectedCustomerPicker() override;

  // A new configuration's selection, followed when its id differs from the current one.
  void setSelected(const std::optional<CustomerPickItem>& selected);

  [[nodiscard]] CustomerPicker* picker() const { return picker_; }
  [[nodiscard]] CustomerPickerCubit* cubit() const { return cubit_.get(); }
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] const std::optional<CustomerPickItem>& selection() const { return selection_; }

  // The picker's own steps, public for tests.
  Future<QList<CustomerPickItem>> runSearch(const QString& query);
  void select(const CustomerPickItem& item);
  void quickAdd(const CustomerFormData& data);

 private:
  void setBusy(bool busy);

  Options options_;
  std::shared_ptr<CustomerPickerCubit> cubit_;
  CustomerPicker* picker_;
  std::optional<CustomerPickItem> selection_;
  bool busy_ = false;
};

}  // namespace orvanta
