#pragma once

#include "core/security/audit_log.h"
#include "core/utils/date_time.h"
#include "core/widgets/app_screen.h"
#include "features/audit/domain/services/audit_log_export.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppDialog;
class AppIconButton;
class AppText;
class AppTextField;
class DenseListModel;
class DenseListView;
class MonitoringCubit;
struct DenseListRow;
class StatusBadge;

// The audit log: the newest entries first, read a page at a time as the list is scrolled,
// narrowed by action, entity type, a date range and a search, each entry opening its details,
// and everything that matches exportable as CSV or JSON. The table is wide from 760 on.
// Keys: "monitoring-screen", "monitoring-search", "monitoring-export", "monitoring-filters",
// "monitoring-refresh", "monitoring-active-filters", "monitoring-clear-filters",
// "audit-row-<id>", "audit-details-<id>", "audit-more-progress".
class MonitoringScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kWideWidth = 760;

  struct Environment {
    std::function<QString()> documentsFolder;  // where exports go
    std::function<DateTime()> now;             // names the export file and bounds the day picker
  };

  MonitoringScreen(std::shared_ptr<MonitoringCubit> cubit, Environment environment, QWidget* parent = nullptr);

  [[nodiscard]] MonitoringCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isWide() const { return widthStep() != 0; }

  AppDialog* openDetails(const AuditLog& entry);
  AppDialog* openFilters();
  // The format question; a chosen format then writes the file.
  AppDialog* openExport();
  void startExport(AuditExportFormat format);

 private:
  void render() override;
  void renderList();
  DenseListRow buildRow(const AuditLog& entry, bool wide);
  QWidget* buildHeaderRow();
  [[nodiscard]] QString activeFiltersText() const;
  void pickDay(bool start, std::function<void()> refreshButtons);

  std::shared_ptr<MonitoringCubit> cubit_;
  Environment environment_;
  QWidget* toolbar_;
  AppTextField* search_ = nullptr;
  StatusBadge* filtersBadge_ = nullptr;
  QWidget* clearFilters_ = nullptr;
  AppIconButton* exportButton_ = nullptr;
  // The list as shown, kept while further pages are appended so its scroll position stays.
  DenseListModel* logsModel_ = nullptr;
  DenseListView* scroll_ = nullptr;
  std::shared_ptr<const std::vector<AuditLog>> shownLogs_;
  QWidget* progress_ = nullptr;
  size_t shownRows_ = 0;
  QString firstShownId_;
};

}  // namespace orvanta
