#pragma once

#include "core/utils/date_time.h"
#include "features/resources/domain/entities/resource_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// One rentable resource as the venue sees it. `type` is the canonical type token ("ps5"); screens
// parse it with resourceTypeFromStored. `hourlyRate` in piastres: while the resource has pricing
// links, a copy of its default option's rate (0 without a default).
struct Resource {
  QString id;
  QString name;
  QString type;
  ResourceStatus status = ResourceStatus::Available;
  int64_t hourlyRate = 0;
  ResourceCategory category = ResourceCategory::Gaming;
  std::optional<QString> zone;
  std::optional<QString> pricingPlanId;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<QString> activityId;
  std::optional<QString> imagePath;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  friend bool operator==(const Resource&, const Resource&) = default;
};

struct ResourceStatusCounts {
  int64_t available = 0;
  int64_t busy = 0;
  int64_t reserved = 0;
  int64_t maintenance = 0;
  int64_t disabled = 0;
  int64_t total = 0;

  friend bool operator==(const ResourceStatusCounts&, const ResourceStatusCounts&) = default;
};

}  // namespace orvanta
