#pragma once

#include "core/widgets/app_dialog.h"
#include "core/widgets/customer_picker_controller.h"

#include <functional>
#include <optional>

class QLineEdit;

namespace orvanta {

class AppButton;
class AppTextArea;
class AppTextField;

// Stops a customer's name field at the register's name limit and its phone field at the phone
// limit, counted in digits (spaces, dashes and a leading "+" typed around them are free), so a
// form never holds what the register would refuse. Either field may be null.
void limitCustomerFields(QLineEdit* name, QLineEdit* phone);

// Adds or edits a customer: name (required), phone, notes. It never closes itself after a save;
// its host closes it, rebuilding it (setSaving, setPhoneError, setOnOpenExisting) as the list
// state changes. Errors show only after a save attempt.
class CustomerFormDialog : public AppDialog {
  Q_OBJECT

 public:
  struct Options {
    std::optional<QString> initialName;
    std::optional<QString> initialPhone;
    std::optional<QString> initialNotes;
    std::function<void(const CustomerFormData&)> onSubmit;
    std::function<void()> onCancel;        // none: cancel disabled, the close control just closes
    std::function<void()> onOpenExisting;  // none: no "فتح العميل الموجود"
  };

  explicit CustomerFormDialog(Options options, QWidget* parent = nullptr);

  // The save's refusal, under the field it is about: a refused name under the name, refused notes
  // under the notes, anything else (the phone's rules, a phone in use) under the phone.
  void setFailure(const std::optional<QString>& message);
  void setSaving(bool saving);
  void setOnCancel(std::function<void()> onCancel);
  void setOnOpenExisting(std::function<void()> onOpenExisting);

  // Validates and hands the data to onSubmit.
  void submit();

  [[nodiscard]] AppTextField* nameField() const { return name_; }
  [[nodiscard]] AppTextField* phoneField() const { return phone_; }
  [[nodiscard]] AppTextArea* notesField() const { return notes_; }
  [[nodiscard]] AppButton* saveButton() const { return save_; }
  [[nodiscard]] AppButton* cancelButton() const { return cancel_; }
  [[nodiscard]] AppButton* openExistingButton() const { return openExisting_; }

 private:
  void validateName();

  Options options_;
  AppTextField* name_;
  AppTextField* phone_;
  AppTextArea* notes_;
  QWidget* failureField_ = nullptr;  // the field showing the last refusal
  std::optional<QString> toldFailure_;  // the last refusal about no field, told over the form
  AppButton* openExisting_;
  AppButton* save_;
  AppButton* cancel_;
  bool attempted_ = false;
  bool saving_ = false;
};

}  // namespace orvanta
