#pragma once

#include "core/widgets/app_dialog.h"
#include "features/customers/domain/entities/customer_membership.h"

#include <QDate>
#include <QWidget>

#include <memory>
#include <optional>

class QCalendarWidget;

namespace orvanta {

class AppButton;
class AppText;
class AppTextArea;
class AppTextField;
class CustomerMembershipCubit;

// The membership card of a customer's profile (the family's active membership with grant and
// revoke for administrators) and the history list; redraws on every state of its holder.
class CustomerMembershipPanel : public QWidget {
  Q_OBJECT

 public:
  CustomerMembershipPanel(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId, QString customerId,
                          bool canManage, QWidget* parent = nullptr);

  void openGrant();
  void openRevoke();

 private:
  void render();

  std::shared_ptr<CustomerMembershipCubit> cubit_;
  QString actorId_;
  QString customerId_;
  bool canManage_;
};

// "منح عضوية": percent, expiry (presets of 30, 90 and 365 days from now, or a picked day ending at
// 23:59 local) and reason. Closes with true after the grant.
class GrantMembershipDialog : public AppDialog {
  Q_OBJECT

 public:
  GrantMembershipDialog(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId, QString customerId,
                        QWidget* parent = nullptr);

  void choosePreset(int days);
  // The day picked in the calendar: expiry at 23:59 local of that day.
  void pickDay(const QDate& day);
  // Opens the calendar, limited to now .. now + 3,650 days, on the chosen expiry or now + 30 days.
  void openDatePicker();
  [[nodiscard]] const std::optional<DateTime>& expiry() const { return expiry_; }
  [[nodiscard]] QCalendarWidget* calendar() const { return calendar_; }
  void save();

 private:
  void refresh();
  [[nodiscard]] QString percentError() const;
  [[nodiscard]] QString expiryError() const;
  [[nodiscard]] QString reasonError() const;

  std::shared_ptr<CustomerMembershipCubit> cubit_;
  QString actorId_;
  QString customerId_;
  std::optional<DateTime> expiry_;
  bool attempted_ = false;
  bool saving_ = false;
  QString lastError_;
  AppTextField* percent_;
  AppText* expiryText_;
  AppText* expiryError_;
  AppTextArea* reason_;
  AppText* error_;
  AppButton* submit_;
  AppButton* cancel_;
  QCalendarWidget* calendar_ = nullptr;
};

// "إلغاء العضوية": the reason, then the revocation. Closes with true after it.
class RevokeMembershipDialog : public AppDialog {
  Q_OBJECT

 public:
  RevokeMembershipDialog(std::shared_ptr<CustomerMembershipCubit> cubit, QString actorId, QString customerId,
                         CustomerMembership membership, QWidget* parent = nullptr);

  void save();

 private:
  void refresh();

  std::shared_ptr<CustomerMembershipCubit> cubit_;
  QString actorId_;
  QString customerId_;
  CustomerMembership membership_;
  bool attempted_ = false;
  bool saving_ = false;
  QString lastError_;
  AppTextArea* reason_;
  AppText* error_;
  AppButton* submit_;
  AppButton* cancel_;
};

// The days left shown for a membership: whole hours to the expiry / 24, rounded up.
[[nodiscard]] QString membershipRemainingText(const DateTime& expiresAt, const DateTime& now);

}  // namespace orvanta
