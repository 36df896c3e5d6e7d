#pragma once

#include "core/database/table.h"

namespace orvanta {

// One activity, a named kind of play under which resources and pricing plans are grouped Retired by
// `is_archived`, never deleted. The names of non-archived rows are unique through the partial index
// idx_activities_active_name, which createFreshSchema issues as raw SQL (it is not a declared
// index), and without regard to letter case through idx_activities_active_name_folded over
// `name_folded`, which the table layer keeps (schema.h, foldedNameScopes); archived rows take no
// part.
#define ORVANTA_ACTIVITIES_COLUMNS(X)                       \
  X(id, QString, "id", .length(36, 36))                     \
  X(name, QString, "name", .length(1, 100))                 \
  X(sortOrder, int64_t, "sort_order", .defaultValue(0))     \
  X(isArchived, bool, "is_archived", .defaultValue(false))  \
  X(createdAt, DateTime, "created_at", )                    \
  X(updatedAt, DateTime, "updated_at", )                    \
  X(nameFolded, std::optional<QString>, "name_folded", )

ORVANTA_DECLARE_TABLE(Activities, ActivityModel, ActivitiesCompanion, ORVANTA_ACTIVITIES_COLUMNS,
                      ORVANTA_COMPANION_COPY_WITH(ActivitiesCompanion, ORVANTA_ACTIVITIES_COLUMNS)
                      static ActivitiesCompanion insert(QString id, QString name, DateTime createdAt,
                                                        DateTime updatedAt);)

}  // namespace orvanta
