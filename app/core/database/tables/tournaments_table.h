#pragma once

#include "core/database/table.h"

namespace orvanta {

// One knockout tournament. `entry_fee` in piastres. `status` runs "draft" (the SQL default),
// "active", "completed"; no CHECK limits it. `winner_participant_id` names a participant without a
// foreign key. Deleting a tournament row removes its participants and matches (CASCADE); no
// operation does so.
#define ORVANTA_TOURNAMENTS_COLUMNS(X)                                                      \
  X(id, QString, "id", .length(36, 36))                                                     \
  X(name, QString, "name", .length(1, 200))                                                 \
  X(game, QString, "game", .length(1, 100))                                                 \
  X(status, QString, "status", .defaultValue("draft").length(1, 50))                        \
  X(maxPlayers, int64_t, "max_players", )                                                   \
  X(entryFee, int64_t, "entry_fee", .defaultValue(0))                                       \
  X(prize, std::optional<QString>, "prize", )                                               \
  X(winnerParticipantId, std::optional<QString>, "winner_participant_id", .length(36, 36))  \
  X(startsAt, std::optional<DateTime>, "starts_at", )                                       \
  X(createdAt, DateTime, "created_at", )                                                    \
  X(updatedAt, DateTime, "updated_at", )                                                    \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                       \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(Tournaments, TournamentModel, TournamentsCompanion, ORVANTA_TOURNAMENTS_COLUMNS,
                      static TournamentsCompanion insert(QString id, QString name, QString game,
                                                         int64_t maxPlayers, DateTime createdAt,
                                                         DateTime updatedAt);)

}  // namespace orvanta
