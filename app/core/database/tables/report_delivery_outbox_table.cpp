/*
 * Defines the delivery outbox table from the header's column list and gives AppDatabase a typed
 * handle to it.
 */
#include "core/database/tables/report_delivery_outbox_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(ReportDeliveryOutbox, "report_delivery_outbox", ORVANTA_REPORT_DELIVERY_OUTBOX_COLUMNS, )

TableHandle<ReportDeliveryOutbox> AppDatabase::reportDeliveryOutbox() { return table<ReportDeliveryOutbox>(); }

}  // namespace orvanta
