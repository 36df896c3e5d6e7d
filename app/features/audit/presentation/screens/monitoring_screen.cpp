/*
 * Shows the audit log as a searchable, filterable list with dialogs for details, filters, day
 * choice and export. User input calls the cubit, the cubit emits a state, and render redraws
 * header, toolbar and body from it. Rows go through a list model that builds them from a snapshot
 * of the state's entries, and scrolling near the end asks for the next page. An export takes the
 * cubit's current filters, runs on a worker and reports back in a message. Answers that may come
 * after the screen is gone check a QPointer to it first.
 */
#include "features/audit/presentation/screens/monitoring_screen.h"

#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/ordered_json.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/audit/domain/services/audit_log_text.h"
#include "features/audit/presentation/cubit/monitoring_cubit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The three widths are shared by the heading row and the entries' rows, so that both line up.
constexpr int kTimeColumn = 150;
constexpr int kActionColumn = 170;
constexpr int kTypeColumn = 150;
constexpr AppIcon kDownload{0xf090};
constexpr AppIcon kFilter{0xe152};
constexpr AppIcon kInfo{0xe88f};
constexpr AppIcon kCalendar{0xe935};

// Actions not named here, and ones added to the enum later, come out neutral; the default also
// keeps the compiler from pointing out a missing case.
StatusTone actionTone(AuditAction action) {
  switch (action) {
    case AuditAction::create: return StatusTone::success;
    case AuditAction::update: return StatusTone::info;
    case AuditAction::delete_:
    case AuditAction::failedLogin:
    case AuditAction::permissionDenied:
    case AuditAction::suspiciousActivityDetected: return StatusTone::error;
    case AuditAction::cashDiscrepancy: return StatusTone::warning;
    default: return StatusTone::neutral;
  }
}

// Made without a parent, to be handed to AppDialog as its body. Content is added through
// body->layout(), in the order it is shown.
QWidget* dialogBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  return body;
}

}  // namespace

// Builds the parts that last as long as the screen; render later changes their text, visibility
// and enabled state. The body is not made here but by render, which picks it from the state.
MonitoringScreen::MonitoringScreen(std::shared_ptr<MonitoringCubit> cubit, Environment environment, QWidget* parent)
    : AppScreen(QStringLiteral("monitoring-screen"), parent),
      cubit_(std::move(cubit)),
      environment_(std::move(environment)) {
  exportButton_ = new AppIconButton(kDownload, QStringLiteral("تصدير السجلات"));
  exportButton_->setObjectName(QStringLiteral("monitoring-export"));
  connect(exportButton_, &QAbstractButton::clicked, this, [this] { openExport(); });
  auto* filters = new AppIconButton(kFilter, QStringLiteral("تصفية"));
  filters->setObjectName(QStringLiteral("monitoring-filters"));
  connect(filters, &QAbstractButton::clicked, this, [this] { openFilters(); });
  auto* refresh = refreshAction(QStringLiteral("monitoring-refresh"), [this] { (void)cubit_->loadAuditLogs(); });

  toolbar_ = new QWidget;
  auto* bar = new QHBoxLayout(toolbar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(8);
  search_ = new AppTextField(QStringLiteral("monitoring-search"), QString(), toolbar_);
  search_->setFixedWidth(280);
  search_->lineEdit()->setPlaceholderText(QStringLiteral("البحث في السجلات..."));
  auto* icon = new AppIconButton(AppIcons::search, QStringLiteral("بحث"), search_, 18);
  icon->setFocusPolicy(Qt::NoFocus);
  search_->addLeading(icon);
  auto* clear = new AppIconButton(AppIcons::close, QStringLiteral("مسح"), search_, 16);
  clear->setObjectName(QStringLiteral("monitoring-search-clear"));
  clear->setVisible(false);
  search_->addTrailing(clear);
  // Emptying the field fires textChanged below, which is what restarts the search.
  connect(clear, &QAbstractButton::clicked, this, [this] { search_->setText(QString()); });
  connect(search_->lineEdit(), &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    // Each keystroke starts a load; text that the state already holds does not.
    if (text != cubit_->state().searchQuery) (void)cubit_->searchLogs(text);
  });
  bar->addWidget(search_);
  filtersBadge_ = new StatusBadge(QString(), StatusTone::accent, false, toolbar_);
  filtersBadge_->setObjectName(QStringLiteral("monitoring-active-filters"));
  bar->addWidget(filtersBadge_);
  auto* clearFilters = new AppButton(QStringLiteral("مسح الفلاتر"), ButtonKind::text, toolbar_);
  clearFilters->setObjectName(QStringLiteral("monitoring-clear-filters"));
  clearFilters->setOnPressed([this] { (void)cubit_->clearFilters(); });
  clearFilters_ = clearFilters;
  bar->addWidget(clearFilters);
  bar->addStretch(1);

  PageHeaderOptions options;
  options.title = QStringLiteral("سجل النشاط والمراجعة");
  options.subtitle = QStringLiteral(" ");  // the header keeps a subtitle line only when it starts with one
  options.actions = {exportButton_, filters, refresh};
  options.bottom = toolbar_;
  setHeader(options);

  // renderList hands this model to each list it builds, so it must exist before anything below can
  // cause a render.
  logsModel_ = new DenseListModel(this);
  follow(cubit_);
  switchByWidth({kWideWidth}, [this] {
    scroll_ = nullptr;  // rebuild the rows in the other layout
    render();
  });
  start([this] { (void)cubit_->loadAuditLogs(); });
}

// Joins the filters in force with bars, in the order action, type, dates. Two dates make one
// range; a single one reads as from or until. The search is left out, as it is in hasFilters.
QString MonitoringScreen::activeFiltersText() const {
  const MonitoringState& s = cubit_->state();
  QStringList parts;
  if (s.selectedAction) parts << QStringLiteral("الإجراء: ") + auditActionLabel(*s.selectedAction);
  // Shown as typed, not by its Arabic name: this is the text the exact match is made on.
  if (s.selectedEntityType) parts << QStringLiteral("النوع: ") + *s.selectedEntityType;
  if (s.startDate && s.endDate) {
    parts << QStringLiteral("التاريخ: ") + formatDate(*s.startDate) + QStringLiteral(" - ") + formatDate(*s.endDate);
  } else if (s.startDate) {
    parts << QStringLiteral("من: ") + formatDate(*s.startDate);
  } else if (s.endDate) {
    parts << QStringLiteral("إلى: ") + formatDate(*s.endDate);
  }
  return QStringLiteral("الفلاتر النشطة: ") + parts.join(QStringLiteral(" | "));
}

// Draws the whole screen from the state. An error wins over loading, loading over rows, and rows
// over the empty message. isLoadingMore is no reason to leave the list, so it stays in place while
// a further page is read.
void MonitoringScreen::render() {
  const MonitoringState& s = cubit_->state();
  // The first figure counts the rows read so far, the second every match: 50 rows read out of 1200
  // give 50 and 1200. The line is empty while loading or after an error, when the figures would
  // not describe a finished result.
  header()->setSubtitle(s.isLoading || s.error
                            ? QString()
                            : QStringLiteral("عرض ") + formatNumber(static_cast<double>(s.filteredLogs.size())) +
                                  QStringLiteral(" من ") + formatNumber(static_cast<double>(s.totalCount)) +
                                  QStringLiteral(" سجل"));
  // The total decides, not the rows read, as an export covers every match.
  exportButton_->setEnabled(s.totalCount > 0 && !s.isLoading);
  toolbar_->setVisible(!s.error);
  // A search alone shows neither the badge nor the button, because hasFilters does not count it.
  filtersBadge_->setVisible(s.hasFilters());
  clearFilters_->setVisible(s.hasFilters());
  if (s.hasFilters()) filtersBadge_->setLabel(activeFiltersText());
  // The state can change without typing, as when clearing the filters drops the search. The
  // blocker keeps this write from coming back through textChanged as if the user had typed it.
  if (search_->text() != s.searchQuery) {
    const QSignalBlocker block(search_->lineEdit());
    search_->setText(s.searchQuery);
  }

  if (!s.error && !s.isLoading && !s.filteredLogs.empty()) {
    renderList();
    return;
  }
  // Makes renderList build a new list next time, since the body set below takes the place of the
  // present one.
  scroll_ = nullptr;
  if (s.error) {
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    // Trying again drops the error and reads the first page under the same filters.
    auto* error = new CompactErrorMessage(*s.error, [this] {
      cubit_->clearError();
      (void)cubit_->loadAuditLogs();
    });
    error->setObjectName(QStringLiteral("monitoring-error"));
    boxLayout->addWidget(error);
    boxLayout->addStretch(1);
    setBody(box);
  } else if (s.isLoading) {
    setBody(new LoadingIndicator(QStringLiteral("جاري تحميل السجلات...")));
  } else {
    auto* empty = new EmptyState(AppIcons::history, QStringLiteral("لا توجد سجلات"));
    empty->setObjectName(QStringLiteral("monitoring-empty"));
    setBody(empty);
  }
}

// Either keeps the list on screen or builds it anew, then gives the model the current rows in both
// cases. Needs at least one entry, since a new list reads front().
void MonitoringScreen::renderList() {
  const MonitoringState& s = cubit_->state();
  // The list is kept when it still stands, the state holds no fewer rows and the first entry is
  // the same: 50 rows shown, 100 in the state, same first id. A fresh load passes through the
  // loading view, which clears scroll_, so its rows come in a new list.
  const bool appends = scroll_ && shownRows_ <= s.filteredLogs.size() && !s.filteredLogs.empty() &&
                       s.filteredLogs.front().id == firstShownId_;
  if (!appends) {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    column->addWidget(buildHeaderRow());
    scroll_ = new DenseListView(DenseListView::Sizing::fill, page);
    scroll_->setObjectName(QStringLiteral("monitoring-list"));
    scroll_->setModel(logsModel_);
    column->addWidget(scroll_, 1);
    progress_ = new QWidget(page);
    progress_->setObjectName(QStringLiteral("audit-more-progress"));
    auto* progressLayout = new QHBoxLayout(progress_);
    progressLayout->addStretch(1);
    progressLayout->addWidget(new Spinner(20, 2.0, progress_));
    progressLayout->addStretch(1);
    column->addWidget(progress_);
    firstShownId_ = s.filteredLogs.front().id;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // With a maximum of 2000 the next page is asked for from 1800 on. Each further step of the bar
    // asks again; loadMore ignores calls while a read is running.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
      if (bar->maximum() > 0 && value >= bar->maximum() * 0.9) (void)cubit_->loadMore();
    });
    setBody(page);
  }
  // The page that arrived adds rows at the end; the rows already built stay as they are.
  shownLogs_ = std::make_shared<const std::vector<AuditLog>>(s.filteredLogs);
  shownRows_ = s.filteredLogs.size();
  logsModel_->setUniformRowHeights(true);
  // The builder co-owns the snapshot it captures, so replacing shownLogs_ with the next page does
  // not take the entries away from it. The width is fixed here as well; a change of layout comes
  // back through render.
  logsModel_->setSource(static_cast<int>(shownRows_), [this, logs = shownLogs_, wide = isWide()](int i) {
    return buildRow((*logs)[static_cast<size_t>(i)], wide);
  });
  // Present only while more pages may follow.
  progress_->setVisible(s.hasMore);
}

// The column headings, placed above the list and outside its scrolled part, so they stay in view.
QWidget* MonitoringScreen::buildHeaderRow() {
  auto* head = new QWidget;
  head->setObjectName(QStringLiteral("audit-log-header"));
  auto* layout = new QHBoxLayout(head);
  // Level with the painted rows' columns.
  layout->setContentsMargins(12, 6, 12, 6);
  // Equal to leadingGap in buildRow; changing one alone moves the headings out of line with the
  // rows.
  layout->setSpacing(10);
  layout->addWidget(tableCell(QStringLiteral("الوقت"), AppTextStyles::captionMuted(), kTimeColumn, head));
  layout->addWidget(tableCell(QStringLiteral("الإجراء"), AppTextStyles::captionMuted(), kActionColumn, head));
  // A narrow screen has no type column; buildRow then puts the type into the last one.
  if (isWide()) layout->addWidget(tableCell(QStringLiteral("النوع"), AppTextStyles::captionMuted(), kTypeColumn, head));
  layout->addWidget(tableCell(QStringLiteral("المستخدم / المعرف"), AppTextStyles::captionMuted(), 0, head), 1);
  // Leaves room at the end, where each row has its details button.
  layout->addSpacing(40);
  return head;
}

// Describes one entry as parts for the list, without making a widget. The wide flag must agree
// with the heading row's layout, since it decides whether the type gets its own column.
DenseListRow MonitoringScreen::buildRow(const AuditLog& entry, bool wide) {
  DenseListRow row;
  row.id = entry.id;
  row.key = QStringLiteral("audit-row-");
  row.padding = 6;
  row.leadingGap = 10;
  row.leading.push_back(ListPart::figure(QStringLiteral("audit-time-"), auditTimeText(entry.timestamp),
                                         AppTextStyles::body().withTabularFigures()));
  row.leading.back().width = kTimeColumn;
  ListPart badge = ListPart::badge(QStringLiteral("audit-action-"), auditActionLabel(entry.action), actionTone(entry.action), true);
  badge.width = kActionColumn;
  row.leading.push_back(std::move(badge));
  // On a wide screen this holds the user and the entity id, as in u1 · s7. On a narrow one the
  // type's name comes first, as in name · u1 · s7. An entry without an entity id ends after the
  // user.
  QStringList who;
  if (wide) {
    row.leading.push_back(ListPart::label(QStringLiteral("audit-type-"), auditEntityTypeScreenName(entry.entityType),
                                          AppTextStyles::body(), kTypeColumn));
  } else {
    who << auditEntityTypeScreenName(entry.entityType);
  }
  who << entry.userId;
  if (entry.entityId) who << *entry.entityId;
  // The row's one stretching text is its subtitle, beside an empty title. Ids alone read left to
  // right; on a narrow screen the entity type's Arabic name leads them.
  row.titleWidth = 0;
  row.subtitle = who.join(QStringLiteral(" · "));
  row.subtitleKey = QStringLiteral("audit-user-");
  row.subtitleLeftToRight = wide;
  // The handlers own a copy, so a row opens its own entry even after the snapshot it was built
  // from has been replaced.
  const AuditLog copy = entry;
  ListPart details = ListPart::button(QStringLiteral("audit-details-"), kInfo, QStringLiteral("التفاصيل"));
  details.onActivate = [this, copy] { openDetails(copy); };
  row.actions.push_back(std::move(details));
  row.tappable = true;
  row.onTap = [this, copy] { openDetails(copy); };
  return row;
}

// Lists the entry's fields from top to bottom and returns the open dialog, which is deleted once
// closed. Optional fields without a value get no line at all.
AppDialog* MonitoringScreen::openDetails(const AuditLog& entry) {
  QWidget* body = dialogBody();
  // The key only forms the object name. Ids, times and IP addresses ask for left to right, so that
  // their parts keep their order in an Arabic layout; the type's name and the device text keep the
  // widget's default direction.
  const auto addRow = [body](const QString& key, const QString& label, const QString& value, bool leftToRight) {
    auto* line = new QWidget(body);
    line->setObjectName(QStringLiteral("audit-detail-") + key);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* name = new AppText(label, AppTextStyles::captionMuted(), line);
    name->setFixedWidth(110);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto* text = new AppText(value, AppTextStyles::body(), line);
    text->setObjectName(QStringLiteral("audit-detail-value"));
    if (leftToRight) text->setTextDirection(AppText::Direction::leftToRight);
    layout->addWidget(text, 1);
    body->layout()->addWidget(line);
  };
  addRow(QStringLiteral("id"), QStringLiteral("المعرف"), entry.id, true);
  addRow(QStringLiteral("user"), QStringLiteral("المستخدم"), entry.userId, true);
  addRow(QStringLiteral("entityType"), QStringLiteral("نوع الكيان"), auditEntityTypeScreenName(entry.entityType), false);
  if (entry.entityId) addRow(QStringLiteral("entityId"), QStringLiteral("معرف الكيان"), *entry.entityId, true);
  addRow(QStringLiteral("date"), QStringLiteral("التاريخ"), auditTimeText(entry.timestamp), true);
  if (entry.ipAddress) addRow(QStringLiteral("ip"), QStringLiteral("عنوان IP"), *entry.ipAddress, true);
  if (entry.deviceInfo) addRow(QStringLiteral("device"), QStringLiteral("معلومات الجهاز"), *entry.deviceInfo, false);
  // The heading stands above the text, not beside it, which leaves the full width to a long map.
  const auto addValue = [body](const QString& key, const QString& heading, const OrderedJson& value) {
    auto* title = new AppText(heading, AppTextStyles::bodyStrong(), body);
    title->setObjectName(QStringLiteral("audit-detail-") + key + QStringLiteral("-heading"));
    body->layout()->addWidget(title);
    auto* text = new AppText(auditMapText(value), AppTextStyles::body(), body);
    text->setObjectName(QStringLiteral("audit-detail-") + key);
    text->setTextDirection(AppText::Direction::leftToRight);
    body->layout()->addWidget(text);
  };
  if (entry.oldValue) addValue(QStringLiteral("old"), QStringLiteral("القيمة القديمة:"), *entry.oldValue);
  if (entry.newValue) addValue(QStringLiteral("new"), QStringLiteral("القيمة الجديدة:"), *entry.newValue);

  auto* dialog = new AppDialog(auditActionLabel(entry.action), body, AppDialogSize::md, this);
  dialog->setObjectName(QStringLiteral("audit-details-dialog"));
  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::outlined, dialog);
  close->setObjectName(QStringLiteral("audit-details-close"));
  close->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({close});
  // The dialog may still be at work when this callback runs, so its deletion is left to the event
  // loop.
  dialog->openModal(true, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

// Each filter takes effect as soon as it is changed: the load starts while the dialog is open, and
// the close button only dismisses it. There is no confirmation that could be cancelled.
AppDialog* MonitoringScreen::openFilters() {
  QWidget* body = dialogBody();
  const auto label = [body](const QString& text) {
    body->layout()->addWidget(new AppText(text, AppTextStyles::label(), body));
  };
  label(QStringLiteral("نوع الإجراء:"));
  auto* action = new QComboBox(body);
  action->setObjectName(QStringLiteral("audit-filter-action"));
  action->setMinimumHeight(36);
  // An invalid QVariant marks the entry for all actions. It is at index 0, where the box also
  // starts when no action is selected.
  action->addItem(QStringLiteral("الكل"), QVariant());
  for (AuditAction value : allAuditActions()) action->addItem(auditActionLabel(value), static_cast<int>(value));
  const auto& selected = cubit_->state().selectedAction;
  action->setCurrentIndex(selected ? action->findData(static_cast<int>(*selected)) : 0);
  // This signal comes from the user's choice, not from setCurrentIndex. The test is isValid
  // because toInt gives 0 for the invalid entry and would give the same for an action numbered 0.
  connect(action, &QComboBox::activated, this, [this, action](int index) {
    const QVariant data = action->itemData(index);
    (void)cubit_->filterByAction(data.isValid() ? std::optional<AuditAction>(static_cast<AuditAction>(data.toInt()))
                                                : std::nullopt);
  });
  body->layout()->addWidget(action);

  label(QStringLiteral("نوع الكيان:"));
  auto* entity = new AppTextField(QStringLiteral("audit-filter-entity"), QString(), body);
  entity->lineEdit()->setPlaceholderText(QStringLiteral("مثال: session, transaction, product"));
  // Each edit starts a load. Empty text means no filter; passed on as it is, it would ask for
  // entries whose type is empty.
  connect(entity->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    (void)cubit_->filterByEntityType(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
  });
  body->layout()->addWidget(entity);

  label(QStringLiteral("نطاق التاريخ:"));
  auto* dates = new QWidget(body);
  auto* datesLayout = new QHBoxLayout(dates);
  datesLayout->setContentsMargins(0, 0, 0, 0);
  datesLayout->setSpacing(8);
  auto* start = new AppButton(QString(), ButtonKind::outlined, dates);
  start->setObjectName(QStringLiteral("audit-filter-start"));
  start->setAppIcon(kCalendar);
  auto* end = new AppButton(QString(), ButtonKind::outlined, dates);
  end->setObjectName(QStringLiteral("audit-filter-end"));
  end->setAppIcon(kCalendar);
  // Weak, because pickDay runs refreshButtons after its calendar closes, and the filter dialog
  // with its buttons may be gone by then.
  QPointer<AppButton> startRef(start);
  QPointer<AppButton> endRef(end);
  // Takes the labels from the state, so it must run after setDateRange has emitted the new dates.
  // The bare this relies on pickDay checking that the screen still exists before it calls.
  auto refreshButtons = [this, startRef, endRef] {
    const MonitoringState& s = cubit_->state();
    if (startRef) startRef->setText(s.startDate ? formatDate(*s.startDate) : QStringLiteral("من تاريخ"));
    if (endRef) endRef->setText(s.endDate ? formatDate(*s.endDate) : QStringLiteral("إلى تاريخ"));
  };
  refreshButtons();
  start->setOnPressed([this, refreshButtons] { pickDay(true, refreshButtons); });
  end->setOnPressed([this, refreshButtons] { pickDay(false, refreshButtons); });
  datesLayout->addWidget(start, 1);
  datesLayout->addWidget(end, 1);
  body->layout()->addWidget(dates);

  auto* dialog = new AppDialog(QStringLiteral("تصفية السجلات"), body, AppDialogSize::md, this);
  dialog->setObjectName(QStringLiteral("audit-filters-dialog"));
  auto* clear = new AppButton(QStringLiteral("مسح الفلاتر"), ButtonKind::outlined, body);
  clear->setObjectName(QStringLiteral("audit-filters-clear"));
  // Closing spares an update of the action box and the type field, which do not follow the state
  // while the dialog is open.
  clear->setOnPressed([this, dialog] {
    (void)cubit_->clearFilters();
    dialog->dismiss();
  });
  body->layout()->addWidget(clear);
  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::filled, dialog);
  close->setObjectName(QStringLiteral("audit-filters-close"));
  close->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({close});
  dialog->openModal(true, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

// Asks for one day and replaces that end of the range, leaving the other end as the state has it
// when the answer comes. Days from 1 January 2020 to today are offered, and refreshButtons is
// called only after a day was chosen.
void MonitoringScreen::pickDay(bool start, std::function<void()> refreshButtons) {
  const MonitoringState& s = cubit_->state();
  const QDate today = (environment_.now ? environment_.now() : DateTime::now()).toQDateTime().date();
  const QDate first(2020, 1, 1);
  const auto dayOf = [](const std::optional<DateTime>& value) {
    return value ? value->toQDateTime().date() : QDate();
  };
  auto* calendar = new DayCalendar(QStringLiteral("audit-day-calendar"));
  // An end cannot be picked before the start: with a start on 10 March, the earliest end offered
  // is 10 March. The same day for both covers that one whole day.
  const QDate lowest = start ? first : (s.startDate ? dayOf(s.startDate) : first);
  calendar->setDateRange(lowest, today);
  const QDate opening = start ? dayOf(s.startDate) : dayOf(s.endDate);
  // Without a date in the state dayOf gives an invalid QDate, and the calendar opens on today.
  calendar->setSelectedDate(opening.isValid() ? opening : today);

  auto* dialog = new AppDialog(start ? QStringLiteral("من تاريخ") : QStringLiteral("إلى تاريخ"), calendar,
                               AppDialogSize::sm, this);
  dialog->setObjectName(QStringLiteral("audit-day-picker"));
  // One click answers and closes; there is no separate confirmation.
  connect(calendar, &QCalendarWidget::clicked, dialog, [dialog](QDate day) { dialog->closeWith(day); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, dialog);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({cancel});
  QPointer<MonitoringScreen> self(this);
  dialog->openModal(true, [self, dialog, start, refreshButtons](std::optional<QVariant> picked) {
    dialog->deleteLater();
    // Cancelling brings no day, and the screen may be gone when the answer comes; in both cases
    // the filter stays as it is.
    if (!self || !picked || !picked->canConvert<QDate>()) return;
    const QDate day = picked->toDate();
    const DateTime dayStart = DateTime::local(day.year(), day.month(), day.day());
    // Read again here, not taken from s above, since the filters may have changed while the
    // calendar was open.
    const MonitoringState& current = self->cubit_->state();
    // Both bounds are inclusive. 5 March as the start gives 5 March 00:00; as the end it gives 5
    // March 23:59:59.999999, one day on and one microsecond back, so entries from the whole day
    // match.
    if (start) {
      (void)self->cubit_->setDateRange(dayStart, current.endDate);
    } else {
      // Everything before the start of the following day.
      (void)self->cubit_->setDateRange(current.startDate, dayStart.addDays(1).addMicroseconds(-1));
    }
    // setDateRange has emitted the new state by the time it returns, so the labels show the new
    // dates without waiting for the page.
    refreshButtons();
  });
}

// Asks for a format and passes it to startExport. When nothing matches it shows a message and
// returns null, so a caller must not count on a dialog.
AppDialog* MonitoringScreen::openExport() {
  const int64_t count = cubit_->state().totalCount;
  if (count <= 0) {
    MessageBar::show(this, QStringLiteral("لا توجد سجلات للتصدير"));
    return nullptr;
  }
  QWidget* body = dialogBody();
  // This is the total known from the last load. The export reads the database afresh, so the file
  // can hold a different number if entries were added since.
  auto* amount = new AppText(QStringLiteral("سيتم تصدير ") + formatNumber(static_cast<double>(count)) +
                                 QStringLiteral(" سجل"),
                             AppTextStyles::bodyStrong(), body);
  amount->setObjectName(QStringLiteral("audit-export-count"));
  body->layout()->addWidget(amount);
  body->layout()->addWidget(new AppText(QStringLiteral("اختر صيغة التصدير:"), AppTextStyles::captionMuted(), body));
  auto* dialog = new AppDialog(QStringLiteral("تصدير السجلات"), body, AppDialogSize::sm, this);
  dialog->setObjectName(QStringLiteral("audit-export-dialog"));
  auto* csv = new AppButton(QStringLiteral("CSV"), ButtonKind::filled, dialog);
  csv->setObjectName(QStringLiteral("audit-export-csv"));
  // The format travels through the dialog's QVariant as an int and is cast back in the callback
  // below.
  csv->setOnPressed([dialog] { dialog->closeWith(static_cast<int>(AuditExportFormat::csv)); });
  auto* json = new AppButton(QStringLiteral("JSON"), ButtonKind::outlined, dialog);
  json->setObjectName(QStringLiteral("audit-export-json"));
  json->setOnPressed([dialog] { dialog->closeWith(static_cast<int>(AuditExportFormat::json)); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text, dialog);
  cancel->setObjectName(QStringLiteral("audit-export-cancel"));
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({csv, json, cancel});
  QPointer<MonitoringScreen> self(this);
  dialog->openModal(true, [self, dialog](std::optional<QVariant> answer) {
    dialog->deleteLater();
    // Cancelling gives no answer, and no export starts.
    if (!self || !answer) return;
    self->startExport(static_cast<AuditExportFormat>(answer->toInt()));
  });
  return dialog;
}

// Keeps the screen usable during the export: folder, time and filters are settled here, the file
// is written on a worker, and the outcome comes back as a message.
void MonitoringScreen::startExport(AuditExportFormat format) {
  MessageBar::show(this, QStringLiteral("جاري تصدير السجلات بصيغة ") + auditExportFormatName(format) + QStringLiteral("..."));
  const QString folder = environment_.documentsFolder ? environment_.documentsFolder() : QString();
  const DateTime now = (environment_.now ? environment_.now() : DateTime::now()).toLocal();
  QPointer<MonitoringScreen> self(this);
  cubit_->exportLogs(format, folder, now).then(continuationContext(this), [self](const Result<AuditExportOutcome>& outcome) {
    // The worker does not depend on the screen, so closing it does not stop the export; only the
    // message is dropped.
    if (!self) return;
    if (outcome.isOk()) {
      // The isolate keeps the parts of the path in their left-to-right order inside the Arabic
      // sentence.
      showSuccessMessage(self, QStringLiteral("تم تصدير السجلات بنجاح\n") + leftToRightIsolate(outcome.value().path));
    } else {
      showFailureMessage(self, QStringLiteral("فشل تصدير السجلات: ") + outcome.failure().message());
    }
  });
}

}  // namespace orvanta
