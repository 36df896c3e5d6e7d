/*
 * Runs the loads and actions of the reservations screen and publishes their outcomes as new
 * ReservationsState values. Use case futures pass through step(), which brings the answer back to
 * the holder's context and picks the result or the error path. An action emits the submitting
 * state first, then ends in emitFailed() or a success state and finishes a CubitAnswer, which
 * completes the caller's future. A success also reloads the selected day through load(), whose
 * counter loads_ drops overtaken answers. Overlapping session starts share runningStarts_, which
 * decides when isSubmitting may go off.
 */
#include "features/reservations/presentation/cubit/reservations_cubit.h"

#include "core/utils/arabic_format.h"
#include "core/utils/clock.h"
#include "features/customers/presentation/cubit/cubit_answer.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace orvanta {

namespace {

const QString kSlotTakenNotice = QStringLiteral("يوجد تعارض مع حجز آخر في نفس الوقت على هذا الجهاز");
const QString kReservationsUnexpected = QStringLiteral("حدث خطأ: ");

// Both the kind and the code must match: a Conflict with another code keeps its own message
// instead of the slot notice.
bool isSlotTaken(const Failure& failure) {
  return failure.is(FailureKind::Conflict) && failure.code() == QLatin1String("CONFLICT");
}

// Expects at least one date; with none the text would end after its colon. finishSeries() calls it
// only for a non-empty list.
QString unbookedNotice(const std::vector<DateTime>& dates) {
  QStringList days;
  for (const DateTime& date : dates) days << formatDate(date);
  return QStringLiteral("لم تُحجز هذه المواعيد من السلسلة لتعارضها مع حجز آخر أو لتعذّر حفظها: ") +
         days.join(QStringLiteral("، "));
}

}  // namespace

// Progress of one create call, shared by the callbacks of its booking requests so that it lives
// until the last one has answered.
struct ReservationsCubit::Series {
  CreateReservationParams params;
  std::vector<DateTime> dates;
  // Index of the date to book now; the series is done when it equals dates.size().
  size_t next = 0;
  std::vector<DateTime> unbooked;
};

ReservationsCubit::ReservationsCubit(UseCases useCases, std::shared_ptr<const Clock> clock)
    : useCases_(std::move(useCases)), clock_(std::move(clock)) {}

// A null clock is allowed and falls back to the system time.
DateTime ReservationsCubit::now() const { return clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now(); }

// The continuation takes the QFuture itself, not its value, because Qt then runs it for a failed
// future too.
template <class T, class OnResult, class OnError>
QFuture<bool> ReservationsCubit::step(QFuture<Result<T>> future, OnResult onResult, OnError onError) {
  QPointer<QObject> alive(this);
  return future.then(continuationContext(this), [this, alive, onResult = std::move(onResult),
                                                 onError = std::move(onError)](QFuture<Result<T>> done) mutable {
    // The guard is tested before the first use of `this`; false tells the caller that neither
    // callback ran, so an open answer still has to be finished.
    if (!alive || isClosed()) return false;
    std::optional<Result<T>> result;
    QString text;
    try {
      result.emplace(done.result());
    } catch (const std::logic_error&) {
      throw;
    } catch (...) {
      text = errorText(std::current_exception());
    }
    // The callbacks run outside the try block, so an exception thrown by onResult is not mistaken
    // for a failed request and onError does not run as well.
    if (result) {
      onResult(std::move(*result));
    } else {
      onError(text);
    }
    return true;
  });
}

// Clears what the previous action left behind, so a dialog watching the state can't take an old
// success or series notice for its own.
void ReservationsCubit::emitSubmitting() {
  ReservationsState next = state().next();
  next.isSubmitting = true;
  next.actionSuccess = false;
  next.unbookedDates.clear();
  next.message.reset();
  emitState(std::move(next));
}

void ReservationsCubit::emitFailed(const QString& error, bool stillSubmitting) {
  ReservationsState next = state().next();
  next.isSubmitting = stillSubmitting;
  next.error = error;
  emitState(std::move(next));
}

// `selected` keeps its time of day, while the range is built from the local calendar fields: 5
// March 14:20 is stored as the selected date and read from 00:00:00 to 23:59:59.
QFuture<void> ReservationsCubit::loadReservations(std::optional<DateTime> date) {
  const DateTime selected = date.value_or(now()).toLocal();
  const DateTime::Fields day = selected.fields();
  return load(selected, DateTime::local(day.year, day.month, day.day),
              DateTime::local(day.year, day.month, day.day, 23, 59, 59));
}

QFuture<void> ReservationsCubit::loadReservationsForMonth(std::optional<DateTime> date) {
  const DateTime selected = date.value_or(now()).toLocal();
  const DateTime::Fields day = selected.fields();
  // The month's length comes from the calendar, so February 2024 ends on the 29th and February
  // 2023 on the 28th.
  const int lastDay = QDate(day.year, day.month, 1).daysInMonth();
  return load(selected, DateTime::local(day.year, day.month, 1),
              DateTime::local(day.year, day.month, lastDay, 23, 59, 59));
}

QFuture<void> ReservationsCubit::load(const DateTime& selected, const DateTime& start, const DateTime& end) {
  // Two quick calls get 1 and 2. When the answer to 1 arrives, loads_ is already 2, so it is
  // dropped and isLoading stays on until the answer to 2.
  const int number = ++loads_;
  ReservationsState loading = state().next();
  loading.isLoading = true;
  emitState(std::move(loading));
  return step(
             useCases_.getReservations->call({start, end}),
             [this, number, selected](Result<std::vector<Reservation>> read) {
               if (number != loads_) return;  // a newer load publishes its own answer
               ReservationsState next = state().next();
               next.isLoading = false;
               if (read.isFailure()) {
                 // The old list and selected date stay in the state, so a failed load does not
                 // move the selection.
                 next.error = QStringLiteral("فشل تحميل الحجوزات");
               } else {
                 std::vector<Reservation> list = std::move(read).value();
                 // Stable, so bookings with the same time keep the order in which they were read.
                 std::stable_sort(list.begin(), list.end(), [](const Reservation& a, const Reservation& b) {
                   return a.reservationTime < b.reservationTime;
                 });
                 next.reservations = std::move(list);
                 next.selectedDate = selected;
               }
               emitState(std::move(next));
             },
             [this, number](const QString& text) {
               if (number != loads_) return;
               ReservationsState next = state().next();
               next.isLoading = false;
               next.error = kReservationsUnexpected + text;
               emitState(std::move(next));
             })
      .then([](bool) {});
}

QFuture<bool> ReservationsCubit::createReservationData(const CreateReservationParams& params) {
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  auto series = std::make_shared<Series>();
  series->params = params;
  // A count of 1 or another rule gives a list with the one requested date, so single bookings and
  // series take the same path.
  const bool weekly = params.recurrenceRule == QStringLiteral("weekly") && params.repeatCount > 1;
  series->dates = weekly ? service_.weeklyOccurrences(params.reservationTime, params.repeatCount)
                         : std::vector<DateTime>{params.reservationTime};
  createNext(series, answer);
  return answer.future();
}

// Books one date and calls itself again from the answer, so requests of a series never overlap.
// With three dates and the second refused, `next` goes 0, 1, 2, 3, `unbooked` holds the second
// date, and finishSeries() runs at 3.
void ReservationsCubit::createNext(const std::shared_ptr<Series>& series, const CubitAnswer<bool>& answer) {
  if (series->next == series->dates.size()) {
    finishSeries(series, answer);
    return;
  }
  const DateTime start = series->dates[series->next];
  const bool first = series->next == 0;
  CreateReservationParams one = series->params;
  one.reservationTime = start;
  // Each request asks for a single booking, since the repetition is already spelled out in
  // series->dates.
  one.repeatCount = 1;
  step(
      useCases_.createReservation->call(one),
      [this, series, answer, start, first](Result<Reservation> created) {
        if (created.isFailure()) {
          // A refused first date ends the whole call before anything is stored; a refused later
          // date is only noted and the series goes on.
          if (first) {
            const Failure& f = created.failure();
            emitFailed(isSlotTaken(f) ? kSlotTakenNotice : QStringLiteral("فشل إنشاء الحجز: ") + f.message());
            answer.finish(false);
            return;
          }
          series->unbooked.push_back(start);
        }
        ++series->next;
        createNext(series, answer);
      },
      [this, answer](const QString& text) {
        emitFailed(kReservationsUnexpected + text);
        answer.finish(false);
      })
      .then([answer](bool handled) {
        // Reached with false when the holder closed or went before the answer; without this the
        // caller's future would stay open.
        if (!handled) answer.finishFallback();
      });
}

// Success is published only after the reload has answered, so the new booking's day is read before
// the caller hears true.
void ReservationsCubit::finishSeries(const std::shared_ptr<Series>& series, const CubitAnswer<bool>& answer) {
  QPointer<QObject> alive(this);
  loadReservations(state().selectedDate).then(continuationContext(this), [this, alive, series, answer] {
    if (!alive || isClosed()) {
      answer.finishFallback();
      return;
    }
    ReservationsState next = state().next();
    next.isSubmitting = false;
    next.actionSuccess = true;
    next.unbookedDates = series->unbooked;
    if (!series->unbooked.empty()) next.message = unbookedNotice(series->unbooked);
    emitState(std::move(next));
    answer.finish(true);
  });
}

// Shared ending of edits and no-shows. The caller must have emitted the submitting state already.
// Unlike finishSeries(), it publishes success and answers true without waiting for the reload it
// starts.
QFuture<bool> ReservationsCubit::changeReservation(Future<Reservation> change,
                                                  std::function<QString(const Failure&)> refusal,
                                                  const QString& exceptionPrefix) {
  CubitAnswer<bool> answer(false);
  step(
      std::move(change),
      [this, answer, refusal = std::move(refusal)](Result<Reservation> changed) {
        if (changed.isFailure()) {
          emitFailed(refusal(changed.failure()));
          answer.finish(false);
          return;
        }
        ReservationsState next = state().next();
        next.isSubmitting = false;
        next.actionSuccess = true;
        emitState(std::move(next));
        (void)loadReservations(state().selectedDate);
        answer.finish(true);
      },
      [this, answer, exceptionPrefix](const QString& text) {
        emitFailed(exceptionPrefix + text);
        answer.finish(false);
      })
      .then([answer](bool handled) {
        if (!handled) answer.finishFallback();
      });
  return answer.future();
}

QFuture<bool> ReservationsCubit::updateReservationData(const UpdateReservationParams& params) {
  emitSubmitting();
  // The repository checks a moved booking's slot inside the edit's own transaction.
  return changeReservation(
      useCases_.updateReservation->call(params),
      [](const Failure& f) { return isSlotTaken(f) ? kSlotTakenNotice : QStringLiteral("فشل تعديل الحجز: ") + f.message(); },
      QStringLiteral("حدث خطأ أثناء تعديل الحجز: "));
}

QFuture<bool> ReservationsCubit::markReservationAsNoShowData(const MarkReservationAsNoShowParams& params) {
  emitSubmitting();
  return changeReservation(
      useCases_.markAsNoShow->call(params),
      [](const Failure& f) { return QStringLiteral("فشل تسجيل عدم الحضور: ") + f.message(); }, kReservationsUnexpected);
}

QFuture<bool> ReservationsCubit::startSessionFromReservation(const QString& customerName, const QString& employeeId,
                                                             const QString& reservationId, const QString& resourceId) {
  // insert() reports false for an id already in the set, which stops a double click before any
  // state is emitted.
  if (!runningStarts_.insert(reservationId).second) return QtFuture::makeReadyFuture(false);
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  StartSessionParams p;
  p.resourceId = resourceId;
  p.employeeId = employeeId;
  p.customerName = customerName;
  p.reservationId = reservationId;
  p.startTrigger = QStringLiteral("reservation");
  // The answer to the caller comes after this start left the set, so `isSubmitting` stays on only
  // while another booking's start is running.
  auto failed = [this, answer, reservationId](const QString& error) {
    // The size still includes this start: with two running it is 2 and isSubmitting stays on; the
    // last one sees 1 and turns it off.
    const bool othersRunning = runningStarts_.size() > 1;
    runningStarts_.erase(reservationId);
    emitFailed(error, othersRunning);
    answer.finish(false);
  };
  QPointer<QObject> alive(this);
  step(
      useCases_.startSession->call(p),
      [this, alive, answer, reservationId, failed](Result<Session> started) {
        if (started.isFailure()) {
          failed(started.failure().message());
          return;
        }
        // The session start also completes the booking, so the list is read again before success
        // is shown. The id stays in the set meanwhile, which keeps a repeated start blocked.
        loadReservations(state().selectedDate).then(continuationContext(this), [this, alive, answer, reservationId] {
          if (!alive) {
            answer.finishFallback();
            return;
          }
          const bool othersRunning = runningStarts_.size() > 1;
          runningStarts_.erase(reservationId);
          ReservationsState next = state().next();
          next.isSubmitting = othersRunning;
          next.actionSuccess = true;
          emitState(std::move(next));
          answer.finish(true);
        });
      },
      [failed](const QString& text) { failed(kReservationsUnexpected + text); })
      .then([this, alive, answer, reservationId](bool handled) {
        if (handled) return;
        // The set belongs to the holder, so it is touched only while that still exists; the answer
        // is held separately and can be finished either way.
        if (alive) runningStarts_.erase(reservationId);
        answer.finishFallback();
      });
  return answer.future();
}

// next() already leaves out the error, so only the series notice needs clearing; the list, the
// selection and the running flags stay.
void ReservationsCubit::clearError() {
  ReservationsState next = state().next();
  next.unbookedDates.clear();
  next.message.reset();
  emitState(std::move(next));
}

}  // namespace orvanta
