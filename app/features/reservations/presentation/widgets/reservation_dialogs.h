#pragma once

#include "core/security/user.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_dialog.h"
#include "features/reservations/domain/entities/reservation.h"

#include <QDate>
#include <QFuture>
#include <QTime>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppButton;
class AppText;
class AppTextArea;
class CancelReservation;
class GetAllResources;
class GetPricingPlans;
class ReservationsCubit;
class SessionPricingCubit;
class SessionRepository;
struct Session;

// What the reservation dialogs work with: the screen's state holder (shared, so a press after the
// screen went still has a holder that answers nothing to anyone), the use cases they call, the
// signed-in user and the way to the sessions board.
struct ReservationDialogContext {
  std::shared_ptr<ReservationsCubit> cubit;
  std::shared_ptr<GetAllResources> getAllResources;
  std::shared_ptr<CancelReservation> cancelReservation;
  std::shared_ptr<GetPricingPlans> getPricingPlans;
  std::shared_ptr<SessionRepository> sessions;
  std::function<std::shared_ptr<SessionPricingCubit>()> newPricing;
  std::optional<User> user;
  std::function<void()> openSessions;

  [[nodiscard]] std::optional<QString> userId() const {
    return user ? std::optional<QString>(user->id) : std::nullopt;
  }
};

// Runs `onValue(value)` on the thread of `owner` once `future` has its value, or `onError(text)`
// when it failed with an exception; nothing once `owner` is gone.
template <class T, class OnValue, class OnError>
void whenAnswered(QObject* owner, QFuture<T> future, OnValue onValue, OnError onError);

// "إلغاء الحجز": asks for an optional reason and cancels through the use case; closes with true
// after the cancellation. Keys: "cancel-reservation-reason", "cancel-reservation-confirm",
// "cancel-reservation-back".
class CancelReservationDialog : public AppDialog {
  Q_OBJECT

 public:
  CancelReservationDialog(const Reservation& reservation, ReservationDialogContext context, QWidget* parent = nullptr);

  [[nodiscard]] bool isBusy() const { return busy_; }
  void confirm();

 private:
  void setBusy(bool busy);

  Reservation reservation_;
  ReservationDialogContext context_;
  AppTextArea* reason_;
  AppButton* confirm_;
  AppButton* back_;
  bool busy_ = false;
};

// "تفاصيل الحجز": everything about one booking and the actions its state allows (confirm, start
// its session, no-show, edit, cancel). Closes with true after a confirmation or a no-show; an edit
// or a cancellation closes it and opens the next dialog over the same window, whose answer goes
// to `onFollowUp`.
//
// Keys: "reservation-details-confirm", "reservation-details-start", "reservation-details-no-show",
// "reservation-details-edit", "reservation-details-close", "reservation-details-cancel",
// "reservation-started-session", "reservation-start-error", "reservation-details-status",
// "reservation-details-resource", "reservation-details-option".
class ReservationDetailsDialog : public AppDialog {
  Q_OBJECT

 public:
  ReservationDetailsDialog(const Reservation& reservation, ReservationDialogContext context,
                           std::function<void(bool changed)> onFollowUp = {}, QWidget* parent = nullptr);

  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] bool sessionStarted() const { return sessionStarted_; }
  [[nodiscard]] bool isLookingUp() const { return lookingUp_; }
  [[nodiscard]] const std::optional<QString>& startError() const { return startError_; }

 private:
  void rebuild();
  void loadResourceName();
  void loadOptionName();
  void loadStartedSession();
  void confirmReservation();
  void markNoShow();
  void startSession();
  void editReservation();
  void cancelReservation();

  Reservation reservation_;
  ReservationDialogContext context_;
  std::function<void(bool)> onFollowUp_;
  QWidget* body_ = nullptr;
  QString resourceText_ = QStringLiteral("جاري التحميل...");
  QString optionText_ = QStringLiteral("بدون");
  std::optional<QString> startedSessionName_;
  std::optional<QString> startedSessionId_;
  bool lookingUp_ = true;
  bool busy_ = false;
  bool sessionStarted_ = false;
  std::optional<QString> startError_;
};

// The date and time pickers: small dialogs over `parent` (modal to it); `chosen` runs only when a
// value was picked and `parent` is still there. Keys: "reservation-date-picker" with its calendar
// "reservation-date-picker-calendar" and "reservation-date-picker-ok"; "reservation-time-picker"
// with "reservation-time-picker-edit" and "reservation-time-picker-ok".
AppDialog* pickReservationDate(QWidget* parent, const QDate& initial, const QDate& first, const QDate& last,
                               std::function<void(const QDate&)> chosen);
AppDialog* pickReservationTime(QWidget* parent, const QTime& initial, std::function<void(const QTime&)> chosen);

// Opens `dialog` without blocking over `anchor`'s window; `done(true)` when it closed with true.
void openReservationDialog(AppDialog* dialog, std::function<void(bool)> done);

// ---- template ----

template <class T, class OnValue, class OnError>
void whenAnswered(QObject* owner, QFuture<T> future, OnValue onValue, OnError onError) {
  QPointer<QObject> alive(owner);
  future.then(continuationContext(owner), [alive, onValue = std::move(onValue), onError = std::move(onError)](QFuture<T> done) mutable {
    if (!alive) return;
    try {
      if constexpr (std::is_void_v<T>) {
        done.waitForFinished();
        onValue();
      } else {
        onValue(done.result());
      }
    } catch (const std::logic_error&) {
      throw;
    } catch (const std::exception& e) {
      onError(QString::fromUtf8(e.what()));
    }
  });
}

}  // namespace orvanta
