/*
 * Defines the iot_devices table from its column list and gives AppDatabase its typed handle.
 */
#include "core/database/tables/iot_devices_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(IotDevices, "iot_devices", ORVANTA_IOT_DEVICES_COLUMNS, )

TableHandle<IotDevices> AppDatabase::iotDevices() { return table<IotDevices>(); }

}  // namespace orvanta
