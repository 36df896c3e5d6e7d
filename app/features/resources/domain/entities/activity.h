#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>

namespace orvanta {

// A line of business of the venue (consoles, billiards, a room type). Pricing options are made
// within one; archiving is one-way and hides it from lists and new links.
struct Activity {
  QString id;
  QString name;
  bool isArchived = false;
  int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const Activity&, const Activity&) = default;
};

}  // namespace orvanta
