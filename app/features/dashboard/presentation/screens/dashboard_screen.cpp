/*
 * Shows the cubit's state as widgets and sends the user's actions back to the cubit or the router.
 * The constructor prepares the header, the sign-in subscription and the width steps, then starts
 * the first load; render chooses a loading, error or loaded body. Each render builds a new body
 * from the current state, so the widgets need no updating in place. buildDashboardPage joins the
 * screen to the route's frame and navigation.
 */
#include "features/dashboard/presentation/screens/dashboard_screen.h"

#include "core/database/ledgers/accounting_statement.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/feedback.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"
#include "features/dashboard/presentation/dashboard_permissions.h"
#include "features/dashboard/presentation/widgets/alerts_list.h"
#include "features/dashboard/presentation/widgets/device_overview_panel.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvanta {

namespace {

const QColor kStatGreen{0x1F, 0x7A, 0x4D};
const QColor kDarkAmber{0x8F, 0x55, 0x00};

// A scrolling column that refreshes when pulled down past its top: by the wheel (two notches
// beyond the top) or by dragging the content 72 units down while at the top.
class DashboardPullArea : public QScrollArea {
 public:
  DashboardPullArea(std::function<void()> onPull, QWidget* parent) : QScrollArea(parent), onPull_(std::move(onPull)) {}

 protected:
  // Upward turns at the top are consumed and added up; any other wheel event clears the sum and
  // scrolls normally. A standard notch is 120 units, so the sum goes 120, 240 and pulls, while a
  // touchpad sending 30 at a time needs eight events.
  void wheelEvent(QWheelEvent* event) override {
    const int delta = event->angleDelta().y();
    if (delta > 0 && atTop()) {
      overscroll_ += delta;
      if (overscroll_ >= 240) {
        // Cleared before the pull, so what one gesture had left over does not count towards the
        // next.
        overscroll_ = 0;
        pull();
      }
      event->accept();
      return;
    }
    overscroll_ = 0;
    QScrollArea::wheelEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Only a press made at the top arms the drag. One that starts further down stays unarmed even
    // if the column reaches the top before the release.
    dragFrom_ = atTop() ? std::optional<qreal>(event->position().y()) : std::nullopt;
    QScrollArea::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Disarming allows one refresh for each press: pressed at y = 100, the pull comes at 172 and
    // further movement does nothing.
    if (dragFrom_ && event->position().y() - *dragFrom_ >= 72) {
      dragFrom_.reset();
      pull();
    }
    QScrollArea::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    dragFrom_.reset();
    QScrollArea::mouseReleaseEvent(event);
  }

 private:
  // When the content fits the viewport the bar's minimum and maximum are equal, so a short page
  // counts as being at the top.
  [[nodiscard]] bool atTop() const { return verticalScrollBar()->value() == verticalScrollBar()->minimum(); }
  void pull() {
    if (onPull_) onPull_();
  }

  std::function<void()> onPull_;
  int overscroll_ = 0;
  std::optional<qreal> dragFrom_;
};

// The tinted amber box of the incomplete-profit notice.
class DashboardNoticeBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(kDarkAmber, 0.35), 1));
    painter.setBrush(AppColors::warningTint);
    // The half-unit inset puts the centre of the one-unit border inside the widget, so its outer
    // half is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

QString arabicNumber(int64_t value) { return toArabicDigits(QString::number(value)); }

// The two grey blocks of the loading state.
QWidget* dashboardLoadingBlocks() {
  auto* blocks = new QWidget;
  auto* column = new QVBoxLayout(blocks);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  for (int height : {64, 220}) {
    auto* block = new QWidget(blocks);
    block->setFixedHeight(height);
    // A plain QWidget paints its palette's Window colour only when this is on; without it the
    // blocks would be invisible.
    block->setAutoFillBackground(true);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, AppColors::surfaceMuted);
    block->setPalette(palette);
    column->addWidget(block);
  }
  column->addStretch(1);
  return blocks;
}

}  // namespace

// Writes a date as weekday, day, month and year, with the numbers in Arabic digits. Qt counts
// weekdays from Monday = 1 and months from January = 1, hence the minus one in both lookups: a
// Friday in March takes weekdays[4] and months[2].
QString dashboardDateText(const QDate& date) {
  static const char16_t* const weekdays[] = {u"الاثنين", u"الثلاثاء", u"الأربعاء", u"الخميس",
                                             u"الجمعة",  u"السبت",    u"الأحد"};
  static const char16_t* const months[] = {u"يناير", u"فبراير", u"مارس",  u"أبريل",  u"مايو",   u"يونيو",
                                           u"يوليو", u"أغسطس", u"سبتمبر", u"أكتوبر", u"نوفمبر", u"ديسمبر"};
  // Must come before the lookups: an invalid date reports 0 for its weekday and month, which would
  // index at -1.
  if (!date.isValid()) return {};
  return QString::fromUtf16(weekdays[date.dayOfWeek() - 1]) + QLatin1Char(' ') +
         toArabicDigits(QString::number(date.day())) + QLatin1Char(' ') +
         QString::fromUtf16(months[date.month() - 1]) + QLatin1Char(' ') +
         toArabicDigits(QString::number(date.year()));
}

DashboardScreen::DashboardScreen(std::shared_ptr<DashboardCubit> cubit, SignInStateSource* signIn,
                                 std::shared_ptr<const Clock> clock, std::function<void(const QString&)> navigate,
                                 QWidget* parent)
    : AppScreen(QStringLiteral("dashboard-screen"), parent),
      cubit_(std::move(cubit)),
      signIn_(signIn),
      clock_(std::move(clock)),
      navigate_(std::move(navigate)) {
  fillWithCanvas();
  // Needed before setHeader, because subtitleText() appends it to the name.
  dateText_ = dashboardDateText((clock_ ? clock_->now() : QDateTime::currentDateTime()).date());

  auto* startSession = new ActionPill(QStringLiteral("بدء جلسة"), [this] {
    if (navigate_) navigate_(AppRoutes::sessions);
  }, AppIcons::playCircle);
  startSession->setObjectName(QStringLiteral("dashboard-start-session"));
  // The subtitle line exists only when the header is made with one.
  setHeader({.title = QStringLiteral("لوحة التحكم"),
             .subtitle = subtitleText(),
             .icon = AppIcons::spaceDashboard,
             .actions = {refreshAction(QStringLiteral("dashboard-refresh"), [this] { (void)cubit_->refresh(); }),
                         startSession}});
  // A change of user affects both the name in the header and the right to see money, so both are
  // redrawn, from the figures already held and without a new load.
  if (signIn_) {
    signIn_->subscribe(this, [this] {
      updateSubtitle();
      render();
    });
  }

  follow(cubit_);
  switchByWidth({kStripInTwosBelow, kStripInThreesBelow, kSideBySideFrom});
  start(
      [this] {
        // Set before the load, which emits its loading state at once. Until then render shows the
        // loading blocks, because an untouched state would look like a dashboard full of zeros.
        loadStarted_ = true;
        (void)cubit_->loadDashboardData();
      },
      FirstLoad::afterSetUp);
}

QString DashboardScreen::subtitleText() const {
  const std::optional<User> user = signIn_ ? signIn_->signInState().user : std::nullopt;
  QString name = user ? user->username : QStringLiteral("كابتن");
  // A left-to-right name is isolated so that it and the separator after it keep their places in
  // the right-to-left line.
  if (!name.isRightToLeft()) name = leftToRightIsolate(name);
  return name + QStringLiteral(" · ") + dateText_;
}

void DashboardScreen::updateSubtitle() {
  if (header()) header()->setSubtitle(subtitleText());
}

DeviceOverviewPanel* DashboardScreen::devicePanel() const {
  // The panel exists only in the loaded body, so callers get null while loading or after an error.
  // The pointer must not be kept across a render, which builds another panel.
  return body() ? body()->findChild<DeviceOverviewPanel*>(QStringLiteral("dashboard-devices")) : nullptr;
}

// The order of the checks matters: loading wins over an error, and an error over the figures,
// which are then left from an earlier load or still at zero.
void DashboardScreen::render() {
  const DashboardState& s = cubit_->state();
  if (s.isLoading || !loadStarted_) {
    auto* loading = new ShimmerLoading(dashboardLoadingBlocks(), true, this);
    loading->setObjectName(QStringLiteral("dashboard-loading"));
    setBody(loading);
    return;
  }
  if (s.error) {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 16);
    auto* error = new CompactErrorMessage(*s.error, [this] { (void)cubit_->refresh(); }, holder);
    error->setObjectName(QStringLiteral("dashboard-error"));
    column->addWidget(error);
    column->addStretch(1);
    setBody(holder);
    return;
  }
  setBody(buildLoaded());
}

QWidget* DashboardScreen::buildLoaded() {
  const DashboardState& s = cubit_->state();
  auto* scroll = new DashboardPullArea([this] { (void)cubit_->refresh(); }, this);
  scroll->setObjectName(QStringLiteral("dashboard-scroll"));
  // Makes the page follow the viewport's width, which it needs because the horizontal bar is
  // switched off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 20);
  column->setSpacing(16);
  column->addWidget(buildStrip(page));
  // A null notice means there is nothing to tell, and then the column gets no row and no extra
  // spacing.
  if (QWidget* notice = buildProfitNotice(page)) column->addWidget(notice);

  auto* zones = new QWidget(page);
  zones->setObjectName(QStringLiteral("dashboard-zones"));
  // The casts give both branches one type, as the conditional operator requires, and QBoxLayout is
  // where addWidget takes a stretch factor.
  QBoxLayout* zoneLayout = isSideBySide() ? static_cast<QBoxLayout*>(new QHBoxLayout(zones))
                                          : static_cast<QBoxLayout*>(new QVBoxLayout(zones));
  zoneLayout->setContentsMargins(0, 0, 0, 0);
  zoneLayout->setSpacing(16);
  auto* devices = new DeviceOverviewPanel(clock_, [this] {
    if (navigate_) navigate_(AppRoutes::sessions);
  }, zones);
  // The counts are passed along with the list and not left to be recounted, since the busy figure
  // may stand for running sessions that no resource's status shows.
  devices->setData({s.resources, s.activeSessions, s.availableResources, s.busyResources, s.reservedResources});
  auto* alerts = new AlertsList(s.lowStockAlerts, s.todaySalesCount, s.activeSessionsCount, [this] {
    if (navigate_) navigate_(AppRoutes::inventory);
  }, zones);
  if (isSideBySide()) {
    // The stretch factors share the width 3 to 2 where the minimum sizes allow: of 1016 units, 16
    // go to the gap, 600 to the devices and 400 to the alerts. Top alignment keeps the shorter one
    // from being stretched to the other's height.
    zoneLayout->addWidget(devices, 3, Qt::AlignTop);
    zoneLayout->addWidget(alerts, 2, Qt::AlignTop);
  } else {
    zoneLayout->addWidget(devices);
    zoneLayout->addWidget(alerts);
  }
  column->addWidget(zones);
  // Takes up the spare height, so the content stays at the top of a tall window.
  column->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

QWidget* DashboardScreen::buildStrip(QWidget* parent) {
  const DashboardState& s = cubit_->state();
  const std::optional<User> user = signIn_ ? signIn_->signInState().user : std::nullopt;
  QList<StatStripItem> items;
  // The right is checked again on each build, so revenue loaded earlier disappears once the user
  // may no longer see it. The item is left out altogether, as a zero would read as a real figure.
  if (canViewDashboardFinancials(user)) {
    items.append({QStringLiteral("إيراد اليوم"), formatPiastresWithCurrency(s.todayRevenue), {}, {}});
  }
  items.append({QStringLiteral("جلسات نشطة"),
                arabicNumber(s.activeSessionsCount) + QStringLiteral(" / ") + arabicNumber(s.totalResources), {}, {}});
  items.append({QStringLiteral("أجهزة متاحة"), arabicNumber(s.availableResources),
                QStringLiteral("من ") + arabicNumber(s.totalResources), kStatGreen});
  items.append({QStringLiteral("طلبات كافتيريا"), arabicNumber(s.todaySalesCount), {}, {}});
  items.append({QStringLiteral("مخزون منخفض"), arabicNumber(s.lowStockAlerts), {},
                s.lowStockAlerts > 0 ? kDarkAmber : QColor()});
  // The two narrowest width steps fix rows of two or three; on wider ones the value stays empty
  // and no row length is imposed.
  std::optional<int> perRow;
  if (widthStep() == 0) perRow = 2;
  if (widthStep() == 1) perRow = 3;
  auto* strip = new StatStrip(items, perRow, parent);
  strip->setObjectName(QStringLiteral("dashboard-stats"));
  return strip;
}

QWidget* DashboardScreen::buildProfitNotice(QWidget* parent) {
  const DashboardState& s = cubit_->state();
  const std::optional<User> user = signIn_ ? signIn_->signInState().user : std::nullopt;
  // Bound to the same right as the revenue item, since the notice also speaks of the day's profit.
  if (!canViewDashboardFinancials(user)) return nullptr;
  const std::vector<CostReason> reasons =
      CostPresentation::reasonDetails({s.unknownCostLineCount, s.inventoryIntegrityIssueCount});
  // Without a reason the box would hold only its heading, so null tells buildLoaded to leave it
  // out.
  if (reasons.empty()) return nullptr;
  auto* box = new DashboardNoticeBox(parent);
  box->setObjectName(QStringLiteral("dashboard-profit-notice"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(4);
  column->addWidget(new AppText(QStringLiteral("صافي ربح اليوم غير مكتمل"),
                                AppTextStyles::bodyStrong().withColor(kDarkAmber), box));
  for (const CostReason& reason : reasons) {
    auto* line = new AppText(reason.label + QStringLiteral(": ") + reason.detail,
                             AppTextStyles::body().withColor(kDarkAmber), box);
    line->setObjectName(QStringLiteral("dashboard-profit-reason"));
    column->addWidget(line);
  }
  return box;
}

// ---- The page of the route ----

QWidget* buildDashboardPage(AppRouter& router, std::shared_ptr<DashboardCubit> cubit, std::shared_ptr<const Clock> clock) {
  // The screen keeps a pointer to the router's sign-in source and the callback a reference to the
  // router, so the router must outlive the page.
  auto* screen = new DashboardScreen(std::move(cubit), &router.signIn(), std::move(clock),
                                     [&router](const QString& route) { router.go(route); });
  auto* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-dashboard"));
  return page;
}

}  // namespace orvanta
