/*
 * Defines the tournaments table, supplies its database handle, and builds the companion for a new
 * tournament.
 */
#include "core/database/tables/tournaments_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Tournaments, "tournaments", ORVANTA_TOURNAMENTS_COLUMNS, )

TableHandle<Tournaments> AppDatabase::tournaments() { return table<Tournaments>(); }

// A tournament made from these arguments alone starts as "draft" with an entry fee of 0; a fee,
// prize or start time has to be set on the returned companion.
TournamentsCompanion TournamentsCompanion::insert(QString id, QString name, QString game,
                                                  int64_t maxPlayers, DateTime createdAt,
                                                  DateTime updatedAt) {
  TournamentsCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.game = std::move(game);
  c.maxPlayers = maxPlayers;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
