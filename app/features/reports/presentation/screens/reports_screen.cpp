/*
 * Draws the reports page: a header with kind and period, a controls panel, and a scroll area for
 * the results. User actions go to the cubit or change the chosen dates, and render() then redraws
 * from the cubit's state and those dates. The panel is rebuilt at each render, while a result view
 * is kept per kind and reused with its scroll position as long as its result and layout width
 * still match. Errors and the loading skeleton take the same place but are thrown away once
 * replaced. Choosing dates generates nothing by itself; generateReport does.
 */
#include "features/reports/presentation/screens/reports_screen.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/utils/memory_release.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "features/reports/presentation/cubit/reports_cubit.h"
#include "features/reports/presentation/widgets/report_controls_panel.h"
#include "features/reports/presentation/widgets/report_results_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace orvanta {

namespace {

QWidget* reportsSkeletonBlock(int height, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("reports-skeleton-block"));
  block->setFixedHeight(height);
  // A plain QWidget paints its palette's Window colour only with auto-fill on; without it the
  // block would be invisible.
  block->setAutoFillBackground(true);
  QPalette palette = block->palette();
  palette.setColor(QPalette::Window, AppColors::surfaceMuted);
  block->setPalette(palette);
  return block;
}

bool reportsHaveAnyResult(const ReportsState& s) {
  // Tests the pointers, not the contents: a generated report without rows still counts as a
  // result.
  return s.sessionsReport || s.salesReport || s.profitLossReport || s.cashRegisterReport || s.inventoryReport ||
         s.employeePerformanceReport || s.accountingReport;
}

// Whether `a` and `b` hold the same result of `kind` (the same stored one, not an equal one),
// generated for the same period.
bool sameResult(const ReportsState& a, const ReportsState& b, ReportTypeFilter kind) {
  const auto i = static_cast<size_t>(kind);
  if (a.resultPeriods[i] != b.resultPeriods[i]) return false;
  // Comparing shared pointers compares addresses, so the cost does not grow with the rows. Two
  // null pointers are equal too, so a kind that has no result yet keeps its view.
  switch (kind) {
    case ReportTypeFilter::sessions:
      return a.sessionsReport == b.sessionsReport;
    case ReportTypeFilter::sales:
      return a.salesReport == b.salesReport;
    case ReportTypeFilter::profitLoss:
      return a.profitLossReport == b.profitLossReport;
    case ReportTypeFilter::cashRegister:
      return a.cashRegisterReport == b.cashRegisterReport;
    case ReportTypeFilter::inventory:
      return a.inventoryReport == b.inventoryReport;
    case ReportTypeFilter::employeePerformance:
      return a.employeePerformanceReport == b.employeePerformanceReport;
    case ReportTypeFilter::accounting:
      return a.accountingReport == b.accountingReport;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

// The state of `kind`'s result alone, selected: what that kind's result view shows.
ReportsState resultOf(const ReportsState& s, ReportTypeFilter kind) {
  // The other kinds' pointers stay null, so a kept view does not hold their large results in
  // memory after the cubit has replaced them.
  ReportsState r;
  r.selectedReportType = kind;
  const auto i = static_cast<size_t>(kind);
  r.resultPeriods[i] = s.resultPeriods[i];
  switch (kind) {
    case ReportTypeFilter::sessions:
      r.sessionsReport = s.sessionsReport;
      break;
    case ReportTypeFilter::sales:
      r.salesReport = s.salesReport;
      break;
    case ReportTypeFilter::profitLoss:
      r.profitLossReport = s.profitLossReport;
      break;
    case ReportTypeFilter::cashRegister:
      r.cashRegisterReport = s.cashRegisterReport;
      break;
    case ReportTypeFilter::inventory:
      r.inventoryReport = s.inventoryReport;
      break;
    case ReportTypeFilter::employeePerformance:
      r.employeePerformanceReport = s.employeePerformanceReport;
      break;
    case ReportTypeFilter::accounting:
      r.accountingReport = s.accountingReport;
      break;
  }
  return r;
}

// A saved file's folder and its name, each a left-to-right line of its own: a long folder wraps,
// and the file name is never the part that is cut.
QString savedPathLines(const QString& path) {
  const QFileInfo file(path);
  const QString folder = QDir::toNativeSeparators(file.absolutePath());
  // A path ending in a slash has no file name, so it is shown whole on one line. Otherwise
  // "/home/a/sales.pdf" becomes "/home/a/" and "sales.pdf".
  if (file.fileName().isEmpty() || folder.isEmpty()) return leftToRightIsolate(path);
  return leftToRightIsolate(folder + QDir::separator()) + QLatin1Char('\n') + leftToRightIsolate(file.fileName());
}

}  // namespace

ReportsScreen::ReportsScreen(std::shared_ptr<ReportsCubit> cubit, std::optional<QString> userId, QWidget* leading,
                             std::function<DateTime()> now, QWidget* parent)
    : AppScreen(QStringLiteral("reports-screen"), parent),
      cubit_(std::move(cubit)),
      userId_(std::move(userId)),
      leading_(leading),
      now_(now ? std::move(now) : std::function<DateTime()>([] { return DateTime::now(); })) {
  fillWithCanvas();
  // The clock is read once so that both ends of the period come from the same moment. The dates
  // must be set before setHeader, because metaText() reads them.
  const DateTime opened = now_();
  end_ = opened;
  start_ = datePresetRangeAt(DatePreset::last30Days, opened).value_or(DateRange{opened, opened}).start;
  setHeader({.title = QStringLiteral("التقارير"), .subtitle = metaText(), .icon = AppIcons::insertChart, .leading = leading});
  follow(cubit_);
  switchByWidth({kCompactBelow});
  start();
}

// A large result's memory, once freed, mostly stays with the allocator rather than going back to
// the system (about 50 MB after a 10,000-row report): it is handed back once the page and
// everything under it are gone.
ReportsScreen::~ReportsScreen() {
  // The zero timer fires on a later pass of the event loop, after the base destructor has deleted
  // the child widgets. Its context is the application because a timer bound to this object would
  // be dropped with it.
  if (QCoreApplication::instance()) QTimer::singleShot(0, QCoreApplication::instance(), [] { releaseFreedMemory(); });
}

bool ReportsScreen::isRetail() const { return RetailShellScope::isRetailOf(this); }

// Reads sessions as sales in the retail shell and passes other kinds through. It changes nothing
// in the cubit, so until keepRetailKind() or a request writes the kind back, the cubit may still
// hold sessions.
ReportTypeFilter ReportsScreen::effectiveReportType() const {
  const ReportTypeFilter selected = cubit_->state().selectedReportType;
  return selected == ReportTypeFilter::sessions && isRetail() ? ReportTypeFilter::sales : selected;
}

QString ReportsScreen::metaText() const {
  return reportTypeFilterLabel(effectiveReportType()) + QStringLiteral(" · ") +
         leftToRightIsolate(joinFigures(formatDate(start_), QStringLiteral(" – "), formatDate(end_)));
}

// Stores the substitution in the cubit, whose own methods work on its selected kind. Once that
// kind is sales the condition fails, so repeated calls do nothing.
void ReportsScreen::keepRetailKind() {
  if (isRetail() && cubit_->state().selectedReportType == ReportTypeFilter::sessions) {
    cubit_->setReportType(ReportTypeFilter::sales);
  }
}

void ReportsScreen::changeEvent(QEvent* event) {
  AppScreen::changeEvent(event);
  // buildReportsPage creates the screen without a parent, so the shell around it may be known only
  // after it is placed; the check is therefore repeated here and on show.
  if (event->type() == QEvent::ParentChange) keepRetailKind();
}

void ReportsScreen::showEvent(QShowEvent* event) {
  AppScreen::showEvent(event);
  keepRetailKind();
}

void ReportsScreen::applyPreset(DatePreset preset) {
  const DateTime now = now_();
  preset_ = preset;
  // A preset that yields no range changes only the selection and leaves both dates as they were.
  if (const std::optional<DateRange> range = datePresetRangeAt(preset, now)) {
    start_ = range->start;
    end_ = range->end;
  }
  render();
}

void ReportsScreen::setStartDate(const DateTime& date) {
  // The result on screen is untouched: sameResult() compares the period stored with the result,
  // not this field, so the render finds the same view again until a new generation.
  start_ = date;
  render();
}

void ReportsScreen::setEndDate(const DateTime& date) {
  end_ = date;
  render();
}

// Without a user nothing is requested. The shown kind is written to the cubit first, because
// generateSelected takes no kind and uses the cubit's selection. The returned future is dropped,
// as the outcome is read from the cubit's state.
void ReportsScreen::generateReport() {
  if (!userId_) return;
  const ReportTypeFilter kind = effectiveReportType();
  if (cubit_->state().selectedReportType != kind) cubit_->setReportType(kind);
  (void)cubit_->generateSelected(start_, end_, *userId_);
}

// Answers true only when a file was written and the screen still exists to report it; without a
// user it answers false at once.
QFuture<bool> ReportsScreen::exportReport(bool pdf) {
  if (!userId_) return QtFuture::makeReadyFuture(false);
  const ReportTypeFilter kind = effectiveReportType();
  if (cubit_->state().selectedReportType != kind) cubit_->setReportType(kind);
  QFuture<std::optional<QString>> written = pdf ? cubit_->exportToPdf(*userId_) : cubit_->exportToExcel(*userId_);
  // The export may finish after the page was closed. The guarded pointer is then null, and the
  // continuation ends without touching the screen.
  QPointer<ReportsScreen> self(this);
  return written.then(continuationContext(this), [self, pdf](std::optional<QString> path) {
    if (!self) return false;
    if (path) {
      const QString text = (pdf ? QStringLiteral("تم تصدير التقرير إلى PDF بنجاح في المسار:")
                                : QStringLiteral("تم تصدير التقرير إلى Excel بنجاح في المسار:")) +
                           QStringLiteral("\n") + savedPathLines(*path);
      showSuccessMessage(self, text)->setDuration(kSuccessMessageMs);
      return true;
    }
    // The text must be read before clearError() removes it; the fallback covers an export that
    // gave no path and no error. Left in the state, the error would also take the place of the
    // results, since showResults() puts it first.
    showFailureMessage(self, self->cubit_->state().error.value_or(QStringLiteral("فشل تصدير التقرير")));
    self->cubit_->clearError();
    return false;
  });
}

void ReportsScreen::render() {
  header()->setSubtitle(metaText());
  // zone_ doubles as the mark that the page has been built; the steps after this need the layouts
  // made there.
  if (!zone_) buildPage();
  showControls();
  showResults();
}

void ReportsScreen::buildPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* controlsBox = new QWidget(page);
  controlsLayout_ = new QVBoxLayout(controlsBox);
  controlsLayout_->setContentsMargins(16, 12, 16, 12);
  column->addWidget(controlsBox);

  column->addWidget(makeDivider(page));

  results_ = new QScrollArea(page);
  results_->setObjectName(QStringLiteral("reports-results"));
  results_->setFrameShape(QFrame::NoFrame);
  // The zone follows the viewport's width, so content has to fit or wrap: there is no horizontal
  // bar to reach what sticks out.
  results_->setWidgetResizable(true);
  results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  results_->viewport()->setAutoFillBackground(false);
  zone_ = new QWidget;
  zone_->setAutoFillBackground(false);
  zoneLayout_ = new QVBoxLayout(zone_);
  zoneLayout_->setContentsMargins(16, 16, 16, 16);
  zoneLayout_->setSpacing(0);
  // The stretch stays last, because putResults() inserts at index 0. It takes up the spare height
  // and keeps a short result at the top.
  zoneLayout_->addStretch(1);
  results_->setWidget(zone_);
  column->addWidget(results_, 1);

  // A kept view comes back before the page has grown to its length; its position is set once the
  // page is long enough, unless the user scrolls first.
  QScrollBar* bar = results_->verticalScrollBar();
  // With a saved position of 900, a maximum of 400 is ignored and a later 1200 applies it. The
  // exchange resets the field to -1, so further growth of the page does not move the bar again.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (pendingScroll_ < 0 || maximum < pendingScroll_) return;
    bar->setValue(std::exchange(pendingScroll_, -1));
  });
  // Qt emits actionTriggered for user actions such as wheel, keys or dragging, not for setValue,
  // so the restore above does not cancel itself.
  connect(bar, &QScrollBar::actionTriggered, this, [this] { pendingScroll_ = -1; });
  setBody(page);
}

void ReportsScreen::showControls() {
  const ReportsState& s = cubit_->state();
  // The handlers below hold a guarded pointer rather than this, so one called after the screen is
  // gone does nothing.
  QPointer<ReportsScreen> self(this);
  ReportControlsOptions options;
  options.kind = effectiveReportType();
  options.retail = isRetail();
  options.onKind = [self](ReportTypeFilter kind) {
    if (self) self->cubit_->setReportType(kind);
  };
  options.preset = preset_;
  options.onPreset = [self](DatePreset preset) {
    if (self) self->applyPreset(preset);
  };
  options.start = start_;
  options.end = end_;
  options.onStart = [self](const DateTime& date) {
    if (self) self->setStartDate(date);
  };
  options.onEnd = [self](const DateTime& date) {
    if (self) self->setEndDate(date);
  };
  options.now = now_;
  options.isLoading = s.isLoading;
  options.hasResult = reportsHaveAnyResult(s);
  options.onGenerate = [self] {
    if (self) self->generateReport();
  };
  options.onExportPdf = [self] {
    if (self) (void)self->exportReport(true);
  };
  options.onExportExcel = [self] {
    if (self) (void)self->exportReport(false);
  };
  // The panel drawn before may be running the handler that led here: it goes later.
  if (controls_) {
    // Taken out of the layout and hidden at once, because deleteLater leaves it alive until
    // control is back in the event loop and both panels would show until then.
    controlsLayout_->removeWidget(controls_);
    controls_->hide();
    controls_->deleteLater();
  }
  controls_ = new ReportControlsPanel(std::move(options), controlsLayout_->parentWidget());
  controlsLayout_->addWidget(controls_);
}

void ReportsScreen::showResults() {
  const ReportsState& s = cubit_->state();
  // The order decides what is seen: an error hides a running request, and a running request hides
  // earlier results. Those views stay in kept_ and return afterwards.
  if (s.error) {
    QPointer<ReportsScreen> self(this);
    auto* error = new CompactErrorMessage(*s.error, [self] {
      if (!self) return;
      // The error goes first, since it stays until cleared and would otherwise cover the loading
      // view of the new request.
      self->cubit_->clearError();
      self->generateReport();
    }, zone_);
    error->setObjectName(QStringLiteral("reports-error"));
    putResults(error, false);
    return;
  }
  if (s.isLoading) {
    auto* skeleton = new QWidget(zone_);
    skeleton->setObjectName(QStringLiteral("reports-loading"));
    auto* layout = new QVBoxLayout(skeleton);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* progress = new QProgressBar(skeleton);
    // An equal minimum and maximum of 0 make Qt show a busy indicator instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(3);
    layout->addWidget(progress);
    auto* caption = new AppText(QStringLiteral("جاري توليد التقرير..."), AppTextStyles::captionMuted(), skeleton);
    layout->addWidget(caption);
    layout->addWidget(reportsSkeletonBlock(64, skeleton));
    layout->addWidget(reportsSkeletonBlock(200, skeleton));
    putResults(skeleton, false);
    return;
  }
  const ReportTypeFilter kind = effectiveReportType();
  const bool compact = widthStep() == 0;
  KeptResult& kept = kept_[static_cast<size_t>(kind)];
  // Going from sales to inventory and back finds the sales view again. Generating sales anew
  // stores another object, and crossing the compact width changes the flag; either one builds a
  // new view.
  if (kept.view && kept.compact == compact && sameResult(kept.result, s, kind)) {
    putResults(kept.view, true);
    return;
  }
  // The old view must be remembered before kept.view is overwritten, and deleted only after
  // putResults() has taken it out of the layout. As it is no longer in kept_ by then, its scroll
  // position is not saved and the new view starts at the top.
  QPointer<QWidget> stale = kept.view;
  kept.result = resultOf(s, kind);
  kept.compact = compact;
  kept.scroll = 0;
  kept.view = new ReportResultsView(kept.result, compact, zone_, RetailShellScope::kindsOf(this));
  putResults(kept.view, true);
  if (stale) {
    stale->hide();
    stale->deleteLater();
  }
}

// Swaps the widget at the top of the zone. A kept widget is only hidden and stays owned by its
// parent, with its position saved in kept_; any other is deleted. Passing the widget already shown
// leaves the scroll position alone.
void ReportsScreen::putResults(QWidget* next, bool kept) {
  QScrollBar* bar = results_->verticalScrollBar();
  if (next == shown_) {
    next->show();
    return;
  }
  // A position still waiting belongs to the outgoing view and must not be applied to the next one.
  pendingScroll_ = -1;
  if (shown_) {
    zoneLayout_->removeWidget(shown_);
    shown_->hide();
    if (shownKept_) {
      for (KeptResult& k : kept_) {
        // Read before the next widget is inserted, since its different length can change the bar's
        // range and value.
        if (k.view == shown_) k.scroll = bar->value();
      }
    } else {
      shown_->deleteLater();  // its own handler may be running (the error's retry)
    }
  }
  shown_ = next;
  shownKept_ = kept;
  zoneLayout_->insertWidget(0, next);
  next->show();
  int scroll = 0;
  if (kept) {
    for (const KeptResult& k : kept_) {
      if (k.view == next) scroll = k.scroll;
    }
  }
  // setValue clamps to the range: a saved 900 with a maximum of 300 would end at 300. It is left
  // pending instead, for the rangeChanged handler. Widgets that are not kept start at 0.
  if (scroll <= bar->maximum()) {
    bar->setValue(scroll);
  } else {
    pendingScroll_ = scroll;
  }
}

// ---- The page of the route

QWidget* buildReportsPage(AppRouter& router, std::shared_ptr<ReportsCubit> cubit, std::optional<QString> userId,
                          std::function<DateTime()> now) {
  // The back button is made only when there is a page to return to. Its handler holds the router
  // by reference, so the router must outlive the button; the connection itself ends with the
  // button.
  QWidget* leading = nullptr;
  if (router.canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("reports-back"));
    QObject::connect(back, &QAbstractButton::clicked, back, [&router] { router.pop(); });
    leading = back;
  }
  auto* screen = new ReportsScreen(std::move(cubit), std::move(userId), leading, std::move(now));
  // Asked without a widget, because the new screen has no parent whose shell could be looked up.
  // Both branches give the page the same object name.
  if (RetailShellScope::isRetailOf(nullptr)) {
    // The retail shell has its own navigation: no side drawer.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-reports"));
    page->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    return page;
  }
  auto* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-reports"));
  return page;
}

}  // namespace orvanta
