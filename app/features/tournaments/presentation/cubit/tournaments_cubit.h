#pragma once

#include "core/state/cubit.h"
#include "features/tournaments/data/repositories/tournament_repository.h"
#include "features/tournaments/presentation/cubit/tournaments_state.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace orvanta {

template <class T>
struct CubitAnswer;

// The state holder of the tournaments screen and its dialogs. Every write publishes
// `isSubmitting`, then either the reloaded values with a success message and true, or the
// failure's message as `error` and false; the earlier lists stay on a failure. Reads of the list
// and of a tournament's details are numbered, so a slower older read never replaces a newer one;
// a write's reload of one tournament's details is dropped once another tournament is selected.
class TournamentsCubit : public Cubit<TournamentsState> {
 public:
  explicit TournamentsCubit(std::shared_ptr<TournamentRepository> repository);

  // The list; then the details of the selected tournament (the first one when none was selected).
  QFuture<void> loadTournaments();
  QFuture<void> selectTournament(const QString& tournamentId);

  QFuture<bool> createTournament(const CreateTournamentParams& params);
  QFuture<bool> registerParticipant(const RegisterParticipantParams& params);
  QFuture<bool> generateBracket(const QString& tournamentId);
  // Both need a selected tournament ("اختر بطولة أولاً").
  QFuture<bool> recordResult(const RecordResultParams& params);
  QFuture<bool> refundEntryFee(const RefundEntryFeeParams& params);
  void clearMessages();

 private:
  // Once `future` answers (unless the holder closed or went, or `isCurrent` says a newer read
  // took over): a failure publishes its message and answers false; a value goes to `onValue`,
  // which answers.
  template <class T, class OnValue>
  void chain(QFuture<Result<T>> future, const CubitAnswer<bool>& answer, OnValue onValue,
            std::function<bool()> isCurrent = {});
  // Publishes `next` as the successful end of a write with its notice, and answers true.
  void succeed(TournamentsState next, const QString& message, const CubitAnswer<bool>& answer);
  bool refuseWithoutSelection();
  void emitSubmitting();
  void emitFailure(const Failure& failure);

  std::shared_ptr<TournamentRepository> repository_;
  int loads_ = 0;
};

}  // namespace orvanta
