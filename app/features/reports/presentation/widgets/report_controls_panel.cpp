/*
 * Builds the controls above a report from one `ReportControlsOptions` value and sends what the
 * user does back through the callbacks in it. The panel has no setters: a new kind, preset, date
 * or loading state shows when a panel is built from new options. The kind row, the preset row and
 * the date picker each sit in a strip with a minimum width of zero, so a narrow window does not
 * have to fit them whole. The panel's width alone decides how its lower half is arranged, checked
 * on each resize.
 */
#include "features/reports/presentation/widgets/report_controls_panel.h"

#include "core/theme/app_icons.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_helpers.h"
#include "features/reports/presentation/widgets/report_panels.h"
#include "features/reports/presentation/widgets/report_icons.h"

#include <QBoxLayout>
#include <QScrollBar>

namespace orvanta {

namespace {

}  // namespace

// ---- SidewaysStrip

SidewaysStrip::SidewaysStrip(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The content has to be set before the height is fitted: `fitHeight` reads `widget()`, which is
  // null until then. The scroll area owns the content from here on.
  setWidget(content);
  fitHeight();
}

bool SidewaysStrip::scrollsSideways() const { return widget()->sizeHint().width() > viewport()->width(); }

// The height offered to the parent layout is the one `fitHeight` last fixed. The zero minimum
// width below lets the layout make the strip narrower than its content; otherwise a long selector
// would set the least width of the whole page.
QSize SidewaysStrip::sizeHint() const { return {widget()->sizeHint().width(), height()}; }
QSize SidewaysStrip::minimumSizeHint() const { return {0, height()}; }

// Adds room for the horizontal bar when the content is wider than the strip, since the bar takes
// its height from the viewport. Content 600 by 40 in a strip 500 wide, with a bar 14 high, gives
// 54; at 600 wide it gives 40. The result depends on the width and never on the current height, so
// the resize that `setFixedHeight` causes settles at once.
void SidewaysStrip::fitHeight() {
  const int content = widget()->sizeHint().height();
  const bool scrolls = widget()->sizeHint().width() > width();
  setFixedHeight(content + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
}

void SidewaysStrip::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}

// ---- DateRangePicker

DateRangePicker::DateRangePicker(std::optional<DateTime> start, std::optional<DateTime> end,
                                 std::function<void(const DateTime&)> onStart,
                                 std::function<void(const DateTime&)> onEnd, std::function<DateTime()> now,
                                 QWidget* parent)
    : QFrame(parent),
      start_(std::move(start)),
      end_(std::move(end)),
      onStart_(std::move(onStart)),
      onEnd_(std::move(onEnd)),
      now_(now ? std::move(now) : std::function<DateTime()>([] { return DateTime::now(); })) {
  setObjectName(QStringLiteral("reports-date-range"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(4);
  // Each button's text is made once, from the date given to the constructor. A picked day goes out
  // through the callback and does not change `start_`, `end_` or the button.
  const auto button = [this](const QString& key, const QString& label, const std::optional<DateTime>& date,
                             bool isStart) {
    auto* b = new AppButton(buttonText(label, date), ButtonKind::text, this);
    b->setObjectName(key);
    b->setAppIcon(ReportIcons::calendarToday);
    b->setOnPressed([this, isStart] { selectDate(isStart); });
    return b;
  };
  startButton_ = button(QStringLiteral("reports-date-start"), QStringLiteral("من"), start_, true);
  endButton_ = button(QStringLiteral("reports-date-end"), QStringLiteral("إلى"), end_, false);
  row->addWidget(startButton_);
  row->addWidget(makeDivider(this, Qt::Vertical));
  row->addWidget(endButton_);
}

QString DateRangePicker::buttonText(const QString& label, const std::optional<DateTime>& date) {
  return label + QStringLiteral(" ") + (date ? leftToRightIsolate(formatDate(*date)) : QStringLiteral("اختر"));
}

// Opens the calendar for one end of the period and returns the open dialog at once; the answer
// arrives later. `today` comes from the injected clock, so it sets both the last day offered and
// the day shown when no date is set.
AppDialog* DateRangePicker::selectDate(bool start) {
  const QDate today = now_().toQDateTime().date();
  const std::optional<DateTime>& current = start ? start_ : end_;
  const QDate shown = current ? current->toQDateTime().date() : today;
  auto* calendar = new DayCalendar(QStringLiteral("reports-date-calendar"));
  // The range goes in before the selection, because a calendar keeps its selected day inside its
  // range.
  calendar->setDateRange(QDate(2020, 1, 1), today);
  calendar->setSelectedDate(shown);

  // The dialog is given the window and not this picker, which a redraw may replace while the
  // dialog is still open.
  auto* dialog = new AppDialog(start ? QStringLiteral("من") : QStringLiteral("إلى"), calendar, AppDialogSize::sm,
                               window());
  dialog->setObjectName(QStringLiteral("reports-date-picker"));
  // One click on a day is the whole answer; there is no confirm button, only a cancel.
  connect(calendar, &QCalendarWidget::clicked, dialog, [dialog](QDate day) { dialog->closeWith(day); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, dialog);
  cancel->setObjectName(QStringLiteral("reports-date-cancel"));
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({cancel});
  // The page redraws its controls on every state, so the answer goes to the callback itself
  // (which holds its page through a guard), not to this picker.
  std::function<void(const DateTime&)> callback = start ? onStart_ : onEnd_;
  dialog->openModal(true, [dialog, callback](std::optional<QVariant> picked) {
    // Runs first so that each way out below also disposes of the dialog. The deletion is deferred
    // because this code is still running inside the dialog's own answer.
    dialog->deleteLater();
    if (!callback || !picked || !picked->canConvert<QDate>()) return;
    const QDate day = picked->toDate();
    callback(DateTime::local(day.year(), day.month(), day.day()));
  });
  return dialog;
}

void DateRangePicker::paintEvent(QPaintEvent*) { paintReportBox(this, 6); }

// ---- ReportControlsPanel

ReportControlsPanel::ReportControlsPanel(ReportControlsOptions o, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("reports-controls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(12);

  QList<AppSegment> kinds;
  for (ReportTypeFilter kind : kReportTypeFilters) {
    if (o.retail && kind == ReportTypeFilter::sessions) continue;
    kinds.append({static_cast<int>(kind), reportTypeFilterLabel(kind)});
  }
  // The sessions segment was skipped above in retail, so a selected sessions is shown as sales;
  // otherwise the selector would be given a value that none of its segments has.
  const ReportTypeFilter shownKind = o.retail && o.kind == ReportTypeFilter::sessions ? ReportTypeFilter::sales : o.kind;
  kinds_ = new AppSegmentedControl(
      kinds, static_cast<int>(shownKind),
      [onKind = o.onKind](const QVariant& value) {
        if (onKind) onKind(static_cast<ReportTypeFilter>(value.toInt()));
      },
      AppSegmentedLevel::primary);
  kinds_->setObjectName(QStringLiteral("reports-kind-selector"));
  column->addWidget(new SidewaysStrip(kinds_, this));
  column->addWidget(makeDivider(this));

  period_ = new QWidget(this);
  period_->setObjectName(QStringLiteral("reports-period"));
  auto* periodFlow = new FlowLayout(period_, 8);
  QList<AppSegment> presets;
  for (DatePreset preset : kDatePresets) presets.append({static_cast<int>(preset), datePresetLabel(preset)});
  periods_ = new AppSegmentedControl(
      presets, static_cast<int>(o.preset),
      [onPreset = o.onPreset](const QVariant& value) {
        if (onPreset) onPreset(static_cast<DatePreset>(value.toInt()));
      },
      AppSegmentedLevel::secondary);
  periods_->setObjectName(QStringLiteral("reports-period-selector"));
  periodFlow->addWidget(new SidewaysStrip(periods_, period_));
  // With any other preset `picker_` stays null, and so does what `dateRangePicker()` returns.
  if (o.preset == DatePreset::custom) {
    picker_ = new DateRangePicker(o.start, o.end, o.onStart, o.onEnd, o.now);
    periodFlow->addWidget(new SidewaysStrip(picker_, period_));
  }

  actions_ = new QWidget(this);
  actions_->setObjectName(QStringLiteral("reports-actions"));
  auto* actionsRow = new FlowLayout(actions_, 8);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  const auto action = [this, actionsRow](const QString& key, const QString& label, AppIcon icon,
                                         ActionPillVariant variant, bool enabled, std::function<void()> run) {
    auto* pill = new ActionPill(label, std::move(run), icon, variant, actions_);
    pill->setObjectName(key);
    pill->setEnabled(enabled);
    actionsRow->addWidget(pill);
    return pill;
  };
  // An earlier result does not keep export enabled during a new run: with a result and loading on,
  // all three buttons are disabled. Without a result and not loading, only generate is enabled.
  const bool canExport = o.hasResult && !o.isLoading;
  generate_ = action(QStringLiteral("reports-generate"), QStringLiteral("توليد التقرير"), AppIcons::barChart,
                     ActionPillVariant::primary, !o.isLoading, o.onGenerate);
  pdf_ = action(QStringLiteral("reports-export-pdf"), QStringLiteral("PDF"), ReportIcons::pictureAsPdf,
                ActionPillVariant::secondary, canExport, o.onExportPdf);
  excel_ = action(QStringLiteral("reports-export-excel"), QStringLiteral("Excel"), ReportIcons::tableChart,
                  ActionPillVariant::secondary, canExport, o.onExportExcel);

  lower_ = new QBoxLayout(QBoxLayout::TopToBottom);
  lower_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(lower_);
  // `oneRow_` is still empty here, so this call does not count as already arranged and puts both
  // widgets in the layout. A later resize switches to one row if there is width for it.
  arrange(false);
}

bool ReportControlsPanel::actionsBesidePeriod() const { return oneRow_.value_or(false); }

void ReportControlsPanel::arrange(bool oneRow) {
  // Resizes that stay on the same side of the limit stop here, so the layout is rebuilt only when
  // the arrangement changes. An empty `oneRow_` equals neither true nor false.
  if (oneRow_ == oneRow) return;
  oneRow_ = oneRow;
  // Takes the widgets out of the layout without deleting them; they stay children of the panel and
  // are added again below.
  lower_->removeWidget(period_);
  lower_->removeWidget(actions_);
  while (QLayoutItem* item = lower_->takeAt(0)) delete item;
  if (oneRow) {
    lower_->setDirection(QBoxLayout::LeftToRight);
    lower_->setSpacing(16);
    // The period controls take the spare width, and the actions keep their own at the top, level
    // with the first line when the period controls wrap.
    lower_->addWidget(period_, 1);
    lower_->addWidget(actions_, 0, Qt::AlignTop);
  } else {
    lower_->setDirection(QBoxLayout::TopToBottom);
    lower_->setSpacing(12);
    lower_->addWidget(period_);
    lower_->addWidget(actions_, 0, Qt::AlignTrailing);
  }
}

void ReportControlsPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The limit itself counts as wide: 900 gives one row, 899 stacks the actions below.
  arrange(width() >= kOneRowFrom);
}

void ReportControlsPanel::paintEvent(QPaintEvent*) { paintReportBox(this, 8); }

}  // namespace orvanta
