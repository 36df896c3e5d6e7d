/*
 * Defines the tournament_matches table, with no constraints beyond those in its column list, and
 * supplies its database handle and the companion for a new match.
 */
#include "core/database/tables/tournament_matches_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(TournamentMatches, "tournament_matches", ORVANTA_TOURNAMENT_MATCHES_COLUMNS, )

TableHandle<TournamentMatches> AppDatabase::tournamentMatches() { return table<TournamentMatches>(); }

// Players, scores and winner are not asked for, so a later round's match can be inserted before
// its players are known; status is left to its default "pending".
TournamentMatchesCompanion TournamentMatchesCompanion::insert(QString id, QString tournamentId,
                                                              int64_t roundNumber, int64_t matchNumber,
                                                              DateTime createdAt, DateTime updatedAt) {
  TournamentMatchesCompanion c;
  c.id = std::move(id);
  c.tournamentId = std::move(tournamentId);
  c.roundNumber = roundNumber;
  c.matchNumber = matchNumber;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
