/*
 * Builds the dashboard's device panel: a proportional bar, a legend and one fixed-size chip per
 * resource. setData() stores the figures, replaces the content widgets through rebuild() and then
 * lets updateTicker() decide whether the timer should run. Between loads, tick() only hands a new
 * time to the existing chips, so no widgets are recreated each second. Showing and hiding the
 * panel also drive the timer. The bar and the chips paint themselves, computing positions from the
 * start edge and mirroring them for right-to-left layouts.
 */
#include "features/dashboard/presentation/widgets/device_overview_panel.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

const QColor kDimmedGrey{0x6B, 0x69, 0x64};

// `key` names the whole item, while the figure inside has the same object name in each item, so a
// lookup of a figure has to start from its item.
QWidget* legendItem(const QString& key, StatusTone tone, const QString& label, int count, QWidget* parent) {
  auto* item = new QWidget(parent);
  item->setObjectName(key);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new StatusDot(tone, 8, item), 0, Qt::AlignVCenter);
  row->addWidget(new AppText(label, AppTextStyles::captionMuted(), item));
  auto* figure = new LtrText(toArabicDigits(QString::number(count)), AppTextStyles::bodyStrong(), item);
  figure->setObjectName(QStringLiteral("dashboard-legend-count"));
  row->addWidget(figure);
  return item;
}

}  // namespace

// Only Paused is singled out; a session in any other state gives Busy. A resource stored as
// Available with a paused session therefore reads Reserved and gets the warning tone.
ResourceStatus dashboardChipStatus(const Resource& resource, const Session* session) {
  if (!session) return resource.status;
  return session->status == SessionStatus::Paused ? ResourceStatus::Reserved : ResourceStatus::Busy;
}

// The return after the switch catches a status that has no case here.
StatusTone dashboardChipTone(ResourceStatus status) {
  switch (status) {
    case ResourceStatus::Available:
      return StatusTone::success;
    case ResourceStatus::Busy:
      return StatusTone::info;
    case ResourceStatus::Reserved:
      return StatusTone::warning;
    case ResourceStatus::Maintenance:
    case ResourceStatus::Disabled:
      return StatusTone::error;
  }
  return StatusTone::neutral;
}

// ---- DashboardAvailabilityBar ----

DashboardAvailabilityBar::DashboardAvailabilityBar(int available, int busy, int reserved, QWidget* parent)
    : QWidget(parent), available_(available), busy_(busy), reserved_(reserved) {
  setObjectName(QStringLiteral("dashboard-availability-bar"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Negative counts are treated as 0 both in the total and in the loop, so the lengths still add up
// to the full width. The early return also prevents a division by zero below.
std::vector<DashboardAvailabilityBar::Segment> DashboardAvailabilityBar::segments() const {
  std::vector<Segment> out;
  const int total = std::max(0, available_) + std::max(0, busy_) + std::max(0, reserved_);
  if (total == 0) return out;
  const qreal width = this->width();
  qreal start = 0;
  const std::pair<int, StatusTone> parts[] = {
      {available_, StatusTone::success}, {busy_, StatusTone::info}, {reserved_, StatusTone::warning}};
  for (const auto& [count, tone] : parts) {
    if (count <= 0) continue;
    // The product is computed in qreal, so nothing is truncated. With width 200 and counts 5, 3
    // and 2 the lengths are 100, 60 and 40, starting at 0, 100 and 160; right to left, the left
    // edges become 100, 40 and 0.
    const qreal length = width * count / total;
    QRectF logical(start, 0, length, height());
    // The first segment sits at the start edge: the right one in a right-to-left layout.
    if (layoutDirection() == Qt::RightToLeft) logical.moveLeft(width - start - length);
    out.push_back({tone, logical});
    start += length;
  }
  return out;
}

void DashboardAvailabilityBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The clip rounds only the outer ends of the bar; segments meet each other with straight edges.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
  painter.setClipPath(clip);
  painter.fillRect(rect(), AppColors::surfaceMuted);
  for (const Segment& segment : segments()) painter.fillRect(segment.rect, colorsOf(segment.tone).dot);
}

// ---- DashboardDeviceChip ----

DashboardDeviceChip::DashboardDeviceChip(Resource resource, std::optional<Session> session, QWidget* parent)
    : QWidget(parent),
      resource_(std::move(resource)),
      session_(std::move(session)),
      status_(dashboardChipStatus(resource_, session_ ? &*session_ : nullptr)) {
  // status_ is worked out once, from the members rather than the moved-from parameters, which
  // relies on the header declaring it after resource_ and session_. A changed status or session
  // needs a new chip.
  setObjectName(QStringLiteral("dashboard-device-chip"));
  setFixedSize(kWidth, kHeight);
  // The painted name may be elided, so the tooltip carries it in full.
  setToolTip(resource_.name);
}

void DashboardDeviceChip::setNow(const DateTime& now) {
  const QString next =
      session_ ? formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(session_->elapsedTime(now)))
               : QString();
  // Skips the repaint when the visible text is unchanged. A chip without a session always compares
  // empty with empty and so is never repainted from here.
  if (next == timeText_) return;
  timeText_ = next;
  update();
}

bool DashboardDeviceChip::isDimmed() const {
  return status_ == ResourceStatus::Maintenance || status_ == ResourceStatus::Disabled;
}

QColor DashboardDeviceChip::timeColor() const {
  return session_ && session_->status == SessionStatus::Paused ? kDimmedGrey : AppColors::textPrimary;
}

void DashboardDeviceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel pen on the pixel grid and keeps the outline inside
  // the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(AppColors::hairline, 1));
  painter.setBrush(isDimmed() ? AppColors::surfaceMuted : AppColors::surface);
  painter.drawRoundedRect(frame, 8, 8);

  const Qt::LayoutDirection direction = layoutDirection();
  // Rectangles below are laid out as if left to right and mirrored here. The dot at x 10, 8 wide,
  // lands at x 158 of 176 in a right-to-left layout.
  auto visual = [&](const QRect& logical) { return QStyle::visualRect(direction, rect(), logical); };
  constexpr int kPadding = 10;
  constexpr int kDot = 8;
  const QRect dot = visual(QRect(kPadding, (kHeight - kDot) / 2, kDot, kDot));
  painter.setPen(Qt::NoPen);
  painter.setBrush(colorsOf(tone()).dot);
  painter.drawEllipse(dot);

  int timeWidth = 0;
  if (!timeText_.isEmpty()) {
    const QFont timeFont = AppTextStyles::captionMuted().withTabularFigures().font();
    timeWidth = QFontMetrics(timeFont).horizontalAdvance(timeText_) + 2;
    const QRect timeRect = visual(QRect(kWidth - kPadding - timeWidth, 0, timeWidth, kHeight));
    painter.setFont(timeFont);
    painter.setPen(timeColor());
    // The time is drawn with a left-to-right base direction whatever the layout. The direction
    // must be restored afterwards, because AlignLeading for the name follows the painter's
    // direction.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(timeRect, Qt::AlignVCenter | Qt::AlignHCenter, timeText_);
    painter.setLayoutDirection(direction);
    // Adds the gap between name and time; without a time, timeWidth stays 0 and the name gets that
    // room too.
    timeWidth += 6;
  }

  const TextStyle nameStyle = AppTextStyles::body().withSize(13);
  const QFont nameFont = nameStyle.font();
  const int nameStart = kPadding + kDot + 8;
  // nameStart is 26, so a chip without a time leaves 176 - 26 - 10 = 140 for the name; a timeWidth
  // of 58 leaves 82. The lower bound of 0 guards against a very wide time.
  const int nameWidth = std::max(0, kWidth - nameStart - kPadding - timeWidth);
  const QRect nameRect = visual(QRect(nameStart, 0, nameWidth, kHeight));
  painter.setFont(nameFont);
  painter.setPen(isDimmed() ? kDimmedGrey : AppColors::textPrimary);
  // Elision comes before the isolate is added, so shortening cannot cut off the direction marks.
  QString name = QFontMetrics(nameFont).elidedText(resource_.name, Qt::ElideRight, nameWidth);
  // "PS5 - 1" keeps its order inside the Arabic chip.
  if (!resource_.name.isRightToLeft()) name = leftToRightIsolate(name);
  painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, name);
}

// ---- DeviceOverviewPanel ----

DeviceOverviewPanel::DeviceOverviewPanel(std::shared_ptr<const Clock> clock, std::function<void()> openSessions,
                                         QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), ticker_(new QTimer(this)) {
  setObjectName(QStringLiteral("dashboard-devices"));
  ticker_->setObjectName(QStringLiteral("dashboard-device-ticker"));
  ticker_->setInterval(1000);
  connect(ticker_, &QTimer::timeout, this, &DeviceOverviewPanel::tick);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new AppText(QStringLiteral("الأجهزة الآن"), AppTextStyles::sectionTitle(), this));
  auto* count = new StatusBadge(toArabicDigits(QStringLiteral("0")), StatusTone::neutral, false, this);
  count->setObjectName(QStringLiteral("dashboard-devices-count"));
  header->addWidget(count, 0, Qt::AlignVCenter);
  header->addStretch(1);
  auto* open = new AppButton(QStringLiteral("فتح الجلسات"), ButtonKind::text, this);
  open->setObjectName(QStringLiteral("dashboard-open-sessions"));
  open->setOnPressed(std::move(openSessions));
  header->addWidget(open);
  column->addLayout(header);

  // Only this container is emptied by rebuild(); the header above it lives as long as the panel.
  content_ = new QWidget(this);
  content_->setLayout(new QVBoxLayout);
  content_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content_);
  column->addStretch(1);
  // data_ is still empty, so until setData() is called the panel shows the grey bar, zero counts
  // and the "no devices" text.
  rebuild();
}

DateTime DeviceOverviewPanel::now() const {
  return clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
}

void DeviceOverviewPanel::setData(Data data) {
  data_ = std::move(data);
  // The badge is found by the object name given in the constructor; if the two names differ, the
  // count silently stops updating.
  if (auto* count = findChild<StatusBadge*>(QStringLiteral("dashboard-devices-count"))) {
    count->setLabel(toArabicDigits(QString::number(data_.resources.size())));
  }
  rebuild();
  updateTicker();
}

void DeviceOverviewPanel::rebuild() {
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  // takeAt() hands over the layout item, which must be deleted here, but not the widget it refers
  // to. deleteLater() waits for the event loop, so the old widgets are hidden at once to keep them
  // from showing alongside the new ones.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  layout->setSpacing(10);
  layout->addWidget(new DashboardAvailabilityBar(data_.available, data_.busy, data_.reserved, content_));

  auto* legend = new QWidget(content_);
  auto* legendRow = new QHBoxLayout(legend);
  legendRow->setContentsMargins(0, 0, 0, 0);
  legendRow->setSpacing(24);
  legendRow->addWidget(legendItem(QStringLiteral("dashboard-legend-available"), StatusTone::success,
                                  QStringLiteral("متاح"), data_.available, legend));
  legendRow->addWidget(legendItem(QStringLiteral("dashboard-legend-busy"), StatusTone::info, QStringLiteral("مشغول"),
                                  data_.busy, legend));
  legendRow->addWidget(legendItem(QStringLiteral("dashboard-legend-reserved"), StatusTone::warning,
                                  QStringLiteral("متوقف"), data_.reserved, legend));
  legendRow->addStretch(1);
  layout->addWidget(legend);

  // Cleared before the early return: the old chips may still exist until their deferred deletion,
  // and chips() would otherwise keep returning them.
  chipsArea_ = nullptr;
  if (data_.resources.empty()) {
    auto* empty = new AppText(QStringLiteral("لا توجد أجهزة مسجلة"), AppTextStyles::captionMuted(), content_);
    empty->setObjectName(QStringLiteral("dashboard-devices-empty"));
    layout->addWidget(empty);
    return;
  }
  auto* chips = new QWidget(content_);
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // One reading of the clock serves all chips, so their times refer to the same moment.
  const DateTime at = now();
  for (const Resource& resource : data_.resources) {
    // The first session with a matching resource id wins; later ones for the same resource are
    // ignored.
    const auto running = std::find_if(data_.activeSessions.begin(), data_.activeSessions.end(),
                                      [&](const Session& s) { return s.resourceId == resource.id; });
    auto* chip = new DashboardDeviceChip(
        resource, running == data_.activeSessions.end() ? std::nullopt : std::optional<Session>(*running), chips);
    // Sets the time before the first paint, so a new chip does not wait for the next tick.
    chip->setNow(at);
    flow->addWidget(chip);
  }
  layout->addWidget(chips);
  chipsArea_ = chips;
}

std::vector<DashboardDeviceChip*> DeviceOverviewPanel::chips() const {
  if (!chipsArea_) return {};
  const QList<DashboardDeviceChip*> found = chipsArea_->findChildren<DashboardDeviceChip*>();
  return {found.begin(), found.end()};
}

bool DeviceOverviewPanel::isTicking() const { return ticker_->isActive(); }

// isVisible() is false while the panel or an ancestor is hidden, so data set then leaves the timer
// stopped until showEvent() calls this again.
void DeviceOverviewPanel::updateTicker() {
  const bool anyActive = std::any_of(data_.activeSessions.begin(), data_.activeSessions.end(),
                                     [](const Session& s) { return s.status == SessionStatus::Active; });
  if (anyActive && isVisible()) {
    // Calling start() on a running timer would restart its interval, and frequent setData() calls
    // could then keep delaying the tick.
    if (!ticker_->isActive()) ticker_->start();
  } else {
    ticker_->stop();
  }
}

void DeviceOverviewPanel::tick() {
  const DateTime at = now();
  for (DashboardDeviceChip* chip : chips()) chip->setNow(at);
}

void DeviceOverviewPanel::paintEvent(QPaintEvent*) { paintPanel(this); }

void DeviceOverviewPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The times stood still while the panel was hidden, so they are brought up to date before the
  // timer resumes.
  tick();
  updateTicker();
}

void DeviceOverviewPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stops directly instead of through updateTicker(), because isVisible() stays true for a window
  // that is merely minimized.
  ticker_->stop();
}

}  // namespace orvanta
