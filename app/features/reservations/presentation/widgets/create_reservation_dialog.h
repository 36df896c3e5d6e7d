#pragma once

#include "core/widgets/app_dialog.h"
#include "core/widgets/customer_picker_controller.h"
#include "features/reservations/domain/entities/reservation.h"
#include "features/reservations/presentation/widgets/reservation_dialogs.h"
#include "features/resources/domain/entities/resource.h"

#include <QDate>
#include <QTime>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppChoiceChip;
class AppSwitch;
class AppTextArea;
class AppTextField;
class ConnectedCustomerPicker;

// "حجز جديد" / "تعديل الحجز": the one form that books a resource and changes a booking. It checks
// its fields when submitted and hands one request to the screen's state holder, which checks the
// slot, ranks a waitlisted booking and expands a weekly series; it closes with true on success and
// otherwise keeps every value and shows why in a red message bar.
//
// Keys: "reservation-customer-picker", "reservation-name", "reservation-phone", "reservation-resource",
// "reservation-no-resources", "reservation-pricing", "reservation-pricing-<resource>-<option|null>"
// (the option drop-down), "reservation-pricing-retry", "reservation-date", "reservation-time",
// "reservation-duration-<minutes>", "reservation-source", "reservation-deposit",
// "reservation-deposit-status", "reservation-waitlist", "reservation-reminder",
// "reservation-weekly", "reservation-weeks-<n>", "reservation-notes", "reservation-submit",
// "reservation-cancel".
class CreateReservationDialog : public AppDialog {
  Q_OBJECT

 public:
  static constexpr int kDurations[] = {30, 60, 90, 120, 180, 240};
  static constexpr int kWeeks[] = {2, 3, 4, 8};

  CreateReservationDialog(std::vector<Resource> resources, ReservationDialogContext context,
                          std::optional<DateTime> initialDay, std::optional<Reservation> editing,
                          QWidget* parent = nullptr);
  ~CreateReservationDialog() override;

  [[nodiscard]] bool isEditing() const { return editing_.has_value(); }
  [[nodiscard]] bool isSubmitting() const { return submitting_; }
  [[nodiscard]] SessionPricingCubit& pricing() const { return *pricing_; }
  [[nodiscard]] const QDate& day() const { return day_; }
  [[nodiscard]] const QTime& startTime() const { return time_; }
  [[nodiscard]] int durationMinutes() const { return duration_; }
  [[nodiscard]] int weeks() const { return weeks_; }
  [[nodiscard]] AppButton* submitButton() const { return submit_; }

  void chooseResource(const QString& resourceId);
  void chooseCustomer(const std::optional<CustomerPickItem>& item);
  void setDay(const QDate& day);
  void setStartTime(const QTime& time);
  void setDuration(int minutes);
  void setWeekly(bool on);
  void setWeeks(int weeks);
  void submit();

 private:
  void loadPricing(const QString& resourceId, const std::optional<QString>& preferred);
  void renderPricing();
  void renderChoices();
  void refreshControls();
  bool validate();
  void pickDay();
  void pickTime();

  std::vector<Resource> resources_;
  ReservationDialogContext context_;
  std::optional<Reservation> editing_;
  std::shared_ptr<SessionPricingCubit> pricing_;

  std::optional<CustomerPickItem> customer_;
  std::optional<QString> resourceId_;
  QDate day_;
  QTime time_;
  int duration_ = 60;
  int weeks_ = 1;
  bool submitting_ = false;

  ConnectedCustomerPicker* picker_ = nullptr;
  QWidget* nameRow_ = nullptr;
  AppTextField* name_ = nullptr;
  AppTextField* phone_ = nullptr;
  QComboBox* resource_ = nullptr;
  AppText* resourceError_ = nullptr;
  QWidget* pricingBox_ = nullptr;
  QVBoxLayout* pricingLayout_ = nullptr;
  AppButton* dayButton_ = nullptr;
  AppButton* timeButton_ = nullptr;
  std::vector<AppChoiceChip*> durationChips_;
  QComboBox* source_ = nullptr;
  AppTextField* deposit_ = nullptr;
  QComboBox* depositStatus_ = nullptr;
  AppSwitch* waitlist_ = nullptr;
  AppSwitch* reminder_ = nullptr;
  AppSwitch* weekly_ = nullptr;
  QWidget* weeksRow_ = nullptr;
  std::vector<AppChoiceChip*> weekChips_;
  AppTextArea* notes_ = nullptr;
  AppButton* submit_ = nullptr;
  AppButton* cancel_ = nullptr;
};

}  // namespace orvanta
