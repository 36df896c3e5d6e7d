#pragma once

#include "core/database/table.h"

namespace orvanta {

// One match of a tournament's knockout bracket. The pair of round and match number is not unique in
// SQL (the bracket is always replaced whole), and the participant columns are plain text without
// foreign keys; scores and winner are not checked. Rows go with the next bracket generation and
// with their tournament (CASCADE).
#define ORVANTA_TOURNAMENT_MATCHES_COLUMNS(X)                                                      \
  X(id, QString, "id", .length(36, 36))                                                            \
  X(tournamentId, QString, "tournament_id",                                                        \
    .length(36, 36).constraintText("REFERENCES tournaments (id) ON DELETE CASCADE"))               \
  X(roundNumber, int64_t, "round_number", )                                                        \
  X(matchNumber, int64_t, "match_number", )                                                        \
  X(playerOneParticipantId, std::optional<QString>, "player_one_participant_id", .length(36, 36))  \
  X(playerTwoParticipantId, std::optional<QString>, "player_two_participant_id", .length(36, 36))  \
  X(playerOneScore, std::optional<int64_t>, "player_one_score", )                                  \
  X(playerTwoScore, std::optional<int64_t>, "player_two_score", )                                  \
  X(winnerParticipantId, std::optional<QString>, "winner_participant_id", .length(36, 36))         \
  X(status, QString, "status", .defaultValue("pending").length(1, 50))                             \
  X(playedAt, std::optional<DateTime>, "played_at", )                                              \
  X(createdAt, DateTime, "created_at", )                                                           \
  X(updatedAt, DateTime, "updated_at", )                                                           \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(TournamentMatches, TournamentMatchModel, TournamentMatchesCompanion,
                      ORVANTA_TOURNAMENT_MATCHES_COLUMNS,
                      static TournamentMatchesCompanion insert(QString id, QString tournamentId,
                                                               int64_t roundNumber, int64_t matchNumber,
                                                               DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
