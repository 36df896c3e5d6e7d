#pragma once

#include "core/database/table.h"

namespace orvanta {

// A networked device attached to a resource. It belongs to the schema, with two declared indexes,
// but nothing inserts, updates or reads its rows: no companion and no validation before a write
// (the length bounds are declared and never tested). A resource that a device references cannot be
// deleted (RESTRICT).
#define ORVANTA_IOT_DEVICES_COLUMNS(X)                                               \
  X(id, QString, "id", .length(36, 36))                                              \
  X(resourceId, QString, "resource_id",                                              \
    .length(36, 36).constraintText("REFERENCES resources (id) ON DELETE RESTRICT"))  \
  X(deviceType, QString, "device_type", .length(1, 50))                              \
  X(macAddress, std::optional<QString>, "mac_address", .length(1, 100))              \
  X(ipAddress, std::optional<QString>, "ip_address", .length(1, 50))                 \
  X(mqttTopic, std::optional<QString>, "mqtt_topic", )                               \
  X(lastSeenAt, std::optional<DateTime>, "last_seen_at", )                           \
  X(isActive, bool, "is_active", .defaultValue(true))                                \
  X(createdAt, DateTime, "created_at", )                                             \
  X(updatedAt, DateTime, "updated_at", )                                             \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE_WITHOUT_COMPANION(IotDevices, IotDeviceModel, ORVANTA_IOT_DEVICES_COLUMNS)

}  // namespace orvanta
