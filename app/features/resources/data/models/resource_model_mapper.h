#pragma once

#include "core/database/tables/resources_table.h"
#include "core/utils/ordered_json_fwd.h"
#include "features/resources/domain/entities/resource.h"

namespace orvanta {

struct ResourceModelMapper {
  // The stored tokens read leniently; the type comes back as its canonical token.
  static Resource toEntity(const ResourceModel& row);
  // The audit values of a stored resource row, keys in their fixed order.
  static OrderedJson auditValues(const ResourceModel& row);
};

}  // namespace orvanta
