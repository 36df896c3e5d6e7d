/*
 * Defines the tournament_participants table, ties name to its folded copy, and supplies the
 * database handle and the companion for a new registration.
 */
#include "core/database/tables/tournament_participants_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(TournamentParticipants, "tournament_participants", ORVANTA_TOURNAMENT_PARTICIPANTS_COLUMNS,
                     .foldedKey(QStringLiteral("name"), QStringLiteral("name_folded")))

TableHandle<TournamentParticipants> AppDatabase::tournamentParticipants() { return table<TournamentParticipants>(); }

// Takes only what has no default and is not optional. Customer, phone and seed are set on the
// returned companion when known, and nameFolded is left out because the table layer fills it.
TournamentParticipantsCompanion TournamentParticipantsCompanion::insert(QString id, QString tournamentId,
                                                                        QString name, DateTime createdAt,
                                                                        DateTime updatedAt) {
  TournamentParticipantsCompanion c;
  c.id = std::move(id);
  c.tournamentId = std::move(tournamentId);
  c.name = std::move(name);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
