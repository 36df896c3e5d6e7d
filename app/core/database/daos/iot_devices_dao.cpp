/*
 * Only ties the accessor to its database; no query is issued from here.
 */
#include "core/database/daos/iot_devices_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

IotDevicesDao& AppDatabase::iotDevicesDao() { return dao<IotDevicesDao>(); }

IotDevicesDao::IotDevicesDao(AppDatabase& db) : db_(db) {}

}  // namespace orvanta
