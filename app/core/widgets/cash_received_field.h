#pragma once

#include "core/utils/cash_change.h"

#include <QWidget>

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;

// The received-amount input under a bill: "المبلغ المستلم" with the suffix "ج.م", the help
// line, the exact-amount button, the error for short or unreadable cash, and the change line
// (key "cash-change-value"). It shows the CashChange it is given; every edit and the button
// emit `edited` with the new text, and the caller recomputes the change and calls setChange.
// For the common case setDue makes the field compute the change itself.
class CashReceivedField : public QWidget {
  Q_OBJECT

 public:
  explicit CashReceivedField(QWidget* parent = nullptr);

  void setChange(const CashChange& change);
  [[nodiscard]] const CashChange& change() const { return change_; }
  // From now on the field computes its own change against `due` on every edit.
  void setDue(Money due);
  void setText(const QString& text);
  [[nodiscard]] QString text() const;

  [[nodiscard]] AppTextField* input() const { return input_; }
  [[nodiscard]] AppButton* exactButton() const { return exact_; }
  [[nodiscard]] AppText* changeValue() const { return changeValue_; }
  [[nodiscard]] bool showsChangeLine() const;
  [[nodiscard]] QString errorText() const;

 signals:
  void edited(const QString& text);
  void changeComputed(const CashChange& change);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void onEdited(const QString& text);

  AppTextField* input_;
  AppButton* exact_;
  QWidget* changeLine_;
  AppText* changeLabel_;
  AppText* changeValue_;
  CashChange change_;
  std::optional<Money> due_;
};

}  // namespace orvanta
