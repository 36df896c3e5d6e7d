#include "core/database/schema.h"

#include "core/database/app_database.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/iot_devices_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/print_jobs_table.h"
#include "core/database/tables/report_delivery_outbox_table.h"
#include "core/database/tables/report_schedules_table.h"
#include "core/database/tables/reservations_table.h"
#include "core/database/tables/resource_pricing_options_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/database/tables/users_table.h"

namespace orvanta {

// The numbers are the entities' fixed positions; the sales and stock tables take the gaps.
const std::vector<const TableDef*>& schemaTables() {
  static const std::vector<const TableDef*> tables = {
      &Activities::definition(),              // 1
      &PricingPlans::definition(),            // 2
      &Resources::definition(),               // 3
      &Users::definition(),                   // 5
      &Reservations::definition(),            // 6
      &Sessions::definition(),                // 8
      &AuditLogs::definition(),               // 15
      &Settings::definition(),                // 21
      &IotDevices::definition(),              // 22
      &PrintJobs::definition(),               // 23
      &ReportSchedules::definition(),         // 24
      &ReportDeliveryOutbox::definition(),    // 25
      &Tournaments::definition(),             // 26
      &TournamentParticipants::definition(),  // 27
      &TournamentMatches::definition(),       // 28
      &ResourcePricingOptions::definition(),  // 29
      &UserPermissionGrants::definition(),    // 34
  };
  return tables;
}

const std::vector<SchemaIndex>& schemaIndexes() {
  static const std::vector<SchemaIndex> indexes = {
      {"idxResourcesCategory", "CREATE INDEX idx_resources_category ON resources (category)"},  // 41
      {"idxResourcesStatus", "CREATE INDEX idx_resources_status ON resources (status)"},        // 42
      {"idxSessionsResource", "CREATE INDEX idx_sessions_resource ON sessions (resource_id)"},  // 43
      {"idxSessionsStatus", "CREATE INDEX idx_sessions_status ON sessions (status)"},           // 44
      {"idxSessionsStart", "CREATE INDEX idx_sessions_start ON sessions (start_time)"},         // 45
      {"idxSessionsSynced", "CREATE INDEX idx_sessions_synced ON sessions (synced_at)"},        // 46
      {"idxAuditUser", "CREATE INDEX idx_audit_user ON audit_logs (user_id)"},                  // 57
      {"idxAuditAction", "CREATE INDEX idx_audit_action ON audit_logs (\"action\")"},           // 58
      {"idxAuditCreated", "CREATE INDEX idx_audit_created ON audit_logs (created_at)"},         // 59
      {"idxAuditSynced", "CREATE INDEX idx_audit_synced ON audit_logs (synced_at)"},            // 60
      {"idxIotResource", "CREATE INDEX idx_iot_resource ON iot_devices (resource_id)"},         // 66
      {"idxIotMac", "CREATE INDEX idx_iot_mac ON iot_devices (mac_address)"},                   // 67
  };
  return indexes;
}

const std::vector<const char*>& partialUniqueIndexes() {
  static const std::vector<const char*> statements = {
      kCreateIdxSessionsOneActive,
      kCreateIdxSessionsReservation,
      kCreateIdxActivitiesActiveName,
  };
  return statements;
}

void createFreshSchema(AppDatabase& db) {
  for (const TableDef* table : schemaTables()) db.execute(table->createStatement().toStdString());
  for (const SchemaIndex& index : schemaIndexes()) db.execute(index.sql);
  // The guard triggers come here, before the partial unique indexes.
  for (const char* statement : partialUniqueIndexes()) db.execute(statement);
}

void prepareOnOpen(AppDatabase& /*db*/) {}

}  // namespace orvanta
