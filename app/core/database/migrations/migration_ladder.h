#pragma once

namespace orvanta {

class AppDatabase;

// Climbs an existing file from schema version `from` to `to` inside the caller's transaction,
// with foreign keys off; sets the user version and checks the foreign keys before it returns.
// Any failure throws, and the caller rolls the whole climb back.
void runMigrationLadder(AppDatabase& db, int from, int to);

}  // namespace orvanta
