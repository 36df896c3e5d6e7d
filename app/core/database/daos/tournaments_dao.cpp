/*
 * Stores knockout tournaments, their participants and their bracket matches. Matches are inserted
 * as a batch, then changed one at a time: assignMatchSlot puts participants into a match and
 * recordMatchResult completes it. Both are partial writes by match id and return the number of
 * rows changed. Neither checks the bracket, so the caller must pass ids that belong together.
 */
#include "core/database/daos/tournaments_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/folded_name_keys.h"
#include "core/database/schema.h"

namespace orvanta {

TournamentsDao& AppDatabase::tournamentsDao() { return dao<TournamentsDao>(); }

TournamentsDao::TournamentsDao(AppDatabase& db) : db_(db) {}

std::vector<TournamentModel> TournamentsDao::getTournaments() {
  // The limit cuts after the sort, so undated tournaments drop out first: of 98 dated and 5
  // undated ones, the two undated ones created last still fit.
  return db_.tournaments().list(
      "WHERE is_deleted = 0 ORDER BY starts_at DESC NULLS LAST, created_at DESC LIMIT 100");
}

std::optional<TournamentModel> TournamentsDao::getTournamentById(const QString& id) {
  return db_.tournaments().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

// 0 stands for an insert that gave back no row id.
int64_t TournamentsDao::insertTournament(const TournamentsCompanion& row) { return db_.tournaments().insert(row).value_or(0); }

int TournamentsDao::updateTournament(const TournamentsCompanion& row) {
  // The id is taken before the write because it is the only thing that picks the row; a deleted
  // tournament matches too.
  const QString& id = dao::requireId(row);
  return db_.tournaments().write(row, "WHERE id = ?", {id});
}

std::vector<TournamentParticipantModel> TournamentsDao::getParticipants(const QString& tournamentId) {
  // created_at settles the order among unseeded participants, who all share a null seed.
  return db_.tournamentParticipants().list(
      "WHERE tournament_id = ? ORDER BY seed ASC NULLS FIRST, created_at ASC", {tournamentId});
}

bool TournamentsDao::hasParticipantName(const QString& name, const QString& tournamentId) {
  // Folded in full, as idx_tournament_participants_active_name_folded holds them: SQLite's lower()
  // would let "ÉCOLE" beside "école".
  return !rowsHoldingFoldedName(db_, foldedNameScope("tournament_participants"), name, tournamentId).isEmpty();
}

std::optional<TournamentParticipantModel> TournamentsDao::getParticipantById(const QString& id) {
  return db_.tournamentParticipants().lookup("WHERE id = ?", {id});
}

int64_t TournamentsDao::insertParticipant(const TournamentParticipantsCompanion& row) {
  return db_.tournamentParticipants().insert(row).value_or(0);
}

std::vector<TournamentMatchModel> TournamentsDao::getMatches(const QString& tournamentId) {
  return db_.tournamentMatches().list("WHERE tournament_id = ? ORDER BY round_number ASC, match_number ASC",
                                      {tournamentId});
}

std::optional<TournamentMatchModel> TournamentsDao::getMatchById(const QString& id) {
  return db_.tournamentMatches().lookup("WHERE id = ?", {id});
}

std::optional<TournamentMatchModel> TournamentsDao::getMatchByRoundAndNumber(int64_t matchNumber,
                                                                             int64_t roundNumber,
                                                                             const QString& tournamentId) {
  // The arguments follow the placeholders, round before match number, while the parameters come
  // the other way round. Both are int64_t, so a swap would compile and find the wrong match.
  return db_.tournamentMatches().lookup("WHERE tournament_id = ? AND round_number = ? AND match_number = ?",
                                        {tournamentId, roundNumber, matchNumber});
}

void TournamentsDao::insertMatches(const std::vector<TournamentMatchesCompanion>& rows) {
  db_.tournamentMatches().batchInsert(rows);
}

int TournamentsDao::deleteMatches(const QString& tournamentId) {
  // Removes the rows themselves, not by a deleted flag; the tournament and its participants stay.
  return db_.tournamentMatches().deleteWhere("WHERE tournament_id = ?", {tournamentId});
}

int TournamentsDao::recordMatchResult(const QString& matchId, int64_t playerOneScore, int64_t playerTwoScore,
                                      const QString& winnerParticipantId) {
  // Read once so that played_at and updated_at hold the same instant.
  const DateTime now = DateTime::now();
  TournamentMatchesCompanion change;
  change.playerOneScore = std::optional<int64_t>(playerOneScore);
  change.playerTwoScore = std::optional<int64_t>(playerTwoScore);
  // Stored as given: the winner is not derived from the scores, nor compared with the two slots.
  change.winnerParticipantId = std::optional<QString>(winnerParticipantId);
  change.status = QStringLiteral("completed");
  change.playedAt = std::optional<DateTime>(now);
  change.updatedAt = now;
  return db_.tournamentMatches().write(change, "WHERE id = ?", {matchId});
}

int TournamentsDao::assignMatchSlot(const QString& matchId, const std::optional<QString>& playerOne,
                                    const std::optional<QString>& playerTwo) {
  TournamentMatchesCompanion change;
  // Only a given slot is set on the companion, so the winner of one match can be placed without
  // touching the opponent already there. A slot cannot be emptied this way, and updated_at moves
  // even when both are none.
  if (playerOne) change.playerOneParticipantId = playerOne;
  if (playerTwo) change.playerTwoParticipantId = playerTwo;
  change.updatedAt = DateTime::now();
  return db_.tournamentMatches().write(change, "WHERE id = ?", {matchId});
}

}  // namespace orvanta
