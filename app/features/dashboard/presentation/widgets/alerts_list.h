#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/status_badge.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// One row of the dashboard's alerts: stock, cafeteria orders, then the shift.
struct DashboardAlert {
  QString key;
  QString title;
  QString subtitle;
  QColor color;                         // the row's look: dot, icon
  AppIcon icon;
  std::optional<StatusTone> badgeTone;  // none: no count badge
  int badgeCount = 0;
  bool opensInventory = false;          // tappable, with a forward arrow

  friend bool operator==(const DashboardAlert&, const DashboardAlert&) = default;
};

[[nodiscard]] std::vector<DashboardAlert> dashboardAlerts(int lowStockAlerts, int todaySalesCount,
                                                          int activeSessionsCount);

// The "تنبيهات" panel of those rows. Keys: "dashboard-alerts" and each row's key.
class AlertsList : public QWidget {
  Q_OBJECT

 public:
  AlertsList(int lowStockAlerts, int todaySalesCount, int activeSessionsCount, std::function<void()> openInventory,
             QWidget* parent = nullptr);
};

}  // namespace orvanta
