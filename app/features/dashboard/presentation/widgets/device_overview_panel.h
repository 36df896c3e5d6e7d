#pragma once

#include "core/widgets/status_badge.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace orvanta {

class AppText;
class Clock;
class FlowLayout;

// The status a resource's chip shows: paused play reads as reserved and running play as busy,
// whatever the stored status; without a session, the stored status.
[[nodiscard]] ResourceStatus dashboardChipStatus(const Resource& resource, const Session* session);
[[nodiscard]] StatusTone dashboardChipTone(ResourceStatus status);

// The bar of the available, busy and reserved counts: one segment per count above 0, widths in
// proportion, in that order from the start edge; plain grey when all three are 0.
class DashboardAvailabilityBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 8;

  DashboardAvailabilityBar(int available, int busy, int reserved, QWidget* parent = nullptr);

  struct Segment {
    StatusTone tone;
    QRectF rect;
  };
  // The segments at the current width, in order; empty when the bar is plain grey.
  [[nodiscard]] std::vector<Segment> segments() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int available_;
  int busy_;
  int reserved_;
};

// One resource: a status dot, its name on one line (elided) and, while play runs on it, the
// elapsed time as HH:MM:SS in Arabic-Indic digits, grey while paused.
class DashboardDeviceChip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 176;
  static constexpr int kHeight = 36;

  DashboardDeviceChip(Resource resource, std::optional<Session> session, QWidget* parent = nullptr);

  // Recomputes the elapsed time as of `now`.
  void setNow(const DateTime& now);

  [[nodiscard]] const Resource& resource() const { return resource_; }
  [[nodiscard]] ResourceStatus status() const { return status_; }
  [[nodiscard]] StatusTone tone() const { return dashboardChipTone(status_); }
  [[nodiscard]] bool isDimmed() const;
  // Empty without a running session.
  [[nodiscard]] const QString& timeText() const { return timeText_; }
  [[nodiscard]] QColor timeColor() const;
  [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Resource resource_;
  std::optional<Session> session_;
  ResourceStatus status_;
  QString timeText_;
};

// "الأجهزة الآن": the number of resources, "فتح الجلسات", the availability bar with its legend
// and one chip per resource. While a session is active (paused ones do not count) a 1-second
// ticker redraws the elapsed times, only while the panel is shown.
//
// Keys: "dashboard-devices", "dashboard-devices-count", "dashboard-open-sessions",
// "dashboard-availability-bar", "dashboard-legend-available", "dashboard-legend-busy",
// "dashboard-legend-reserved", "dashboard-device-chip" (each chip), "dashboard-devices-empty",
// "dashboard-device-ticker" (the timer).
class DeviceOverviewPanel : public QWidget {
  Q_OBJECT

 public:
  struct Data {
    std::vector<Resource> resources;
    std::vector<Session> activeSessions;
    int available = 0;
    int busy = 0;
    int reserved = 0;
  };

  DeviceOverviewPanel(std::shared_ptr<const Clock> clock, std::function<void()> openSessions,
                      QWidget* parent = nullptr);

  void setData(Data data);
  [[nodiscard]] bool isTicking() const;
  [[nodiscard]] std::vector<DashboardDeviceChip*> chips() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  void updateTicker();
  void tick();
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<const Clock> clock_;
  Data data_;
  QTimer* ticker_;
  QWidget* content_ = nullptr;
  QPointer<QWidget> chipsArea_;
};

}  // namespace orvanta
