/*
 * Drives the tournaments screen: each operation emits a busy state, calls the repository and emits
 * the outcome as a new state. Requests go through chain, which sends failures to emitFailure and
 * values to the next step; writes reload what they changed and end in succeed. One CubitAnswer is
 * passed along all the steps of an operation and is finished when the last one ends. The two loads
 * share the counter loads_, so that only the latest one may change the state with its result.
 */
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"

#include "features/customers/presentation/cubit/cubit_answer.h"

#include <type_traits>

namespace orvanta {

namespace {

// A future that finishes once `answer` does, whatever it answered.
QFuture<void> whenDone(const CubitAnswer<bool>& answer) {
  return answer.future().then([](bool) {});
}

}  // namespace

TournamentsCubit::TournamentsCubit(std::shared_ptr<TournamentRepository> repository)
    : repository_(std::move(repository)) {}

// Runs one step of an operation. On a value, onValue takes over the duty to finish the answer,
// either directly or by passing it to a further chain; in the other cases chain finishes it
// itself. Without isCurrent, a result is handled however late it comes.
template <class T, class OnValue>
void TournamentsCubit::chain(QFuture<Result<T>> future, const CubitAnswer<bool>& answer, OnValue onValue,
                            std::function<bool()> isCurrent) {
  // Shared by both callbacks, so the continuation can tell whether the result callback ran. If it
  // did not, the continuation finishes the answer, which would otherwise stay pending.
  auto handled = std::make_shared<bool>(false);
  (void)watch(std::move(future),
              [this, handled, answer, onValue = std::move(onValue), isCurrent](Result<T> result) mutable {
                *handled = true;
                // Checked before the failure, so an outdated load neither shows its error nor
                // clears the isLoading flag that now belongs to a newer load.
                if (isCurrent && !isCurrent()) return answer.finish(false);
                if (result.isFailure()) {
                  emitFailure(result.failure());
                  return answer.finish(false);
                }
                // A Result<void> has no value to move out, so its onValue takes no argument, as in
                // refundEntryFee.
                if constexpr (std::is_void_v<T>) {
                  onValue();
                } else {
                  onValue(std::move(result).value());
                }
              })
      .then([handled, answer] {
        if (!*handled) answer.finishFallback();
      });
}

void TournamentsCubit::succeed(TournamentsState next, const QString& message, const CubitAnswer<bool>& answer) {
  next.isSubmitting = false;
  next.message = message;
  emitState(std::move(next));
  answer.finish(true);
}

// Returns true when it has refused, with the error already emitted. Callers test it before
// emitSubmitting, so a refusal never leaves isSubmitting raised, and before they dereference
// selectedTournamentId.
bool TournamentsCubit::refuseWithoutSelection() {
  if (state().selectedTournamentId) return false;
  TournamentsState next = state().next();
  next.error = QStringLiteral("اختر بطولة أولاً");
  emitState(std::move(next));
  return true;
}

void TournamentsCubit::emitSubmitting() {
  TournamentsState next = state().next();
  next.isSubmitting = true;
  emitState(std::move(next));
}

void TournamentsCubit::emitFailure(const Failure& failure) {
  TournamentsState next = state().next();
  next.isSubmitting = false;
  next.isLoading = false;
  next.error = failure.message();
  emitState(std::move(next));
}

QFuture<void> TournamentsCubit::loadTournaments() {
  // selectTournament draws from the same counter, so a later call of either kind outdates this
  // one. If load 4 answers after load 5 has started, 4 != 5 and its result is dropped.
  const int number = ++loads_;
  CubitAnswer<bool> answer(false);
  TournamentsState loading = state().next();
  loading.isLoading = true;
  emitState(std::move(loading));
  chain(
      repository_->getTournaments(), answer,
      [this, answer](std::vector<TournamentModel> tournaments) {
        TournamentsState next = state().next();
        next.isLoading = false;
        next.tournaments = std::move(tournaments);
        // An existing selection is kept across a reload; the first tournament of the list is
        // chosen only when there is none.
        if (!next.selectedTournamentId && !next.tournaments.empty()) {
          next.selectedTournamentId = next.tournaments.front().id;
        }
        const std::optional<QString> selection = next.selectedTournamentId;
        emitState(std::move(next));
        // The details load takes a new number, which is harmless here since this load has already
        // passed its own check. The future returned to the caller therefore finishes only after
        // the details load has ended too.
        if (!selection) return answer.finish(true);
        (void)selectTournament(*selection).then([answer] { answer.finish(true); });
      },
      [this, number] { return number == loads_; });
  return whenDone(answer);
}

QFuture<void> TournamentsCubit::selectTournament(const QString& tournamentId) {
  const int number = ++loads_;
  CubitAnswer<bool> answer(false);
  TournamentsState loading = state().next();
  loading.isLoading = true;
  // The selection changes before the details arrive, so writes still in flight compare their
  // tournament with the new choice.
  loading.selectedTournamentId = tournamentId;
  emitState(std::move(loading));
  chain(
      repository_->getTournamentDetails(tournamentId), answer,
      [this, answer](TournamentDetails details) {
        TournamentsState next = state().next();
        next.isLoading = false;
        next.participants = std::move(details.participants);
        next.matches = std::move(details.matches);
        next.entryFees = std::move(details.entryFees);
        emitState(std::move(next));
        answer.finish(true);
      },
      [this, number] { return number == loads_; });
  return whenDone(answer);
}

QFuture<bool> TournamentsCubit::createTournament(const CreateTournamentParams& params) {
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  chain(repository_->createTournament(params), answer, [this, answer](TournamentModel created) {
    chain(repository_->getTournaments(), answer, [this, answer, id = created.id](std::vector<TournamentModel> list) {
      TournamentsState next = state().next();
      next.tournaments = std::move(list);
      next.selectedTournamentId = id;
      // The new tournament becomes the selection, so the rows of the one selected before must not
      // remain under its id.
      next.participants.clear();
      next.matches.clear();
      next.entryFees.clear();
      succeed(std::move(next), QStringLiteral("تم إنشاء البطولة"), answer);
    });
  });
  return answer.future();
}

QFuture<bool> TournamentsCubit::registerParticipant(const RegisterParticipantParams& params) {
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  // Copied because params is a reference and the callbacks run later, when the caller's object may
  // be gone.
  const QString tournamentId = params.tournamentId;
  chain(repository_->registerParticipant(params), answer, [this, answer, tournamentId](TournamentParticipantModel) {
    chain(repository_->getTournamentDetails(tournamentId), answer, [this, answer, tournamentId](TournamentDetails details) {
      TournamentsState next = state().next();
      // The user may have selected another tournament while the requests ran. The details are then
      // left out, but the success message is still shown.
      if (next.selectedTournamentId == tournamentId) {
        next.participants = std::move(details.participants);
        next.entryFees = std::move(details.entryFees);
      }
      succeed(std::move(next), QStringLiteral("تم تسجيل اللاعب"), answer);
    });
  });
  return answer.future();
}

QFuture<bool> TournamentsCubit::generateBracket(const QString& tournamentId) {
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  chain(repository_->generateBracket(tournamentId), answer,
       [this, answer, tournamentId](std::vector<TournamentMatchModel> matches) {
         // The write already returned the new matches; the list is reloaded because building a
         // bracket also changes the tournament's status.
         chain(repository_->getTournaments(), answer,
              [this, answer, tournamentId, matches = std::move(matches)](std::vector<TournamentModel> list) {
                TournamentsState next = state().next();
                next.tournaments = std::move(list);
                if (next.selectedTournamentId == tournamentId) next.matches = matches;
                succeed(std::move(next), QStringLiteral("تم إنشاء شجرة المباريات"), answer);
              });
       });
  return answer.future();
}

QFuture<bool> TournamentsCubit::recordResult(const RecordResultParams& params) {
  if (refuseWithoutSelection()) return QtFuture::makeReadyFuture(false);
  const QString tournamentId = *state().selectedTournamentId;
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  chain(repository_->recordResult(params), answer, [this, answer, tournamentId](TournamentMatchModel) {
    // A result can complete the tournament and move a winner into a later match, so both the list
    // and all matches are read again, one after the other. Only when both have arrived is a single
    // state emitted.
    chain(repository_->getTournaments(), answer, [this, answer, tournamentId](std::vector<TournamentModel> list) {
      chain(repository_->getMatches(tournamentId), answer,
           [this, answer, tournamentId, list = std::move(list)](std::vector<TournamentMatchModel> matches) {
             TournamentsState next = state().next();
             next.tournaments = list;
             if (next.selectedTournamentId == tournamentId) next.matches = std::move(matches);
             succeed(std::move(next), QStringLiteral("تم تسجيل نتيجة المباراة"), answer);
           });
    });
  });
  return answer.future();
}

QFuture<bool> TournamentsCubit::refundEntryFee(const RefundEntryFeeParams& params) {
  if (refuseWithoutSelection()) return QtFuture::makeReadyFuture(false);
  // Fixed at the start, so the reload reads the fees of the tournament the refund was made from
  // even if the selection changes meanwhile.
  const QString tournamentId = *state().selectedTournamentId;
  CubitAnswer<bool> answer(false);
  emitSubmitting();
  chain(repository_->refundEntryFee(params), answer, [this, answer, tournamentId] {
    chain(repository_->getEntryFeeStatuses(tournamentId), answer,
         [this, answer, tournamentId](std::map<QString, EntryFeeStatus> fees) {
           TournamentsState next = state().next();
           if (next.selectedTournamentId == tournamentId) next.entryFees = std::move(fees);
           succeed(std::move(next), QStringLiteral("تم استرداد رسوم الاشتراك"), answer);
         });
  });
  return answer.future();
}

void TournamentsCubit::clearMessages() { emitState(state().next()); }

}  // namespace orvanta
