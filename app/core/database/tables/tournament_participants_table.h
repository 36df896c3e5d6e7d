#pragma once

#include "core/database/table.h"

namespace orvanta {

// One player registered in one tournament. The seed is not unique in SQL; the registration logic
// keeps it unique among active participants. Their names differ without regard to letter case
// within a tournament, checked by the registration and held by
// idx_tournament_participants_active_name_folded over `name_folded`, which the table layer keeps
// (schema.h, foldedNameScopes). `customer_id` is plain text without a foreign
// key. Rows are never updated and go only with their tournament (CASCADE).
#define ORVANTA_TOURNAMENT_PARTICIPANTS_COLUMNS(X)                                    \
  X(id, QString, "id", .length(36, 36))                                               \
  X(tournamentId, QString, "tournament_id",                                           \
    .length(36, 36).constraintText("REFERENCES tournaments (id) ON DELETE CASCADE"))  \
  X(customerId, std::optional<QString>, "customer_id", .length(36, 36))               \
  X(name, QString, "name", .length(1, 200))                                           \
  X(phone, std::optional<QString>, "phone", .length(1, 50))                           \
  X(seed, std::optional<int64_t>, "seed", )                                           \
  X(status, QString, "status", .defaultValue("active").length(1, 50))                 \
  X(createdAt, DateTime, "created_at", )                                              \
  X(updatedAt, DateTime, "updated_at", )                                              \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                 \
  X(nameFolded, std::optional<QString>, "name_folded", )

ORVANTA_DECLARE_TABLE(TournamentParticipants, TournamentParticipantModel, TournamentParticipantsCompanion,
                      ORVANTA_TOURNAMENT_PARTICIPANTS_COLUMNS,
                      static TournamentParticipantsCompanion insert(QString id, QString tournamentId,
                                                                    QString name, DateTime createdAt,
                                                                    DateTime updatedAt);)

}  // namespace orvanta
