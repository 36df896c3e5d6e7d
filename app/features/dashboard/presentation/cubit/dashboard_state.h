#pragma once

#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The home dashboard's figures of today. Money in piastres; the three money figures stay 0 for a
// user who may not see them.
struct DashboardState {
  bool isLoading = false;
  std::optional<QString> error;
  int totalResources = 0;       // resources not marked deleted
  int availableResources = 0;
  int busyResources = 0;        // with the running sessions standing in when no status says busy
  int reservedResources = 0;
  int todaySalesCount = 0;      // cafeteria orders taken today and not cancelled
  int64_t todayRevenue = 0;
  int64_t unknownCostLineCount = 0;
  int64_t inventoryIntegrityIssueCount = 0;
  int activeSessionsCount = 0;  // running sessions, active or paused
  int lowStockAlerts = 0;
  std::vector<Resource> resources;     // not deleted, in the order read
  std::vector<Session> activeSessions; // in the order read

  friend bool operator==(const DashboardState&, const DashboardState&) = default;
};

}  // namespace orvanta
