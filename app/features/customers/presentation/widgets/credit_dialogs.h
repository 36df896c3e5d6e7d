#pragma once

#include "core/database/payment_method.h"
#include "core/widgets/app_dialog.h"

#include <QFuture>

#include <functional>
#include <optional>


namespace orvanta {

class AppButton;
class AppChoiceChip;
class AppSegmentedControl;
class AppSwitch;
class AppText;
class AppTextField;

struct DebtCollectionRequest {
  int64_t amount = 0;  // piastres
  PaymentMethodKind method = PaymentMethodKind::cash;
  QString requestId;
};

// "تحصيل دين": an amount up to the debt and cash, card or e-wallet. One request id for the
// dialog's life, so a second press after a failure repeats the same request. Closes with true
// after a success.
class CollectDebtDialog : public AppDialog {
  Q_OBJECT

 public:
  // `onSubmit` answers none on success, else the text to show under the amount.
  using Submit = std::function<QFuture<std::optional<QString>>(const DebtCollectionRequest&)>;

  CollectDebtDialog(int64_t currentDebt, Submit onSubmit, QWidget* parent = nullptr);

  [[nodiscard]] AppTextField* amountField() const { return amount_; }
  [[nodiscard]] bool isBusy() const { return busy_; }
  void fillFullAmount();
  void chooseMethod(PaymentMethodKind method);
  void submit();

 private:
  void setBusy(bool busy);

  int64_t debt_;
  Submit onSubmit_;
  QString requestId_;
  PaymentMethodKind method_ = PaymentMethodKind::cash;
  AppTextField* amount_;
  AppButton* full_;
  AppSegmentedControl* methods_;
  AppButton* collect_;
  AppButton* cancel_;
  bool busy_ = false;
};

// "إعدادات الآجل": the credit switch and limit and, when `onSaveTermsDays` is given, the payment
// terms. Closes with true after a success.
class CreditSettingsDialog : public AppDialog {
  Q_OBJECT

 public:
  using SaveCredit = std::function<QFuture<std::optional<QString>>(bool enabled, int64_t limitPiastres)>;
  using SaveTerms = std::function<QFuture<std::optional<QString>>(std::optional<int64_t> days)>;

  CreditSettingsDialog(bool enabled, int64_t limit, SaveCredit onSave, std::optional<int64_t> termsDays = std::nullopt,
                       SaveTerms onSaveTermsDays = {}, QWidget* parent = nullptr);

  [[nodiscard]] AppTextField* limitField() const { return limit_; }
  [[nodiscard]] AppTextField* customDaysField() const { return customDays_; }
  [[nodiscard]] AppSwitch* enabledSwitch() const { return enabled_; }
  [[nodiscard]] bool isCustom() const { return custom_; }
  [[nodiscard]] std::optional<int64_t> chosenDays() const { return days_; }
  void choosePreset(std::optional<int64_t> days);
  void chooseCustom();
  void save();

 private:
  void refreshTerms();
  void setBusy(bool busy);
  void finishWith(const std::optional<QString>& error);

  std::optional<int64_t> termsDays_;
  SaveCredit onSave_;
  SaveTerms onSaveTermsDays_;
  std::optional<int64_t> days_;
  bool custom_ = false;
  bool busy_ = false;
  AppSwitch* enabled_;
  AppTextField* limit_;
  AppTextField* customDays_ = nullptr;
  AppText* daysError_ = nullptr;
  std::vector<std::pair<std::optional<int64_t>, AppChoiceChip*>> presets_;
  AppChoiceChip* customChip_ = nullptr;
  AppButton* save_;
  AppButton* cancel_;
};

}  // namespace orvanta
