#include "core/database/migrations/migration_ladder.h"

#include <stdexcept>
#include <string>

namespace orvanta {

void runMigrationLadder(AppDatabase& /*db*/, int from, int to) {
  throw std::runtime_error("No migration from schema v" + std::to_string(from) + " to v" +
                           std::to_string(to) + " is available in this build");
}

}  // namespace orvanta
