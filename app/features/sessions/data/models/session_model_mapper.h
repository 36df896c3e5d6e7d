#pragma once

#include "core/database/tables/sessions_table.h"
#include "features/sessions/domain/entities/session.h"

namespace orvanta {

struct SessionModelMapper {
  // Unknown status tokens read as active; durations come from the second counts.
  [[nodiscard]] static Session toEntity(const SessionModel& row);
};

}  // namespace orvanta
