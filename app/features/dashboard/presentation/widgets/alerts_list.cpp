/*
 * Turns three dashboard counts into alert rows and shows them in one titled panel.
 * dashboardAlerts() decides wording, colour, icon and badge without touching any widget, and the
 * AlertsList constructor maps each of its results onto a DenseRow. The counts are not stored, so
 * showing new figures takes a new AlertsList.
 */
#include "features/dashboard/presentation/widgets/alerts_list.h"

#include "core/utils/arabic_format.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/icon_view.h"

#include <QVBoxLayout>

namespace orvanta {

namespace {

const QColor kAlertGreen{0x1F, 0x7A, 0x4D};
const QColor kAlertAmber{0xB8, 0x6E, 0x00};
const QColor kAlertGrey{0x6B, 0x69, 0x64};
constexpr AppIcon kAlertIcon{0xe002};        // warning
constexpr AppIcon kCheckCircleIcon{0xe86c};  // check_circle
constexpr AppIcon kScheduleIcon{0xe8b5};     // schedule

QString arabicCount(int count) { return toArabicDigits(QString::number(count)); }

}  // namespace

// Each step pushes exactly one row, so the result has three rows for any input, and zero or
// negative counts take the quiet variant. For (4, 0, 2) the stock row is amber with badge 4 and
// opens the inventory, the orders row is grey without a badge, and the shift row is green with
// badge 2.
std::vector<DashboardAlert> dashboardAlerts(int lowStockAlerts, int todaySalesCount, int activeSessionsCount) {
  std::vector<DashboardAlert> rows;
  if (lowStockAlerts > 0) {
    rows.push_back({QStringLiteral("dashboard-alert-stock"), QStringLiteral("منتجات منخفضة المخزون"),
                    QStringLiteral("يوجد ") + arabicCount(lowStockAlerts) + QStringLiteral(" منتج يقل عن حد إعادة الطلب"),
                    kAlertAmber, kAlertIcon, StatusTone::warning, lowStockAlerts, true});
  } else {
    rows.push_back({QStringLiteral("dashboard-alert-stock"), QStringLiteral("حالة المخزون ممتازة"),
                    QStringLiteral("جميع أصناف الكافتيريا متوفرة بالمستودع"), kAlertGreen, AppIcons::inventory2,
                    std::nullopt, 0, false});
  }
  // The count is written into the subtitle here, so the row carries no badge in either case.
  rows.push_back({QStringLiteral("dashboard-alert-orders"), QStringLiteral("طلبات كافتيريا جاهزة"),
                  todaySalesCount > 0 ? arabicCount(todaySalesCount) + QStringLiteral(" طلبات مسجلة اليوم")
                                      : QStringLiteral("لا توجد طلبات قيد التجهيز"),
                  todaySalesCount > 0 ? kAlertAmber : kAlertGrey, AppIcons::localCafe, std::nullopt, 0, false});
  if (activeSessionsCount > 0) {
    rows.push_back({QStringLiteral("dashboard-alert-shift"), QStringLiteral("الوردية الحالية"),
                    QStringLiteral("مفتوحة • نشاط تشغيلي مستمر"), kAlertGreen, kCheckCircleIcon, StatusTone::success,
                    activeSessionsCount, false});
  } else {
    // The tone is set even though the count is 0, so this row still shows a badge with a zero,
    // unlike the rows that pass std::nullopt.
    rows.push_back({QStringLiteral("dashboard-alert-shift"), QStringLiteral("الوردية الحالية"),
                    QStringLiteral("بانتظار النشاط"), kAlertGrey, kScheduleIcon, StatusTone::neutral, 0, false});
  }
  return rows;
}

AlertsList::AlertsList(int lowStockAlerts, int todaySalesCount, int activeSessionsCount,
                       std::function<void()> openInventory, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dashboard-alerts"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* panel = new DenseListPanel(QStringLiteral("تنبيهات"), nullptr, DenseListPanel::Sizing::shrinkWrap, this);
  QList<QWidget*> rows;
  for (const DashboardAlert& alert : dashboardAlerts(lowStockAlerts, todaySalesCount, activeSessionsCount)) {
    DenseRowOptions options;
    options.title = alert.title;
    options.subtitle = alert.subtitle;
    options.titleWidth = 176;
    options.subtitleMaxLines = 2;
    options.leading = new AppIconView(alert.icon, 20, alert.color);
    // badgeCount is read only when a tone is present; the 0 in rows without one never reaches the
    // screen.
    if (alert.badgeTone) options.trailing = new StatusBadge(toArabicDigits(QString::number(alert.badgeCount)), *alert.badgeTone);
    if (alert.opensInventory) {
      options.action = new AppIconView(AppIcons::chevronLeft, 20, alert.color);
      // The callback is copied rather than moved, because the loop may need it again for a later
      // row.
      options.onTap = openInventory;
    }
    auto* row = new DenseRow(options);
    row->setObjectName(alert.key);
    rows.append(row);
  }
  panel->setRows(rows);
  column->addWidget(panel);
}

}  // namespace orvanta
