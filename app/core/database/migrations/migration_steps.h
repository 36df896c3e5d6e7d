#pragma once

// The steps of the migration ladder, each bringing a file from the version before it to its own.
// Each runs on the worker inside the ladder's transaction with foreign keys off, and throws on
// any failure (the ladder then rolls the whole climb back).

namespace orvanta {

class AppDatabase;

// Steps 2 to 12: columns and tables added one feature at a time.
void migrateToV2(AppDatabase& db);
void migrateToV3(AppDatabase& db);
void migrateToV4(AppDatabase& db);
void migrateToV5(AppDatabase& db);
void migrateToV7(AppDatabase& db);
void migrateToV8(AppDatabase& db);
void migrateToV9(AppDatabase& db);
void migrateToV10(AppDatabase& db);
void migrateToV11(AppDatabase& db);
void migrateToV12(AppDatabase& db);

// Audit log, money and transactions.
void migrateToV13(AppDatabase& db);
void migrateToV14(AppDatabase& db);
void migrateToV15(AppDatabase& db);
void migrateToV17(AppDatabase& db);

// Consoles become resources with pricing plans.
void migrateToV16(AppDatabase& db);

// Discount and tax shares onto old sale lines.
void migrateToV18(AppDatabase& db);

// Activities, resource pricing options, loyalty, packages, permission grants.
void migrateToV19(AppDatabase& db);

// One feature each: merges, memberships, credit terms, billing modes, tenders, resource images,
// cost snapshots.
void migrateToV20(AppDatabase& db);
void migrateToV21(AppDatabase& db);
void migrateToV22(AppDatabase& db);
void migrateToV23(AppDatabase& db);
void migrateToV24(AppDatabase& db);
void migrateToV25(AppDatabase& db);
void migrateToV26(AppDatabase& db);

// Inventory value pools and purchasing.
void migrateToV27(AppDatabase& db);
void migrateToV28(AppDatabase& db);
void migrateToV29(AppDatabase& db);
void migrateToV30(AppDatabase& db);

}  // namespace orvanta
