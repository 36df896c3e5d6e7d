#pragma once

#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Knockout tournaments with their participants and bracket matches. The bracket rules belong to
// the tournaments feature; this object reads and writes rows, and stamps only a completed
// match's status and times.
class TournamentsDao {
 public:
  explicit TournamentsDao(AppDatabase& db);

  // Not deleted, by starts_at descending (undated last), then created_at descending; at most 100.
  std::vector<TournamentModel> getTournaments();
  std::optional<TournamentModel> getTournamentById(const QString& id);
  int64_t insertTournament(const TournamentsCompanion& row);
  // Writes the carried columns into the tournament with the row's id, which the row must carry.
  int updateTournament(const TournamentsCompanion& row);

  // Every status; by seed (unseeded first), then created_at.
  std::vector<TournamentParticipantModel> getParticipants(const QString& tournamentId);
  // An active participant whose name matches the trimmed name up to ASCII letter case.
  bool hasParticipantName(const QString& name, const QString& tournamentId);
  std::optional<TournamentParticipantModel> getParticipantById(const QString& id);
  int64_t insertParticipant(const TournamentParticipantsCompanion& row);

  // By round, then match number.
  std::vector<TournamentMatchModel> getMatches(const QString& tournamentId);
  std::optional<TournamentMatchModel> getMatchById(const QString& id);
  std::optional<TournamentMatchModel> getMatchByRoundAndNumber(int64_t matchNumber, int64_t roundNumber,
                                                               const QString& tournamentId);
  void insertMatches(const std::vector<TournamentMatchesCompanion>& rows);
  int deleteMatches(const QString& tournamentId);
  // Completes the match whatever its status was.
  int recordMatchResult(const QString& matchId, int64_t playerOneScore, int64_t playerTwoScore,
                        const QString& winnerParticipantId);
  // Fills the given slots; a slot given as none keeps its participant.
  int assignMatchSlot(const QString& matchId, const std::optional<QString>& playerOne,
                      const std::optional<QString>& playerTwo);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
