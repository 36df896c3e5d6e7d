#pragma once

#include "core/state/cubit.h"
#include "features/reservations/domain/repositories/reservation_repository.h"
#include "features/reservations/domain/services/advanced_reservation_service.h"
#include "features/reservations/presentation/cubit/reservations_state.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace orvanta {

class Clock;
class CreateReservation;
class GetReservations;
class MarkReservationAsNoShow;
class StartSession;
class UpdateReservation;
template <class T>
struct CubitAnswer;

// The state holder of the reservations screen and its dialogs. Loads may overlap (the operator
// flips days quickly): each is numbered and only the newest publishes. The actions answer true
// or false; after false the state's error says why. A weekly series is one booking request per
// date, each checked and written in its own transaction by the repository; a later date whose slot
// is taken or whose save is refused is skipped and named in the state's message.
class ReservationsCubit : public Cubit<ReservationsState> {
 public:
  struct UseCases {
    std::shared_ptr<GetReservations> getReservations;
    std::shared_ptr<CreateReservation> createReservation;
    std::shared_ptr<UpdateReservation> updateReservation;
    std::shared_ptr<MarkReservationAsNoShow> markAsNoShow;
    std::shared_ptr<StartSession> startSession;
  };

  ReservationsCubit(UseCases useCases, std::shared_ptr<const Clock> clock);

  // The day (00:00:00 to 23:59:59) or month of `date`, now when none; `date` becomes the selected
  // date. Completes when the answer arrived.
  QFuture<void> loadReservations(std::optional<DateTime> date = std::nullopt);
  QFuture<void> loadReservationsForMonth(std::optional<DateTime> date = std::nullopt);

  // True once the first booking is stored. With the rule "weekly" and a count above 1 the later
  // weeks follow at the same wall-clock time; then the selected day is reloaded.
  QFuture<bool> createReservationData(const CreateReservationParams& params);
  // An edit (the confirm action passes only the id, the employee and `confirmed`); the selected
  // day reloads after a success.
  QFuture<bool> updateReservationData(const UpdateReservationParams& params);
  QFuture<bool> markReservationAsNoShowData(const MarkReservationAsNoShowParams& params);
  // Starts the booking's play session; the session start takes the customer and pricing option
  // from the stored booking and completes it in the same transaction. A second call for a booking
  // whose start is still running answers false at once and changes nothing.
  QFuture<bool> startSessionFromReservation(const QString& customerName, const QString& employeeId,
                                            const QString& reservationId, const QString& resourceId);
  void clearError();

  // The holder's "now" (the registered clock's).
  [[nodiscard]] DateTime now() const;

 private:
  struct Series;

  QFuture<void> load(const DateTime& selected, const DateTime& start, const DateTime& end);
  void createNext(const std::shared_ptr<Series>& series, const CubitAnswer<bool>& answer);
  void finishSeries(const std::shared_ptr<Series>& series, const CubitAnswer<bool>& answer);
  // An edit or no-show: on success the selected day reloads; a refusal's text is `refusal(f)`.
  QFuture<bool> changeReservation(Future<Reservation> change, std::function<QString(const Failure&)> refusal,
                                  const QString& exceptionPrefix);
  void emitSubmitting();
  void emitFailed(const QString& error, bool stillSubmitting = false);

  // Runs `onResult(result)` when `future` answers, `onError(text)` when it failed with an
  // exception; neither once the holder closed or went. Answers whether one of them ran.
  template <class T, class OnResult, class OnError>
  QFuture<bool> step(QFuture<Result<T>> future, OnResult onResult, OnError onError);

  UseCases useCases_;
  std::shared_ptr<const Clock> clock_;
  AdvancedReservationService service_;
  std::set<QString> runningStarts_;
  int loads_ = 0;
};

}  // namespace orvanta
