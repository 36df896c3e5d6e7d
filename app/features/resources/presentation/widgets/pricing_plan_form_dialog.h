#pragma once

#include "core/widgets/app_dialog.h"
#include "features/resources/domain/entities/activity.h"
#include "features/resources/domain/entities/pricing_plan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QComboBox;

namespace orvanta {

class AppButton;
class AppSegmentedControl;
class AppText;
class AppTextField;
class PricingPlansCubit;

// The option form's texts as typed. Amounts are pounds and piastres in any digit set.
struct PricingPlanFormTexts {
  PricingBillingMode billingMode = PricingBillingMode::Hourly;
  QString hourlyRate;
  QString fixedPrice;
  QString minimumCharge;
  QString roundingMinutes;
};

// The amounts read from the form, in piastres; the hourly rate is 0 in the fixed mode and the
// fixed price is none in the hourly mode.
struct PricingPlanFormAmounts {
  int64_t hourlyRate = 0;
  std::optional<int64_t> fixedPrice;
  int64_t minimumCharge = 0;
  int64_t roundingIncrementMinutes = 1;

  friend bool operator==(const PricingPlanFormAmounts&, const PricingPlanFormAmounts&) = default;
};

// Why the form sends nothing: a session price that is missing or not above zero (shown on the
// price field), or another amount that cannot be read (shown under the form).
struct PricingPlanFormRefusal {
  bool onSessionPrice = false;
  QString message;

  friend bool operator==(const PricingPlanFormRefusal&, const PricingPlanFormRefusal&) = default;
};

// The session price in piastres, or none for a malformed, zero or negative text.
[[nodiscard]] std::optional<int64_t> parsePricingPlanFixedPrice(const QString& text);
// Reads the amounts; range checks beyond the session price are the repository's.
[[nodiscard]] std::variant<PricingPlanFormAmounts, PricingPlanFormRefusal> readPricingPlanForm(
    const PricingPlanFormTexts& texts);

// Adds or edits a pricing option and saves it through the state holder it is given. Closes with
// true after a successful save and with false when cancelled; a refusal stays in the dialog with
// everything as typed. While a save runs, every control is held.
class PricingPlanFormDialog : public AppDialog {
  Q_OBJECT

 public:
  PricingPlanFormDialog(std::vector<Activity> activities, std::shared_ptr<PricingPlansCubit> cubit,
                        QString actorUserId, std::optional<PricingPlan> plan, QWidget* parent = nullptr);

  [[nodiscard]] bool isSaving() const { return saving_; }

 private:
  void save();
  void setBillingMode(PricingBillingMode mode);
  void setSaving(bool saving);
  void refresh();
  [[nodiscard]] std::optional<QString> activityId() const;

  std::vector<Activity> activities_;
  std::shared_ptr<PricingPlansCubit> cubit_;
  QString actorUserId_;
  std::optional<PricingPlan> plan_;
  PricingBillingMode mode_ = PricingBillingMode::Hourly;
  bool saving_ = false;
  QComboBox* activity_;
  AppTextField* name_;
  AppSegmentedControl* modeSwitch_;
  AppTextField* rate_;
  AppTextField* fixedPrice_;
  AppTextField* minimum_;
  AppTextField* rounding_;
  AppText* error_;
  AppButton* save_;
  AppButton* cancel_;
};

}  // namespace orvanta
