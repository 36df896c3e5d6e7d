#pragma once

#include "core/widgets/app_dialog.h"
#include "features/cash_register/domain/entities/shift.h"
#include "features/cash_register/domain/entities/shift_summary.h"

#include <QFuture>
#include <QStringList>

#include <optional>
#include <variant>

class QComboBox;
class QPlainTextEdit;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;
class CashRegisterCubit;

// What an amount field holds: piastres, or the message to show under it.
using AmountInput = std::variant<int64_t, QString>;
// Reads `text` as an amount; `emptyMessage` for a blank text, "رقم غير صالح" for one that is no
// amount, `tooLowMessage` below `minimum` piastres.
[[nodiscard]] AmountInput readAmount(const QString& text, const QString& emptyMessage, int64_t minimum,
                                     const QString& tooLowMessage);

// What the three cash register dialogs share: the primary and cancel buttons, the busy state
// in which nothing closes the dialog and nothing can be edited, the signed-in user check, and
// the end of a submit (closed with true and a green message, or open again for another try;
// the failure itself shows on the screen behind). The primary action waits while an amount field
// shows the entry-limit refusal, and a submit stops on it. They close with true or false.
class CashRegisterDialog : public AppDialog {
  Q_OBJECT

 public:
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] AppButton* primaryButton() const { return primary_; }
  [[nodiscard]] AppButton* cancelButton() const { return cancel_; }
  // Checks the form and, when it passes, runs the operation.
  virtual void submit() = 0;

 protected:
  CashRegisterDialog(const QString& title, QWidget* content, AppDialogSize size, CashRegisterCubit& cubit,
                     std::optional<QString> userId, const QString& keyPrefix, const QString& primaryLabel,
                     const QString& busyLabel, QWidget* parent);

  // False, after telling the user, when nobody is signed in.
  [[nodiscard]] bool requireUser();
  void setBusy(bool busy);
  virtual void setInputsEnabled(bool enabled) = 0;
  // Ends the submit that `operation` runs.
  void finish(QFuture<bool> operation, const QString& successText);
  void refreshPrimary();
  [[nodiscard]] virtual bool canSubmit() const { return true; }

  // The screen's holder; a press after it is gone does nothing.
  QPointer<CashRegisterCubit> cubit_;
  std::optional<QString> userId_;

 private:
  AppButton* primary_;
  AppButton* cancel_;
  QString primaryLabel_;
  QString busyLabel_;
  bool busy_ = false;
};

// "فتح وردية جديدة": the counted float.
class OpenShiftDialog : public CashRegisterDialog {
  Q_OBJECT

 public:
  OpenShiftDialog(CashRegisterCubit& cubit, std::optional<QString> userId, QWidget* parent = nullptr);
  void submit() override;
  [[nodiscard]] AppTextField* balanceField() const { return balance_; }

 private:
  void setInputsEnabled(bool enabled) override;
  AppTextField* balance_;
};

// "إغلاق الوردية": the counted cash against the expected cash of the summary it was given (0
// without one), and the reason, required when they differ.
class CloseShiftDialog : public CashRegisterDialog {
  Q_OBJECT

 public:
  CloseShiftDialog(CashRegisterCubit& cubit, Shift shift, std::optional<ShiftSummary> summary,
                   std::optional<QString> userId, QWidget* parent = nullptr);
  void submit() override;
  [[nodiscard]] bool reasonRequired() const;
  [[nodiscard]] AppTextField* actualField() const { return actual_; }
  [[nodiscard]] QPlainTextEdit* notesEdit() const { return notes_; }

 private:
  void setInputsEnabled(bool enabled) override;
  [[nodiscard]] bool canSubmit() const override { return !reasonRequired(); }
  void redraw();

  Shift shift_;
  int64_t expected_;
  AppTextField* actual_;
  QPlainTextEdit* notes_;
  AppText* notesLabel_;
  AppText* notesHelp_;
  AppText* counted_;
  AppText* difference_;
  AppText* differenceNote_;
};

// "تسجيل مصروف": a cash expense of the open shift.
class RecordExpenseDialog : public CashRegisterDialog {
  Q_OBJECT

 public:
  static const QStringList& categories();

  RecordExpenseDialog(CashRegisterCubit& cubit, std::optional<QString> shiftId, std::optional<QString> userId,
                      QWidget* parent = nullptr);
  void submit() override;
  [[nodiscard]] QComboBox* categoryPicker() const { return category_; }
  [[nodiscard]] AppTextField* amountField() const { return amount_; }
  [[nodiscard]] QPlainTextEdit* descriptionEdit() const { return description_; }
  [[nodiscard]] AppText* descriptionError() const { return descriptionError_; }

 private:
  void setInputsEnabled(bool enabled) override;

  std::optional<QString> shiftId_;
  QComboBox* category_;
  AppTextField* amount_;
  QPlainTextEdit* description_;
  AppText* descriptionError_;
};

}  // namespace orvanta
