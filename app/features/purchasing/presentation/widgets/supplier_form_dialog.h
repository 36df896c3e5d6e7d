#pragma once

#include "features/purchasing/domain/entities/supplier.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace orvanta {

class AppButton;
class AppDialog;
class AppTextArea;
class AppTextField;
class CompactErrorMessage;
class SuppliersCubit;

// The supplier form inside its modal: name (required), phone and notes, saved through the
// caller's SuppliersCubit, which it keeps alive while it is open. It closes the modal with true
// after a save and with false on "إلغاء" (which also clears the holder's error); a refused save
// keeps the form open with the holder's message. Keys: "supplier-name-field",
// "supplier-phone-field", "supplier-notes-field", "supplier-save-button",
// "supplier-cancel-button", "supplier-form-error".
class SupplierFormBody : public QWidget {
  Q_OBJECT

 public:
  SupplierFormBody(std::shared_ptr<SuppliersCubit> cubit, std::optional<Supplier> supplier, AppDialog* modal,
                   int controlHeight, QWidget* parent = nullptr);

  void submit();
  [[nodiscard]] const std::optional<QString>& ownError() const { return ownError_; }

 private:
  void refresh();

  std::shared_ptr<SuppliersCubit> cubit_;
  std::optional<Supplier> supplier_;
  QPointer<AppDialog> modal_;
  std::optional<QString> ownError_;
  QWidget* errorSlot_;
  CompactErrorMessage* error_ = nullptr;
  AppTextField* name_;
  AppTextField* phone_;
  AppTextArea* notes_;
  AppButton* save_;
  AppButton* cancel_;
  QWidget* spinner_;
};

// Opens the supplier form over the window of `context`: "إضافة مورد جديد" for a new supplier, or
// "تعديل بيانات المورد" with the supplier's name under it. `done` gets true after a save, false
// after "إلغاء" and none when the modal was closed otherwise.
AppDialog* showSupplierFormModal(QWidget* context, std::shared_ptr<SuppliersCubit> cubit,
                                 const std::optional<Supplier>& supplier,
                                 std::function<void(std::optional<bool>)> done = {});

}  // namespace orvanta
