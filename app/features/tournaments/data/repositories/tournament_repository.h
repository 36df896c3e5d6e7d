#pragma once

#include "core/database/payment_method.h"
#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/error/result.h"
#include "features/tournaments/domain/entities/entry_fee_status.h"
#include "features/tournaments/domain/services/bracket_service.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;

struct CreateTournamentParams {
  QString name;
  QString game;
  int64_t maxPlayers = 0;
  int64_t entryFee = 0;  // piastres
  std::optional<QString> prize;  // free text; the first number in it is paid out (readPrizeAmount)
};

struct RegisterParticipantParams {
  QString tournamentId;
  QString name;
  std::optional<QString> phone;
  std::optional<int64_t> seed;  // none: the smallest free seed
  std::optional<QString> employeeId;  // needed, with its right to sell, when a fee is due
  std::optional<PaymentMethodKind> paymentMethod;  // cash, card or e-wallet when a fee is due
  // One registration attempt (made once when the registration dialog opens): a repeated submit
  // with it finds the first one's participant instead of charging twice.
  QString requestId;
};

struct RecordResultParams {
  QString matchId;
  int64_t playerOneScore = 0;
  int64_t playerTwoScore = 0;
  // Needed only when this result decides the final and its prize is paid out.
  std::optional<QString> employeeId;
  std::optional<PaymentMethodKind> paymentMethod;
};

struct RefundEntryFeeParams {
  QString actorUserId;
  QString participantId;
  QString reason;
};

// What the tournaments screen shows of the selected tournament, read in one request.
struct TournamentDetails {
  std::vector<TournamentParticipantModel> participants;
  std::vector<TournamentMatchModel> matches;
  std::map<QString, EntryFeeStatus> entryFees;
};

// Every rule of knockout tournaments and all their reads and writes: tournaments, registration
// with the entry fee taken as a "sale", the bracket, results that move winners on, the prize paid
// as an "expense" when the final is decided, and the fee refund as a "return".
//
// Each operation is one request to the database worker and each write one transaction: a
// registration with its fee and audit rows; a bracket build with its byes moved on; a result
// with the advance, the prize and the completion; a refund with its audit row. Money moves only
// for an actor holding the right: createSale for a fee, addExpense for a prize, refundTournament
// for a refund, read afresh inside the transaction. Cash needs an open shift ("NO_OPEN_SHIFT");
// other methods are attached to the open shift when there is one. Amounts are piastres.
//
// Failures: rule violations as ValidationFailure, NotFoundFailure or ConflictFailure with their
// Arabic message and code; the shared kinds as they come; anything else an UnexpectedFailure whose
// message is the operation's Arabic name, ": " and the error text.
class TournamentRepository {
 public:
  // `newId` makes the ids of new rows (UUID version 4 when none is given).
  TournamentRepository(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                       std::shared_ptr<const Clock> clock, std::function<QString()> newId = {});

  // At most 100 tournaments not deleted, newest start first, then newest creation.
  Future<std::vector<TournamentModel>> getTournaments();
  // Every status, by seed then registration time.
  Future<std::vector<TournamentParticipantModel>> getParticipants(const QString& tournamentId);
  // By round, then match number.
  Future<std::vector<TournamentMatchModel>> getMatches(const QString& tournamentId);
  Future<TournamentModel> createTournament(const CreateTournamentParams& params);
  Future<TournamentParticipantModel> registerParticipant(const RegisterParticipantParams& params);
  // Participant id to the fee that participant paid (the latest fee row when several).
  Future<std::map<QString, EntryFeeStatus>> getEntryFeeStatuses(const QString& tournamentId);
  // The participants, the matches and the entry fees together.
  Future<TournamentDetails> getTournamentDetails(const QString& tournamentId);
  // Replaces the bracket: stored results are discarded, byes are moved on, the tournament is
  // "active" again. Answers the new matches.
  Future<std::vector<TournamentMatchModel>> generateBracket(const QString& tournamentId);
  Future<TournamentMatchModel> recordResult(const RecordResultParams& params);
  Future<void> refundEntryFee(const RefundEntryFeeParams& params);

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<AuditLogger> audit_;
  std::shared_ptr<const Clock> clock_;
  std::function<QString()> newId_;
  BracketService bracket_;
};

}  // namespace orvanta
